#pragma once

#include <juce_core/juce_core.h>

// One program: its 1024-byte record and name, with the codec between the record and the packed
// 7-bit form the instrument's system-exclusive dumps carry. Also the parser that picks program
// dumps out of a file's bytes.
class DSI_Program
{
public:
    DSI_Program();

    void loadInitProgram();

    // Packs a record into an edit-buffer dump (1176 bytes). Missing record bytes count as 0.
    static juce::Array<juce::uint8> toEditBufferDump (const juce::Array<juce::uint8>& record);

    // Takes a raw record, an edit-buffer dump or a program dump, told apart by length alone.
    bool loadFromData (juce::Array<juce::uint8>&& bytes);

    // Program data := the record unpacked from 1171 packed bytes (missing bytes count as 0).
    void unpack (juce::Array<juce::uint8>&& packed);

    juce::String getName();
    void setName (const juce::String& newName);

    // Cuts or blank-pads a text to a 16-character name and writes its 16 bytes; returns the name.
    static juce::String writeName (const juce::String& text, juce::uint8* nameBytes);

    void setData (juce::Array<juce::uint8>&& bytes);
    void setDataFromBlock (const juce::MemoryBlock& block);
    juce::MemoryBlock getDataBlock() const;
    int getCategory() const;

    // Program data := every program dump found in the bytes, back to back; returns their number.
    int collectProgramDumps (juce::Array<juce::uint8>&& bytes);

    const juce::Array<juce::uint8>& getData() const noexcept { return data; }
    int getDumpCount() const noexcept { return dumpCount; }

private:
    juce::String name;
    juce::Array<juce::uint8> data;
    int dumpCount = 0;

    JUCE_LEAK_DETECTOR (DSI_Program)
};

// The byte a name stores for a one-character text: codes 20 to 159 as they are, anything else
// (other characters, empty or longer texts) as a blank.
int encodeNameChar (const juce::String& character);
