#include "tests/engine/InstrumentLinkSupport.h"
#include "model/BankFolder.h"
#include "model/BankLibraryImage.h"
#include "model/ExclusiveFileLock.h"
#include <sys/mount.h>
#include <thread>

// The bank-store file: written a moment after the banks change, never over a file that could
// not be read, shared with other instances slot by slot, and kept when a process is killed.

namespace
{

// Long enough for the write delay and a retry on a busy machine.
constexpr int storeTimeoutMs = 30000;

// One slot of a bank-store image; empty when the image is too short to hold it.
juce::Array<juce::uint8> slotOf (const juce::MemoryBlock& image, int bank, int slot)
{
    const auto offset = (size_t) (ProgramFormat::bankImageOffset (bank) + slot * ProgramFormat::recordSize);
    if (image.getSize() < offset + (size_t) ProgramFormat::recordSize)
        return {};
    return { static_cast<const juce::uint8*> (image.getData()) + offset, ProgramFormat::recordSize };
}

void setSlot (MidiCntrState& engine, int bank, int slot, const juce::Array<juce::uint8>& record)
{
    const EngineLock::ScopedLockType sl (engine.lock);
    engine.banks[bank].setProgram (slot, juce::Array<juce::uint8> (record));
}

juce::Array<juce::uint8> slotOf (MidiCntrState& engine, int bank, int slot)
{
    const EngineLock::ScopedLockType sl (engine.lock);
    return engine.banks[bank].getProgram (slot);
}

// A whole store image of the factory banks with one slot changed.
juce::MemoryBlock factoryStoreWith (int bank, int slot, const juce::Array<juce::uint8>& record)
{
    SynthBankSet banks;
    for (int k = 0; k < SynthBankSet::numBanks; ++k)
        banks[k].loadFactoryBank (k % SynthBankSet::numUserBanks);
    banks[bank].setProgram (slot, juce::Array<juce::uint8> (record));
    return BankLibraryImage::build (banks);
}
}

class BankStoreTest : public EngineFixture
{
protected:
    juce::File storeFile() const { return folder.file ("Dod2_data.dat"); }
    juce::MemoryBlock store() const { return folder.read ("Dod2_data.dat"); }

    bool storeHolds (int bank, int slot, const juce::Array<juce::uint8>& record, int timeoutMs = storeTimeoutMs) const
    {
        return eventually ([&] { return slotOf (store(), bank, slot) == record; }, timeoutMs);
    }
};

TEST_F (BankStoreTest, ChangedBanksReachTheStoreAMomentLaterWithoutAShutDown)
{
    auto& e = startEngine();
    setSlot (e, 1, 7, recordOf (1));
    ASSERT_TRUE (storeHolds (1, 7, recordOf (1)));
    EXPECT_EQ (store().getSize(), (size_t) BankLibraryImage::imageSize);

    setSlot (e, 6, 98, recordOf (2));
    ASSERT_TRUE (storeHolds (6, 98, recordOf (2)));
    EXPECT_TRUE (e.getStoreNotice().isEmpty());
}

// A folder where the store should be reads as neither missing nor empty, even for root.
TEST_F (BankStoreTest, AStoreThatCannotBeReadIsNeverWritten)
{
    storeFile().createDirectory();
    storeFile().getChildFile ("inside").replaceWithText ("kept");

    auto& e = startEngine();
    EXPECT_FALSE (e.bankStore.banksAreFromStore());
    EXPECT_TRUE (e.getStoreNotice().contains ("cannot be read")) << e.getStoreNotice();
    EXPECT_EQ (e.banks[2].getBankData(), BankFolder().getFactoryBank (2));

    setSlot (e, 0, 3, recordOf (3));
    EXPECT_FALSE (e.saveBankLibrary());
    stopEngine();
    EXPECT_TRUE (storeFile().isDirectory());
    EXPECT_EQ (storeFile().getChildFile ("inside").loadFileAsString(), "kept");
}

// Once the store can be read, its banks take over, and what was changed meanwhile is kept.
TEST_F (BankStoreTest, AStoreThatBecomesReadableTakesOver)
{
    storeFile().createDirectory();
    auto& e = startEngine();
    EventRecorder panel (e);
    setSlot (e, 0, 3, recordOf (3));

    storeFile().deleteRecursively();
    folder.write ("Dod2_data.dat", factoryStoreWith (2, 5, recordOf (4)));

    ASSERT_TRUE (eventually ([&] { return slotOf (e, 2, 5) == recordOf (4); }, storeTimeoutMs));
    EXPECT_TRUE (e.bankStore.banksAreFromStore());
    EXPECT_TRUE (panel.waitFor (EventCodes::EVENT_BANK_CHANGED));
    ASSERT_TRUE (storeHolds (0, 3, recordOf (3)));
    EXPECT_EQ (slotOf (store(), 2, 5), recordOf (4));
    EXPECT_TRUE (e.getStoreNotice().isEmpty()) << e.getStoreNotice();
}

// A file system of its own, of a given size (tmpfs; mounting needs root).
class SmallFileSystem
{
public:
    explicit SmallFileSystem (const juce::String& size)
    {
        folder.createDirectory();
        mounted = mount ("tmpfs", path(), "tmpfs", 0, ("size=" + size).toRawUTF8()) == 0;
    }

    ~SmallFileSystem()
    {
        if (mounted)
            umount2 (path(), MNT_DETACH);
        folder.deleteRecursively();
    }

    bool resize (const juce::String& size) { return mount ("tmpfs", path(), "tmpfs", MS_REMOUNT, ("size=" + size).toRawUTF8()) == 0; }

    const juce::File folder { juce::File::createTempFile ("tavrin-small") };
    bool mounted = false;

private:
    const char* path() const { return pathName.toRawUTF8(); }
    const juce::String pathName { folder.getFullPathName() };
};

// A write that fails leaves the old store whole and says so; the change is written once it can be.
TEST_F (BankStoreTest, AFailedWriteIsToldAndLeavesTheOldStoreWhole)
{
    // Room for the store, but not for the temporary copy a write makes first.
    SmallFileSystem disk ("1200k");
    if (! disk.mounted)
        GTEST_SKIP() << "no tmpfs mount here";

    const ScopedSettingsFolderOverride onSmallDisk (disk.folder);
    const auto original = factoryStoreWith (1, 1, recordOf (5));
    ASSERT_TRUE (getBankLibraryFile().replaceWithData (original.getData(), original.getSize()));

    auto& e = startEngine();
    EXPECT_EQ (slotOf (e, 1, 1), recordOf (5));
    setSlot (e, 3, 3, recordOf (6));
    EXPECT_FALSE (e.saveBankLibrary());
    EXPECT_TRUE (e.getStoreNotice().contains ("could not be saved")) << e.getStoreNotice();
    EXPECT_EQ (loadFileData (getBankLibraryFile()), original);

    // Room again: the change is written, and the notice goes.
    ASSERT_TRUE (disk.resize ("4m"));
    EXPECT_TRUE (e.saveBankLibrary());
    EXPECT_TRUE (e.getStoreNotice().isEmpty()) << e.getStoreNotice();
    const auto written = loadFileData (getBankLibraryFile());
    EXPECT_EQ (slotOf (written, 3, 3), recordOf (6));
    EXPECT_EQ (slotOf (written, 1, 1), recordOf (5));
    stopEngine();
}

// A store too short to use whose replacement keeps failing (a disk without room for it): every
// retry, start and close tries again, and the damaged content is kept aside once.
TEST_F (BankStoreTest, ADamagedStoreIsKeptAsideOnceHoweverOftenItsReplacementFails)
{
    SmallFileSystem disk ("200k");  // room for the damaged store and its copy, not for the banks
    if (! disk.mounted)
        GTEST_SKIP() << "no tmpfs mount here";

    const ScopedSettingsFolderOverride onSmallDisk (disk.folder);
    juce::MemoryBlock damaged (1000);
    damaged.fillWith (0x5a);
    ASSERT_TRUE (getBankLibraryFile().replaceWithData (damaged.getData(), damaged.getSize()));

    // A minute of retries is twelve failed writes; then starts and closes.
    constexpr int retriesInAMinute = 60000 / BankStore::retryDelayMs;
    auto& e = startEngine();
    for (int retry = 0; retry < retriesInAMinute; ++retry)
    {
        setSlot (e, 0, retry, recordOf (retry));
        EXPECT_FALSE (e.saveBankLibrary());
    }
    stopEngine();
    for (int start = 0; start < 3; ++start)
    {
        startEngine();
        stopEngine();
    }

    const auto copies = getSettingsFolder().findChildFiles (juce::File::findFiles, false, "Dod2_data.unusable*");
    ASSERT_EQ (copies.size(), 1);
    EXPECT_EQ (loadFileData (copies[0]), damaged);
    EXPECT_EQ (loadFileData (getBankLibraryFile()), damaged);
}

TEST_F (BankStoreTest, AStoreUnderARegularFileIsToldAsUnsaved)
{
    const auto regularFile = folder.file ("not-a-folder");
    folder.write ("not-a-folder", juce::MemoryBlock (10, true));
    const ScopedSettingsFolderOverride underAFile (regularFile.getChildFile ("RuzaVottings"));

    auto& e = startEngine();
    setSlot (e, 0, 0, recordOf (7));
    EXPECT_FALSE (e.saveBankLibrary());
    EXPECT_TRUE (e.getStoreNotice().contains ("could not be saved")) << e.getStoreNotice();
    stopEngine();
    EXPECT_TRUE (regularFile.existsAsFile());
}

//==============================================================================
// Two instances over one store and one settings file: what each changed survives the other's
// writes, and each takes the slots the other wrote.
TEST_F (BankStoreTest, TwoEnginesKeepEachOthersChanges)
{
    auto& first = startEngine();
    auto second = std::make_unique<MidiCntrState>();

    setSlot (first, 0, 1, recordOf (11));
    setSlot (*second, 0, 2, recordOf (12));
    ASSERT_TRUE (storeHolds (0, 1, recordOf (11)));
    ASSERT_TRUE (storeHolds (0, 2, recordOf (12)));

    ASSERT_TRUE (first.saveBankLibrary());
    ASSERT_TRUE (second->saveBankLibrary());
    EXPECT_EQ (slotOf (first, 0, 2), recordOf (12));
    EXPECT_EQ (slotOf (*second, 0, 1), recordOf (11));

    // The later change of a slot wins, whichever instance writes last.
    setSlot (first, 0, 2, recordOf (13));
    ASSERT_TRUE (first.saveBankLibrary());
    ASSERT_TRUE (second->saveBankLibrary());
    EXPECT_EQ (slotOf (store(), 0, 2), recordOf (13));

    first.setSettingsInt (SettingsBlock::editorWidth, 1111);
    second->setSettingsInt (SettingsBlock::editorHeight, 2222);
    first.loadSaveSettings (1);
    second->loadSaveSettings (1);

    second.reset();
    stopEngine();
    const auto image = store();
    EXPECT_EQ (slotOf (image, 0, 1), recordOf (11));
    EXPECT_EQ (slotOf (image, 0, 2), recordOf (13));
    SettingsBlock settings;
    settings.loadFrom (folder.read ("dod2plugst.dat"));
    EXPECT_EQ (settings.getInt (SettingsBlock::editorWidth), 1111);
    EXPECT_EQ (settings.getInt (SettingsBlock::editorHeight), 2222);
}

// A VST2 and a VST3 instance in one host have each their own copy of the store's code: the lock
// that keeps their writes apart is the lock file's, which a lock of this test's own models. While
// another holds it, a write waits and then fails, never writing unlocked; once it is free, each
// instance's change reaches the store at its next chance, and neither undoes the other.
TEST_F (BankStoreTest, AWriteNeverGoesAheadWhileAnotherModuleHoldsTheStore)
{
    auto& first = startEngine();
    auto second = std::make_unique<MidiCntrState>();
    ASSERT_TRUE (first.saveBankLibrary());
    const auto before = store();
    {
        ExclusiveFileLock otherModule (storeFile().withFileExtension ("lock"));
        ASSERT_TRUE (otherModule.enter (0));
        setSlot (first, 0, 1, recordOf (21));
        setSlot (*second, 0, 2, recordOf (22));

        std::thread secondSaves ([&] { EXPECT_FALSE (second->saveBankLibrary()); });
        EXPECT_FALSE (first.saveBankLibrary());
        secondSaves.join();
        EXPECT_EQ (store(), before);
        EXPECT_TRUE (first.getStoreNotice().contains ("another instance")) << first.getStoreNotice();
    }

    ASSERT_TRUE (storeHolds (0, 1, recordOf (21)));
    ASSERT_TRUE (storeHolds (0, 2, recordOf (22)));
    EXPECT_TRUE (eventually ([&] { return first.getStoreNotice().isEmpty(); }, storeTimeoutMs)) << first.getStoreNotice();
    second.reset();
    stopEngine();
    EXPECT_EQ (slotOf (store(), 0, 1), recordOf (21));
    EXPECT_EQ (slotOf (store(), 0, 2), recordOf (22));
}

// Another module holds the store's and the settings' locks while this engine closes. With
// nothing unsaved the close takes neither lock and so does not wait; with changes to both files
// it waits for the locks once, BankStore::lockWaitMs in all, and writes nothing unlocked.
TEST_F (BankStoreTest, AClosingEngineWaitsForHeldLocksOnceAndOnlyForUnsavedWork)
{
    const auto closeMs = [this]
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        stopEngine();
        return juce::Time::getMillisecondCounterHiRes() - start;
    };
    for (bool unsaved : { false, true })
    {
        auto& e = startEngine();
        ASSERT_TRUE (e.saveBankLibrary());
        e.loadSaveSettings (1);
        ASSERT_TRUE (e.getSaveFailureNotice().isEmpty()) << e.getSaveFailureNotice();
        const auto storeBefore = store();
        const auto settingsBefore = folder.read ("dod2plugst.dat");

        ExclusiveFileLock storeHolder (storeFile().withFileExtension ("lock"));
        ExclusiveFileLock settingsHolder (folder.file ("dod2plugst.lock"));
        ASSERT_TRUE (storeHolder.enter (0));
        ASSERT_TRUE (settingsHolder.enter (0));
        if (unsaved)
        {
            setSlot (e, 0, 3, recordOf (33));
            e.setSettingsInt (SettingsBlock::editorWidth, 1111);
            EXPECT_LT (closeMs(), 2 * BankStore::lockWaitMs - 1000) << "waited for the locks more than once";
        }
        else
        {
            EXPECT_LT (closeMs(), BankStore::lockWaitMs) << "waited for a lock with nothing to write";
        }
        EXPECT_EQ (store(), storeBefore) << unsaved;
        EXPECT_EQ (folder.read ("dod2plugst.dat"), settingsBefore) << unsaved;
    }
}

//==============================================================================
// A host killed after a bank receive: the store already holds the received bank. The engine
// runs in a child process of this test program (BankStoreChild below), which never shuts down
// by itself.
namespace
{
constexpr const char* childFolderVariable = "TAVRIN_BANK_STORE_CHILD_FOLDER";
constexpr int receivedBank = 2;
juce::Array<juce::uint8> receivedRecord (int slot) { return recordOf (900 + slot); }
}

TEST (BankStoreChild, ReceivesABankThenWaitsToBeKilled)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable (childFolderVariable, {});
    if (folderName.isEmpty())
        GTEST_SKIP() << "run by KilledAfterABankReceive";

    const ScopedSettingsFolderOverride folder { juce::File (folderName) };
    SimulatedInstrument instrument;
    const ScopedMidiDeviceBackend backend { instrument };
    for (int slot = 0; slot < ProgramFormat::programsPerBank; ++slot)
        instrument.setProgram (receivedBank, slot, receivedRecord (slot));
    getSettingsFolder().createDirectory();
    replaceFileWithData (getMidiPortsFile(), PortSettingsFile::build ({ SimulatedInstrument::defaultPortName,
                                                                       SimulatedInstrument::defaultPortName, "NONE", "0" }));

    MidiCntrState engine;
    EventRecorder panel (engine);
    engine.startTransfer (MidiCntrState::TRANSFER_RECEIVE_BANK, receivedBank);
    ASSERT_TRUE (panel.waitFor (EventCodes::EVENT_TRANSFER_DONE, 20000));
    engine.endTransfer();
    juce::WaitableEvent().wait (-1);  // until the test kills this process
}

TEST_F (BankStoreTest, KilledAfterABankReceive)
{
    const auto childFolder = folder.file ({}).getSiblingFile ("child").getChildFile ("RuzaVottings");
    ::setenv (childFolderVariable, childFolder.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                  "--gtest_filter=BankStoreChild.*" }, 0));
    ::unsetenv (childFolderVariable);

    const auto childStore = childFolder.getChildFile ("Dod2_data.dat");
    const auto holdsTheBank = [&]
    {
        const auto image = loadFileData (childStore);
        for (int slot = 0; slot < ProgramFormat::programsPerBank; ++slot)
            if (slotOf (image, receivedBank, slot) != receivedRecord (slot))
                return false;
        return true;
    };
    const bool written = eventually (holdsTheBank, storeTimeoutMs + 20000);
    const bool wasRunning = child.isRunning();
    child.kill();
    child.waitForProcessToFinish (5000);

    ASSERT_TRUE (wasRunning) << "the child ended before it was killed";
    ASSERT_TRUE (written);
    EXPECT_TRUE (holdsTheBank());
    EXPECT_EQ (loadFileData (childStore).getSize(), (size_t) BankLibraryImage::imageSize);
}
