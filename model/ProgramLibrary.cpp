#include "model/ProgramLibrary.h"
#include "model/AppDataFiles.h"
#include "model/Bank_Program.h"
#include "model/DSI_Program.h"
#include "model/ExclusiveFileLock.h"
#include "model/LibraryMerge.h"
#include "model/ProgramFiles.h"
#include <algorithm>

namespace RecordBlock
{
namespace
{
const juce::uint8* recordAt (const juce::MemoryBlock& block, int n) noexcept
{
    return static_cast<const juce::uint8*> (block.getData()) + (size_t) n * recordSize;
}

juce::uint8* recordAt (juce::MemoryBlock& block, int n) noexcept
{
    return static_cast<juce::uint8*> (block.getData()) + (size_t) n * recordSize;
}

bool isRecord (const juce::MemoryBlock& block, int n) noexcept
{
    return juce::isPositiveAndBelow (n, countRecords (block));
}
}

bool sameBlocks (const juce::MemoryBlock& a, const juce::MemoryBlock& b) noexcept
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

int countRecords (const juce::MemoryBlock& block) noexcept
{
    return (int) (block.getSize() / (size_t) recordSize);
}

// Category and the first name bytes first: most different records differ there.
bool recordsEqual (const juce::uint8* a, const juce::uint8* b) noexcept
{
    using namespace ProgramFormat;
    return a[categoryByte] == b[categoryByte] && a[nameOffset] == b[nameOffset]
        && a[nameOffset + 3] == b[nameOffset + 3] && std::memcmp (a, b, (size_t) recordSize) == 0;
}

int findRecord (const juce::MemoryBlock& block, const juce::uint8* record) noexcept
{
    for (int i = 0, n = countRecords (block); i < n; ++i)
        if (recordsEqual (recordAt (block, i), record))
            return i;
    return -1;
}

bool containsRecord (const juce::MemoryBlock& block, const juce::uint8* record) noexcept
{
    return findRecord (block, record) >= 0;
}

juce::MemoryBlock getRecord (const juce::MemoryBlock& block, int n)
{
    if (! isRecord (block, n))
        return {};
    return { recordAt (block, n), (size_t) recordSize };
}

juce::String getRecordName (const juce::MemoryBlock& block, int n)
{
    if (! isRecord (block, n))
        return {};
    juce::String name;
    const auto* bytes = recordAt (block, n) + ProgramFormat::nameOffset;
    for (int i = 0; i < ProgramFormat::nameLength; ++i)
        name += (bytes[i] >= 0x20 && bytes[i] <= 0x7f) ? (juce::juce_wchar) bytes[i] : (juce::juce_wchar) 'A';
    return name;
}

void setRecordName (juce::MemoryBlock& block, int n, const juce::String& name)
{
    if (isRecord (block, n))
        DSI_Program::writeName (name, recordAt (block, n) + ProgramFormat::nameOffset);
}

int getRecordCategory (const juce::MemoryBlock& block, int n) noexcept
{
    return isRecord (block, n) ? recordAt (block, n)[ProgramFormat::categoryByte] : 0;
}

void setRecordCategory (juce::MemoryBlock& block, int n, int category) noexcept
{
    if (isRecord (block, n))
        recordAt (block, n)[ProgramFormat::categoryByte] = (juce::uint8) category;
}

void removeRecord (juce::MemoryBlock& block, int n)
{
    if (isRecord (block, n))
        block.removeSection ((size_t) n * recordSize, (size_t) recordSize);
}

void addRecordIfNew (juce::MemoryBlock& block, const juce::MemoryBlock& record)
{
    if (record.getSize() == (size_t) recordSize
        && ! containsRecord (block, static_cast<const juce::uint8*> (record.getData())))
        block.append (record.getData(), record.getSize());
}
}

//==============================================================================
namespace LibraryImage
{
juce::MemoryBlock build (const juce::MemoryBlock& records)
{
    const auto whole = (size_t) RecordBlock::countRecords (records) * RecordBlock::recordSize;
    juce::MemoryBlock image;
    image.append (startMarker, markerLength);
    image.append (records.getData(), whole);
    image.append (endMarker, markerLength);
    return image;
}

bool isWhole (const juce::MemoryBlock& image)
{
    const auto size = image.getSize();
    const auto* bytes = static_cast<const char*> (image.getData());
    return size >= 2 * (size_t) markerLength && (size - 2 * (size_t) markerLength) % RecordBlock::recordSize == 0
        && std::memcmp (bytes, startMarker, markerLength) == 0
        && std::memcmp (bytes + size - markerLength, endMarker, markerLength) == 0;
}

namespace
{
bool isMarkerAt (const juce::MemoryBlock& image, size_t at, const char* marker)
{
    return at + markerLength <= image.getSize()
        && std::memcmp (static_cast<const char*> (image.getData()) + at, marker, markerLength) == 0;
}

bool isZeros (const juce::uint8* record)
{
    return std::all_of (record, record + RecordBlock::recordSize, [] (juce::uint8 b) { return b == 0; });
}
}

juce::MemoryBlock readRecords (const juce::MemoryBlock& image)
{
    const auto* bytes = static_cast<const juce::uint8*> (image.getData());
    if (isWhole (image))
        return { bytes + markerLength, image.getSize() - 2 * (size_t) markerLength };

    juce::MemoryBlock records;
    for (auto at = (size_t) markerLength; at + RecordBlock::recordSize <= image.getSize();)
    {
        if (isMarkerAt (image, at, endMarker))
        {
            if (! isMarkerAt (image, at + markerLength, startMarker))
                break;
            at += 2 * (size_t) markerLength;
            continue;
        }
        if (const auto* record = bytes + at; ! isZeros (record) && ! RecordBlock::containsRecord (records, record))
            records.append (record, (size_t) RecordBlock::recordSize);
        at += RecordBlock::recordSize;
    }
    return records;
}
}

//==============================================================================
ProgramLibrary::ProgramLibrary()
{
    categoryCounts.insertMultiple (0, 0, numCategoryCounters);
}

void ProgramLibrary::importRecords (const juce::MemoryBlock& bytes, int offset)
{
    importBuffer.reset();
    if (offset < 0 || (size_t) offset > bytes.getSize())
        return;
    const auto available = bytes.getSize() - (size_t) offset;
    const auto count = (int) (available / RecordBlock::recordSize);
    const auto* start = static_cast<const juce::uint8*> (bytes.getData()) + offset;
    for (int k = 0; k < count; ++k)
    {
        const auto* record = start + (size_t) k * RecordBlock::recordSize;
        if (! RecordBlock::containsRecord (importBuffer, record))
            importBuffer.append (record, (size_t) RecordBlock::recordSize);
    }
}

void ProgramLibrary::importBankData (const juce::Array<juce::uint8>& bankData, int count)
{
    juce::MemoryBlock block ((size_t) juce::jmax (0, count) * RecordBlock::recordSize, true);
    block.copyFrom (bankData.begin(), 0, juce::jmin ((size_t) bankData.size(), block.getSize()));
    importRecords (block, 0);
}

void ProgramLibrary::importProgramDumps (const juce::Array<juce::uint8>& fileBytes)
{
    importBuffer.reset();
    DSI_Program parser;
    if (! ProgramFiles::readProgramBank (fileBytes, parser))
        return;
    Bank_Program bank { juce::String() };
    bank.loadFromSysexBank (juce::Array<juce::uint8> (parser.getData()));
    importBankData (bank.getBankData(), juce::jmin (parser.getDumpCount(), ProgramFormat::programsPerBank));
}

// A library image starts with its text marker, a file of program dumps with a message's start
// byte: cut into records, the dumps would give records of shifted bytes.
void ProgramLibrary::importFromFile (const juce::File& file)
{
    importBuffer.reset();
    if (! file.existsAsFile())
        return;
    const auto bytes = loadFileData (file);
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    if (bytes.getSize() > 0 && data[0] == ProgramFormat::sysexStart)
        importProgramDumps ({ data, (int) bytes.getSize() });
    else
        importRecords (LibraryImage::readRecords (bytes), 0);
}

void ProgramLibrary::mergeImport (bool append)
{
    if (! hasImport())
        return;
    modified = append;
    if (! append)
        records.reset();
    records.append (importBuffer.getData(), importBuffer.getSize());
    recordsChanged();
    rebuildList (0);
}

int ProgramLibrary::addProgram (const juce::String& name, const juce::MemoryBlock& data)
{
    DSI_Program program;
    program.setDataFromBlock (data);
    program.setName (name);
    const auto record = program.getDataBlock();
    if (record.getSize() != (size_t) RecordBlock::recordSize)
        return -1;

    const auto* bytes = static_cast<const juce::uint8*> (record.getData());
    auto index = RecordBlock::findRecord (records, bytes);
    if (index < 0)
    {
        index = numRecords();
        records.append (bytes, record.getSize());
    }
    modified = true;
    recordsChanged();
    rebuildList (filterMode);
    return index;
}

void ProgramLibrary::deleteRecord (int n)
{
    if (! isValidRecord (n))
        return;
    RecordBlock::removeRecord (records, n);
    modified = true;
    recordsChanged();
    rebuildList (filterMode);
}

void ProgramLibrary::clearLibrary()
{
    modified = true;
    records.reset();
    recordsChanged();
    rebuildList (0);
}

void ProgramLibrary::rebuildList (int mode)
{
    filterMode = mode;
    listRows();
    selectedRecord = -1;
    selectedRow = -1;
    rowsChanged();
    countCategories();
}

void ProgramLibrary::listRows()
{
    rowRecords.clearQuick();
    const auto n = numRecords();
    rowRecords.ensureStorageAllocated (n);
    const auto* bytes = static_cast<const juce::uint8*> (records.getData());
    for (int i = 0; i < n; ++i)
        if (filterMode != 1 || bytes[(size_t) i * RecordBlock::recordSize + ProgramFormat::categoryByte] == filterCategory)
            rowRecords.add (i);
    rowCount = rowRecords.size();
}

void ProgramLibrary::countCategories()
{
    categoryCounts.fill (0);
    const auto* bytes = static_cast<const juce::uint8*> (records.getData());
    for (int i = 0, n = numRecords(); i < n; ++i)
    {
        const auto category = bytes[(size_t) i * RecordBlock::recordSize + ProgramFormat::categoryByte];
        if (category < numCategoryCounters)
            categoryCounts.getReference (category)++;
    }
    countsChanged();
}

void ProgramLibrary::loadLibraryImage (const juce::MemoryBlock& image)
{
    auto loaded = LibraryImage::readRecords (image);
    if (loaded.getSize() > 0)
    {
        records = std::move (loaded);
        recordsChanged();
    }
}

bool ProgramLibrary::saveLibrary (const juce::File& file)
{
    if (! replaceFileWithData (file, buildLibraryImage()))
        return false;
    modified = false;
    return true;
}

namespace
{
juce::File lockFileOf (const juce::File& file) { return file.withFileExtension ("lock"); }
}

void ProgramLibrary::loadDefault (const juce::File& file)
{
    // The stamps are taken before the file is read: a change made meanwhile is found again at
    // the next look. The lock file is made here if need be, so that its making is no sign.
    lockFileOf (file).create();
    const auto lockStamp = readFileStamp (lockFileOf (file));
    const auto stamp = readFileStamp (file);
    const auto content = readFileContent (file);
    fileView.noteRead (stamp, content, lockStamp);
    fileView.noteInStep (lockStamp);
    if (content.state != FileContent::State::read)
        return;
    loadLibraryImage (content.data);
    loadedRecords.replaceAll (records.getData(), records.getSize());  // also right for an empty library
    savedRevision = revision;
    modified = false;
    rebuildList (0);
}

bool ProgramLibrary::defaultFileNeedsWrite (const juce::File& file)
{
    if (hasChangesSinceSaved() || fileNeedsWrite (file))
        return true;
    noteNothingToWrite (file);
    return false;
}

// Compares the records only when something changed them since they were last saved.
bool ProgramLibrary::hasChangesSinceSaved()
{
    if (revision == savedRevision)
        return false;
    if (differsFromDefaultFile())
        return true;
    savedRevision = revision;
    return false;
}

bool ProgramLibrary::fileNeedsWrite (const juce::File& file)
{
    if (const auto content = fileView.look (file, lockFileOf (file)))
        takeInFileChanges (*content);
    if (noticeCopy != juce::File() && ! noticeCopy.existsAsFile())
    {
        // The copy was removed (by the user, or as what it held is in the library): the notice
        // keeps only what is still true.
        noticeCopy = juce::File();
        defaultFileNotice = failureTold ? "Could not save " + file.getFullPathName() : juce::String();
    }
    // A file that cannot be read is not written over. A file written blind may lack only what
    // this library holds: an empty one has nothing to bring back, whatever the file holds or if it
    // is gone.
    if (fileView.getState() == FileContent::State::unreadable)
        return false;
    const bool holdsPrograms = numRecords() > 0;
    return fileView.isDamaged()
        || (holdsPrograms && (fileView.mayLackRecords() || fileView.getState() == FileContent::State::missing));
}

// Another instance's write comes in as a save would merge it, keeping what this instance changed
// and has not written yet. A damaged file is merged under the lock, by the write that keeps it
// aside. A library that holds just what the file holds has nothing to write back, also when the
// file was written blind.
void ProgramLibrary::takeInFileChanges (const FileContent& content)
{
    if (content.state != FileContent::State::read || fileView.isDamaged())
        return;
    mergeFileChanges (LibraryImage::readRecords (content.data), fileView.mayLackRecords());
    if (! differsFromDefaultFile())
        fileView.noteTakenIn();
}

bool ProgramLibrary::failSave (const juce::String& notice, const juce::File& copy)
{
    tellFailure (notice, copy);
    return false;
}

void ProgramLibrary::tellFailure (const juce::String& notice, const juce::File& copy)
{
    defaultFileNotice = notice;
    noticeCopy = copy;
    failureTold = true;
}

// A failure told is over once nothing is left to write, unless the file still cannot be read.
void ProgramLibrary::noteNothingToWrite (const juce::File& file)
{
    if (fileView.getState() == FileContent::State::unreadable)
        return tellFailure ("Could not read " + file.getFullPathName() + ": the library shown lacks its programs.");
    if (! failureTold)
        return;
    failureTold = false;
    defaultFileNotice = {};
    noticeCopy = juce::File();
}

// Nothing is written while the file holds what this library holds, as far as this instance can
// tell.
bool ProgramLibrary::saveDefault (const juce::File& file, int lockWaitMs)
{
    defaultFileBusy = false;
    if (! differsFromDefaultFile() && ! fileNeedsWrite (file))
    {
        noteNothingToWrite (file);
        return true;
    }
    ExclusiveFileLock lock (lockFileOf (file));
    if (lock.enter (lockWaitMs))
        return saveHoldingLock (file, lock);
    defaultFileBusy = lock.wasBusy();
    return failSave (defaultFileBusy ? "Not saved: another instance holds the library's lock."
                                     : "Could not save " + file.getFullPathName() + ": " + lockFileOf (file).getFileName() + " cannot be opened.");
}

bool ProgramLibrary::saveHoldingLock (const juce::File& file, ExclusiveFileLock& lock)
{
    const auto path = file.getFullPathName();
    const auto stamp = readFileStamp (file);
    const auto onDisk = readFileContent (file);
    fileView.noteRead (stamp, onDisk, readFileStamp (lockFileOf (file)));
    if (onDisk.state == FileContent::State::unreadable)
        return failSave ("Could not save " + path + ": it cannot be read.");
    const bool damaged = fileView.isDamaged();
    juce::File copy;
    if (damaged && (copy = keepDamagedFileAside (file, onDisk.data)) == juce::File())
        return failSave ("Damaged library file " + file.getFileName() + " could not be kept aside: nothing is saved.");
    // What this write puts in place of a damaged or missing file lacks what that file hid.
    if ((damaged || onDisk.state == FileContent::State::missing) && ! lock.advanceModificationTime())
        return failSave ("Could not save " + path + ": the time of " + lockFileOf (file).getFileName() + " cannot be set.");
    if (onDisk.state == FileContent::State::read)
        mergeFileChanges (LibraryImage::readRecords (onDisk.data), damaged || fileView.mayLackRecords());

    // A whole file that holds the library as merged is left as it is.
    const auto copyText = "Damaged library file kept as " + copy.getFileName();
    const bool fileHoldsIt = onDisk.state == FileContent::State::read && ! damaged
                             && RecordBlock::sameBlocks (records, LibraryImage::readRecords (onDisk.data));
    if (! fileHoldsIt && ! saveLibrary (file))
        return failSave ((damaged ? copyText + ". " : juce::String()) + "Could not save " + path, copy);

    modified = false;
    loadedRecords.replaceAll (records.getData(), records.getSize());  // also right for an empty library
    savedRevision = revision;
    fileView.noteWritten (readFileStamp (file), readFileStamp (lockFileOf (file)));
    failureTold = false;
    removeWriteLeftovers (file);
    if (damaged)
        removeCopiesHeldHere (file, copy);
    noticeCopy = copy;
    defaultFileNotice = damaged ? copyText + "; the library shown is saved." : juce::String();
    return true;
}

// One copy per damaged content: a write retried over the same damage, by this instance or
// another, finds the copy that holds it.
juce::File ProgramLibrary::keepDamagedFileAside (const juce::File& file, const juce::MemoryBlock& damaged)
{
    for (const auto& copy : findUnusableCopies (file))
        if (copy.getSize() == (juce::int64) damaged.getSize() && RecordBlock::sameBlocks (loadFileData (copy), damaged))
            return copy;
    return keepNewUnusableCopy (file);
}

// What a copy holds that the library written holds too is found there: the copy goes. A copy
// that holds a program found in no library file stays, however many there are.
void ProgramLibrary::removeCopiesHeldHere (const juce::File& file, const juce::File& kept)
{
    for (const auto& copy : findUnusableCopies (file))
    {
        if (copy == kept)
            continue;
        const auto held = LibraryImage::readRecords (loadFileData (copy));
        bool allHere = true;
        for (int i = 0, n = RecordBlock::countRecords (held); i < n && allHere; ++i)
            allHere = RecordBlock::containsRecord (records, static_cast<const juce::uint8*> (held.getData()) + (size_t) i * RecordBlock::recordSize);
        if (allHere)
            copy.deleteFile();
    }
}

// The selection stays on its record, wherever the merge puts it. What the file holds is taken in:
// the next merge starts from it, also when writing this one fails, so that it takes nothing twice.
void ProgramLibrary::mergeFileChanges (const juce::MemoryBlock& onDisk, bool fileMayLackRecords)
{
    auto merged = LibraryMerge::merge (loadedRecords, onDisk, records, fileMayLackRecords);
    loadedRecords.replaceAll (onDisk.getData(), onDisk.getSize());   // also right for an empty file
    if (RecordBlock::sameBlocks (merged.records, records))
        return;
    const auto selected = isValidRecord (selectedRecord) ? merged.placeOfOurs[selectedRecord] : -1;
    records = std::move (merged.records);
    recordsChanged();
    listRows();
    selectedRow = rowOfRecord (selected);
    selectedRecord = selectedRow >= 0 ? selected : -1;
    rowsChanged();
    countCategories();
}
