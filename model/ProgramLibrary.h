#pragma once

#include "model/LibraryFileView.h"
#include "model/ProgramFormat.h"
#include <juce_core/juce_core.h>

/** Operations on a record block: 1024-byte program records back to back in one MemoryBlock
    (record i at bytes i * 1024 onwards). Only whole records count; a trailing part is ignored. */
namespace RecordBlock
{
    constexpr int recordSize = ProgramFormat::recordSize;

    int countRecords (const juce::MemoryBlock& block) noexcept;
    // The same bytes; two empty blocks (which may hold no storage at all) are the same.
    bool sameBlocks (const juce::MemoryBlock& a, const juce::MemoryBlock& b) noexcept;
    bool recordsEqual (const juce::uint8* a, const juce::uint8* b) noexcept;
    // Index of the first record equal to `record` in all 1024 bytes, or -1.
    int findRecord (const juce::MemoryBlock& block, const juce::uint8* record) noexcept;
    bool containsRecord (const juce::MemoryBlock& block, const juce::uint8* record) noexcept;
    juce::MemoryBlock getRecord (const juce::MemoryBlock& block, int n);
    // The 16 name characters; bytes outside 0x20-0x7F read as "A". Trailing blanks are kept.
    juce::String getRecordName (const juce::MemoryBlock& block, int n);
    void setRecordName (juce::MemoryBlock& block, int n, const juce::String& name);
    int getRecordCategory (const juce::MemoryBlock& block, int n) noexcept;
    void setRecordCategory (juce::MemoryBlock& block, int n, int category) noexcept;
    void removeRecord (juce::MemoryBlock& block, int n);
    // Appends a 1024-byte record unless an equal one is stored; other sizes are ignored.
    void addRecordIfNew (juce::MemoryBlock& block, const juce::MemoryBlock& record);
}

/** A program library file: "Mopho  Libr >", the records, "< Mopho  Libr". */
namespace LibraryImage
{
    constexpr int markerLength = 13;
    constexpr const char* startMarker = "Mopho  Libr >";
    constexpr const char* endMarker = "< Mopho  Libr";

    juce::MemoryBlock build (const juce::MemoryBlock& records);
    // The two markers with whole records between them, as written here: anything else is a file
    // that could not be read whole, and tells nothing of what is missing from it.
    bool isWhole (const juce::MemoryBlock& image);
    // The records of an image; empty when it holds none. A whole image holds every record between
    // its markers, whatever the records hold. Any other is cut into records after its first 13
    // bytes, whose marker is not looked at (an older writer's may differ), and a part record at
    // its end is dropped. Bytes after the records are no records: they stop at an end marker
    // found where a record would start, unless a start marker follows it (a writer appended its
    // image to an old one). Such a file's records are taken once each, and a record of zeros,
    // which a crash leaves where it wrote none of the blocks, not at all.
    juce::MemoryBlock readRecords (const juce::MemoryBlock& image);
}

/** The program library: records in the order they were added, an import buffer where imported
    programs wait for the user's choice between appending and replacing, and the rows of the
    current view (all records, or those of one category). Pure data; message thread only. */
class ExclusiveFileLock;

class ProgramLibrary
{
public:
    static constexpr int numCategoryCounters = 30;

    ProgramLibrary();
    virtual ~ProgramLibrary() = default;

    int numRecords() const noexcept { return RecordBlock::countRecords (records); }
    bool isValidRecord (int n) const noexcept { return juce::isPositiveAndBelow (n, numRecords()); }

    // The import buffer := the distinct whole records of `bytes` after `offset`.
    void importRecords (const juce::MemoryBlock& bytes, int offset);
    // Imports the first `count` programs of raw bank data (missing bytes read as 0).
    void importBankData (const juce::Array<juce::uint8>& bankData, int count);
    // Imports the program dumps of a program-bank file, at most a bank's worth.
    void importProgramDumps (const juce::Array<juce::uint8>& fileBytes);
    // Imports the records of a library file, or the programs of a program-bank file; a missing or
    // unreadable file imports nothing.
    void importFromFile (const juce::File& file);
    bool hasImport() const noexcept { return RecordBlock::countRecords (importBuffer) > 0; }
    // The import buffer replaces (false) or extends (true) the library; an empty import does nothing.
    void mergeImport (bool append);

    // Stores a program under a name unless an identical record is stored. Returns the index of the
    // record that holds the program (new or already there), -1 when the data is no program.
    int addProgram (const juce::String& name, const juce::MemoryBlock& data);
    void deleteRecord (int n);
    void clearLibrary();

    // Rows for mode 0 (all) or 1 (filterCategory); clears the selection, recounts.
    void rebuildList (int mode);
    void countCategories();
    int rowOfRecord (int record) const noexcept { return rowRecords.indexOf (record); }

    // Library := the records of an image; an image without a whole record changes nothing.
    void loadLibraryImage (const juce::MemoryBlock& image);
    juce::MemoryBlock buildLibraryImage() const { return LibraryImage::build (records); }
    // Writes the library (markers alone when empty) through a temporary file that then replaces
    // the old one; returns false, keeping `modified`, when it could not be written.
    bool saveLibrary (const juce::File& file);

    // The default file: read it, and write back only when the records changed since. Another
    // instance shares the file: what it changed there comes here too (LibraryMerge), at the next
    // check of the file or save, and the selection stays on its record. Merging and writing hold
    // the file's lock (beside it, ".lock"), which other instances in this and other processes
    // take too; a save that cannot have it within lockWaitMs fails with defaultFileBusy set. A
    // check takes in a whole file without the lock: every writer replaces it whole. A file that
    // exists but cannot be read is never written, and is read again at every check until it can
    // be.
    //
    // A file that is not a whole image hides what it lacks, and so does a missing one; the writer
    // of a file that replaced such a file did not see it either: what they lack was deleted by
    // nobody. So a damaged file is kept aside first (once per damaged content: a retry finds the
    // copy that holds it), its whole records are merged in, none of what it lacks counting as
    // deleted, and before the write the lock file's modification time is moved on. An instance
    // that finds that time moved since its last write takes nothing the file lacks for a deletion
    // either, and writes back what it holds. A deletion made meanwhile may come back; no program
    // is lost. A write over a damaged file removes the copies whose every program the library
    // written holds, never the one it kept.
    void loadDefault (const juce::File& file);
    bool saveDefault (const juce::File& file, int lockWaitMs = 0);
    bool differsFromDefaultFile() const noexcept { return ! RecordBlock::sameBlocks (records, loadedRecords); }
    // The timer's check: takes in what another instance wrote, and tells whether the library
    // must be written: the records changed here, or the file is damaged, or while the library
    // holds programs the file is gone, or another instance wrote in place of a damaged or missing
    // file since this one last wrote. Cheap at any library size: it reads the file only when its
    // size or time changed since this instance last looked, or it could not be read. When
    // nothing is left to write, the notice of a failed write is over, and a file that cannot be
    // read is told.
    bool defaultFileNeedsWrite (const juce::File& file);
    bool defaultFileBusy = false;        // the last saveDefault found the lock held elsewhere
    // What the page should tell of the default file: why the last save failed, or that the file
    // cannot be read, or the copy of a damaged file kept aside and that the library was written
    // in its place; empty when the last save found the file whole and wrote it, or nothing was
    // left to write.
    juce::String defaultFileNotice;

    // Counts every change of the records; code that changes `records` itself calls recordsChanged.
    juce::uint64 getRevision() const noexcept { return revision; }
    void recordsChanged() noexcept { ++revision; }

    juce::MemoryBlock records;
    juce::MemoryBlock importBuffer;
    int filterMode = 0;
    int filterCategory = 0;
    juce::Array<int> rowRecords;
    int rowCount = 0;
    int selectedRow = -1;
    int selectedRecord = -1;
    juce::Array<int> categoryCounts;
    bool modified = false;
    juce::String libraryPath;

protected:
    virtual void rowsChanged() {}        // the rows were rebuilt
    virtual void countsChanged() {}      // the category counts were recounted

private:
    void listRows();
    void mergeFileChanges (const juce::MemoryBlock& onDisk, bool fileMayLackRecords);
    bool hasChangesSinceSaved();
    bool fileNeedsWrite (const juce::File& file);
    bool saveHoldingLock (const juce::File& file, ExclusiveFileLock& lock);
    void takeInFileChanges (const FileContent& content);
    bool failSave (const juce::String& notice, const juce::File& copy = {});
    void tellFailure (const juce::String& notice, const juce::File& copy = {});
    void noteNothingToWrite (const juce::File& file);
    juce::File keepDamagedFileAside (const juce::File& file, const juce::MemoryBlock& damaged);
    void removeCopiesHeldHere (const juce::File& file, const juce::File& kept);

    juce::MemoryBlock loadedRecords;     // what the default file held when it was last read or written here
    juce::uint64 revision = 0, savedRevision = 0;   // savedRevision: the records were loadedRecords then
    LibraryFileView fileView;
    bool failureTold = false;            // defaultFileNotice tells of a failed write or read
    juce::File noticeCopy;               // the copy defaultFileNotice names

    JUCE_DECLARE_NON_COPYABLE (ProgramLibrary)
};
