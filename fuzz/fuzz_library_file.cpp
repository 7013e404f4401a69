// The program library file reader over arbitrary bytes: a whole image gives exactly the records
// between its markers; any other gives distinct records of the image, none of zeros, and, when no
// end marker starts where a record would, just the distinct whole records after the first 13
// bytes that are not zeros. The library takes what was read (or keeps what it held when that is
// nothing), an import keeps only distinct records, and rows and counts stay within the records.
#include "model/ProgramLibrary.h"
#include <algorithm>
#include <optional>

namespace
{
constexpr size_t recordSize = ProgramFormat::recordSize, markerLength = LibraryImage::markerLength;

bool isZeros (const juce::uint8* record)
{
    return std::all_of (record, record + recordSize, [] (juce::uint8 b) { return b == 0; });
}

// The distinct whole records after the first 13 bytes that are not zeros; none when an end marker
// starts where a record would, since the reader stops there.
std::optional<juce::MemoryBlock> recordsWithoutMarkers (const uint8_t* data, size_t size)
{
    juce::MemoryBlock records;
    for (size_t at = markerLength; at + recordSize <= size; at += recordSize)
    {
        if (std::memcmp (data + at, LibraryImage::endMarker, markerLength) == 0)
            return std::nullopt;
        if (! isZeros (data + at) && ! RecordBlock::containsRecord (records, data + at))
            records.append (data + at, recordSize);
    }
    return records;
}

bool occursIn (const uint8_t* data, size_t size, const juce::uint8* record)
{
    return std::search (data, data + size, record, record + recordSize) != data + size;
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock image (data, size);
    const auto read = LibraryImage::readRecords (image);
    const auto* records = static_cast<const juce::uint8*> (read.getData());
    const int count = RecordBlock::countRecords (read);
    if (read.getSize() % recordSize != 0)
        __builtin_trap();
    if (LibraryImage::isWhole (image))
    {
        if (read.getSize() != size - 2 * markerLength || (size > 2 * markerLength && std::memcmp (records, data + markerLength, read.getSize()) != 0))
            __builtin_trap();
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            const auto* record = records + (size_t) i * recordSize;
            if (RecordBlock::findRecord (read, record) != i || isZeros (record) || ! occursIn (data, size, record))
                __builtin_trap();
        }
        if (const auto expected = recordsWithoutMarkers (data, size); expected.has_value() && ! RecordBlock::sameBlocks (*expected, read))
            __builtin_trap();
    }

    ProgramLibrary library;
    library.records.setSize (recordSize, true);
    library.loadLibraryImage (image);
    if (count == 0 ? library.numRecords() != 1 : ! RecordBlock::sameBlocks (library.records, read))
        __builtin_trap();

    const auto whole = size < markerLength ? 0 : (size - markerLength) / recordSize;
    library.importRecords (image, (int) markerLength);
    const auto& buffer = library.importBuffer;
    const auto* bytes = static_cast<const juce::uint8*> (buffer.getData());
    const int imported = RecordBlock::countRecords (buffer);
    if ((size_t) imported > whole || buffer.getSize() % recordSize != 0)
        __builtin_trap();
    for (int i = 0; i < imported; ++i)
        if (RecordBlock::findRecord (buffer, bytes + (size_t) i * recordSize) != i)
            __builtin_trap();

    library.mergeImport (true);
    library.filterCategory = size > 0 ? data[0] % 26 : 0;
    library.rebuildList (1);
    for (int row = 0; row < library.rowCount; ++row)
        if (! library.isValidRecord (library.rowRecords[row])
            || RecordBlock::getRecordCategory (library.records, library.rowRecords[row]) != library.filterCategory)
            __builtin_trap();
    return 0;
}
