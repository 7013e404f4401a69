#include "tests/engine/InstrumentLinkSupport.h"
#include "model/BankLibraryImage.h"
#include "model/ProgramLibrary.h"
#include "model/SettingsBlock.h"
#include "tests/common/ScopedFileSizeLimit.h"

// Every file the system writes, on a disk that fills up while it is written: the file stays as
// it was, byte for byte, no temporary file is left beside it, and the failure reaches whoever
// tells the user; a write that fits still succeeds. A file-size limit stands for the full disk.

namespace
{
void addRecord (ProgramLibrary& library, int seed)
{
    const auto record = recordOf (seed);
    library.records.append (record.getRawDataPointer(), (size_t) record.size());
}

juce::MemoryBlock blockOf (const juce::Array<juce::uint8>& bytes) { return { bytes.getRawDataPointer(), (size_t) bytes.size() }; }

bool leavesNoTemporaryFile (const juce::File& folder)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        if (file.getFileName().contains ("_temp"))
            return false;
    return true;
}

// One kind of file: how it is written as the user's action or the system's own would write it.
struct FileKind
{
    const char* name;
    juce::File file;
    rlim_t limit;                                        // below the size of what the change makes it hold
    std::function<void()> change;                        // so the next save writes something new
    std::function<bool()> save;                          // true when the caller takes the file as saved
    std::function<juce::String()> notice;                // what the user is told; none where the caller has only save's result
    std::function<bool (const juce::MemoryBlock&)> holdsChange;
};
}

class FullDisk : public EngineFixture
{
protected:
    void writeOnAFullDisk (const FileKind& kind)
    {
        SCOPED_TRACE (kind.name);
        ASSERT_TRUE (kind.save()) << "the file as it is before the disk fills";
        const auto original = loadFileData (kind.file);
        ASSERT_GT (original.getSize(), 0u);

        // The change comes under the limit too: a write of the system's own that it starts at
        // any moment meets the full disk as well.
        bool saved = true;
        {
            const ScopedFileSizeLimit limit (kind.limit);
            ASSERT_TRUE (limit.isApplied());
            kind.change();
            saved = kind.save();
        }
        EXPECT_FALSE (saved);
        const auto left = loadFileData (kind.file);
        EXPECT_TRUE (left == original) << left.getSize() << " bytes where " << original.getSize() << " were";
        EXPECT_TRUE (leavesNoTemporaryFile (kind.file.getParentDirectory()));
        if (kind.notice != nullptr)
        {
            EXPECT_TRUE (kind.notice().contains (kind.file.getFileName())) << kind.notice();
        }

        // A limit with room for the file (the bank store, the largest, holds 811034 bytes).
        {
            const ScopedFileSizeLimit limit (1 << 20);
            saved = kind.save();
        }
        EXPECT_TRUE (saved);
        EXPECT_TRUE (kind.holdsChange (loadFileData (kind.file)));
        EXPECT_TRUE (leavesNoTemporaryFile (kind.file.getParentDirectory()));
        if (kind.notice != nullptr)
        {
            EXPECT_EQ (kind.notice(), "");
        }
    }
};

TEST_F (FullDisk, AFileThatDoesNotFitStaysAsItWasAndIsToldAsUnsaved)
{
    auto& e = startEngine();
    ProgramLibrary library;
    for (int n = 0; n < 4; ++n)
        addRecord (library, n);
    const auto libraryFile = folder.file ("library.dat");
    const auto programFile = folder.file ("program.p_2p");
    auto programDump = blockOf (recordOf (10));

    const FileKind kinds[] = {
        { "library", libraryFile, 2048,
          [&] { addRecord (library, 4); },
          [&] { return library.saveDefault (libraryFile); },
          nullptr,
          [&] (const juce::MemoryBlock& bytes) { return bytes == library.buildLibraryImage(); } },
        { "settings", getPluginSettingsFile(), 200,
          [&] { e.setSettingsInt (SettingsBlock::editorWidth, 1234); },
          [&] { e.loadSaveSettings (1); return e.getSaveFailureNotice().isEmpty(); },
          [&] { return e.getSaveFailureNotice(); },
          [&] (const juce::MemoryBlock& bytes) { SettingsBlock b; b.loadFrom (bytes); return b.getInt (SettingsBlock::editorWidth) == 1234; } },
        { "port file", getMidiPortsFile(), 8,
          [&] { e.portSettings.set (PortSettingsFile::inputName, "An input port of a long name"); },
          [&] { e.savePortSettings(); return e.getSaveFailureNotice().isEmpty(); },
          [&] { return e.getSaveFailureNotice(); },
          [&] (const juce::MemoryBlock& bytes) { return bytes == PortSettingsFile::build (e.portSettings); } },
        { "bank store", getBankLibraryFile(), 400000,
          [&] { const EngineLock::ScopedLockType sl (e.lock); e.banks[4].setProgram (5, recordOf (11)); },
          [&] { return e.saveBankLibrary(); },
          [&] { return e.getStoreNotice(); },
          [&] (const juce::MemoryBlock& bytes) { return bytes == e.buildBankLibraryImage(); } },
        { "a program file the user saves", programFile, 512,
          [&] { programDump = blockOf (recordOf (12)); },
          [&] { return replaceFileWithData (programFile, programDump); },
          nullptr,
          [&] (const juce::MemoryBlock& bytes) { return bytes == programDump; } },
    };
    for (const auto& kind : kinds)
        writeOnAFullDisk (kind);
}

// A damaged library is kept aside before the library takes its place: a copy that does not fit
// is no copy, and nothing replaces the file.
TEST_F (FullDisk, ADamagedLibraryIsKeptAsideWholeOrNotReplaced)
{
    const auto file = folder.file ("library.dat");
    juce::MemoryBlock damaged (6000);
    damaged.fillWith (0x5a);
    folder.write (file.getFileName(), damaged);
    ProgramLibrary library;
    addRecord (library, 1);

    {
        const ScopedFileSizeLimit limit (2048);
        ASSERT_TRUE (limit.isApplied());
        EXPECT_FALSE (library.saveDefault (file));
    }
    const auto left = loadFileData (file);
    EXPECT_TRUE (left == damaged) << left.getSize() << " bytes where " << damaged.getSize() << " were";
    EXPECT_TRUE (leavesNoTemporaryFile (file.getParentDirectory()));
    EXPECT_TRUE (getSettingsFolder().findChildFiles (juce::File::findFiles, false, "library.unusable*").isEmpty());
    EXPECT_FALSE (library.defaultFileNotice.isEmpty());

    EXPECT_TRUE (library.saveDefault (file));
    EXPECT_EQ (loadFileData (file), library.buildLibraryImage());
    EXPECT_EQ (loadFileData (folder.file ("library.unusable.dat")), damaged);
}
