#pragma once

#include <juce_core/juce_core.h>

/** The system-exclusive messages exchanged with the instrument: the requests sent to it and the
    decoding of what it sends back. Every message sent carries F0 01 2C; a received message is
    the instrument's when byte 2 is 2C or 2D (byte 1 is not examined).
*/
namespace InstrumentSysex
{
    constexpr juce::uint8 programRequestType = 0x05;
    constexpr juce::uint8 editBufferRequestType = 0x06;
    constexpr juce::uint8 globalRequestType = 0x0E;
    constexpr juce::uint8 globalDumpType = 0x0F;
    constexpr int globalDataOffset = 4;  // F0 01 2C 0F, then one byte per global parameter
    constexpr int numGlobals = 100;      // the engine's block; a longer dump's excess is ignored
    constexpr int numBanks = 8;

    juce::MemoryBlock identityRequest();
    juce::MemoryBlock programRequest (int bank, int program);
    juce::MemoryBlock editBufferRequest();
    juce::MemoryBlock globalRequest();
    juce::MemoryBlock bareHeader();  // what a request of an unknown type amounts to

    // F0 01 2C 02 bank program, the 1171 packed bytes of the 1024-byte record, F7.
    juce::MemoryBlock programDump (int bank, int program, const juce::uint8* record);

    enum class Kind { ignored, identityReply, programDump, editBufferDump, globalDump };

    /** What one complete received message is. Pointers point into the message. */
    struct Decoded
    {
        Kind kind = Kind::ignored;
        int bank = 0, program = 0;              // program dump
        const juce::uint8* packed = nullptr;    // program and edit-buffer dumps: 1171 bytes
        const juce::uint8* globals = nullptr;   // global dump
        int numGlobals = 0;                     // at most InstrumentSysex::numGlobals
    };

    /** Short messages, other types and other instruments are ignored; so is a program dump that
        names a bank above 7 or a program above 98, which has no place in the bank set. */
    Decoded decode (const juce::uint8* message, int size) noexcept;
}
