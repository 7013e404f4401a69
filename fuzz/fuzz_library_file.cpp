// The program library file reader over arbitrary bytes: the library takes exactly the whole
// records after the first 13 bytes (or keeps what it held when there is none), an import keeps
// only distinct records, and rows and counts stay within the records.
#include "model/ProgramLibrary.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock image (data, size);
    ProgramLibrary library;
    library.records.setSize (ProgramFormat::recordSize, true);
    library.loadLibraryImage (image);

    const auto whole = size < 13 ? 0 : (size - 13) / ProgramFormat::recordSize;
    const auto expected = whole == 0 ? 1 : whole;
    if ((size_t) library.numRecords() != expected)
        __builtin_trap();
    if (whole > 0 && std::memcmp (library.records.getData(), data + 13, whole * ProgramFormat::recordSize) != 0)
        __builtin_trap();

    library.importRecords (image, 13);
    const auto& buffer = library.importBuffer;
    const auto* bytes = static_cast<const juce::uint8*> (buffer.getData());
    const int imported = RecordBlock::countRecords (buffer);
    if ((size_t) imported > whole || buffer.getSize() % ProgramFormat::recordSize != 0)
        __builtin_trap();
    for (int i = 0; i < imported; ++i)
        if (RecordBlock::findRecord (buffer, bytes + (size_t) i * ProgramFormat::recordSize) != i)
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
