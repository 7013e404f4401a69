#pragma once

#include <juce_core/juce_core.h>

/** Joins the pieces in which a system-exclusive message may arrive from a MIDI input.

    A piece that starts with F0 begins a new message (dropping one in progress); a piece of data
    bytes (or one starting with F7) continues the message in progress; the message is complete
    once it ends with F7. Real-time and other status bytes arriving as pieces of their own are not
    part of any message and are ignored. A message that grows beyond maximumSize without its F7
    is dropped, together with the rest of its pieces, so a lost F7 cannot make the buffer grow
    for ever. The buffer is allocated once.
*/
class SysexAssembler
{
public:
    // Well above the longest message the instrument sends (a 1178-byte program dump).
    static constexpr int maximumSize = 8192;

    SysexAssembler();

    /** Adds one piece; true when it completed a message, which getMessage() then holds until
        the next call. */
    bool addPiece (const juce::uint8* data, int size);

    /** Hands out the message in progress, complete or not; true when there was one. */
    bool flush();

    const juce::Array<juce::uint8>& getMessage() const noexcept { return message; }

private:
    juce::Array<juce::uint8> message;
    bool assembling = false;  // message holds the beginning of an unfinished message
};
