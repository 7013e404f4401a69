#include "model/ExclusiveFileLock.h"
#include "tests/common/MessageLoopWait.h"
#include "tests/librarian/FileOpenWatch.h"
#include "tests/librarian/LibrarianTestSupport.h"
#include "tests/librarian/SecondProcess.h"
#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <unistd.h>

// Two library pages share one default file, as two hosts do: one in this process, one in a second
// process (the test program started again), so that the library's lock and files are truly
// contended. Each seed makes random edits on both through the pages' own buttons and dialogs:
// add, rename, recategorise, delete, reorder (a replacing import of the same programs in another
// order), import a file, clear; questions are left open while background writes merge; pages
// close and open again, some on a full disk; both pages' timers run. Meanwhile the file is
// damaged in place (in some seeds many times, so that many copies are kept aside): cut or
// emptied, or zeros at its size, and a whole file gets a zero-filled tail, a second image
// appended or garbage over its middle. Writes stop short at a random size (a file-size limit, as
// a full disk does, with SIGXFSZ ignored); a page opens, writes or closes, or both pages' timers
// run, with no file descriptor left or while another program holds the library file without
// sharing it (its permissions taken away); another program holds the library's lock (for a
// moment, or for seconds while both pages' timers run); the lock file cannot be opened; a crashed
// write leaves its temporary file behind; the user deletes the library file or a kept-aside copy.
//
// Every program carries a tag that renames, new categories and garbage leave alone. After every
// step:
// - every program ever made, unless a user deleted it (or, when renamed apart in two pages and so
//   kept in both versions, each version of it; a version renamed or recategorised from one a
//   page deleted, which that page never saw, outlives the deletion), is held by an open page, or
//   is in the file or in a kept-aside copy that a page told of;
// - a version a user deleted, once no open page shows it and the file lacks it, stays gone
//   unless a user makes it again;
// - the file is a whole library, or the damage this test made, which nobody has written over, or
//   gone because the user deleted it and nobody wrote since;
// - no program is kept in more records than the versions users, or garbage, made of it;
// - no two kept-aside copies hold the same bytes;
// - after a page wrote the file, no temporary file a crashed write left before is there.
// After each open, write or check of a page, what its status line says is checked against the
// file: one that says nothing of a failure, or that the library shown is saved, has nothing
// unsaved, its programs in the whole file, and shows just what the file holds; one that tells of a
// failure has something not in the file, or could not open the file, and says so in the page's
// words; a copy it names is there. No page replaces a file it cannot open. A page never writes
// back a program a user deleted that it saw deleted: its check found the whole file without it,
// and no write in place of a damaged or missing file can have hidden the deletion from it. A write
// in place of a damaged file leaves no other copy kept aside whose programs the file holds. A
// check with nothing to write and nothing changed reads no file. Once both pages' timers have run
// for DefaultLibraryWriter::followWithinMs, each page with nothing unsaved and no failed write to
// tell shows the file. A page whose edit waits for a lock another program holds for seconds says
// so, and writes it as soon as the lock is free. A page that opens on a damaged file tells of it.
// A question does what it asked: a rename keeps its program, a delete removes only the record it
// asked about, "replace the edited program?" applies the record it asked about. After every round
// of background writes that cannot fail, every such program is in the file.
//
// The seeds that found a fault run by default, each named by the rule it broke.
// TAVRIN_LIBRARY_SEEDS=N runs N seeds from TAVRIN_LIBRARY_FIRST_SEED (1 when unset),
// TAVRIN_LIBRARY_SECONDS=T runs seeds from there for about T seconds, and TAVRIN_LIBRARY_SEED=S
// runs seed S alone, which is the line a failing seed prints.

namespace
{
struct SeedThatFoundAFault { juce::uint32 seed; const char* rule; };
constexpr SeedThatFoundAFault seedsThatFoundFaults[] = {
    { 1007, "an idle page's check takes in what another instance wrote" },
    { 1039, "an idle page shows what another instance wrote within followWithinMs of its timers" },
    { 3010, "a page never writes back a program a user deleted that it saw deleted" },
    { 1040, "a page that cannot read the file as it opens says so" },
    { 205027, "a page that cannot read the file says so, and does not try to write it" },
    { 1022, "a zero-filled tail after the end marker adds no program" },
    { 1001, "an image appended to the file is read from its own start marker" },
    { 1000, "a file of zeros adds no record" },
    { 1574890514, "a program a page renamed back and then cleared stays deleted when nobody changed it elsewhere" },
};
constexpr int stepsPerSeed = 70;
constexpr int toldWithinMs = 15000;     // a lock held elsewhere is told "after a few seconds", a retry delay later at most
constexpr int writtenWithinMs = 10000;  // once the lock is free
constexpr int timerSliceMs = 40;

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

std::map<int, int> countsIn (const juce::MemoryBlock& records)
{
    std::map<int, int> counts;
    for (int i = 0; i < RecordBlock::countRecords (records); ++i)
        ++counts[tagOf (records, i)];
    return counts;
}

// JUCE's MemoryBlock comparison hands an empty block's null data to memcmp.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

std::string bytesText (const juce::MemoryBlock& block) { return { static_cast<const char*> (block.getData()), block.getSize() }; }

int tagOf (const std::string& record) { return (juce::uint8) record[11] | ((juce::uint8) record[12] << 7); }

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

// A status line that tells of no failure.
bool claimsSaved (const juce::String& status)
{
    return status.isEmpty() || status.contains ("the library shown is saved");
}

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

long environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? std::atol (value) : 0L;
}

struct SeedPlan
{
    std::vector<juce::uint32> seeds;
    double seconds = 0.0;   // run seeds for about this long; 0: all of them
};

SeedPlan seedsToRun()
{
    if (const auto one = environment ("TAVRIN_LIBRARY_SEED"); one > 0)
        return { { (juce::uint32) one } };
    SeedPlan plan;
    plan.seconds = (double) environment ("TAVRIN_LIBRARY_SECONDS");
    const auto count = plan.seconds > 0.0 ? 100000000L : environment ("TAVRIN_LIBRARY_SEEDS");
    if (count <= 0)
    {
        for (auto& found : seedsThatFoundFaults)
            plan.seeds.push_back (found.seed);
        return plan;
    }
    const auto first = (juce::uint32) juce::jmax (1L, environment ("TAVRIN_LIBRARY_FIRST_SEED"));
    for (long s = 0; s < count; ++s)
        plan.seeds.push_back (first + (juce::uint32) s);
    return plan;
}
}

class LibraryRandomTest : public LibrarianFixture
{
protected:
    enum class Question { none, rename, remove, discard };
    using Kind = PageCommand::Kind;
    using Way = ScopedUnopenableFiles::Way;

    struct Instance
    {
        std::unique_ptr<LibraryPageDriver> local;   // the first process's page; the second's otherwise
        PageState state;                            // after the last command
        Question question = Question::none;
        juce::MemoryBlock asked;                    // the record the open question is about
        juce::String newName;                       // a rename's answer
        int newCategory = 0;
        char letter = 'A';
        bool couldNotOpenFiles = false;             // its last open, write or timers ran while the file could not be opened
        bool mayLackSinceWrite = false;             // the other page wrote in place of a damaged or missing file since
                                                    // this one opened or last wrote: the file may lack what it holds
        std::set<std::string> sawDeleted;           // versions users deleted that its check found the whole file without
    };

    LibraryRandomTest()
    {
        instances[0].local = std::make_unique<LibraryPageDriver> (*processor, menus, files);
        instances[1].letter = 'B';
        getSettingsFolder().createDirectory();
        watch = std::make_unique<FileOpenWatch> (getSettingsFolder());
    }

    ~LibraryRandomTest() override { closeAll(); }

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
        closeAll();
        return error;
    }

    juce::StringArray log;
    bool watchesTheFolder() const { return watch->isWatching(); }

private:
    juce::File libraryFile() const { return getSettingsFolder().getChildFile ("p2Lib.p_2l"); }
    juce::File lockFile() const { return getSettingsFolder().getChildFile ("p2Lib.lock"); }
    juce::MemoryBlock fileBytes() const { return readFileContent (libraryFile()).data; }

    void fail (const juce::String& what)
    {
        if (error.isEmpty())
            error = what;
    }

    void note (const juce::String& text) { log.add (juce::String (log.size()) + ": " + text); }

    int random (int n) { return (int) (rng() % (juce::uint32) juce::jmax (1, n)); }
    bool chance (int percent) { return random (100) < percent; }

    juce::String who (const Instance& in) const { return juce::String::charToString (in.letter); }

    //==============================================================================
    // A command to a page, in this process or the second; the state it leaves is kept.
    const PageState& run (Instance& in, Kind kind, int number = -1, int category = 0, const juce::String& text = {},
                          const juce::MemoryBlock& record = {})
    {
        auto command = PageCommand::make (kind, number, category, text, record);
        command.unopenable = unopenable;
        if (kind == Kind::open || kind == Kind::write || kind == Kind::runTimers)
            in.couldNotOpenFiles = unopenable != Way::none;
        whileFilesAreUnopenable ([&]
        {
            if (in.local != nullptr)
            {
                in.state = in.local->run (command);
            }
            else if (auto state = second->run (command))
            {
                in.state = std::move (*state);
            }
            else
            {
                fail (second->failure);
                in.state = {};
                secondEnded = true;
            }
        });
        if (in.state.problem.isNotEmpty())
            fail (who (in) + ": " + in.state.problem);
        noteToldCopies (in);
        return in.state;
    }

    bool isOpen (const Instance& in) const { return in.state.open; }

    // While another program holds the library file without sharing it, its permissions are gone:
    // nothing that pages do meanwhile may replace it.
    template <typename Action>
    void whileFilesAreUnopenable (Action&& action)
    {
        std::optional<ScopedFileWithoutPermissions> held;
        if (unopenable == Way::byPermissions && libraryFile().existsAsFile())
            held.emplace (libraryFile().getFullPathName().toStdString());
        action();
        if (held.has_value() && ! held->stillWithoutPermissions())
            fail ("a page replaced the library file while it could not be opened");
    }

    juce::String whileUnopenable() const
    {
        return unopenable == Way::noDescriptorLeft ? " with no file descriptor left"
             : unopenable == Way::byPermissions    ? " while another program holds the file"
                                                   : "";
    }

    juce::MemoryBlock newProgram (const juce::String& prefix)
    {
        const auto tag = nextTag++;
        auto record = makeRecord (random (26), prefix + juce::String (tag));
        auto* bytes = static_cast<juce::uint8*> (record.getData());
        bytes[11] = (juce::uint8) (tag & 0x7f);
        bytes[12] = (juce::uint8) (tag >> 7);
        made.insert (tag);
        versions[tag] = 1;
        return record;
    }

    void startSeed (juce::uint32 seed)
    {
        if (second == nullptr || secondEnded)
        {
            second = std::make_unique<SecondProcess>();
            secondEnded = false;
        }
        rng.seed (seed);
        manyDamages = chance (25);
        log.clearQuick();
        error = {};
        made.clear();
        deleted.clear();
        deletedVersions.clear();
        versions.clear();
        madeFrom.clear();
        deletedUnlessChanged.clear();
        settledDeletions.clear();
        toldCopies.clear();
        leftovers.clear();
        fileDeleted = false;
        nextTag = 1;
        for (auto& f : getSettingsFolder().findChildFiles (juce::File::findFiles, false, "p2Lib*"))
            f.deleteFile();
        lockFileStamp = readFileStamp (lockFile());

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
            if (isOpen (in) && in.question != Question::none)
                answer (in, false);
        settle();
        for (auto& in : instances)
            if (isOpen (in) && error.isEmpty())
                close (in, false);
        checkEveryStep();
        checkFileHoldsEveryProgram ("after both pages closed");
    }

    // Between seeds, and after a failure: whatever the pages hold is written, nothing checked.
    void closeAll()
    {
        for (auto& in : instances)
            if (isOpen (in))
            {
                if (in.local != nullptr)
                    in.local->run (PageCommand::make (Kind::close));
                else if (! secondEnded && ! second->run (PageCommand::make (Kind::close)).has_value())
                    secondEnded = true;
                in.state = {};
                in.question = Question::none;
            }
    }

    //==============================================================================
    void takeRandomStep()
    {
        auto& in = instances[(size_t) random (2)];
        if (! isOpen (in))
        {
            open (in);
            return;
        }
        if (manyDamages && chance (20))
            return damageFile();
        const auto roll = random (1000);
        if (in.question != Question::none)
        {
            if (roll < 300)       answer (in, chance (75));
            else if (roll < 700)  backgroundWrite (in, chance (30));
            else if (roll < 800)  damageFile();
            else if (roll < 860)  settle();
            else if (roll < 920)  watchTheFile();
            else                  close (in, chance (30));
            return;
        }
        if (roll < 130)       add (in);
        else if (roll < 220)  rename (in, false);
        else if (roll < 270)  rename (in, true);
        else if (roll < 350)  remove (in);
        else if (roll < 410)  askToReplaceEdits (in);
        else if (roll < 450)  reorder (in);
        else if (roll < 500)  importFile (in);
        else if (roll < 520)  clear (in);
        else if (roll < 640)  backgroundWrite (in, chance (30));
        else if (roll < 680)  idle (in);
        else if (roll < 720)  watchTheFile();
        else if (roll < 780)  damageFile();
        else if (roll < 830)  settle();
        else if (roll < 870)  close (in, chance (30));
        else if (roll < 880)  userDeletesTheFile();
        else if (roll < 900)  userDeletesACopy();
        else if (roll < 920)  leaveACrashedWrite();
        else if (roll < 945)  writeWhileTheLockIsHeld (in);
        else if (roll < 965)  writeWhileTheLockFileCannotBeOpened (in);
        else if (roll < 968)  holdTheLockForSeconds (in);
        else if (roll < 995)  filesCannotBeOpened (in);
    }

    void open (Instance& in)
    {
        const auto before = readFileContent (libraryFile());
        const bool damagedBefore = before.state == FileContent::State::read && ! LibraryImage::isWhole (before.data);
        in.sawDeleted.clear();
        noteLockFileTime (nullptr);
        in.mayLackSinceWrite = false;
        run (in, Kind::open);
        in.question = Question::none;
        note (who (in) + " opens" + whileUnopenable() + " with "
              + juce::String (RecordBlock::countRecords (in.state.records)) + " programs"
              + (damagedBefore ? " from a damaged file" : "") + ": " + in.state.status);
        if (damagedBefore && in.state.status.isEmpty())
            fail (who (in) + " opened on a damaged file and says nothing of it");
        afterCheck (in, before);
        in.mayLackSinceWrite = false;   // in step with the file it read, or could not read
    }

    // On a full disk, or while the file cannot be opened, what the page held and no file holds is
    // lost with it.
    void close (Instance& in, bool diskFull)
    {
        const auto before = readFileContent (libraryFile());
        const auto held = tagsIn (in.state.records);
        const auto room = diskFull ? random ((int) LibraryImage::build (in.state.records).getSize() + 2048) : -1;
        note (who (in) + " closes" + (in.question != Question::none ? " with a question open" : "")
              + (diskFull ? " with room for " + juce::String (room) + " bytes" : juce::String())
              + whileUnopenable());
        auto sawDeleted = in.sawDeleted;
        run (in, Kind::close, room);
        in.question = Question::none;
        checkNothingSeenDeletedIsWrittenBack (in, sawDeleted, before);
        afterWrite (before, &in);
        if (diskFull || unopenable != Way::none)
            noteGoneWith (held);
    }

    void add (Instance& in)
    {
        const auto program = newProgram ("N");
        run (in, Kind::add, -1, 0, "N" + juce::String (tagOf (program, 0)), program);
        note (who (in) + " adds " + juce::String (tagOf (program, 0)));
    }

    // A random row selected and the button that asks about it clicked; false when there was no
    // row, or no question (a failure).
    bool askAboutARandomRow (Instance& in, int button)
    {
        run (in, Kind::askAbout, button, random (1 << 20));
        in.asked.replaceAll (in.state.asked.getData(), in.state.asked.getSize());   // assigning an empty block hands memcpy null
        return in.asked.getSize() > 0 && error.isEmpty();
    }

    void rename (Instance& in, bool recategorise)
    {
        if (! askAboutARandomRow (in, LIBBUT_RENAME))
            return;
        const auto tag = tagOf (in.asked, 0);
        in.newName = recategorise ? RecordBlock::getRecordName (in.asked, 0).trimEnd() : "R" + juce::String (tag) + "-" + juce::String (random (1000));
        in.newCategory = recategorise ? random (26) : RecordBlock::getRecordCategory (in.asked, 0);
        run (in, Kind::enterText, -1, in.newCategory, in.newName);
        in.question = Question::rename;
        note (who (in) + (recategorise ? " recategorises " : " renames ") + juce::String (tag) + " to " + in.newName
              + " in " + juce::String (in.newCategory));
        if (chance (50))
            answer (in, chance (85));
    }

    void remove (Instance& in)
    {
        if (! askAboutARandomRow (in, LIBBUT_DELETE))
            return;
        in.question = Question::remove;
        note (who (in) + " asks to delete " + juce::String (tagOf (in.asked, 0)));
        if (chance (50))
            answer (in, chance (85));
    }

    // Unstored edits, then a row: the page asks before replacing them.
    void askToReplaceEdits (Instance& in)
    {
        run (in, Kind::replaceEdits, -1, random (1 << 20), {}, makeRecord (random (26), "Edit"));
        in.asked.replaceAll (in.state.asked.getData(), in.state.asked.getSize());   // assigning an empty block hands memcpy null
        if (in.asked.getSize() == 0 || error.isNotEmpty())
            return;
        in.question = Question::discard;
        note (who (in) + " asks to replace its edits with " + juce::String (tagOf (in.asked, 0)));
        if (chance (40))
            answer (in, chance (85));
    }

    void answer (Instance& in, bool yes)
    {
        const auto kind = in.question;
        in.question = Question::none;
        const auto tag = tagOf (in.asked, 0);
        note (who (in) + (yes ? " answers OK" : " cancels"));
        const auto before = in.state.records;
        const auto& after = run (in, Kind::answer, yes ? PageCommand::ok : PageCommand::cancel);
        if (! yes || error.isNotEmpty())
            return;

        if (kind == Question::rename)
        {
            ++versions[tag];
            bool found = false, changed = false;
            for (int i = 0; i < RecordBlock::countRecords (after.records); ++i)
                if (tagOf (after.records, i) == tag
                    && RecordBlock::getRecordName (after.records, i).trimEnd() == in.newName
                    && RecordBlock::getRecordCategory (after.records, i) == in.newCategory)
                {
                    found = true;
                    const auto version = bytesText (RecordBlock::getRecord (after.records, i));
                    noteMadeAgain (version);
                    if (version != bytesText (in.asked))   // a new category may be the one it had
                    {
                        madeFrom[version].insert (bytesText (in.asked));
                        changed = true;
                    }
                }
            if (! found)
                fail (who (in) + "'s rename of " + juce::String (tag) + " to " + in.newName + " left no such program");
            if (changed && deleted.erase (tag) > 0)   // a change outlives a deletion the page has not merged yet
                deletedUnlessChanged[tag].insert (bytesText (in.asked));
            // A rename back to the version another page deleted undoes the change that outlived it.
            noteDeletionsWithoutALivingChange();
        }
        else if (kind == Question::remove)
        {
            // Which of two equal records went does not matter.
            auto expected = recordSet (before);
            if (const auto at = expected.find (bytesText (in.asked)); at != expected.end())
                expected.erase (at);
            if (recordSet (after.records) != expected && recordSet (after.records) != recordSet (before))
                fail (who (in) + "'s delete of " + juce::String (tag) + " removed something else than the record it asked about");
            // A record deleted while the page keeps an equal one is no version gone.
            if (recordSet (after.records) == expected && expected != recordSet (before) && expected.count (bytesText (in.asked)) == 0)
                noteVersionDeleted (bytesText (in.asked));
            noteDeletedFrom (before, after.records);
            if (onlyDeletedVersionsHeld (tag))
                deleted.insert (tag);
            if (after.dialogOpen)
            {
                in.question = Question::remove;   // asked again, about what the record became
                in.asked = RecordBlock::getRecord (after.records, after.selectedRecord);
            }
        }
        else if (kind == Question::discard && ! sameBytes (after.editBuffer, in.asked))
        {
            fail (who (in) + " replaced its edits with another program than " + juce::String (tag));
        }
    }

    // A library file of the page's programs in another order, loaded in place of the library.
    void reorder (Instance& in)
    {
        const auto records = in.state.records;
        const auto count = RecordBlock::countRecords (records);
        if (count < 2)
            return;
        std::vector<int> order ((size_t) count);
        std::iota (order.begin(), order.end(), 0);
        std::shuffle (order.begin(), order.end(), rng);
        juce::MemoryBlock shuffled;
        for (auto i : order)
            shuffled.append (RecordBlock::getRecord (records, i).getData(), (size_t) ProgramFormat::recordSize);
        const auto file = tempFile ("reordered.p_2l");
        writeFile (file, LibraryImage::build (shuffled));
        run (in, Kind::loadFile, -1, 0, file.getFullPathName());
        if (! in.state.dialogOpen)
            return fail ("loading a file asked nothing");
        run (in, Kind::answer, PageCommand::no);   // not appended:
        run (in, Kind::answer, PageCommand::no);   // replacing, without saving first
        note (who (in) + " reorders its programs");
        if (tagsIn (in.state.records) != tagsIn (records))
            fail (who (in) + "'s reorder changed its programs");
    }

    void importFile (Instance& in)
    {
        const auto& records = in.state.records;
        juce::MemoryBlock programs;
        for (int i = 1 + random (18); --i >= 0;)
            programs.append (newProgram ("I").getData(), (size_t) ProgramFormat::recordSize);
        const bool wasEmpty = RecordBlock::countRecords (records) == 0;
        if (! wasEmpty && chance (50))   // one the library holds already
        {
            const auto again = RecordBlock::getRecord (records, random (RecordBlock::countRecords (records)));
            programs.append (again.getData(), (size_t) ProgramFormat::recordSize);
            ++versions[tagOf (again, 0)];
            noteMadeAgain (bytesText (again));
        }
        const auto file = tempFile ("import.p_2l");
        writeFile (file, LibraryImage::build (programs));
        run (in, Kind::loadFile, -1, 0, file.getFullPathName());
        if (! wasEmpty)
        {
            if (! in.state.dialogOpen)
                return fail ("loading a file asked nothing");
            run (in, Kind::answer, PageCommand::ok);   // appended
        }
        note (who (in) + " imports " + describe (tagsIn (programs)));
    }

    void clear (Instance& in)
    {
        const auto before = in.state.records;
        run (in, Kind::clear);
        note (who (in) + " clears " + describe (tagsIn (before)));
        if (RecordBlock::countRecords (in.state.records) != 0)
            return fail (who (in) + " did not clear");
        for (int i = 0; i < RecordBlock::countRecords (before); ++i)
            noteVersionDeleted (bytesText (RecordBlock::getRecord (before, i)));
        noteDeletedFrom (before, in.state.records);
    }

    //==============================================================================
    void backgroundWrite (Instance& in, bool diskFull)
    {
        const auto before = readFileContent (libraryFile());
        const auto room = diskFull ? random ((int) LibraryImage::build (in.state.records).getSize() + 2048) : -1;
        noteLockFileTime (nullptr);
        forgetSightingsOfWhatTheFileHolds (in);
        run (in, Kind::write, room);
        note (who (in) + " writes in the background" + (diskFull ? " with room for " + juce::String (room) + " bytes" : juce::String())
              + whileUnopenable() + ": " + in.state.status);
        afterCheck (in, before);
    }

    // After a page's open, write or check, which `before` is the file before: what it wrote, what
    // it says, what it saw deleted, and that it shows the file.
    void afterCheck (Instance& in, const FileContent& before)
    {
        auto sawDeleted = in.sawDeleted;
        checkNothingSeenDeletedIsWrittenBack (in, sawDeleted, before);
        noteDeletionsSeen (in, before);
        afterWrite (before, &in);
        checkWhatThePageSays (in);
        if (const auto otherwise = whatThePageShowsOtherwise (in); otherwise.isNotEmpty() && claimsSaved (in.state.status))
            fail (who (in) + " says \"" + in.state.status + "\" and " + otherwise);
        checkCopiesLeftAfterAWriteOverDamage (in, before);
    }

    // Before a page's check: a version it finds in the file is one made again, as far as the page
    // can tell.
    void forgetSightingsOfWhatTheFileHolds (Instance& in)
    {
        const auto inTheFile = recordSet (LibraryImage::readRecords (fileBytes()));
        for (auto v = in.sawDeleted.begin(); v != in.sawDeleted.end();)
            v = inTheFile.count (*v) > 0 || deletedVersions.count (*v) == 0 ? in.sawDeleted.erase (v) : std::next (v);
    }

    // A deletion a page's check found in the whole file, which no write in place of a damaged or
    // missing file can have hidden from the page (the lock file's time has not moved since the page
    // last wrote or opened), and that the check left in the file, is one the page saw; unless the
    // page holds that version itself with something unsaved: a copy it made again.
    void noteDeletionsSeen (Instance& in, const FileContent& before)
    {
        const bool seen = ! in.couldNotOpenFiles && ! in.mayLackSinceWrite && readFileStamp (lockFile()) == lockFileStamp
                          && before.state == FileContent::State::read && LibraryImage::isWhole (before.data);
        if (! seen)
            return;
        const auto was = recordSet (LibraryImage::readRecords (before.data)), now = recordSet (LibraryImage::readRecords (fileBytes()));
        const auto shown = recordSet (in.state.records);
        for (const auto& version : deletedVersions)
            if (was.count (version) == 0 && now.count (version) == 0 && (shown.count (version) == 0 || ! in.state.unsaved))
                in.sawDeleted.insert (version);
    }

    // What a user deleted, and a page saw deleted, that page never writes back.
    void checkNothingSeenDeletedIsWrittenBack (const Instance& in, const std::set<std::string>& sawDeleted, const FileContent& before)
    {
        const auto was = recordSet (LibraryImage::readRecords (before.data)), now = recordSet (LibraryImage::readRecords (fileBytes()));
        for (const auto& version : sawDeleted)
            if (deletedVersions.count (version) > 0 && was.count (version) == 0 && now.count (version) > 0)
                return fail (who (in) + " wrote back program " + juce::String (tagOf (version))
                             + ", which a user deleted and it had seen deleted in the file");
    }

    // A write in place of a damaged file removes every copy kept before whose programs the file
    // holds: a copy that stays holds a program the file lacks.
    void checkCopiesLeftAfterAWriteOverDamage (const Instance& in, const FileContent& before)
    {
        const auto now = readFileContent (libraryFile());
        const auto kept = copyNamedIn (in.state.status);
        const bool wroteOverDamage = before.state == FileContent::State::read && ! LibraryImage::isWhole (before.data)
                                     && now.state == FileContent::State::read && LibraryImage::isWhole (now.data);
        if (! wroteOverDamage || kept.isEmpty() || ! in.state.status.endsWith ("the library shown is saved."))
            return;
        const auto inTheFile = recordSet (LibraryImage::readRecords (now.data));
        for (const auto& copy : findUnusableCopies (libraryFile()))
        {
            const auto held = recordSet (LibraryImage::readRecords (loadFileData (copy)));
            if (copy.getFileName() != kept
                && std::all_of (held.begin(), held.end(), [&] (const std::string& v) { return inTheFile.count (v) > 0; }))
                return fail (copy.getFileName() + " is still kept aside after " + who (in) + "'s write in place of a damaged file, "
                             "which holds all its programs");
        }
    }

    // A check of the timer with nothing to write, after one that left nothing unsaved: it reads
    // no file, whatever the library's size.
    void idle (Instance& in)
    {
        backgroundWrite (in, false);
        if (error.isNotEmpty() || in.state.unsaved || ! claimsSaved (in.state.status))
            return;
        watch->takeOpened();
        run (in, Kind::write);
        juce::StringArray read;
        for (const auto& name : watch->takeOpened())
            if (name.startsWith ("p2Lib") && ! name.endsWith (".lock"))
                read.add (name);
        note (who (in) + " checks again with nothing to write");
        if (! read.isEmpty())
            fail (who (in) + " read " + read.joinIntoString (", ") + " with nothing to write and nothing changed since its last check");
    }

    // Every page writes once or twice, in a random order, where nothing can fail.
    void settle()
    {
        note ("both write");
        for (int round = 0; round < 2; ++round)
            for (auto index : random (2) == 0 ? std::array<int, 2> { 0, 1 } : std::array<int, 2> { 1, 0 })
                if (auto& in = instances[(size_t) index]; isOpen (in) && error.isEmpty())
                    backgroundWrite (in, false);
        if (error.isEmpty())
            checkFileHoldsEveryProgram ("after both wrote");
    }

    // What a write changed: the test's damage is over, and leftovers of crashed writes before it
    // are gone. The writer, when known, has taken in what the file holds.
    void afterWrite (const FileContent& before, Instance* writer)
    {
        const auto now = readFileContent (libraryFile());
        if (now.state == FileContent::State::read)
            fileDeleted = false;
        if (now.state == before.state && sameBytes (now.data, before.data))
            return noteLockFileTime (nullptr);
        noteLockFileTime (writer);
        testDamage.reset();
        for (const auto& name : leftovers)
            if (getSettingsFolder().getChildFile (name).exists())
                fail ("the temporary file " + name + " of a crashed write is still there after a write");
        leftovers.clear();
    }

    // A page that writes in place of a damaged or missing file moves the lock file's time on, and
    // so does anything that makes the lock file anew: every other page then takes the file for one
    // that may lack what it holds, until it writes.
    void noteLockFileTime (Instance* writer)
    {
        const auto now = readFileStamp (lockFile());
        if (now != lockFileStamp)
            for (auto& i : instances)
                i.mayLackSinceWrite = i.mayLackSinceWrite || &i != writer;
        lockFileStamp = now;
        if (writer != nullptr)
            writer->mayLackSinceWrite = false;
    }

    //==============================================================================
    // Damage as crashes and other programs leave it: the file cut or emptied, zeros at its size
    // (a crash wrote the size and none of the blocks), and, to a whole file, a zero-filled tail
    // after its records, a second image appended, or garbage over its middle.
    void damageFile()
    {
        if (! libraryFile().existsAsFile())
            return;
        const auto content = fileBytes();
        const bool whole = LibraryImage::isWhole (content);
        const auto roll = random (100);
        if (roll < 15 && content.getSize() > 0)
            fillWithZeros (content);
        else if (whole && roll < 30)
            appendZeros (content);
        else if (whole && roll < 45)
            appendAnImage (content);
        else if (whole && roll < 60 && content.getSize() > 2 * LibraryImage::markerLength)
            writeGarbageInTheMiddle (content);
        else
            cut (content);
    }

    // In place, as a crash leaves it.
    void damageTo (const juce::MemoryBlock& damaged, const juce::String& what)
    {
        juce::FileOutputStream out (libraryFile());
        if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed()
            || (damaged.getSize() > 0 && ! out.write (damaged.getData(), damaged.getSize())))
            fail ("the test could not damage the file");
        testDamage.emplace (damaged.getData(), damaged.getSize());   // assigning an empty block hands memcpy null
        note (what);
    }

    // What only the file held and the damage takes away is lost to the damage itself.
    void cut (const juce::MemoryBlock& content)
    {
        const auto size = (int) content.getSize();
        const auto cut = chance (30) || size == 0 ? 0 : random (size);
        damageTo ({ content.getData(), (size_t) cut }, "the file is cut to " + juce::String (cut) + " of " + juce::String (size) + " bytes");
        noteGoneWith (tagsIn (LibraryImage::readRecords (content)));
    }

    void fillWithZeros (const juce::MemoryBlock& content)
    {
        damageTo (juce::MemoryBlock (content.getSize(), true), "the file is zeros at its size, " + juce::String ((int) content.getSize()) + " bytes");
        noteGoneWith (tagsIn (LibraryImage::readRecords (content)));
    }

    void appendZeros (const juce::MemoryBlock& content)
    {
        const auto toBlockEnd = 4096 - (int) content.getSize() % 4096;
        const auto zeros = chance (50) ? toBlockEnd : 1 + random (3000);
        auto damaged = content;
        damaged.setSize (content.getSize() + (size_t) zeros, true);
        damageTo (damaged, "the file gets a zero-filled tail of " + juce::String (zeros) + " bytes");
    }

    // An image of some of the file's programs, in another order, and sometimes of programs no page
    // has seen, after the whole file: a writer appended its image instead of replacing the file.
    void appendAnImage (const juce::MemoryBlock& content)
    {
        const auto records = LibraryImage::readRecords (content);
        std::vector<int> order ((size_t) RecordBlock::countRecords (records));
        std::iota (order.begin(), order.end(), 0);
        std::shuffle (order.begin(), order.end(), rng);
        juce::MemoryBlock appended;
        for (auto i : order)
            if (chance (60))
                appended.append (RecordBlock::getRecord (records, i).getData(), (size_t) ProgramFormat::recordSize);
        for (int n = appended.getSize() == 0 || chance (40) ? 1 + random (2) : 0; --n >= 0;)
            appended.append (newProgram ("D").getData(), (size_t) ProgramFormat::recordSize);
        auto damaged = content;
        const auto image = LibraryImage::build (appended);
        damaged.append (image.getData(), image.getSize());
        damageTo (damaged, "a second image of " + describe (tagsIn (appended)) + " is appended to the file");
    }

    // Random bytes over a stretch inside the markers, as another program's stray write leaves
    // them; the tag of each record stays, so that what the garbage hit is a version of the
    // program it was, made by the damage.
    void writeGarbageInTheMiddle (const juce::MemoryBlock& content)
    {
        constexpr int marker = LibraryImage::markerLength, recordSize = ProgramFormat::recordSize;
        const auto size = (int) content.getSize();
        const auto start = marker + random (size - 2 * marker);
        const auto length = 1 + random (juce::jmin (2000, size - marker - start));
        auto damaged = content;
        auto* bytes = static_cast<juce::uint8*> (damaged.getData());
        for (int i = start; i < start + length; ++i)
            if (const auto inRecord = (i - marker) % recordSize; inRecord != 11 && inRecord != 12)
                bytes[i] = (juce::uint8) random (256);
        const auto before = LibraryImage::readRecords (content), after = LibraryImage::readRecords (damaged);
        for (int i = 0; i < RecordBlock::countRecords (after); ++i)
            if (! sameBytes (RecordBlock::getRecord (before, i), RecordBlock::getRecord (after, i)))
                ++versions[tagOf (after, i)];
        damageTo (damaged, "garbage over " + juce::String (length) + " bytes from byte " + juce::String (start) + " of the file");
    }

    // What the deleted file held counts as deleted, whoever still shows it.
    void userDeletesTheFile()
    {
        const auto content = fileBytes();
        for (auto t : tagsIn (LibraryImage::readRecords (content)))
            deleted.insert (t);
        libraryFile().deleteFile();
        testDamage.reset();
        fileDeleted = true;
        note ("the user deletes the library file");
    }

    // What only that copy held counts as deleted.
    void userDeletesACopy()
    {
        const auto copies = findUnusableCopies (libraryFile());
        if (copies.isEmpty())
            return;
        const auto copy = copies[random (copies.size())];
        const auto held = tagsIn (LibraryImage::readRecords (loadFileData (copy)));
        toldCopies.erase (copy.getFileName());
        copy.deleteFile();
        noteGoneWith (held);
        note ("the user deletes " + copy.getFileName());
    }

    // A write of the library or of a copy that crashed before its temporary file took the place
    // of the file, as JUCE's TemporaryFile names it.
    void leaveACrashedWrite()
    {
        const auto content = fileBytes();
        const auto stem = chance (70) ? juce::String ("p2Lib") : "p2Lib.unusable" + juce::String (2 + random (12));
        const auto name = stem + "_temp" + juce::String::toHexString ((int) rng()) + ".p_2l";
        folder.write (name, { content.getData(), (size_t) random ((int) content.getSize() + 1) });
        leftovers.insert (name);
        note ("a crashed write leaves " + name);
    }

    // For a moment: the write waits for the next check, and writes nothing meanwhile.
    void writeWhileTheLockIsHeld (Instance& in)
    {
        ExclusiveFileLock otherProgram (lockFile());
        if (! otherProgram.enter (0))
            return fail ("the library's lock is held while no page writes");
        const auto before = fileBytes();
        forgetSightingsOfWhatTheFileHolds (in);
        run (in, Kind::write);
        note (who (in) + " writes in the background while another program holds the lock: " + in.state.status);
        if (! sameBytes (fileBytes(), before))
            fail (who (in) + " wrote the file while another program held its lock");
    }

    // A folder in the lock file's place: the write fails before it reaches the file.
    void writeWhileTheLockFileCannotBeOpened (Instance& in)
    {
        if (in.question != Question::none)
            return;
        add (in);
        lockFile().deleteFile();
        lockFile().createDirectory();
        note ("the lock file cannot be opened");
        backgroundWrite (in, false);
        lockFile().deleteRecursively();
    }

    // Another program holds the lock for seconds while both pages' timers run, with an edit
    // waiting: each page with something not in the file tells that it is not saved because of
    // another instance, and writes once the lock is free.
    void holdTheLockForSeconds (Instance& in)
    {
        add (in);
        ExclusiveFileLock otherProgram (lockFile());
        if (error.isNotEmpty() || ! otherProgram.enter (0))
            return fail ("the library's lock is held while no page writes");
        const auto before = readFileContent (libraryFile());
        const auto start = nowMs();
        const auto untold = [this] (const Instance& i)
        {
            return isOpen (i) && unsavedIn (i).isNotEmpty() && ! i.state.status.contains ("another instance");
        };
        if (! runTimersUntil ([&] { return ! untold (instances[0]) && ! untold (instances[1]); }, toldWithinMs))
            for (auto& i : instances)
                if (untold (i))
                    fail (who (i) + " says \"" + i.state.status + "\" of " + unsavedIn (i) + " after another program held the lock for "
                          + juce::String ((nowMs() - start) / 1000.0, 1) + " s");
        runTimersUntil ([] { return false; }, random (500));
        otherProgram.exit();
        note ("another program holds the lock for " + juce::String ((nowMs() - start) / 1000.0, 1) + " s: "
              + instances[0].state.status + " / " + instances[1].state.status);

        const auto unwritten = [this] (const Instance& i) { return isOpen (i) && (unsavedIn (i).isNotEmpty() || ! claimsSaved (i.state.status)); };
        if (error.isEmpty() && ! runTimersUntil ([&] { return ! unwritten (instances[0]) && ! unwritten (instances[1]); }, writtenWithinMs))
            for (auto& i : instances)
                if (unwritten (i))
                    fail (who (i) + " did not write once the lock was free: \"" + i.state.status + "\", " + unsavedIn (i));
        afterTimers (before);
        for (auto& i : instances)
            checkWhatThePageSays (i);
    }

    // Both pages' timers run for as long as an idle page may take to show another instance's
    // write: by then each page with nothing unsaved and no failed write to tell shows the file.
    void watchTheFile()
    {
        const auto before = readFileContent (libraryFile());
        const auto start = nowMs();
        const auto waiting = [this] (const Instance& i) { return whatThePageShowsOtherwise (i).isNotEmpty(); };
        if (! runTimersUntil ([&] { return ! waiting (instances[0]) && ! waiting (instances[1]); }, DefaultLibraryWriter::followWithinMs))
            for (auto& i : instances)
                if (waiting (i))
                    fail (who (i) + " " + whatThePageShowsOtherwise (i) + " after " + juce::String ((nowMs() - start) / 1000.0, 1)
                          + " s of its timers: \"" + i.state.status + "\"");
        note ("both pages' timers run for " + juce::String ((nowMs() - start) / 1000.0, 1) + " s: "
              + instances[0].state.status + " / " + instances[1].state.status);
        afterTimers (before);
    }

    // What an idle page shows that the file does not hold, as text; empty when it shows the file,
    // or is not idle: it has something unsaved, or tells of a failed write, which is retried later.
    juce::String whatThePageShowsOtherwise (const Instance& i) const
    {
        if (! isOpen (i) || i.state.unsaved || ! (claimsSaved (i.state.status) || saysItCouldNotRead (i.state.status)))
            return {};
        const auto onDisk = readFileContent (libraryFile());
        const auto inTheFile = LibraryImage::readRecords (onDisk.data);
        if (onDisk.state == FileContent::State::read && ! LibraryImage::isWhole (onDisk.data))
            return "has not written in place of the damaged file";
        if (! sameBytes (i.state.records, inTheFile))
            return "shows " + describe (tagsIn (i.state.records)) + " while the file holds " + describe (tagsIn (inTheFile));
        return saysItCouldNotRead (i.state.status) ? "still says it could not read the file" : juce::String();
    }

    // For a while the host has no file descriptor left, or another program holds the library file
    // without sharing it: a page's open, write or close, or both pages' timers, cannot open the
    // file (with no descriptor left, nor the lock). The sanitizer build cannot leave none.
    void filesCannotBeOpened (Instance& in)
    {
        const auto roll = random (8);
        const auto what = roll % 4;
        if (what == 0 && in.question == Question::none)
            close (in, false);
        unopenable = roll < 4 && ScopedUnopenableFiles::canLeaveNoDescriptor ? Way::noDescriptorLeft : Way::byPermissions;
        if (what == 0 && ! isOpen (in))
            open (in);
        else if (what == 1)
            backgroundWrite (in, false);
        else if (what == 2)
            close (in, false);
        else if (what == 3)
        {
            const auto before = readFileContent (libraryFile());
            note ("both pages' timers run" + whileUnopenable());
            runTimersUntil ([] { return false; }, random (600));
            afterTimers (before);
        }
        unopenable = Way::none;
    }

    // After both pages' timers ran: either may have written, and taken in what the other wrote.
    // What a page says may wait for the check its timer makes a moment after its last change.
    void afterTimers (const FileContent& before)
    {
        afterWrite (before, nullptr);
        const auto inTheFile = recordSet (LibraryImage::readRecords (fileBytes()));
        for (auto& i : instances)
        {
            const auto shown = recordSet (i.state.records);
            for (auto v = i.sawDeleted.begin(); v != i.sawDeleted.end();)
                v = inTheFile.count (*v) > 0 || shown.count (*v) > 0 ? i.sawDeleted.erase (v) : std::next (v);
        }
    }

    // Both pages' timers run, in slices, until the condition holds or the time is up.
    bool runTimersUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = nowMs() + timeoutMs;
        for (;;)
        {
            if (isOpen (instances[0]))
                instances[0].state = instances[0].local->state();
            if (condition() || error.isNotEmpty())
                return error.isEmpty();
            if (nowMs() > end)
                return false;
            auto& other = instances[1];
            auto slice = PageCommand::make (Kind::runTimers, timerSliceMs);
            slice.unopenable = unopenable;
            for (auto& i : instances)
                i.couldNotOpenFiles = unopenable != Way::none;
            whileFilesAreUnopenable ([&]
            {
                const bool otherRuns = isOpen (other) && second->send (slice);
                {
                    const ScopedUnopenableFiles here (unopenable);
                    runMessagesUntil ([] { return false; }, timerSliceMs);
                }
                if (! otherRuns)
                    return;
                if (auto state = second->receive())
                {
                    other.state = std::move (*state);
                    return;
                }
                fail (second->failure);
                secondEnded = true;
            });
            if (secondEnded)
                return false;
            for (auto& i : instances)
                if (isOpen (i))
                    noteToldCopies (i);
        }
    }

    //==============================================================================
    std::set<int> tagsInTheFile() const { return tagsIn (LibraryImage::readRecords (fileBytes())); }

    // The programs that open pages and copies a page told of hold.
    std::set<int> heldElsewhere() const
    {
        std::set<int> held;
        for (auto& in : instances)
            if (isOpen (in))
                for (auto t : tagsIn (in.state.records))
                    held.insert (t);
        for (const auto& copy : toldCopies)
            for (auto t : tagsIn (LibraryImage::readRecords (loadFileData (getSettingsFolder().getChildFile (copy)))))
                held.insert (t);
        return held;
    }

    // Every version of a program that the file, an open page or a copy a page told of holds.
    std::set<std::string> versionsHeld (int tag) const
    {
        std::set<std::string> held;
        const auto addFrom = [&] (const juce::MemoryBlock& records)
        {
            for (int i = 0; i < RecordBlock::countRecords (records); ++i)
                if (tagOf (records, i) == tag)
                    held.insert (bytesText (RecordBlock::getRecord (records, i)));
        };
        addFrom (LibraryImage::readRecords (fileBytes()));
        for (auto& in : instances)
            if (isOpen (in))
                addFrom (in.state.records);
        for (const auto& copy : toldCopies)
            addFrom (LibraryImage::readRecords (loadFileData (getSettingsFolder().getChildFile (copy))));
        return held;
    }

    // A program renamed apart in two pages is kept in both versions, and each page may delete
    // another one: once every version still held anywhere is one a user deleted, so is the
    // program, though each page still shows the version the other deleted until it merges.
    bool onlyDeletedVersionsHeld (int tag) const
    {
        const auto held = versionsHeld (tag);
        return std::all_of (held.begin(), held.end(), [this] (const std::string& v) { return deletedVersions.count (v) > 0; });
    }

    // A program a page no longer holds is deleted, unless a version renamed or recategorised from
    // one the page removed is held somewhere: that change outlives the deletion when pages merge.
    void noteDeletedFrom (const juce::MemoryBlock& before, const juce::MemoryBlock& after)
    {
        auto removed = recordSet (before);
        for (const auto& version : recordSet (after))
            if (const auto at = removed.find (version); at != removed.end())
                removed.erase (at);
        const auto afterTags = tagsIn (after);
        for (auto t : tagsIn (before))
            if (afterTags.count (t) == 0)
            {
                std::multiset<std::string> versionsRemoved;
                for (const auto& version : removed)
                    if (tagOf (version) == t)
                        versionsRemoved.insert (version);
                if (aChangeOfLives (t, versionsRemoved))
                    deletedUnlessChanged[t].insert (versionsRemoved.begin(), versionsRemoved.end());
                else
                    deleted.insert (t);
            }
    }

    // A user made a version again that users deleted: it is no deleted one until a user deletes it
    // again, and no page has seen it deleted.
    void noteMadeAgain (const std::string& version)
    {
        deletedVersions.erase (version);
        for (auto& in : instances)
            in.sawDeleted.erase (version);
    }

    // A version deleted, and every one it was made from: a page that deleted a change deleted what
    // it changed, and a version made again (renamed back) was changed from what it was renamed from
    // as well as from what it was first made from.
    void noteVersionDeleted (const std::string& version)
    {
        std::vector<std::string> toDelete { version };
        while (! toDelete.empty())
        {
            const auto v = toDelete.back();
            toDelete.pop_back();
            if (deletedVersions.insert (v).second)
                if (const auto at = madeFrom.find (v); at != madeFrom.end())
                    toDelete.insert (toDelete.end(), at->second.begin(), at->second.end());
        }
    }

    // A version held somewhere that was made from one the page removed, and that the page never
    // saw: it removed neither that version nor one made from it.
    bool aChangeOfLives (int tag, const std::multiset<std::string>& removed) const
    {
        const auto seenThere = [&] (const std::string& held)
        {
            return std::any_of (removed.begin(), removed.end(), [&] (const std::string& gone)
                                { return gone == held || isChangeOf (gone, held); });
        };
        for (const auto& held : versionsHeld (tag))
            if (deletedVersions.count (held) == 0 && ! seenThere (held))
                for (const auto& gone : removed)
                    if (isChangeOf (held, gone))
                        return true;
        return false;
    }

    // The version was made from the other by renames or new categories, each time it was made; a
    // version made again (renamed back) is no change of itself.
    bool isChangeOf (const std::string& version, const std::string& earlier) const
    {
        std::set<std::string> seen { version };
        std::vector<std::string> toVisit { version };
        while (! toVisit.empty())
        {
            const auto at = madeFrom.find (toVisit.back());
            toVisit.pop_back();
            if (at != madeFrom.end())
                for (const auto& from : at->second)
                    if (seen.insert (from).second)
                    {
                        if (from == earlier)
                            return true;
                        toVisit.push_back (from);
                    }
        }
        return false;
    }

    // What only the file or a copy held, and is gone from it now, counts as deleted; so does a
    // program deleted while a change of it lived, once that change is gone with it.
    void noteGoneWith (const std::set<int>& tags)
    {
        const auto inTheFile = tagsInTheFile(), held = heldElsewhere();
        for (auto t : tags)
            if (inTheFile.count (t) == 0 && held.count (t) == 0)
                deleted.insert (t);
        noteDeletionsWithoutALivingChange();
    }

    void noteDeletionsWithoutALivingChange()
    {
        for (auto at = deletedUnlessChanged.begin(); at != deletedUnlessChanged.end();)
            if (aChangeOfLives (at->first, at->second))
                ++at;
            else
            {
                deleted.insert (at->first);
                at = deletedUnlessChanged.erase (at);
            }
    }

    // The copy a page names as kept aside.
    static juce::String copyNamedIn (const juce::String& status)
    {
        const auto at = status.indexOf ("kept as ");
        if (at < 0)
            return {};
        return status.substring (at + 8).upToFirstOccurrenceOf (";", false, false)
                   .upToFirstOccurrenceOf (". ", false, false).trimEnd().trimCharactersAtEnd (".");
    }

    void noteToldCopies (const Instance& in)
    {
        if (const auto name = copyNamedIn (in.state.status); name.isNotEmpty())
            toldCopies.insert (name);
    }

    // What the file lacks of a page.
    struct Lack
    {
        bool unsavedEdits = false, damaged = false, missing = false;
        std::set<int> deletedPrograms;    // that another page deleted; shown until the page merges the file
        std::set<int> programs;           // that nobody deleted
        std::set<int> otherVersions;      // programs the file holds, not in a version the page shows
        std::set<int> copies;             // programs the page shows more often than the file holds them (an import adds a copy)
    };

    Lack lackOf (const Instance& in) const
    {
        Lack lack;
        const auto& s = in.state;
        const auto onDisk = readFileContent (libraryFile());
        lack.unsavedEdits = s.unsaved;
        lack.damaged = onDisk.state == FileContent::State::read && ! LibraryImage::isWhole (onDisk.data);
        lack.missing = onDisk.state != FileContent::State::read && RecordBlock::countRecords (s.records) > 0;
        const auto fileRecords = LibraryImage::readRecords (onDisk.data);
        const auto inTheFile = tagsIn (fileRecords);
        const auto versionsInTheFile = recordSet (fileRecords), versionsShown = recordSet (s.records);
        for (int i = 0; i < RecordBlock::countRecords (s.records); ++i)
        {
            const auto t = tagOf (s.records, i);
            if (inTheFile.count (t) == 0)
                (deleted.count (t) == 0 ? lack.programs : lack.deletedPrograms).insert (t);
            else if (const auto version = bytesText (RecordBlock::getRecord (s.records, i)); versionsInTheFile.count (version) == 0)
                lack.otherVersions.insert (t);
            else if (versionsShown.count (version) > versionsInTheFile.count (version))
                lack.copies.insert (t);
        }
        return lack;
    }

    // What of the page is not in the file, as text; empty when all is.
    juce::String unsavedIn (const Instance& in) const
    {
        const auto lack = lackOf (in);
        return lack.unsavedEdits ? "its unsaved edits"
             : lack.damaged      ? "the damaged file"
             : lack.missing      ? "the file gone"
             : ! lack.programs.empty() ? "its programs " + describe (lack.programs) + ", which the file lacks"
                                       : juce::String();
    }

    // Right after the page's own write or check.
    void checkWhatThePageSays (const Instance& in)
    {
        if (! isOpen (in))
            return;
        const auto& status = in.state.status;
        const auto says = who (in) + " says \"" + status + "\"";
        if (saysItCouldNotRead (status))
        {
            if (status != "Could not read " + libraryFile().getFullPathName() + ": the library shown lacks its programs.")
                fail (says + ", which names no file it could not read");
            else if (! in.couldNotOpenFiles)
                fail (says + " though it could read the file at its last check");
            return;
        }
        const auto unsaved = unsavedIn (in);
        if (claimsSaved (status) && unsaved.isNotEmpty())
            fail (says + " with " + unsaved);
        // A version of a program that the file holds otherwise is one another page changed since
        // (shown until this page merges the file), or one this page's write could not put there;
        // so is a copy of a program beyond those the file holds.
        const auto lack = lackOf (in);
        if (! claimsSaved (status) && unsaved.isEmpty() && lack.deletedPrograms.empty() && lack.otherVersions.empty() && lack.copies.empty())
            fail (says + " while the file holds all it shows");
        if (const auto copy = copyNamedIn (status); copy.isNotEmpty() && ! getSettingsFolder().getChildFile (copy).existsAsFile())
            fail (says + " of a copy that is not there");
    }

    static bool saysItCouldNotRead (const juce::String& status) { return status.startsWith ("Could not read "); }

    void checkEveryStep()
    {
        if (isOpen (instances[0]))
            instances[0].state = instances[0].local->state();
        noteLockFileTime (nullptr);
        const auto onDisk = readFileContent (libraryFile());
        if (onDisk.state == FileContent::State::missing && ! fileDeleted)
            return fail ("the library file is gone");
        if (onDisk.state == FileContent::State::unreadable)
            return fail ("the library file cannot be read");
        if (onDisk.state == FileContent::State::read && ! LibraryImage::isWhole (onDisk.data)
            && ! (testDamage.has_value() && sameBytes (*testDamage, onDisk.data)))
            return fail ("the file is no whole library: " + juce::String ((int) onDisk.data.getSize()) + " bytes");

        const auto inTheFile = LibraryImage::readRecords (onDisk.data);
        const auto tagsOnDisk = tagsIn (inTheFile), held = heldElsewhere();
        std::set<int> lost;
        for (auto t : made)
            if (deleted.count (t) == 0 && tagsOnDisk.count (t) == 0 && held.count (t) == 0)
                lost.insert (t);
        if (! lost.empty())
            return fail ("programs nobody deleted are lost: " + describe (lost));

        checkVersions (inTheFile, "the file");
        for (auto& in : instances)
            if (isOpen (in))
                checkVersions (in.state.records, who (in));
        checkCopiesDiffer();
        checkDeletionsStay (inTheFile);
    }

    // A version a user deleted that no open page shows and the file lacks stays gone, unless a
    // user makes it again: nothing a page or the file holds can bring it back.
    void checkDeletionsStay (const juce::MemoryBlock& inTheFile)
    {
        auto held = recordSet (inTheFile);
        for (auto& in : instances)
            if (isOpen (in))
                for (const auto& version : recordSet (in.state.records))
                    held.insert (version);
        for (auto v = settledDeletions.begin(); v != settledDeletions.end();)
        {
            if (deletedVersions.count (*v) == 0)
                v = settledDeletions.erase (v);
            else if (held.count (*v) > 0)
                return fail ("program " + juce::String (tagOf (*v)) + ", in a version a user deleted and nothing held since, is back");
            else
                ++v;
        }
        for (const auto& version : deletedVersions)
            if (held.count (version) == 0)
                settledDeletions.insert (version);
    }

    // A program is kept in no more records than the versions made of it: renamed or
    // recategorised, or imported again.
    void checkVersions (const juce::MemoryBlock& records, const juce::String& where)
    {
        for (auto [tag, count] : countsIn (records))
            if (count > versions[tag])
                return fail (where + " holds " + juce::String (count) + " records of program " + juce::String (tag)
                             + ", made in " + juce::String (versions[tag]) + " versions");
    }

    void checkCopiesDiffer()
    {
        const auto copies = findUnusableCopies (libraryFile());
        for (int i = 0; i < copies.size(); ++i)
            for (int j = i + 1; j < copies.size(); ++j)
                if (copies[i].getSize() == copies[j].getSize() && sameBytes (loadFileData (copies[i]), loadFileData (copies[j])))
                    return fail (copies[i].getFileName() + " and " + copies[j].getFileName() + " hold the same bytes");
    }

    void checkFileHoldsEveryProgram (const juce::String& when)
    {
        const auto onDisk = tagsIn (LibraryImage::readRecords (fileBytes()));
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

    std::unique_ptr<SecondProcess> second;
    bool secondEnded = false;
    std::array<Instance, 2> instances;
    std::unique_ptr<FileOpenWatch> watch;    // who opens the library's files
    std::mt19937 rng;
    juce::String error;
    std::set<int> made, deleted;            // every program's tag; those a user deleted (or damage or a full disk took alone)
    std::set<std::string> deletedVersions;  // records users deleted, until a rename or import makes one again
    std::map<int, int> versions;            // per tag: how many versions of it were made
    std::map<std::string, std::set<std::string>> madeFrom;   // per version a rename made: every version renamed to it
    std::map<int, std::multiset<std::string>> deletedUnlessChanged;   // programs deleted while a change of them lived: the versions deleted
    std::set<std::string> settledDeletions; // versions users deleted that no page showed and the file lacked since
    std::set<juce::String> toldCopies;      // kept-aside copies a page named
    std::set<juce::String> leftovers;       // temporary files of crashed writes, until a page writes
    std::optional<juce::MemoryBlock> testDamage;   // the file as this test damaged it, until someone writes
    bool fileDeleted = false;               // the user deleted the file, and nobody wrote since
    bool manyDamages = false;               // a seed of many damaged files, and so of many copies kept aside
    Way unopenable = Way::none;             // how the commands to pages cannot open the library file
    FileStamp lockFileStamp;                // the lock file as last looked at
    int nextTag = 1;
};

TEST_F (LibraryRandomTest, TwoHostsWithDamageFullDisksAndHeldLocksLoseNothing)
{
    // The steps of the first few failing seeds are printed; every failing seed prints its replay line.
    ASSERT_TRUE (watchesTheFolder());
    const auto plan = seedsToRun();
    const auto end = nowMs() + plan.seconds * 1000.0;
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    int failed = 0, ran = 0;
    for (auto seed : plan.seeds)
    {
        if (plan.seconds > 0.0 && nowMs() > end)
            break;
        ++ran;
        const auto error = runSeed (seed);
        if (error.isEmpty())
            continue;
        for (auto& found : seedsThatFoundFaults)
            if (found.seed == seed)
                std::cout << "seed " << seed << " found the fault that broke the rule: " << found.rule << std::endl;
        ADD_FAILURE() << "seed " << seed << ": " << error << "\n" << (++failed <= 3 ? log.joinIntoString ("\n") + "\n" : juce::String())
                      << "Replay: TAVRIN_LIBRARY_SEED=" << seed << " " << program << " --gtest_filter=LibraryRandomTest.*";
    }
    std::cout << "[ library  ] " << ran << " seeds from " << (plan.seeds.empty() ? 0 : plan.seeds.front()) << std::endl;
}

// The second host: started by LibraryRandomTest as a process of its own.
class LibraryRandomSecondProcess : public LibrarianFixture {};

TEST_F (LibraryRandomSecondProcess, ServesTheSecondPage)
{
    const auto shared = SecondProcess::sharedFolder();
    if (shared == juce::File())
        GTEST_SKIP() << "run by LibraryRandomTest";
    const ScopedSettingsFolderOverride sharedFolder { shared };
    LibraryPageDriver driver (*processor, menus, files);
    SecondProcess::serve (driver);
}
