// What arrives from the instrument's MIDI input, cut into pieces, through the assembly and the
// dispatch decoding: every message handed out is a bounded F0 ... F7 message, and every field
// the decoding gives lies inside the message and inside the bank set and the global block.
// Input: one byte of piece length (0: the rest), then the piece, repeated; a length byte of 0xFF
// flushes the message in progress as an interrupted one would be.
#include "model/InstrumentSysex.h"
#include "model/ProgramCodec.h"
#include "model/ProgramFormat.h"
#include "model/SysexAssembler.h"

namespace
{
void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

void dispatch (const juce::Array<juce::uint8>& message)
{
    check (message.size() <= SysexAssembler::maximumSize);
    const auto* begin = message.begin();
    const auto* end = message.end();
    const auto d = InstrumentSysex::decode (begin, message.size());

    using Kind = InstrumentSysex::Kind;
    if (d.kind == Kind::programDump || d.kind == Kind::editBufferDump)
    {
        check (d.packed >= begin && d.packed + ProgramFormat::packedSize <= end);
        check (d.bank >= 0 && d.bank < 8 && d.program >= 0 && d.program < 99);
        juce::uint8 record[ProgramFormat::recordSize];
        ProgramCodec::unpack (d.packed, record);
    }
    if (d.kind == Kind::globalDump)
    {
        check (d.numGlobals >= 0 && d.numGlobals <= InstrumentSysex::numGlobals);
        check (d.globals >= begin && d.globals + d.numGlobals <= end);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SysexAssembler assembler;
    size_t offset = 0;
    while (offset < size)
    {
        const int length = data[offset++];
        if (length == 0xFF)
        {
            if (assembler.flush())
                dispatch (assembler.getMessage());
            continue;
        }
        const auto piece = length == 0 ? size - offset : juce::jmin ((size_t) length, size - offset);
        if (assembler.addPiece (data + offset, (int) piece))
        {
            const auto& message = assembler.getMessage();
            check (message.getFirst() == 0xF0 && message.getLast() == 0xF7);
            dispatch (message);
        }
        offset += piece;
    }
    return 0;
}
