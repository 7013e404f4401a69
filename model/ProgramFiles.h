#pragma once

#include "model/DSI_Program.h"

// The byte-level reading of program files chosen by the user (single-program and program-bank
// files); the dialogs and the file access around it are FileMan's.

// The first complete system-exclusive message: from the first F0 to the first F7 after it, both
// included. Empty when there is no F0, or no F7 follows the first F0 (a later F0 is not tried).
// The input is left empty.
juce::Array<juce::uint8> extractFirstSysex (juce::Array<juce::uint8>&& bytes);

namespace ProgramFiles
{
// Files of this size or less hold no program.
constexpr int minimumFileSize = 10;

// A single-program file: its first complete message is taken by its length alone, as a program
// dump (1178 bytes), an edit-buffer dump (1176) or a bare record (1024); its header bytes are not
// examined. On success the message is in `message` and the program in `parser`.
bool readSingleProgram (const juce::Array<juce::uint8>& fileBytes, juce::Array<juce::uint8>& message, DSI_Program& parser);

// A program-bank file: the 1178-byte program dumps in it, in file order, collected in `parser`.
// False when it holds none.
bool readProgramBank (const juce::Array<juce::uint8>& fileBytes, DSI_Program& parser);
}
