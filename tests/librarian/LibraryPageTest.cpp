#include "librarian/LibClass.h"
#include "model/ExclusiveFileLock.h"
#include "tests/common/ScopedUnopenableFiles.h"
#include "tests/librarian/FileOpenWatch.h"
#include "tests/librarian/LibrarianTestSupport.h"
#include "tests/common/MessageLoopWait.h"
#include "tests/controls/PictureTestSupport.h"
#include <thread>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
juce::StringArray namesOf (const ProgramLibrary& library)
{
    juce::StringArray names;
    for (int i = 0; i < library.numRecords(); ++i)
        names.add (RecordBlock::getRecordName (library.records, i).trimEnd());
    return names;
}

// Runs the message loop until the condition holds; false when it did not within the timeout.
template <typename Condition>
bool waitUntil (Condition condition, int timeoutMs = 10000)
{
    return runMessagesUntil (condition, timeoutMs);
}
}

class LibraryPageTest : public LibrarianFixture
{
protected:
    LibClass& openPage (std::initializer_list<juce::MemoryBlock> stored = {})
    {
        if (stored.size() > 0)
            folder.write ("p2Lib.p_2l", imageOf (stored));
        page = std::make_unique<LibClass> (processor.get());
        page->setBounds (0, 50, 1000, 528);
        page->loadDefaultLibrary();
        return *page;
    }

    LibBut& button (int id) { return *page->getButton (id); }
    bool shown (int id) { return button (id).isVisible(); }
    TextInputCont& dialog() { return *page->dialog; }
    juce::String question() { return dialog().messageLabel.getText(); }
    bool dialogOpen() { return page->dialog != nullptr && dialog().isVisible(); }
    void clickRow (int row) { WidgetTestSupport::MouseDriver (page->library).click (100, (float) row * 34 + 10); }

    std::unique_ptr<LibClass> page;
};

TEST_F (LibraryPageTest, DefaultLibraryLoadsWholeRecordsAndSelectsNothing)
{
    const auto before = editBuffer();
    auto& p = openPage ({ makeRecord (1, "A"), makeRecord (2, "B"), makeRecord (1, "C") });
    EXPECT_EQ (p.library.rowCount, 3);
    EXPECT_EQ (p.library.selectedRecord, -1);
    EXPECT_TRUE (shown (LIBBUT_SAVE) && shown (LIBBUT_CLEAR_ALL));
    EXPECT_FALSE (shown (LIBBUT_RENAME) || shown (LIBBUT_DELETE) || shown (LIBBUT_APPLY));
    EXPECT_EQ (editBuffer(), before);
    EXPECT_EQ (p.categoryFilter.countLabels[1]->getText(), "2");
    EXPECT_EQ (p.categoryFilter.countLabels[3]->getText(), "");
    EXPECT_EQ (p.categoryFilter.countLabels[26]->getText(), "Size: 3");

    folder.write ("p2Lib.p_2l", juce::MemoryBlock (13 + 1023, true));
    LibClass shortFile (processor.get());
    shortFile.loadDefaultLibrary();
    EXPECT_EQ (shortFile.library.rowCount, 0);
}

TEST_F (LibraryPageTest, ClickedRowBecomesTheCurrentProgramAndUnstoredEditsAreAskedFor)
{
    auto& p = openPage ({ makeRecord (1, "First", 1), makeRecord (2, "Second", 2) });
    storeEdits();
    clickRow (1);
    EXPECT_EQ (editBuffer(), bytesOf (makeRecord (2, "Second", 2)));
    EXPECT_EQ (slot (0), editBuffer());  // no host program yet: slot 0 is the current one
    EXPECT_TRUE (shown (LIBBUT_RENAME) && shown (LIBBUT_DELETE));

    const auto edited = makeRecord (7, "My edit", 9);
    setEditBuffer (edited);
    clickRow (0);
    ASSERT_TRUE (dialogOpen());
    EXPECT_EQ (question(), "Replace the edited program My edit?");
    press (dialog().cancelButton);
    EXPECT_EQ (editBuffer(), bytesOf (edited));

    clickRow (0);
    press (dialog().okButton);
    EXPECT_EQ (editBuffer(), bytesOf (makeRecord (1, "First", 1)));
    EXPECT_FALSE (dialogOpen());

    clickRow (14);  // below the last row: the last row
    EXPECT_EQ (p.library.selectedRecord, 1);
}

TEST_F (LibraryPageTest, LoadingABankAsksBeforeAppendingOrReplacing)
{
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        engine().banks[0].setProgram (0, bytesOf (makeRecord (3, "Dup", 1)));
        engine().banks[0].setProgram (1, bytesOf (makeRecord (3, "Dup", 1)));
    }
    auto& p = openPage();
    press (button (LIBBUT_LOAD_LIBRARY));
    ASSERT_TRUE (menus.isMenuOpen());
    auto texts = menus.getItemTexts();
    texts.removeEmptyStrings();
    EXPECT_EQ (texts, juce::StringArray ({ "From Library File", "From Program Bank File", "User Bank 1", "User Bank 2",
                                                          "User Bank 3", "User Bank 4", "Factory Bank 1", "Factory Bank 2",
                                                          "Import from FX Preset Bank" }));
    menus.choose ("User Bank 1");
    EXPECT_FALSE (dialogOpen());  // an empty library takes the import at once
    const int distinct = p.library.numRecords();
    EXPECT_GE (distinct, 1);
    EXPECT_LE (distinct, 98);     // two slots hold the same program

    press (button (LIBBUT_LOAD_LIBRARY));
    menus.choose ("Factory Bank 1");
    ASSERT_TRUE (dialogOpen());
    EXPECT_EQ (question(), "Append Programs?");
    press (dialog().cancelButton);
    EXPECT_EQ (p.library.numRecords(), distinct);

    press (button (LIBBUT_LOAD_LIBRARY));
    menus.choose ("Factory Bank 1");
    press (dialog().okButton);
    const int appended = p.library.numRecords();
    EXPECT_GT (appended, distinct);

    press (button (LIBBUT_LOAD_LIBRARY));
    menus.choose ("User Bank 1");
    press (dialog().noButton);
    EXPECT_EQ (question(), "Save the Current Library?");
    press (dialog().noButton);
    EXPECT_EQ (p.library.numRecords(), distinct);
}

TEST_F (LibraryPageTest, ReplaceAndClearWaitForTheSaveTheUserAgreedTo)
{
    auto& p = openPage ({ makeRecord (1, "Old A"), makeRecord (2, "Old B") });
    press (button (LIBBUT_CLEAR_ALL));
    EXPECT_EQ (question(), "Save Current Library?");
    press (dialog().okButton);
    ASSERT_TRUE (files.isOpen());
    EXPECT_EQ (files.request.title, "Save Pro 2 Program Library");
    files.cancel();
    EXPECT_EQ (p.library.numRecords(), 2);  // the save did not happen, so nothing is cleared

    press (button (LIBBUT_CLEAR_ALL));
    press (dialog().okButton);
    const auto saved = tempFile ("saved");
    files.answer (saved);
    EXPECT_EQ (p.library.numRecords(), 0);
    ASSERT_TRUE (saved.withFileExtension ("p_2l").existsAsFile());
    EXPECT_EQ (readFile (saved.withFileExtension ("p_2l")), imageOf ({ makeRecord (1, "Old A"), makeRecord (2, "Old B") }));
    EXPECT_FALSE (shown (LIBBUT_SAVE) || shown (LIBBUT_CLEAR_ALL));

    // The emptied library is written, so its old records do not come back.
    page.reset();
    LibClass reopened (processor.get());
    reopened.loadDefaultLibrary();
    EXPECT_EQ (reopened.library.numRecords(), 0);
}

TEST_F (LibraryPageTest, ImportsFromLibraryFilesProgramBankFilesAndThePresetBank)
{
    auto& p = openPage();
    const auto libraryFile = tempFile ("other.p_2l");
    writeFile (libraryFile, imageOf ({ makeRecord (4, "L1", 1), makeRecord (4, "L1", 1), makeRecord (5, "L2", 2) }));
    press (button (LIBBUT_LOAD_LIBRARY));
    menus.choose ("From Library File");
    EXPECT_EQ (files.request.title, "Load Pro 2 Program Library");
    files.answer (libraryFile);
    EXPECT_EQ (namesOf (p.library), juce::StringArray ({ "L1", "L2" }));

    juce::Array<juce::uint8> bankFile;
    for (int i = 0; i < 3; ++i)
        bankFile.addArray (SimulatedInstrument::makeProgramDump (0, i, bytesOf (makeRecord (6, "B" + juce::String (i), 10 + i))));
    const auto programBankFile = tempFile ("bank.p_2b");
    writeFile (programBankFile, { bankFile.begin(), (size_t) bankFile.size() });
    press (button (LIBBUT_LOAD_LIBRARY));
    menus.choose ("From Program Bank File");
    EXPECT_EQ (files.request.title, "Load Pro 2 Program Bank");
    files.answer (programBankFile);
    EXPECT_EQ (question(), "Append Programs?");
    press (dialog().okButton);
    EXPECT_EQ (namesOf (p.library), juce::StringArray ({ "L1", "L2", "B0", "B1", "B2" }));

    press (button (LIBBUT_LOAD_LIBRARY));
    menus.choose ("Import from FX Preset Bank");
    press (dialog().noButton);
    press (dialog().noButton);
    juce::Array<juce::uint8> bank;
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        bank = engine().programBank.getBankData();
    }
    ProgramLibrary expected;
    expected.importBankData (bank, 99);
    EXPECT_EQ (p.library.records, expected.importBuffer);

    // A cancelled chooser asks nothing and leaves the library.
    press (button (LIBBUT_LOAD_LIBRARY));
    menus.choose ("From Library File");
    files.cancel();
    EXPECT_FALSE (dialogOpen());
    EXPECT_EQ (p.library.records, expected.importBuffer);
}

TEST_F (LibraryPageTest, RenameDeleteAndAddCurrentGoThroughTheirDialogs)
{
    auto& p = openPage ({ makeRecord (1, "Thirteen char", 1), makeRecord (2, "Other", 2) });
    storeEdits();
    clickRow (0);
    press (button (LIBBUT_RENAME));
    EXPECT_EQ (question(), "Rename Thirteen char   :");
    dialog().nameEditor.setText ("Renamed");
    dialog().category = 2;
    press (dialog().okButton);
    EXPECT_EQ (namesOf (p.library)[0], "Renamed");
    EXPECT_EQ (p.library.filterMode, 1);   // the remembered category, 0 before any choice
    EXPECT_EQ (p.library.rowCount, 0);
    EXPECT_FALSE (shown (LIBBUT_RENAME));

    p.categoryChosen (CatContainer::CATEGORY_LIST_ALL);
    clickRow (1);
    press (button (LIBBUT_DELETE));
    EXPECT_EQ (question(), "Delete Other            ?");
    press (dialog().okButton);
    EXPECT_EQ (namesOf (p.library), juce::StringArray ({ "Renamed" }));

    setEditBuffer (makeRecord (8, "Current", 5));
    storeEdits();
    press (button (LIBBUT_ADD_CURRENT));
    EXPECT_EQ (question(), "Program name:");
    EXPECT_EQ (dialog().getName(), "Current");
    dialog().nameEditor.setText ({});
    press (dialog().okButton);
    EXPECT_EQ (namesOf (p.library), juce::StringArray ({ "Renamed", "Untitled" }));
    EXPECT_EQ (p.library.selectedRecord, 1);
    EXPECT_EQ (editBuffer(), bytesOf (RecordBlock::getRecord (p.library.records, 1)));

    press (button (LIBBUT_ADD_CURRENT));
    EXPECT_EQ (question(), "Untitled Program already exists in the library.");
    EXPECT_TRUE (dialog().noButton.isVisible() && ! dialog().okButton.isVisible() && ! dialog().cancelButton.isVisible());
    press (dialog().noButton);
    EXPECT_EQ (p.library.numRecords(), 2);
}

// Entering the name and category of a stored program makes the new record equal that one: the
// stored record is the one selected and applied, not whatever row is last.
TEST_F (LibraryPageTest, AddingADuplicateThroughTheDialogSelectsTheStoredRecord)
{
    auto& p = openPage ({ makeRecord (4, "Stored", 3), makeRecord (5, "Last", 4) });
    setEditBuffer (makeRecord (0, "Draft", 3));
    storeEdits();
    press (button (LIBBUT_ADD_CURRENT));
    dialog().nameEditor.setText ("Stored");
    dialog().category = 4;
    press (dialog().okButton);
    EXPECT_EQ (p.library.numRecords(), 2);
    EXPECT_EQ (p.library.selectedRecord, 0);
    EXPECT_EQ (editBuffer(), bytesOf (makeRecord (4, "Stored", 3)));
}

// The new record holds the unstored edits themselves: the current program takes the entered name
// and category, and no question about dropping the edits comes up.
TEST_F (LibraryPageTest, AddCurrentWithUnstoredEditsNamesTheCurrentProgram)
{
    auto& p = openPage ({ makeRecord (1, "Stored", 1) });
    const auto edit = makeRecord (8, "Unsaved edit", 5);
    setEditBuffer (edit);
    ASSERT_NE (slot (0), bytesOf (edit));
    press (button (LIBBUT_ADD_CURRENT));
    EXPECT_EQ (dialog().getName(), "Unsaved edit");
    dialog().nameEditor.setText ("Entered");
    dialog().category = 12;
    press (dialog().okButton);

    EXPECT_FALSE (dialogOpen());
    ASSERT_EQ (namesOf (p.library), juce::StringArray ({ "Stored", "Entered" }));
    EXPECT_EQ (p.library.selectedRecord, 1);
    const auto current = editBuffer();
    EXPECT_EQ (current, bytesOf (RecordBlock::getRecord (p.library.records, 1)));
    EXPECT_EQ (RecordBlock::getRecordName ({ current.begin(), 1024 }, 0).trimEnd(), "Entered");
    EXPECT_EQ (current[ProgramFormat::categoryByte], 12);
    EXPECT_EQ (current[10], 5);  // the edits themselves
    EXPECT_EQ (slot (0), current);
}

// "From Library File" offers program-bank files too: their program dumps become programs. What
// holds no program is refused with a notice and adds nothing.
TEST_F (LibraryPageTest, FromLibraryFileReadsProgramDumpsAndRefusesWhatItCannotRead)
{
    auto dumpsOf = [] (int count, const juce::String& prefix)
    {
        juce::MemoryBlock bytes;
        for (int i = 0; i < count; ++i)
        {
            const auto dump = SimulatedInstrument::makeProgramDump (0, i, bytesOf (makeRecord (6, prefix + juce::String (i), i)));
            bytes.append (dump.getRawDataPointer(), (size_t) dump.size());
        }
        return bytes;
    };
    auto load = [this] (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        writeFile (tempFile (name), bytes);
        press (button (LIBBUT_LOAD_LIBRARY));
        menus.choose ("From Library File");
        files.answer (tempFile (name));
    };

    auto& p = openPage();
    load ("three.p_2b", dumpsOf (3, "B"));
    EXPECT_FALSE (dialogOpen());  // an empty library takes them at once
    juce::MemoryBlock three;
    for (int i = 0; i < 3; ++i)
        three.append (makeRecord (6, "B" + juce::String (i), i).getData(), 1024);
    EXPECT_EQ (p.library.records, three);  // the programs byte for byte

    load ("bank.p_2b", dumpsOf (99, "F"));
    ASSERT_TRUE (dialogOpen());
    EXPECT_EQ (question(), "Append Programs?");
    press (dialog().okButton);
    EXPECT_EQ (p.library.numRecords(), 3 + 99);
    EXPECT_EQ (namesOf (p.library)[3 + 98], "F98");

    const auto records = p.library.records;
    juce::MemoryBlock cutDump (dumpsOf (1, "C").getData(), 1177);
    juce::MemoryBlock editBufferDump (SimulatedInstrument::makeEditBufferDump (bytesOf (makeRecord (1, "E"))).getRawDataPointer(), 1176);
    struct Case { const char* what; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "a cut program dump", cutDump },
        { "an edit-buffer dump", editBufferDump },
        { "a library file without a whole record", juce::MemoryBlock (13 + 1023, true) },
        { "an empty file", {} },
    };
    for (auto& c : cases)
    {
        load ("refused.p_2b", c.bytes);
        ASSERT_TRUE (dialogOpen()) << c.what;
        EXPECT_EQ (question(), "This file holds no Pro 2 programs.") << c.what;
        press (dialog().noButton);
        EXPECT_FALSE (dialogOpen()) << c.what;
        EXPECT_EQ (p.library.records, records) << c.what;
        EXPECT_FALSE (p.library.hasImport()) << c.what;
    }
}

TEST_F (LibraryPageTest, CategoryButtonsFilterTheListAndTheLabel)
{
    auto& p = openPage ({ makeRecord (5, "Five a"), makeRecord (2, "Two"), makeRecord (5, "Five b") });
    WidgetTestSupport::MouseDriver (*p.categoryFilter.buttons[5]).click (5, 5);
    ASSERT_TRUE (waitUntil ([&] { return p.library.filterMode == 1; }));
    EXPECT_EQ (p.categoryLabel.getText(), "Bright Lead");
    EXPECT_EQ (p.library.rowRecords, juce::Array<int> ({ 0, 2 }));

    WidgetTestSupport::MouseDriver (*p.categoryFilter.buttons[26]).click (5, 5);
    ASSERT_TRUE (waitUntil ([&] { return p.library.filterMode == 0; }));
    EXPECT_EQ (p.categoryLabel.getText(), "");
    EXPECT_EQ (p.library.rowCount, 3);

    // A press on the page itself filters by the remembered category again.
    WidgetTestSupport::MouseDriver (p).click (380, 5);
    EXPECT_EQ (p.library.filterMode, 1);
    EXPECT_EQ (p.library.rowCount, 2);

    p.categoryChosen (9);
    EXPECT_FALSE (shown (LIBBUT_SAVE) || shown (LIBBUT_CLEAR_ALL));
    EXPECT_EQ (p.categoryFilter.countLabels[26]->getText(), "Size: 3");
}

TEST_F (LibraryPageTest, SaveWritesTheChosenFileAndReportsAFailedWrite)
{
    openPage ({ makeRecord (1, "A") });
    press (button (LIBBUT_SAVE));
    EXPECT_EQ (files.request.title, "Save Pro 2 Program Library");
    EXPECT_TRUE (files.request.save);
    const auto target = tempFile ("mine.p_2l");
    writeFile (target, juce::MemoryBlock (5000, true));  // an existing file is replaced whole
    files.answer (target);
    EXPECT_EQ (readFile (target), imageOf ({ makeRecord (1, "A") }));
    EXPECT_EQ (page->library.libraryPath, target.getFullPathName());

    const auto blocker = tempFile ("plain-file");
    writeFile (blocker, juce::MemoryBlock (3, true));
    press (button (LIBBUT_SAVE));
    files.answer (blocker.getChildFile ("lib.p_2l"));
    ASSERT_TRUE (dialogOpen());
    EXPECT_EQ (question(), "The library file could not be written.");
    EXPECT_EQ (readFile (blocker), juce::MemoryBlock (3, true));
}

TEST_F (LibraryPageTest, TheDefaultFileIsLeftAloneWhenNothingChanged)
{
    folder.write ("p2Lib.p_2l", imageOf ({ makeRecord (1, "A") }) );
    auto defaultFile = folder.file ("p2Lib.p_2l");
    defaultFile.setLastModificationTime (juce::Time (2020, 1, 1, 0, 0));
    openPage();
    page.reset();
    EXPECT_EQ (defaultFile.getLastModificationTime(), juce::Time (2020, 1, 1, 0, 0));
}

// Edits reach the default file a moment after they are made, with the page still open: a host
// killed meanwhile loses none of them.
TEST_F (LibraryPageTest, EditsReachTheDefaultFileAMomentLaterWithThePageOpen)
{
    auto& p = openPage ({ makeRecord (1, "A"), makeRecord (2, "B") });
    const auto onDisk = [this]
    {
        ProgramLibrary reread;
        reread.loadDefault (folder.file ("p2Lib.p_2l"));
        return namesOf (reread);
    };

    p.addCurrentProgram ("Added", 3);
    EXPECT_TRUE (waitUntil ([&] { return onDisk() == juce::StringArray ({ "A", "B", "Added" }); })) << onDisk().joinIntoString (",");
    p.library.deleteRecord (0);
    EXPECT_TRUE (waitUntil ([&] { return onDisk() == juce::StringArray ({ "B", "Added" }); })) << onDisk().joinIntoString (",");
    EXPECT_TRUE (p.saveStatus.getText().isEmpty());
}

// The page closes while another instance holds the library's lock for its own write, with an edit
// of this one not yet written. A short hold is waited for and both edits are in the file after; a
// hold longer than the close waits leaves the other instance's file whole, as it wrote it.
TEST_F (LibraryPageTest, ClosingWhileAnotherInstanceWritesKeepsItsFileWhole)
{
    struct Case { int holdMs; juce::StringArray expected; };  // in the order of the names
    for (const auto& c : { Case { 100, { "A", "Ours", "Theirs" } }, Case { 1000, { "A", "Theirs" } } })
    {
        auto& p = openPage ({ makeRecord (1, "A") });
        juce::WaitableEvent written;
        std::thread otherInstance ([&]
        {
            ExclusiveFileLock lock (folder.file ("p2Lib.lock"));
            if (lock.enter (5000))
                folder.write ("p2Lib.p_2l", imageOf ({ makeRecord (1, "A"), makeRecord (2, "Theirs") }));
            written.signal();
            juce::Thread::sleep (c.holdMs);  // the other instance's write taking its time
        });
        ASSERT_TRUE (written.wait (10000));
        p.addCurrentProgram ("Ours", 3);
        page.reset();
        otherInstance.join();

        ProgramLibrary reread;
        reread.loadDefault (folder.file ("p2Lib.p_2l"));
        auto names = namesOf (reread);
        names.sort (false);
        EXPECT_EQ (names, c.expected) << "held " << c.holdMs << " ms: " << names.joinIntoString (",");
        EXPECT_FALSE (folder.file ("p2Lib.unusable.p_2l").exists()) << c.holdMs;
    }
}

// A write that fails is told on the page, naming the file and why, until a later write succeeds.
TEST_F (LibraryPageTest, AFailedWriteOfTheDefaultFileIsToldUntilOneSucceeds)
{
    const auto defaultFile = folder.file ("p2Lib.p_2l");
    defaultFile.createDirectory();  // a folder in the file's place is never written over
    auto& p = openPage();
    p.addCurrentProgram ("Kept", 3);
    ASSERT_TRUE (waitUntil ([&] { return p.saveStatus.getText() == "Could not save " + defaultFile.getFullPathName() + ": it cannot be read."; }))
        << p.saveStatus.getText();
    EXPECT_TRUE (defaultFile.isDirectory());
    PictureTestSupport::writeForViewing (p.createComponentSnapshot (p.getLocalBounds()), "librarian-library-not-saved");

    defaultFile.deleteRecursively();
    EXPECT_TRUE (waitUntil ([&] { return p.saveStatus.getText().isEmpty(); }, 20000)) << p.saveStatus.getText();
    ProgramLibrary reread;
    reread.loadDefault (defaultFile);
    EXPECT_EQ (namesOf (reread), juce::StringArray ({ "Kept" }));
}

// An idle page reads nothing, however large its library: the file is read again only once its
// size or time changed, and then once.
TEST_F (LibraryPageTest, AnIdlePageReadsTheFileOnlyOnceItChanged)
{
    juce::MemoryBlock records;
    for (int i = 0; i < 300; ++i)
        records.append (makeRecord (i % 26, "P" + juce::String (i), i % 128).getData(), (size_t) ProgramFormat::recordSize);
    folder.write ("p2Lib.p_2l", LibraryImage::build (records));
    openPage();
    FileOpenWatch watch (getSettingsFolder());
    ASSERT_TRUE (watch.isWatching());
    int readings = 0;
    const auto read = [&]
    {
        for (const auto& name : watch.takeOpened())
            readings += name == "p2Lib.p_2l" ? 1 : 0;
        return readings > 0;
    };
    EXPECT_FALSE (waitUntil (read, 1500)) << readings << " readings of the file in 1.5 s of idle";

    ProgramLibrary other;
    other.loadDefault (folder.file ("p2Lib.p_2l"));
    other.addProgram ("Theirs", makeRecord (3, "", 99));
    ASSERT_TRUE (other.saveDefault (folder.file ("p2Lib.p_2l")));
    watch.takeOpened();
    readings = 0;
    waitUntil ([&] { read(); return readings > 1; }, 1500);
    EXPECT_LE (readings, 1) << "readings of the file in 1.5 s after another instance wrote it";
}

// Another instance holds the library's lock and does not let go (hung in its own write): the page
// tells that its edit is not saved, and why. The edit is written as soon as the lock is free, and
// the notice then clears.
TEST_F (LibraryPageTest, ALockHeldByAnotherInstanceIsToldUntilTheEditIsWritten)
{
    auto& p = openPage ({ makeRecord (1, "A", 1) });
    const auto onDisk = [this]
    {
        ProgramLibrary reread;
        reread.loadDefault (folder.file ("p2Lib.p_2l"));
        return namesOf (reread);
    };
    ExclusiveFileLock otherInstance (folder.file ("p2Lib.lock"));
    ASSERT_TRUE (otherInstance.enter (0));
    p.addCurrentProgram ("New", 3);
    EXPECT_TRUE (waitUntil ([&] { return p.saveStatus.getText().contains ("another instance"); }, 10000))
        << "\"" << p.saveStatus.getText() << "\"";
    EXPECT_EQ (onDisk(), juce::StringArray ({ "A" }));

    otherInstance.exit();
    EXPECT_TRUE (waitUntil ([&] { return p.saveStatus.getText().isEmpty() && onDisk() == juce::StringArray ({ "A", "New" }); }))
        << p.saveStatus.getText() << ": " << onDisk().joinIntoString (",");
}

// A write that stops before it reaches the file is told as not saved, whatever the page told of
// the write before it: here a damaged file kept aside and the library saved in its place.
TEST_F (LibraryPageTest, NoNoticeSaysSavedForAWriteThatStoppedBeforeTheFile)
{
    struct Case { const char* what; const char* folderInPlaceOf; };
    for (auto c : { Case { "the file cannot be read", "p2Lib.p_2l" }, Case { "the lock file cannot be opened", "p2Lib.lock" } })
    {
        page.reset();
        const auto full = imageOf ({ makeRecord (1, "Alpha", 1), makeRecord (2, "Beta", 2) });
        folder.write ("p2Lib.p_2l", juce::MemoryBlock (full.getData(), 13 + 1024 + 300));
        auto& p = openPage();
        ASSERT_TRUE (p.saveStatus.getText().contains ("is saved")) << c.what;

        const auto blocked = folder.file (c.folderInPlaceOf);
        const auto aside = folder.file ("aside");
        ASSERT_TRUE (! blocked.exists() || blocked.moveFileTo (aside)) << c.what;
        ASSERT_TRUE (blocked.createDirectory()) << c.what;
        p.addCurrentProgram ("New", 3);
        p.defaultFileWriter.writeNow();
        EXPECT_FALSE (p.saveStatus.getText().contains ("saved.")) << c.what << ": " << p.saveStatus.getText();
        EXPECT_TRUE (p.saveStatus.getText().startsWith ("Could not save")) << c.what << ": " << p.saveStatus.getText();

        blocked.deleteRecursively();
        ASSERT_TRUE (! aside.exists() || aside.moveFileTo (blocked)) << c.what;
        p.defaultFileWriter.writeNow();
        EXPECT_FALSE (p.saveStatus.getText().startsWith ("Could not save")) << c.what << ": " << p.saveStatus.getText();
        ProgramLibrary reread;
        reread.loadDefault (folder.file ("p2Lib.p_2l"));
        EXPECT_EQ (namesOf (reread), juce::StringArray ({ "Alpha", "New" })) << c.what;
        page.reset();
        for (auto& f : getSettingsFolder().findChildFiles (juce::File::findFiles, false, "p2Lib*"))
            f.deleteFile();
    }
}

// The background write merges the other instance's change and lists the records again; an open
// RENAME, DELETE or "replace the edited program?" question still does what it was asked on OK.
TEST_F (LibraryPageTest, OpenDialogsKeepTheirProgramThroughAMerge)
{
    auto& p = openPage ({ makeRecord (1, "A", 1), makeRecord (2, "B", 2), makeRecord (3, "C", 3) });
    const auto defaultFile = folder.file ("p2Lib.p_2l");
    const auto onDisk = [&] { ProgramLibrary reread; reread.loadDefault (defaultFile); return namesOf (reread); };
    ProgramLibrary other;
    other.loadDefault (defaultFile);
    // The other instance deletes the first program: every record here moves up one place.
    const auto otherDeletes = [&] (int record)
    {
        other.loadDefault (defaultFile);
        other.deleteRecord (record);
        ASSERT_TRUE (other.saveDefault (defaultFile));
    };

    p.addCurrentProgram ("Added", 4);   // a change of this page, written a moment later
    clickRow (1);
    press (button (LIBBUT_RENAME));
    otherDeletes (0);
    ASSERT_TRUE (waitUntil ([&] { return onDisk() == juce::StringArray ({ "B", "C", "Added" }); })) << onDisk().joinIntoString (",");
    EXPECT_EQ (namesOf (p.library), onDisk());
    dialog().nameEditor.setText ("Renamed");
    press (dialog().okButton);
    EXPECT_EQ (namesOf (p.library), juce::StringArray ({ "Renamed", "C", "Added" }));

    p.categoryChosen (CatContainer::CATEGORY_LIST_ALL);
    clickRow (2);
    press (button (LIBBUT_DELETE));
    ASSERT_EQ (question(), "Delete Added            ?");
    otherDeletes (1);   // C; this page's rename of B is written meanwhile
    ASSERT_TRUE (waitUntil ([&] { return onDisk() == juce::StringArray ({ "Renamed", "Added" }); })) << onDisk().joinIntoString (",");
    press (dialog().okButton);
    EXPECT_EQ (namesOf (p.library), juce::StringArray ({ "Renamed" }));

    ASSERT_TRUE (waitUntil ([&] { return onDisk() == juce::StringArray ({ "Renamed" }); })) << onDisk().joinIntoString (",");
    p.addCurrentProgram ("Second", 5);
    clickRow (0);
    setEditBuffer (makeRecord (7, "My edit", 9));
    clickRow (1);
    ASSERT_EQ (question(), "Replace the edited program My edit?");
    otherDeletes (0);
    ASSERT_TRUE (waitUntil ([&] { return onDisk() == juce::StringArray ({ "Second" }); })) << onDisk().joinIntoString (",");
    press (dialog().okButton);
    EXPECT_EQ (editBuffer(), bytesOf (RecordBlock::getRecord (p.library.records, 0)));
    EXPECT_EQ (namesOf (p.library), juce::StringArray ({ "Second" }));
}

// The page tells that a damaged default file was kept aside, and its programs are all written.
TEST_F (LibraryPageTest, ADamagedDefaultFileIsKeptAsideAndSaid)
{
    auto& p = openPage ({ makeRecord (1, "Alpha", 1), makeRecord (2, "Beta", 2), makeRecord (3, "Gamma", 3) });
    const auto whole = folder.read ("p2Lib.p_2l");
    folder.write ("p2Lib.p_2l", juce::MemoryBlock (whole.getData(), 13 + 1024 + 500));
    p.addCurrentProgram ("Delta", 4);
    ASSERT_TRUE (waitUntil ([&] { return p.saveStatus.getText().contains ("kept as p2Lib.unusable.p_2l"); })) << p.saveStatus.getText();
    ProgramLibrary reread;
    reread.loadDefault (folder.file ("p2Lib.p_2l"));
    EXPECT_EQ (namesOf (reread), juce::StringArray ({ "Alpha", "Beta", "Gamma", "Delta" }));
    PictureTestSupport::writeForViewing (p.createComponentSnapshot (p.getLocalBounds()), "librarian-library-kept-aside");
}

// The page tells of a damaged file as it opens: the file is kept aside, and its whole records
// written in its place.
TEST_F (LibraryPageTest, APageOpeningOnADamagedFileTellsOfIt)
{
    const auto full = imageOf ({ makeRecord (1, "Alpha", 1), makeRecord (2, "Beta", 2) });
    folder.write ("p2Lib.p_2l", juce::MemoryBlock (full.getData(), 13 + 1024 + 300));
    auto& p = openPage();
    EXPECT_EQ (p.saveStatus.getText(), "Damaged library file kept as p2Lib.unusable.p_2l; the library shown is saved.");
    EXPECT_EQ (namesOf (p.library), juce::StringArray ({ "Alpha" }));
    EXPECT_EQ (folder.read ("p2Lib.p_2l"), imageOf ({ makeRecord (1, "Alpha", 1) }));
    EXPECT_EQ (folder.read ("p2Lib.unusable.p_2l").getSize(), (size_t) 13 + 1024 + 300);
}

// A write in place of a damaged file that stops short on a full disk is told as failed, at the
// first try and at each retry; once there is room, the library is saved and told so.
TEST_F (LibraryPageTest, AFailedWriteOverADamagedFileIsNotToldAsSaved)
{
    juce::MemoryBlock records;   // more than the file stream's buffer, so the write itself stops short
    for (int i = 0; i < 20; ++i)
        records.append (makeRecord (i % 26, "P" + juce::String (i), i).getData(), (size_t) ProgramFormat::recordSize);
    folder.write ("p2Lib.p_2l", LibraryImage::build (records));
    auto& p = openPage();
    folder.write ("p2Lib.p_2l", juce::MemoryBlock (LibraryImage::build (records).getData(), 700));
    p.addCurrentProgram ("Added", 3);
    const auto defaultFile = folder.file ("p2Lib.p_2l");
    {
        const ScopedFileSizeLimit fullDisk (4096);
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            p.defaultFileWriter.writeNow();
            EXPECT_EQ (p.saveStatus.getText(), "Damaged library file kept as p2Lib.unusable.p_2l. Could not save "
                                                   + defaultFile.getFullPathName()) << attempt;
        }
    }
    EXPECT_EQ (folder.read ("p2Lib.p_2l").getSize(), 700u);
    p.defaultFileWriter.writeNow();
    EXPECT_EQ (p.saveStatus.getText(), "Damaged library file kept as p2Lib.unusable.p_2l; the library shown is saved.");
    ProgramLibrary reread;
    reread.loadDefault (defaultFile);
    EXPECT_EQ (reread.numRecords(), 21);
    EXPECT_FALSE (folder.file ("p2Lib.unusable2.p_2l").exists());   // the retries kept no second copy
}

// A question open while the background write merges the other instance's change acts on the
// program it asked about: a rename keeps it, a delete removes no other version of it, and
// "replace the edited program?" applies it.
TEST_F (LibraryPageTest, AQuestionActsOnTheProgramItAskedAboutWhateverAMergeDid)
{
    enum Asked { rename, remove, replaceEdits };
    const auto b = makeRecord (2, "B", 2);
    struct Case { const char* what; Asked asked; std::function<void (ProgramLibrary&)> otherChange; };
    const Case cases[] = {
        { "RENAME, the other deletes B", rename, [] (ProgramLibrary& o) { o.deleteRecord (1); } },
        { "RENAME, the other renames B", rename, [] (ProgramLibrary& o) { RecordBlock::setRecordName (o.records, 1, "B theirs"); } },
        { "DELETE, the other renames B", remove, [] (ProgramLibrary& o) { RecordBlock::setRecordName (o.records, 1, "B theirs"); } },
        { "DELETE, the other recategorises B", remove, [] (ProgramLibrary& o) { RecordBlock::setRecordCategory (o.records, 1, 9); } },
        { "replace edits, the other deletes B", replaceEdits, [] (ProgramLibrary& o) { o.deleteRecord (1); } },
        { "replace edits, the other renames B", replaceEdits, [] (ProgramLibrary& o) { RecordBlock::setRecordName (o.records, 1, "B theirs"); } },
    };
    for (auto& c : cases)
    {
        page.reset();
        auto& p = openPage ({ makeRecord (1, "A", 1), b, makeRecord (3, "C", 3) });
        setEditBuffer (makeRecord (4, "Own", 40));
        p.addCurrentProgram ("Own", 4);   // a change of this page, for the background write to merge
        if (c.asked == replaceEdits)
            setEditBuffer (makeRecord (7, "My edit", 9));
        p.library.selectRow (1);
        if (c.asked != replaceEdits)
            press (button (c.asked == rename ? LIBBUT_RENAME : LIBBUT_DELETE));
        ASSERT_TRUE (dialogOpen()) << c.what;
        if (c.asked == rename)
            dialog().nameEditor.setText ("B ours");

        ProgramLibrary other;
        other.loadDefault (folder.file ("p2Lib.p_2l"));
        c.otherChange (other);
        ASSERT_TRUE (other.saveDefault (folder.file ("p2Lib.p_2l"))) << c.what;
        p.defaultFileWriter.writeNow();
        const auto merged = namesOf (p.library);
        press (dialog().okButton);

        if (c.asked == rename)
        {
            EXPECT_TRUE (namesOf (p.library).contains ("B ours")) << c.what << ": " << namesOf (p.library).joinIntoString (",");
            EXPECT_EQ (p.library.numRecords(), merged.size() + (merged.contains ("B") ? 0 : 1)) << c.what;
        }
        else if (c.asked == remove)
        {
            EXPECT_EQ (namesOf (p.library), merged) << c.what;
            EXPECT_TRUE (dialogOpen() && question().startsWith ("Delete B")) << c.what;   // asked again
        }
        else
        {
            EXPECT_EQ (editBuffer(), bytesOf (b)) << c.what;
        }
    }
}

// Another instance adds, deletes or renames a program and writes at once, while this page only
// shows the library: the page takes the change in, also a rename to a name of the same length
// that leaves the file the time it had, as a coarse clock does.
TEST_F (LibraryPageTest, AnIdlePageShowsWhatAnotherInstanceWrote)
{
    struct Case { const char* what; std::function<void (ProgramLibrary&)> change; bool timeKept; const char* shown; };
    const Case cases[] = {
        { "an addition", [] (ProgramLibrary& o) { o.addProgram ("Delta", makeRecord (4, "", 4)); }, false, "Alpha,Beta,Gamma,Delta" },
        { "a deletion", [] (ProgramLibrary& o) { o.deleteRecord (1); }, false, "Alpha,Gamma" },
        { "a rename, the time kept", [] (ProgramLibrary& o) { RecordBlock::setRecordName (o.records, 1, "Bet2"); o.recordsChanged(); },
          true, "Alpha,Bet2,Gamma" },
    };
    const auto file = folder.file ("p2Lib.p_2l");
    for (auto& c : cases)
    {
        page.reset();
        auto& p = openPage ({ makeRecord (1, "Alpha", 1), makeRecord (2, "Beta", 2), makeRecord (3, "Gamma", 3) });
        const auto time = file.getLastModificationTime();
        ProgramLibrary other;
        other.loadDefault (file);
        c.change (other);
        ASSERT_TRUE (other.saveDefault (file)) << c.what;
        if (c.timeKept)
        {
            ASSERT_TRUE (file.setLastModificationTime (time)) << c.what;
        }
        EXPECT_TRUE (waitUntil ([&] { return namesOf (p.library).joinIntoString (",") == c.shown; }))
            << c.what << ": " << namesOf (p.library).joinIntoString (",");
        EXPECT_EQ (p.saveStatus.getText(), juce::String()) << c.what;
    }
}

// Another instance deletes Beta; this page shows the file without it. Then the file is cut inside
// its last record, or the user removes it: what the page writes in its place lacks Beta too.
TEST_F (LibraryPageTest, ADeletionThePageSawStaysDeleted)
{
    struct Case { const char* what; bool removed; };
    const auto file = folder.file ("p2Lib.p_2l");
    for (auto c : { Case { "the file cut inside its last record", false }, Case { "the file removed", true } })
    {
        page.reset();
        auto& p = openPage ({ makeRecord (1, "Alpha", 1), makeRecord (2, "Beta", 2), makeRecord (3, "Gamma", 3) });
        ProgramLibrary other;
        other.loadDefault (file);
        other.deleteRecord (1);
        ASSERT_TRUE (other.saveDefault (file)) << c.what;
        EXPECT_TRUE (waitUntil ([&] { return ! namesOf (p.library).contains ("Beta"); })) << c.what;

        const auto written = folder.read ("p2Lib.p_2l");
        if (c.removed)
            ASSERT_TRUE (file.deleteFile()) << c.what;
        else
            folder.write ("p2Lib.p_2l", juce::MemoryBlock (written.getData(), written.getSize() - 100));
        ASSERT_TRUE (waitUntil ([&] { return LibraryImage::isWhole (folder.read ("p2Lib.p_2l")); })) << c.what;
        ProgramLibrary reread;
        reread.loadDefault (file);
        EXPECT_EQ (namesOf (reread).joinIntoString (","), "Alpha,Gamma") << c.what;
        EXPECT_EQ (namesOf (p.library).joinIntoString (","), "Alpha,Gamma") << c.what;
    }
}

namespace
{
using Way = ScopedUnopenableFiles::Way;

// The ways a file that exists cannot be opened here: the host has no file descriptor left, or
// another program holds the file without sharing it (its permissions are taken away).
std::vector<Way> waysAFileCannotBeOpened()
{
    if (ScopedUnopenableFiles::canLeaveNoDescriptor)
        return { Way::noDescriptorLeft, Way::byPermissions };
    return { Way::byPermissions };
}

const char* describe (Way way) { return way == Way::noDescriptorLeft ? "no descriptor left" : "held by another program"; }
}

// The file exists but cannot be opened as the page opens. The page tells that the library shown
// lacks the file's programs, writes nothing over it, and reads it as soon as it can, whether the
// user added a program meanwhile or not.
TEST_F (LibraryPageTest, AFileThatCannotBeReadIsToldAndReadAsSoonAsItCan)
{
    const auto file = folder.file ("p2Lib.p_2l");
    const auto couldNotRead = "Could not read " + file.getFullPathName() + ": the library shown lacks its programs.";
    struct Case { const char* what; bool addsMeanwhile; const char* shown; };
    for (auto way : waysAFileCannotBeOpened())
        for (auto c : { Case { "idle", false, "Alpha,Beta,Gamma" }, Case { "a program added meanwhile", true, "New,Alpha,Beta,Gamma" } })
        {
            SCOPED_TRACE (describe (way));
            page.reset();
            folder.write ("p2Lib.p_2l", imageOf ({ makeRecord (1, "Alpha", 1), makeRecord (2, "Beta", 2), makeRecord (3, "Gamma", 3) }));
            const auto stored = folder.read ("p2Lib.p_2l");
            page = std::make_unique<LibClass> (processor.get());
            page->setBounds (0, 50, 1000, 528);
            {
                const ScopedFileWithoutPermissions held (way == Way::byPermissions ? file.getFullPathName().toStdString() : std::string());
                {
                    const ScopedUnopenableFiles unopenable (way);
                    ASSERT_TRUE (unopenable.isApplied());
                    page->loadDefaultLibrary();
                    page->defaultFileWriter.writeNow();
                }
                EXPECT_EQ (page->saveStatus.getText(), couldNotRead) << c.what;
                EXPECT_EQ (page->library.numRecords(), 0) << c.what;
                if (c.addsMeanwhile)
                {
                    page->addCurrentProgram ("New", 4);
                    const ScopedUnopenableFiles unopenable (way);
                    page->defaultFileWriter.writeNow();
                }
                EXPECT_NE (page->saveStatus.getText(), juce::String()) << c.what;
                EXPECT_TRUE (! held.isApplied() || held.stillWithoutPermissions()) << c.what << ": replaced";
            }
            EXPECT_EQ (folder.read ("p2Lib.p_2l"), stored) << c.what;

            EXPECT_TRUE (waitUntil ([&] { return namesOf (page->library).joinIntoString (",") == c.shown && page->saveStatus.getText().isEmpty(); }))
                << c.what << ": " << namesOf (page->library).joinIntoString (",") << " \"" << page->saveStatus.getText() << "\"";
            ProgramLibrary reread;
            reread.loadDefault (file);
            EXPECT_EQ (namesOf (reread).joinIntoString (","), c.shown) << c.what;
        }
}

// Another instance writes the file while this page, which shows its programs, cannot open it: the
// page tells that it could not read the file, rather than that it could not save it, and shows
// the change as soon as it can read it.
TEST_F (LibraryPageTest, AChangeThatCannotBeReadIsToldAndShownOnceItCanBe)
{
    const auto file = folder.file ("p2Lib.p_2l");
    for (auto way : waysAFileCannotBeOpened())
    {
        SCOPED_TRACE (describe (way));
        page.reset();
        auto& p = openPage ({ makeRecord (1, "Alpha", 1), makeRecord (2, "Beta", 2), makeRecord (3, "Gamma", 3) });
        ProgramLibrary other;
        other.loadDefault (file);
        other.addProgram ("Delta", makeRecord (4, "", 4));
        ASSERT_TRUE (other.saveDefault (file));
        const auto written = folder.read ("p2Lib.p_2l");
        {
            const ScopedFileWithoutPermissions held (way == Way::byPermissions ? file.getFullPathName().toStdString() : std::string());
            const ScopedUnopenableFiles unopenable (way);
            ASSERT_TRUE (unopenable.isApplied());
            p.defaultFileWriter.writeNow();
        }
        EXPECT_EQ (p.saveStatus.getText(), "Could not read " + file.getFullPathName() + ": the library shown lacks its programs.");
        EXPECT_EQ (folder.read ("p2Lib.p_2l"), written);
        EXPECT_TRUE (waitUntil ([&] { return namesOf (p.library).joinIntoString (",") == "Alpha,Beta,Gamma,Delta" && p.saveStatus.getText().isEmpty(); }))
            << namesOf (p.library).joinIntoString (",") << " \"" << p.saveStatus.getText() << "\"";
    }
}
