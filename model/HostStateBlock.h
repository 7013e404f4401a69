#pragma once

#include "model/ProgramFormat.h"
#include <juce_core/juce_core.h>
#include <optional>

// The two blocks the processor hands to a host for its project (and the preset page writes as
// files): a bank block with the 99 host programs, the current program and its number, and a
// program block with one program. Each starts with a text tag, one byte per character, with no
// length and no terminator.
//
// The readers accept a block only when it starts with its own tag (the version text after the
// tag's name is not compared) and holds every program byte they read, so a short block, a
// block of the other kind or garbage is refused whole and changes nothing.
class HostStateBlock
{
public:
    static constexpr int programSize = ProgramFormat::recordSize;
    static constexpr int numPrograms = ProgramFormat::programsPerBank;
    static constexpr int bankTagSize = 24;
    static constexpr int programTagSize = 28;
    static constexpr int bankProgramsSize = numPrograms * programSize;
    static constexpr int bankBlockSize = bankTagSize + bankProgramsSize + programSize + 1;
    static constexpr int programBlockSize = programTagSize + programSize;

    static juce::String makeBankStateHeader();     // "Dod2TavrinBank" + "Version100"
    static juce::String makeProgramStateHeader();  // "Dod2TavrinSettings" + "Version100"
    static void appendStringBytes (const juce::String& text, juce::MemoryBlock& block);

    // Appends a whole bank block. `bankData` holds the slots in order (a short slot is completed
    // with zero bytes), `currentProgram` the program written after them.
    static void writeBankState (juce::MemoryBlock& block, const juce::Array<juce::uint8>& bankData,
                                const juce::Array<juce::uint8>& currentProgram, int programNumber);

    // Appends a whole program block (a short program is completed with zero bytes).
    static void writeProgramState (juce::MemoryBlock& block, const juce::Array<juce::uint8>& program);

    struct BankState
    {
        juce::Array<juce::uint8> programs;        // 99 × 1024 bytes
        bool hasCurrentProgram = false;           // the block ends with a current program and a number 0-98
        juce::Array<juce::uint8> currentProgram;  // 1024 bytes when present
        int programNumber = 0;
    };

    // What a bank block holds, or nothing when it is no bank block. A block cut after its 99
    // programs is still a bank block, without a current program.
    static std::optional<BankState> readBankState (const void* data, int size);
    // The program of a program block (1024 bytes), or nothing when it is no program block.
    static std::optional<juce::Array<juce::uint8>> readProgramState (const void* data, int size);

private:
    static bool startsWithTagName (const void* data, int size, const char* name, int blockSize);
    static void appendRecord (juce::MemoryBlock& block, const juce::Array<juce::uint8>& source, int offset);
};
