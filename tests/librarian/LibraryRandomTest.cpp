#include "librarian/LibClass.h"
#include "tests/librarian/LibrarianTestSupport.h"
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <unistd.h>

// Two library pages share one default file, as two plug-in instances do. Each seed makes random
// edits on both through the pages' own buttons and dialogs: add, rename, recategorise, delete,
// reorder (a replacing import of the same programs in another order), import a file, clear;
// questions are left open while background writes merge; pages close and open again. Meanwhile
// the file is cut or emptied, and writes stop short at a random size (a file-size limit, as a
// full disk does, with SIGXFSZ ignored).
//
// Every program carries a tag that renames and new categories leave alone. After every step:
// - every program ever made, unless a user deleted it, is held by an open page, or is in the file
//   or in a kept-aside copy that a page told of;
// - the file is a whole library, or the damage this test made, which nobody has written over;
// - a page that has nothing left to write and says nothing of a failure has its programs in the
//   file; a page whose write failed says so;
// - a page that opens on a damaged file tells of it;
// - a question does what it asked: a rename keeps its program, a delete removes only the record
//   it asked about, "replace the edited program?" applies the record it asked about.
// After every round of background writes that cannot fail, every such program is in the file.
//
// TAVRIN_LIBRARY_SEEDS=N runs seeds 1 to N instead of the fixed set; TAVRIN_LIBRARY_SEED=S runs
// seed S alone, which is the line a failing seed prints.

namespace
{
constexpr int fixedSeeds = 40;
constexpr int stepsPerSeed = 70;

int tagOf (const juce::MemoryBlock& block, int n)
{
    const auto* r = static_cast<const juce::uint8*> (block.getData()) + (size_t) n * ProgramFormat::recordSize;
    return r[11] | (r[12] << 7);
}

std::set<int> tagsIn (const juce::MemoryBlock& records)
{
    std::set<int> tags;
    for (int i = 0; i < RecordBlock::countRecords (records); ++i)
        tags.insert (tagOf (records, i));
    return tags;
}

// JUCE's MemoryBlock comparison hands an empty block's null data to memcmp.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

std::string bytesText (const juce::MemoryBlock& block) { return { static_cast<const char*> (block.getData()), block.getSize() }; }

std::multiset<std::string> recordSet (const juce::MemoryBlock& records)
{
    std::multiset<std::string> set;
    for (int i = 0; i < RecordBlock::countRecords (records); ++i)
        set.insert (bytesText (RecordBlock::getRecord (records, i)));
    return set;
}

juce::String describe (const std::set<int>& tags)
{
    juce::StringArray list;
    for (auto t : tags)
        list.add (juce::String (t));
    return list.joinIntoString (",");
}

std::vector<juce::uint32> seedsToRun()
{
    const auto one = juce::SystemStats::getEnvironmentVariable ("TAVRIN_LIBRARY_SEED", {});
    if (one.isNotEmpty())
        return { (juce::uint32) one.getLargeIntValue() };
    const auto count = juce::SystemStats::getEnvironmentVariable ("TAVRIN_LIBRARY_SEEDS", juce::String (fixedSeeds)).getIntValue();
    std::vector<juce::uint32> seeds;
    for (int s = 1; s <= count; ++s)
        seeds.push_back ((juce::uint32) s);
    return seeds;
}
}

class LibraryRandomTest : public LibrarianFixture
{
protected:
    enum class Question { none, rename, remove, discard };

    struct Instance
    {
        TavrinAudioProcessor* processor = nullptr;
        std::unique_ptr<LibClass> page;
        Question question = Question::none;
        juce::MemoryBlock asked;          // the record the open question is about
        juce::String newName;             // a rename's answer
        int newCategory = 0;
        char letter = 'A';
    };

    LibraryRandomTest()
    {
        secondProcessor = std::make_unique<TavrinAudioProcessor>();
        instances[0].processor = processor.get();
        instances[1].processor = secondProcessor.get();
        instances[1].letter = 'B';
    }

    ~LibraryRandomTest() override
    {
        for (auto& in : instances)
            in.page.reset();
    }

    // The failure of a seed, or empty.
    juce::String runSeed (juce::uint32 seed)
    {
        startSeed (seed);
        for (int step = 0; step < stepsPerSeed && error.isEmpty(); ++step)
        {
            takeRandomStep();
            if (error.isEmpty())
                checkEveryStep();
        }
        if (error.isEmpty())
            finishSeed();
        for (auto& in : instances)
            in.page.reset();
        return error;
    }

    juce::StringArray log;

private:
    juce::File libraryFile() const { return LibClass::getDefaultLibraryFile(); }

    void fail (const juce::String& what)
    {
        if (error.isEmpty())
            error = what;
    }

    void note (const juce::String& text) { log.add (juce::String (log.size()) + ": " + text); }

    int random (int n) { return (int) (rng() % (juce::uint32) juce::jmax (1, n)); }
    bool chance (int percent) { return random (100) < percent; }

    juce::MemoryBlock newProgram (const juce::String& prefix)
    {
        const auto tag = nextTag++;
        auto record = makeRecord (random (26), prefix + juce::String (tag));
        auto* bytes = static_cast<juce::uint8*> (record.getData());
        bytes[11] = (juce::uint8) (tag & 0x7f);
        bytes[12] = (juce::uint8) (tag >> 7);
        made.insert (tag);
        return record;
    }

    void startSeed (juce::uint32 seed)
    {
        rng.seed (seed);
        log.clearQuick();
        error = {};
        made.clear();
        deleted.clear();
        toldCopies.clear();
        nextTag = 1;
        for (auto& f : getSettingsFolder().findChildFiles (juce::File::findFiles, false, "p2Lib*"))
            f.deleteFile();

        juce::MemoryBlock initial;
        for (int i = random (22); --i >= 0;)
            initial.append (newProgram ("P").getData(), (size_t) ProgramFormat::recordSize);
        folder.write ("p2Lib.p_2l", LibraryImage::build (initial));
        testDamage.reset();
        note ("file with " + juce::String (RecordBlock::countRecords (initial)) + " programs");
        for (auto& in : instances)
            open (in);
    }

    void finishSeed()
    {
        for (auto& in : instances)
            if (in.page != nullptr && in.question != Question::none)
                answer (in, false);
        settle();
        for (auto& in : instances)
            if (in.page != nullptr)
            {
                note (juce::String::charToString (in.letter) + " closes");
                in.page.reset();
            }
        checkEveryStep();
        checkFileHoldsEveryProgram ("after both pages closed");
    }

    //==============================================================================
    void takeRandomStep()
    {
        auto& in = instances[(size_t) random (2)];
        if (in.page == nullptr)
        {
            open (in);
            return;
        }
        const auto roll = random (100);
        if (in.question != Question::none)
        {
            if (roll < 30)
                answer (in, chance (75));
            else if (roll < 75)
                backgroundWrite (in, chance (30));
            else if (roll < 85)
                damageFile();
            else if (roll < 92)
                settle();
            else
                close (in);
            return;
        }
        if (roll < 14)       add (in);
        else if (roll < 24)  rename (in, false);
        else if (roll < 30)  rename (in, true);
        else if (roll < 39)  remove (in);
        else if (roll < 46)  askToReplaceEdits (in);
        else if (roll < 50)  reorder (in);
        else if (roll < 56)  importFile (in);
        else if (roll < 59)  clear (in);
        else if (roll < 80)  backgroundWrite (in, chance (30));
        else if (roll < 87)  damageFile();
        else if (roll < 93)  settle();
        else                 close (in);
    }

    juce::String who (const Instance& in) const { return juce::String::charToString (in.letter); }

    void open (Instance& in)
    {
        const auto before = readFileContent (libraryFile());
        const bool damagedBefore = before.state == FileContent::State::read && ! LibraryImage::isWhole (before.data);
        in.page = std::make_unique<LibClass> (in.processor);
        in.page->setBounds (0, 50, 1000, 528);
        in.page->loadDefaultLibrary();
        in.question = Question::none;
        note (who (in) + " opens with " + juce::String (in.page->library.numRecords()) + " programs"
              + (damagedBefore ? " from a damaged file" : ""));
        noteToldCopies (in);
        if (damagedBefore && in.page->saveStatus.getText().isEmpty())
            fail (who (in) + " opened on a damaged file and says nothing of it");
        if (! sameBytes (readFileContent (libraryFile()).data, before.data))
            testDamage.reset();
    }

    void close (Instance& in)
    {
        note (who (in) + " closes" + (in.question != Question::none ? " with a question open" : ""));
        const auto before = readFileContent (libraryFile()).data;
        in.page.reset();
        if (! sameBytes (readFileContent (libraryFile()).data, before))
            testDamage.reset();
    }

    void storeEdits (Instance& in)
    {
        auto& engine = in.processor->midiState;
        const EngineLock::ScopedLockType sl (engine.lock);
        engine.programBank.storeEditBuffer (juce::jmax (0, engine.hostProgram.load()));
    }

    void setEditBuffer (Instance& in, const juce::MemoryBlock& record)
    {
        auto& engine = in.processor->midiState;
        const EngineLock::ScopedLockType sl (engine.lock);
        engine.programBank.setEditBuffer (bytesOf (record));
    }

    juce::MemoryBlock editBufferOf (Instance& in)
    {
        auto& engine = in.processor->midiState;
        const EngineLock::ScopedLockType sl (engine.lock);
        const auto edit = engine.programBank.getEditBuffer();
        return { edit.begin(), (size_t) edit.size() };
    }

    static void click (LibClass& page, int id) { page.libButClicked (page.getButton (id), id); }
    static void clickDialog (LibClass& page, LibBut& button) { page.dialog->libButClicked (&button, button.id); }
    static bool dialogOpen (LibClass& page) { return page.dialog != nullptr && page.dialog->isVisible(); }

    // Selects a random row with no edits to ask about; false when the list is empty.
    bool selectRandomRow (Instance& in)
    {
        auto& library = in.page->library;
        if (library.rowCount == 0)
            in.page->categoryChosen (CatContainer::CATEGORY_LIST_ALL);
        if (library.rowCount == 0)
            return false;
        storeEdits (in);
        library.selectRow (random (library.rowCount));
        return library.isValidRecord (library.selectedRecord) && ! dialogOpen (*in.page);
    }

    void add (Instance& in)
    {
        const auto program = newProgram ("N");
        setEditBuffer (in, program);
        storeEdits (in);
        click (*in.page, LIBBUT_ADD_CURRENT);
        if (! dialogOpen (*in.page))
            return fail ("ADD CURRENT asked nothing");
        in.page->dialog->nameEditor.setText ("N" + juce::String (tagOf (program, 0)));
        clickDialog (*in.page, in.page->dialog->okButton);
        note (who (in) + " adds " + juce::String (tagOf (program, 0)));
    }

    // A random row selected and the button that asks about it clicked; false when there was no
    // row, or no question (a failure).
    bool askAboutARandomRow (Instance& in, int button, const char* name)
    {
        if (! selectRandomRow (in))
            return false;
        in.asked = RecordBlock::getRecord (in.page->library.records, in.page->library.selectedRecord);
        click (*in.page, button);
        if (dialogOpen (*in.page))
            return true;
        fail (juce::String (name) + " asked nothing");
        return false;
    }

    void rename (Instance& in, bool recategorise)
    {
        if (! askAboutARandomRow (in, LIBBUT_RENAME, "RENAME"))
            return;
        const auto tag = tagOf (in.asked, 0);
        in.newName = recategorise ? RecordBlock::getRecordName (in.asked, 0).trimEnd() : "R" + juce::String (tag) + "-" + juce::String (random (1000));
        in.newCategory = recategorise ? random (26) : RecordBlock::getRecordCategory (in.asked, 0);
        in.page->dialog->nameEditor.setText (in.newName);
        in.page->dialog->category = in.newCategory;
        in.question = Question::rename;
        note (who (in) + (recategorise ? " recategorises " : " renames ") + juce::String (tag) + " to " + in.newName
              + " in " + juce::String (in.newCategory));
        if (chance (50))
            answer (in, chance (85));
    }

    void remove (Instance& in)
    {
        if (! askAboutARandomRow (in, LIBBUT_DELETE, "DELETE"))
            return;
        in.question = Question::remove;
        note (who (in) + " asks to delete " + juce::String (tagOf (in.asked, 0)));
        if (chance (50))
            answer (in, chance (85));
    }

    // Unstored edits, then a row: the page asks before replacing them.
    void askToReplaceEdits (Instance& in)
    {
        auto& library = in.page->library;
        if (library.rowCount == 0)
            return;
        setEditBuffer (in, makeRecord (random (26), "Edit"));
        const auto row = random (library.rowCount);
        in.asked = RecordBlock::getRecord (library.records, library.rowRecords[row]);
        library.selectRow (row);
        if (! dialogOpen (*in.page))
            return fail ("a row selected over unstored edits asked nothing");
        in.question = Question::discard;
        note (who (in) + " asks to replace its edits with " + juce::String (tagOf (in.asked, 0)));
        if (chance (40))
            answer (in, chance (85));
    }

    void answer (Instance& in, bool yes)
    {
        auto& page = *in.page;
        auto& library = page.library;
        const auto kind = in.question;
        in.question = Question::none;
        if (! dialogOpen (page))
            return fail (who (in) + "'s question is gone before it was answered");
        const auto tag = tagOf (in.asked, 0);
        note (who (in) + (yes ? " answers OK" : " cancels"));
        const auto before = library.records;
        const auto beforeTags = tagsIn (before);
        clickDialog (page, yes ? page.dialog->okButton : page.dialog->cancelButton);
        if (! yes)
            return;

        if (kind == Question::rename)
        {
            bool found = false;
            for (int i = 0; i < library.numRecords(); ++i)
                found = found || (tagOf (library.records, i) == tag
                                  && RecordBlock::getRecordName (library.records, i).trimEnd() == in.newName
                                  && RecordBlock::getRecordCategory (library.records, i) == in.newCategory);
            if (! found)
                fail (who (in) + "'s rename of " + juce::String (tag) + " to " + in.newName + " left no such program");
        }
        else if (kind == Question::remove)
        {
            // Which of two equal records went does not matter.
            auto expected = recordSet (before);
            if (const auto at = expected.find (bytesText (in.asked)); at != expected.end())
                expected.erase (at);
            if (recordSet (library.records) != expected && recordSet (library.records) != recordSet (before))
                fail (who (in) + "'s delete of " + juce::String (tag) + " removed something else than the record it asked about");
            for (auto t : beforeTags)
                if (tagsIn (library.records).count (t) == 0)
                    deleted.insert (t);
            if (dialogOpen (page))
            {
                in.question = Question::remove;   // asked again, about what the record became
                in.asked = RecordBlock::getRecord (library.records, library.selectedRecord);
            }
        }
        else if (kind == Question::discard && editBufferOf (in) != in.asked)
            fail (who (in) + " replaced its edits with another program than " + juce::String (tag));
    }

    // A library file of the page's programs in another order, loaded in place of the library.
    void reorder (Instance& in)
    {
        auto& library = in.page->library;
        if (library.numRecords() < 2)
            return;
        std::vector<int> order ((size_t) library.numRecords());
        std::iota (order.begin(), order.end(), 0);
        std::shuffle (order.begin(), order.end(), rng);
        juce::MemoryBlock shuffled;
        for (auto i : order)
            shuffled.append (RecordBlock::getRecord (library.records, i).getData(), (size_t) ProgramFormat::recordSize);
        const auto file = tempFile ("reordered.p_2l");
        writeFile (file, LibraryImage::build (shuffled));
        const auto beforeTags = tagsIn (library.records);
        loadFromLibraryFile (in, file);
        if (! dialogOpen (*in.page))
            return fail ("loading a file asked nothing");
        clickDialog (*in.page, in.page->dialog->noButton);   // not appended:
        clickDialog (*in.page, in.page->dialog->noButton);   // replacing, without saving first
        note (who (in) + " reorders its programs");
        if (tagsIn (library.records) != beforeTags)
            fail (who (in) + "'s reorder changed its programs");
    }

    void importFile (Instance& in)
    {
        auto& library = in.page->library;
        juce::MemoryBlock programs;
        for (int i = 1 + random (18); --i >= 0;)
            programs.append (newProgram ("I").getData(), (size_t) ProgramFormat::recordSize);
        if (library.numRecords() > 0 && chance (50))   // one the library holds already
            programs.append (RecordBlock::getRecord (library.records, random (library.numRecords())).getData(), (size_t) ProgramFormat::recordSize);
        const auto file = tempFile ("import.p_2l");
        writeFile (file, LibraryImage::build (programs));
        const bool wasEmpty = library.numRecords() == 0;
        loadFromLibraryFile (in, file);
        if (! wasEmpty)
        {
            if (! dialogOpen (*in.page))
                return fail ("loading a file asked nothing");
            clickDialog (*in.page, in.page->dialog->okButton);   // appended
        }
        note (who (in) + " imports " + describe (tagsIn (programs)));
    }

    void loadFromLibraryFile (Instance& in, const juce::File& file)
    {
        click (*in.page, LIBBUT_LOAD_LIBRARY);
        menus.choose ("From Library File");
        files.answer (file);
    }

    void clear (Instance& in)
    {
        auto& library = in.page->library;
        const auto beforeTags = tagsIn (library.records);
        click (*in.page, LIBBUT_CLEAR_ALL);
        if (dialogOpen (*in.page))
            clickDialog (*in.page, in.page->dialog->noButton);   // "Save Current Library?" NO: cleared
        note (who (in) + " clears " + describe (beforeTags));
        if (library.numRecords() != 0)
            return fail (who (in) + " did not clear");
        deleted.insert (beforeTags.begin(), beforeTags.end());
    }

    //==============================================================================
    void backgroundWrite (Instance& in, bool diskFull)
    {
        auto& page = *in.page;
        const auto before = readFileContent (libraryFile()).data;
        const auto size = LibraryImage::build (page.library.records).getSize();
        const auto limit = (rlim_t) random ((int) size + 2048);
        {
            std::optional<ScopedFileSizeLimit> full;
            if (diskFull)
                full.emplace (limit);
            page.defaultFileWriter.writeNow();
        }
        note (who (in) + " writes in the background" + (diskFull ? " with room for " + juce::String ((int) limit) + " bytes" : juce::String())
              + ": " + page.saveStatus.getText());
        noteToldCopies (in);
        if (! sameBytes (readFileContent (libraryFile()).data, before))
            testDamage.reset();
        checkWhatThePageSays (in);
    }

    // Every page writes once or twice, in a random order, where nothing can fail.
    void settle()
    {
        note ("both write");
        for (int round = 0; round < 2; ++round)
            for (auto index : random (2) == 0 ? std::array<int, 2> { 0, 1 } : std::array<int, 2> { 1, 0 })
                if (auto& in = instances[(size_t) index]; in.page != nullptr)
                    backgroundWrite (in, false);
        if (error.isEmpty())
            checkFileHoldsEveryProgram ("after both wrote");
    }

    // Cut inside the file, or emptied, in place, as a crash leaves it.
    void damageFile()
    {
        const auto content = readFileContent (libraryFile()).data;
        const auto size = (int) content.getSize();
        const auto cut = chance (30) || size == 0 ? 0 : random (size);
        // What only the file held and the cut takes away is lost to the damage itself.
        const auto kept = tagsIn (LibraryImage::readRecords ({ content.getData(), (size_t) cut }));
        for (auto t : tagsIn (LibraryImage::readRecords (content)))
            if (kept.count (t) == 0 && ! heldElsewhere (t))
                deleted.insert (t);
        ::truncate (libraryFile().getFullPathName().toRawUTF8(), cut);
        testDamage = juce::MemoryBlock (content.getData(), (size_t) cut);
        note ("the file is cut to " + juce::String (cut) + " of " + juce::String (size) + " bytes");
    }

    bool heldElsewhere (int tag)
    {
        for (auto& in : instances)
            if (in.page != nullptr && tagsIn (in.page->library.records).count (tag) > 0)
                return true;
        for (const auto& copy : toldCopies)
            if (tagsIn (LibraryImage::readRecords (loadFileData (getSettingsFolder().getChildFile (copy)))).count (tag) > 0)
                return true;
        return false;
    }

    // The copies a page names as kept aside.
    void noteToldCopies (Instance& in)
    {
        const auto text = in.page->saveStatus.getText();
        if (const auto at = text.indexOf ("kept as "); at >= 0)
            toldCopies.insert (text.substring (at + 8).upToFirstOccurrenceOf (";", false, false)
                                   .upToFirstOccurrenceOf (",", false, false).trimEnd().trimCharactersAtEnd ("."));
    }

    //==============================================================================
    void checkWhatThePageSays (Instance& in)
    {
        const auto& library = in.page->library;
        const auto text = in.page->saveStatus.getText();
        const bool saysSaved = text.isEmpty() || text.contains ("the library shown is saved");
        if (library.differsFromDefaultFile())
        {
            if (saysSaved)
                fail (who (in) + "'s write failed, and it says \"" + text + "\"");
            return;
        }
        if (! saysSaved)
            return;
        const auto onDisk = tagsIn (LibraryImage::readRecords (readFileContent (libraryFile()).data));
        std::set<int> missing;
        for (auto t : tagsIn (library.records))
            if (onDisk.count (t) == 0 && deleted.count (t) == 0)
                missing.insert (t);
        if (! missing.empty())
            fail (who (in) + " says \"" + text + "\" while the file lacks its programs " + describe (missing));
    }

    void checkEveryStep()
    {
        const auto onDisk = readFileContent (libraryFile());
        if (onDisk.state != FileContent::State::read)
            return fail ("the library file is gone");
        if (! LibraryImage::isWhole (onDisk.data) && ! (testDamage.has_value() && sameBytes (*testDamage, onDisk.data)))
            return fail ("the file is no whole library: " + juce::String ((int) onDisk.data.getSize()) + " bytes");

        std::set<int> lost;
        for (auto t : made)
            if (deleted.count (t) == 0 && tagsIn (LibraryImage::readRecords (onDisk.data)).count (t) == 0 && ! heldElsewhere (t))
                lost.insert (t);
        if (! lost.empty())
            fail ("programs nobody deleted are lost: " + describe (lost));
    }

    void checkFileHoldsEveryProgram (const juce::String& when)
    {
        const auto onDisk = tagsIn (LibraryImage::readRecords (readFileContent (libraryFile()).data));
        std::set<int> missing;
        for (auto t : made)
            if (deleted.count (t) == 0 && onDisk.count (t) == 0)
                missing.insert (t);
        for (const auto& copy : toldCopies)
            for (auto t : tagsIn (LibraryImage::readRecords (loadFileData (getSettingsFolder().getChildFile (copy)))))
                missing.erase (t);
        if (! missing.empty())
            fail ("the file lacks programs nobody deleted " + when + ": " + describe (missing));
    }

    std::unique_ptr<TavrinAudioProcessor> secondProcessor;
    std::array<Instance, 2> instances;
    std::mt19937 rng;
    juce::String error;
    std::set<int> made, deleted;            // every program's tag; those a user deleted (or damage took alone)
    std::set<juce::String> toldCopies;      // kept-aside copies a page named
    std::optional<juce::MemoryBlock> testDamage;   // the file as this test damaged it, until someone writes
    int nextTag = 1;
};

TEST_F (LibraryRandomTest, TwoInstancesWithDamageAndFullDisksLoseNothing)
{
    // The steps of the first few failing seeds are printed; every failing seed prints its replay line.
    int failed = 0;
    for (auto seed : seedsToRun())
    {
        const auto error = runSeed (seed);
        if (error.isEmpty())
            continue;
        ADD_FAILURE() << "seed " << seed << ": " << error << "\n" << (++failed <= 3 ? log.joinIntoString ("\n") + "\n" : juce::String())
                      << "Replay: TAVRIN_LIBRARY_SEED=" << seed << " tavrin_librarian_tests --gtest_filter=LibraryRandomTest.*";
    }
}
