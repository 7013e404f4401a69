#pragma once

#include <juce_core/juce_core.h>

// Byte layouts shared by the program record, its packed system-exclusive form, the dumps that
// carry it, the banks and the framed bank images (factory library and bank store).
namespace ProgramFormat
{
    // The program record: one byte per program parameter.
    constexpr int recordSize = 1024;
    constexpr int arpOnByte = 283;
    constexpr int categoryByte = 377;
    constexpr int nameOffset = 378;
    constexpr int nameLength = 16;     // characters shown and edited
    constexpr int fullNameLength = 20; // the instrument's name field, bytes 378-397
    constexpr int seqLengthByte = 414;
    constexpr int seqOnByte = 417;
    constexpr int numCategories = 26;

    // Packed form: groups of seven record bytes, each preceded by a byte holding their high bits.
    constexpr int groupSize = 7;
    constexpr int packedGroupSize = groupSize + 1;
    constexpr int fullGroups = recordSize / groupSize;               // 146
    constexpr int lastGroupSize = recordSize - fullGroups * groupSize; // 2
    constexpr int packedSize = fullGroups * packedGroupSize + 1 + lastGroupSize;
    static_assert (packedSize == 1171);

    // System-exclusive dumps of one program.
    constexpr juce::uint8 sysexStart = 0xF0;
    constexpr juce::uint8 sysexEnd = 0xF7;
    constexpr juce::uint8 manufacturerId = 0x01;
    constexpr juce::uint8 deviceId = 0x2C;
    // The instrument sends 2C or 2D as its device byte.
    constexpr bool isInstrumentDevice (juce::uint8 device) noexcept { return device == deviceId || device == deviceId + 1; }
    constexpr juce::uint8 programDumpType = 0x02;
    constexpr juce::uint8 editBufferDumpType = 0x03;
    constexpr int editBufferDataOffset = 4;  // F0 01 2C 03
    constexpr int programDumpDataOffset = 6; // F0 01 2C 02 bank program
    constexpr int editBufferDumpSize = editBufferDataOffset + packedSize + 1;
    constexpr int programDumpSize = programDumpDataOffset + packedSize + 1;
    static_assert (editBufferDumpSize == 1176 && programDumpSize == 1178);

    // Banks.
    constexpr int programsPerBank = 99;
    constexpr int bankBytes = programsPerBank * recordSize;
    constexpr int programBankDumpSize = programsPerBank * programDumpSize;
    static_assert (bankBytes == 101376 && programBankDumpSize == 116622);

    // Framed bank images: a start marker, the banks back to back, an end marker.
    constexpr int markerLength = 13;
    constexpr const char* bankDataStartMarker = "Dudod12 Data>";
    constexpr const char* bankDataEndMarker = "<Dudod12 Data";
    constexpr const char* programListStartMarker = "Dudod12pList>";
    constexpr const char* programListEndMarker = "<Dudod12pList";
    constexpr int bankImageOffset (int bank) { return markerLength + bank * bankBytes; }
    constexpr int bankStoreBankCount = 8; // U1-U4, F1-F4

    // The factory library: four banks framed as above, then an unused zero-filled program list.
    constexpr int factoryBankCount = 4;
    constexpr int factoryProgramListBytes = 320;
    constexpr int factoryLibrarySize = bankImageOffset (factoryBankCount) + 3 * markerLength
                                       + factoryProgramListBytes;
    static_assert (factoryLibrarySize == 405876);
}
