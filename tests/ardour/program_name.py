#!/usr/bin/env python3
"""Reads or renames a program inside the plug-in state that an Ardour session file holds.

The state is the base64 <chunk> of the plug-in's processor; inside it the bank block starts with
its tag, and program n's 16-character name sits at tag + 24 + n * 1024 + 378.
usage: program_name.py SESSION_FILE SLOT [NEW_NAME]
"""
import base64, re, sys

TAG = b"Dod2TavrinBankVersion100"

def name_offset(state, slot):
    at = state.find(TAG)
    if at < 0 or len(state) < at + 24 + 99 * 1024:
        sys.exit("no bank block in the plug-in state")
    return at + 24 + slot * 1024 + 378

def main():
    path, slot = sys.argv[1], int(sys.argv[2])
    text = open(path, encoding="utf-8").read()
    match = re.search(r'(<Processor [^>]*name="Pro 2 Tavrin".*?<chunk[^>]*>)([^<]*)(</chunk>)', text, re.S)
    if not match:
        sys.exit("no plug-in state in the session")
    state = bytearray(base64.b64decode(match.group(2)))
    offset = name_offset(state, slot)
    if len(sys.argv) < 4:
        print(state[offset:offset + 16].decode("latin-1").rstrip())
        return
    state[offset:offset + 16] = sys.argv[3].encode("latin-1")[:16].ljust(16, b" ")
    encoded = base64.b64encode(bytes(state)).decode("ascii")
    open(path, "w", encoding="utf-8").write(text[:match.start(2)] + encoded + text[match.end(2):])

main()
