/*
 * Holds one program's bytes and converts them to and from dumps, names and memory blocks. The
 * loaders replace the same data array, whose length may range from empty to a record, or to many
 * dumps after collectProgramDumps, so getName, getCategory and getDataBlock check its size before
 * reading. The name is derived from data: getName reads it afresh, and setName writes both. Calls
 * that take an rvalue array move it out at once, which leaves the caller's array empty even when
 * the bytes are refused.
 */
#include "model/DSI_Program.h"
#include "model/BankFolder.h"
#include "model/ProgramCodec.h"
#include "model/ProgramFormat.h"

using namespace ProgramFormat;

namespace
{
    // Compares only the first and last byte of the frame, nothing in between. The caller must pass
    // a start inside the buffer, since bytes[start] is read before the size test.
    bool hasDumpAt (const juce::uint8* bytes, int size, int start) noexcept
    {
        return bytes[start] == sysexStart
            && start + programDumpSize <= size
            && bytes[start + programDumpSize - 1] == sysexEnd;
    }
}

DSI_Program::DSI_Program()
{
    loadInitProgram();
}

void DSI_Program::loadInitProgram()
{
    data = BankFolder().getInitProgram();
}

juce::Array<juce::uint8> DSI_Program::toEditBufferDump (const juce::Array<juce::uint8>& record)
{
    const juce::uint8* source = record.begin();
    juce::uint8 padded[recordSize] = {};
    // A full record is read in place; a shorter one goes through a zeroed copy, because the codec
    // gets a bare pointer with no length.
    if (record.size() < recordSize)
    {
        std::copy (record.begin(), record.end(), padded);
        source = padded;
    }

    juce::Array<juce::uint8> dump;
    dump.resize (editBufferDumpSize);
    ProgramCodec::writeEditBufferDump (source, dump.getRawDataPointer());
    return dump;
}

bool DSI_Program::loadFromData (juce::Array<juce::uint8>&& bytes)
{
    auto input = std::move (bytes);

    // A refused length leaves data and name as they were.
    switch (input.size())
    {
        case recordSize:
            data = std::move (input);
            break;
        case editBufferDumpSize:
        case programDumpSize:
        {
            const int offset = input.size() == programDumpSize ? programDumpDataOffset : editBufferDataOffset;
            data.resize (recordSize);
            ProgramCodec::unpack (input.begin() + offset, data.getRawDataPointer());
            break;
        }
        default:
            return false;
    }

    // Called for its side effect: it refreshes the cached name from the new data.
    getName();
    return true;
}

void DSI_Program::unpack (juce::Array<juce::uint8>&& packed)
{
    auto input = std::move (packed);
    input.resize (packedSize); // zero-fills a short input

    data.resize (recordSize);
    ProgramCodec::unpack (input.begin(), data.getRawDataPointer());
}

juce::String DSI_Program::getName()
{
    juce::juce_wchar characters[nameLength + 1] = {};
    for (int i = 0; i < nameLength; ++i)
    {
        const int index = nameOffset + i;
        const int byte = index < data.size() ? data.getUnchecked (index) : 0;
        // Control codes, and bytes missing from short data (read as 0), show as 'A', so empty data
        // gives sixteen of them.
        characters[i] = byte < 32 ? 'A' : (juce::juce_wchar) byte;
    }

    name = juce::String (juce::CharPointer_UTF32 (characters));
    return name;
}

void DSI_Program::setName (const juce::String& newName)
{
    juce::uint8 nameBytes[nameLength];
    name = writeName (newName, nameBytes);

    // Program data shorter than a record keeps its length: only the name bytes it holds change.
    const int available = juce::jmin (nameLength, data.size() - nameOffset);
    if (available > 0)
        std::copy (nameBytes, nameBytes + available, data.begin() + nameOffset);
}

juce::String DSI_Program::writeName (const juce::String& text, juce::uint8* nameBytes)
{
    const auto fitted = text.substring (0, nameLength).paddedRight (' ', nameLength);
    for (int i = 0; i < nameLength; ++i)
        nameBytes[i] = (juce::uint8) encodeNameChar (juce::String::charToString (fitted[i]));
    return fitted;
}

void DSI_Program::setData (juce::Array<juce::uint8>&& bytes)
{
    data = std::move (bytes);
    if (data.size() > recordSize)
        data.resize (recordSize);
}

void DSI_Program::setDataFromBlock (const juce::MemoryBlock& block)
{
    // A block of another size is ignored and data stays as it was.
    if (block.getSize() == (size_t) recordSize)
        data = juce::Array<juce::uint8> (static_cast<const juce::uint8*> (block.getData()), recordSize);
}

juce::MemoryBlock DSI_Program::getDataBlock() const
{
    juce::MemoryBlock block ((size_t) recordSize, true);
    block.copyFrom (data.begin(), 0, (size_t) juce::jmin (data.size(), recordSize));
    return block;
}

int DSI_Program::getCategory() const
{
    return categoryByte < data.size() ? data.getUnchecked (categoryByte) : 0;
}

int DSI_Program::collectProgramDumps (juce::Array<juce::uint8>&& bytes)
{
    const auto input = std::move (bytes);
    data.clearQuick();
    dumpCount = 0;

    const auto* in = input.begin();
    const int size = input.size();
    // The dumps found cannot take more room than the input, so one allocation is enough.
    data.ensureStorageAllocated (size);

    for (int i = 0; i <= size - programDumpSize;)
    {
        if (hasDumpAt (in, size, i))
        {
            data.addArray (in + i, programDumpSize);
            ++dumpCount;
            // Stepping over the whole dump keeps start bytes inside it from being tested, so dumps
            // never overlap.
            i += programDumpSize;
            continue;
        }

        // Jump to the next possible start byte instead of testing every position.
        const auto* next = static_cast<const juce::uint8*> (std::memchr (in + i + 1, sysexStart, (size_t) (size - i - 1)));
        // Without a further start byte, setting i to size ends the loop.
        i = next != nullptr ? (int) (next - in) : size;
    }

    return dumpCount;
}

int encodeNameChar (const juce::String& character)
{
    constexpr int firstCode = 20, lastCode = 159, blank = 32;
    if (character.length() != 1)
        return blank;

    const auto code = (int) character[0];
    // 'A' (65) is kept, while a character of code 233 becomes 32.
    return code >= firstCode && code <= lastCode ? code : blank;
}
