#include "model/DSI_Program.h"
#include "model/LibraryMerge.h"
#include "model/ProgramLibrary.h"
#include "tests/common/ScopedFileSizeLimit.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/librarian/LibrarianTestSupport.h"
#include <gtest/gtest.h>
#include <set>

namespace
{
// A record with its category and name set, and one parameter byte that tells records apart.
juce::MemoryBlock makeRecord (int category, const juce::String& name, int tag = 0)
{
    juce::MemoryBlock record ((size_t) ProgramFormat::recordSize, true);
    auto* bytes = static_cast<juce::uint8*> (record.getData());
    bytes[ProgramFormat::categoryByte] = (juce::uint8) category;
    DSI_Program::writeName (name, bytes + ProgramFormat::nameOffset);
    bytes[10] = (juce::uint8) tag;
    return record;
}

juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;
    for (auto& part : parts)
        all.append (part.getData(), part.getSize());
    return all;
}

juce::MemoryBlock bytesOf (const char* text, size_t size) { return { text, size }; }

}

TEST (LibraryStore, RecordNamesShowPrintableBytesAndStoreEncodableCharacters)
{
    auto block = makeRecord (0, "x");
    auto* name = static_cast<juce::uint8*> (block.getData()) + ProgramFormat::nameOffset;
    name[0] = 0x7f; name[1] = 0x80; name[2] = 0x1f;
    EXPECT_EQ (RecordBlock::getRecordName (block, 0).substring (0, 3), juce::String::charToString (0x7f) + "AA");
    EXPECT_EQ (RecordBlock::getRecordName (block, 0).length(), 16);

    RecordBlock::setRecordName (block, 0, juce::String::charToString (0xC9) + "lan a name longer than sixteen");
    EXPECT_EQ (RecordBlock::getRecordName (block, 0), " lan a name long");
    EXPECT_EQ (RecordBlock::getRecordName (block, 1), "");  // no such record
}

TEST (LibraryStore, ImportKeepsDistinctWholeRecordsOnly)
{
    ProgramLibrary library;
    const auto a = makeRecord (1, "A"), b = makeRecord (2, "B");
    library.importRecords (join ({ bytesOf ("header", 6), a, b, a, bytesOf ("tail", 4) }), 6);
    EXPECT_EQ (RecordBlock::countRecords (library.importBuffer), 2);

    library.importRecords (join ({ a }), 1);  // 1023 bytes left: nothing, and the old import is gone
    EXPECT_FALSE (library.hasImport());
    library.importRecords (a, 2000);          // offset beyond the data
    EXPECT_FALSE (library.hasImport());
}

TEST (LibraryStore, MergeAppendsWithoutDuplicateTestOrReplaces)
{
    ProgramLibrary library;
    const auto a = makeRecord (1, "A"), b = makeRecord (2, "B");
    library.records = a;
    library.importRecords (join ({ a, b, a }), 0);

    library.mergeImport (true);
    EXPECT_EQ (library.numRecords(), 3);  // a is stored twice now
    EXPECT_TRUE (library.modified);
    EXPECT_EQ (library.rowCount, 3);

    library.mergeImport (false);
    EXPECT_EQ (library.numRecords(), 2);
    EXPECT_FALSE (library.modified);

    library.importRecords ({}, 0);
    library.mergeImport (false);           // an empty import changes nothing
    EXPECT_EQ (library.numRecords(), 2);
}

TEST (LibraryStore, AddingAnIdenticalProgramPointsAtTheStoredRecord)
{
    ProgramLibrary library;
    library.records = join ({ makeRecord (3, "First"), makeRecord (4, "Second") });
    const auto first = library.addProgram ("First", makeRecord (3, "ignored"));
    EXPECT_EQ (first, 0);
    EXPECT_EQ (library.numRecords(), 2);
    EXPECT_TRUE (library.modified);

    const auto added = library.addProgram ("A much too long program name", makeRecord (5, "", 7));
    EXPECT_EQ (added, 2);
    EXPECT_EQ (RecordBlock::getRecordName (library.records, 2), "A much too long ");
    EXPECT_EQ (RecordBlock::getRecordCategory (library.records, 2), 5);
}

TEST (LibraryStore, FilterAndCountsCoverTheWholeLibrary)
{
    ProgramLibrary library;
    library.records = join ({ makeRecord (5, "a"), makeRecord (2, "b"), makeRecord (5, "c"), makeRecord (29, "d"), makeRecord (30, "e") });
    library.filterCategory = 5;
    library.rebuildList (1);
    EXPECT_EQ (library.rowRecords, juce::Array<int> ({ 0, 2 }));
    EXPECT_EQ (library.categoryCounts[5], 2);
    EXPECT_EQ (library.categoryCounts[2], 1);
    EXPECT_EQ (library.categoryCounts[29], 1);  // 30 and above are not counted

    library.selectedRecord = 2;
    library.deleteRecord (2);
    EXPECT_EQ (library.filterMode, 1);
    EXPECT_EQ (library.rowRecords, juce::Array<int> ({ 0 }));
    EXPECT_EQ (library.selectedRecord, -1);

    library.deleteRecord (9);  // no such record
    EXPECT_EQ (library.numRecords(), 4);
}

TEST (LibraryStore, FileWithZeroOneAndManyRecordsRoundTrips)
{
    TemporarySettingsFolder folder;
    const auto file = folder.file ("lib.p_2l");
    for (int count : { 0, 1, 40 })
    {
        ProgramLibrary written;
        for (int i = 0; i < count; ++i)
            written.records.append (makeRecord (i % 26, "P" + juce::String (i), i).getData(), (size_t) ProgramFormat::recordSize);
        written.modified = true;
        ASSERT_TRUE (written.saveLibrary (file));
        EXPECT_FALSE (written.modified);

        const auto bytes = folder.read ("lib.p_2l");
        ASSERT_EQ (bytes.getSize(), (size_t) (26 + count * 1024));
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), 13), "Mopho  Libr >");
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData() + bytes.getSize() - 13, 13), "< Mopho  Libr");

        ProgramLibrary read;
        read.loadDefault (file);
        EXPECT_TRUE (RecordBlock::sameBlocks (read.records, written.records)) << count;
    }
}

// A whole image (both markers, whole records between them) reads as all its records, whatever
// they hold. Any other is cut into records after the first 13 bytes, whose marker is not looked
// at; a part record at the end is dropped. Its records stop at an end marker found where a record
// would start, unless a start marker follows it: an image appended after the first goes on. Each
// record is taken once, and a record of zeros, which a crash leaves where it wrote nothing, not
// at all.
TEST (LibraryStore, ImagesReadAsTheirWriterLeftThem)
{
    const auto a = makeRecord (1, "A"), b = makeRecord (2, "B"), c = makeRecord (3, "C");
    auto markerFirst = makeRecord (4, "M");
    std::memcpy (markerFirst.getData(), LibraryImage::endMarker, LibraryImage::markerLength);
    auto zeroTail = LibraryImage::build (join ({ a, b }));
    zeroTail.setSize (4096, true);
    auto garbage = juce::MemoryBlock (1500);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) (i * 7 + 3);
    const auto whole = LibraryImage::build (join ({ a, b }));
    struct Case { const char* what; juce::MemoryBlock image; const char* names; };
    const Case cases[] = {
        { "empty", {}, "kept" },
        { "markers only", LibraryImage::build ({}), "kept" },
        { "13 + 1023 bytes", juce::MemoryBlock (whole.getData(), 13 + 1023), "kept" },
        { "13 + 1024 bytes", juce::MemoryBlock (whole.getData(), 13 + 1024), "A" },
        { "end marker missing", juce::MemoryBlock (whole.getData(), 13 + 2048), "A B" },
        { "foreign start marker", join ({ bytesOf ("Something els", 13), a, bytesOf ("x", 1) }), "A" },
        { "trailing bytes", join ({ whole, juce::MemoryBlock (1000, true) }), "A B" },
        { "whole, a record starting as an end marker", LibraryImage::build (join ({ a, markerFirst, b })), "A M B" },
        { "whole, a record of zeros", LibraryImage::build (join ({ a, juce::MemoryBlock (1024, true) })), "A AAAAAAAAAAAAAAAA" },
        { "zero-filled tail", zeroTail, "A B" },
        { "garbage after the end marker", join ({ whole, garbage }), "A B" },
        { "a second image appended", join ({ whole, LibraryImage::build (c) }), "A B C" },
        { "a second image of the same programs", join ({ whole, LibraryImage::build (join ({ b, c, a })) }), "A B C" },
        { "a second image cut", join ({ whole, juce::MemoryBlock (LibraryImage::build (join ({ c, a })).getData(), 13 + 1500) }), "A B C" },
        { "zeros", juce::MemoryBlock (26 + 3 * 1024, true), "kept" },
        { "zeros after a cut record", join ({ juce::MemoryBlock (whole.getData(), 13 + 1024), juce::MemoryBlock (3000, true) }), "A" },
    };
    for (auto& c : cases)
    {
        ProgramLibrary library;
        library.records = makeRecord (9, "kept");
        library.loadLibraryImage (c.image);
        juce::StringArray names;
        for (int i = 0; i < library.numRecords(); ++i)
            names.add (RecordBlock::getRecordName (library.records, i).trimEnd());
        EXPECT_EQ (names.joinIntoString (" "), c.names) << c.what;
    }
}

TEST (LibraryStore, DefaultFileIsWrittenOnlyWhenChangedAndAnEmptiedLibraryStaysEmpty)
{
    TemporarySettingsFolder folder;
    const auto file = folder.file ("p2Lib.p_2l");
    folder.write ("p2Lib.p_2l", imageOf ({ makeRecord (1, "A"), makeRecord (2, "B") }));
    const auto before = file.getLastModificationTime();

    ProgramLibrary unchanged;
    unchanged.loadDefault (file);
    EXPECT_TRUE (unchanged.saveDefault (file));
    EXPECT_EQ (file.getLastModificationTime(), before);
    EXPECT_EQ (folder.read ("p2Lib.p_2l"), imageOf ({ makeRecord (1, "A"), makeRecord (2, "B") }));

    ProgramLibrary emptied;
    emptied.loadDefault (file);
    emptied.clearLibrary();
    ASSERT_TRUE (emptied.saveDefault (file));
    ProgramLibrary reread;
    reread.loadDefault (file);
    EXPECT_EQ (reread.numRecords(), 0);
}

TEST (LibraryStore, TwoInstancesKeepEachOthersAdditions)
{
    TemporarySettingsFolder folder;
    const auto file = folder.file ("p2Lib.p_2l");
    folder.write ("p2Lib.p_2l", imageOf ({ makeRecord (1, "Shared") }));

    ProgramLibrary first, second;
    first.loadDefault (file);
    second.loadDefault (file);
    first.addProgram ("One", makeRecord (2, "", 1));
    second.addProgram ("Two", makeRecord (3, "", 2));
    second.deleteRecord (0);  // deleting what both read must not bring it back from the other

    ASSERT_TRUE (first.saveDefault (file));
    ASSERT_TRUE (second.saveDefault (file));

    ProgramLibrary merged;
    merged.loadDefault (file);
    juce::StringArray names;
    for (int i = 0; i < merged.numRecords(); ++i)
        names.add (RecordBlock::getRecordName (merged.records, i).trimEnd());
    EXPECT_EQ (names, juce::StringArray ({ "Two", "One" }));
}

// What another instance deleted since this one read the file stays deleted, whatever this one
// added meanwhile; what this one deleted stays deleted although the other still has it.
TEST (LibraryStore, AMergeKeepsTheOtherInstancesDeletions)
{
    TemporarySettingsFolder folder;
    const auto file = folder.file ("p2Lib.p_2l");
    folder.write ("p2Lib.p_2l", imageOf ({ makeRecord (1, "A"), makeRecord (2, "B"), makeRecord (3, "C") }));

    ProgramLibrary first, second;
    first.loadDefault (file);
    second.loadDefault (file);
    first.deleteRecord (0);
    ASSERT_TRUE (first.saveDefault (file));
    second.deleteRecord (2);
    second.addProgram ("D", makeRecord (4, "", 4));
    ASSERT_TRUE (second.saveDefault (file));

    const juce::StringArray expected ({ "B", "D" });
    ProgramLibrary reread;
    reread.loadDefault (file);
    const auto namesOf = [] (const ProgramLibrary& library)
    {
        juce::StringArray names;
        for (int i = 0; i < library.numRecords(); ++i)
            names.add (RecordBlock::getRecordName (library.records, i).trimEnd());
        return names;
    };
    EXPECT_EQ (namesOf (reread), expected);
    EXPECT_EQ (namesOf (second), expected);
    EXPECT_EQ (second.rowCount, 2);

    first.addProgram ("E", makeRecord (5, "", 5));
    ASSERT_TRUE (first.saveDefault (file));
    reread.loadDefault (file);
    EXPECT_EQ (namesOf (reread), juce::StringArray ({ "B", "E", "D" }));
}

TEST (LibraryStore, AFailedWriteKeepsTheOldFileAndTheModifiedFlag)
{
    TemporarySettingsFolder folder;
    const auto blocker = folder.file ("not-a-folder");
    folder.write ("not-a-folder", bytesOf ("x", 1));
    ProgramLibrary library;
    library.addProgram ("A", makeRecord (1, "A"));
    EXPECT_FALSE (library.saveLibrary (blocker.getChildFile ("lib.p_2l")));
    EXPECT_TRUE (library.modified);
    EXPECT_EQ (folder.read ("not-a-folder"), bytesOf ("x", 1));
}

namespace
{
// Records by program (the tag) and name: {1, "A"} and {1, "a"} are one program under two names.
struct Named { int tag; const char* name; };

juce::MemoryBlock recordsOf (std::initializer_list<Named> list)
{
    juce::MemoryBlock all;
    for (auto& r : list)
    {
        const auto record = makeRecord (r.tag % 26, r.name, r.tag);
        all.append (record.getData(), record.getSize());
    }
    return all;
}

juce::String namesIn (const juce::MemoryBlock& records)
{
    juce::StringArray names;
    for (int i = 0; i < RecordBlock::countRecords (records); ++i)
        names.add (RecordBlock::getRecordName (records, i).trimEnd());
    return names.joinIntoString (" ");
}
}

// Base, theirs and ours as the two instances hold them: the merge keeps every change in its
// place and loses nothing either side changed.
TEST (LibraryStore, AMergeKeepsChangesInTheirPlaces)
{
    const auto base = recordsOf ({ { 1, "A" }, { 2, "B" }, { 3, "C" } });
    struct Case { const char* what; juce::MemoryBlock theirs, ours; const char* merged; };
    const Case cases[] = {
        { "their rename stays in place, our addition after what it followed",
          recordsOf ({ { 1, "A" }, { 2, "b" }, { 3, "C" } }), recordsOf ({ { 1, "A" }, { 2, "B" }, { 4, "D" }, { 3, "C" } }),
          "A b D C" },
        { "their order and rename, our rename",
          recordsOf ({ { 3, "C" }, { 1, "a" }, { 2, "B" } }), recordsOf ({ { 1, "A" }, { 2, "b" }, { 3, "C" } }),
          "C a b" },
        { "both renamed one differently: both versions",
          recordsOf ({ { 1, "A" }, { 2, "b1" }, { 3, "C" } }), recordsOf ({ { 1, "A" }, { 2, "b2" }, { 3, "C" } }),
          "A b1 b2 C" },
        { "both renamed one the same way",
          recordsOf ({ { 1, "A" }, { 2, "b" }, { 3, "C" } }), recordsOf ({ { 1, "A" }, { 2, "b" }, { 3, "C" } }),
          "A b C" },
        { "their rename outlives our deletion",
          recordsOf ({ { 1, "A" }, { 2, "b" }, { 3, "C" } }), recordsOf ({ { 1, "A" }, { 3, "C" } }),
          "A b C" },
        { "our rename outlives their deletion, their deletion of the rest holds",
          recordsOf ({ { 3, "C" } }), recordsOf ({ { 1, "a" }, { 2, "B" }, { 3, "C" } }),
          "a C" },
        { "both added the same program: once",
          recordsOf ({ { 1, "A" }, { 2, "B" }, { 3, "C" }, { 5, "E" } }), recordsOf ({ { 1, "A" }, { 2, "B" }, { 3, "C" }, { 5, "E" } }),
          "A B C E" },
        { "our order kept, their addition after what it followed there",
          recordsOf ({ { 1, "A" }, { 4, "D" }, { 2, "B" }, { 3, "C" } }), recordsOf ({ { 3, "C" }, { 2, "B" }, { 1, "A" } }),
          "C B A D" },
    };
    for (auto& c : cases)
        EXPECT_EQ (namesIn (LibraryMerge::merge (base, c.theirs, c.ours).records), c.merged) << c.what;

    // Each of our records is found again where the merge put it.
    const auto result = LibraryMerge::merge (base, cases[1].theirs, cases[1].ours);
    EXPECT_EQ (result.placeOfOurs, juce::Array<int> ({ 1, 2, 0 }));
    const auto deleted = LibraryMerge::merge (base, recordsOf ({ { 1, "A" }, { 3, "C" } }), base);
    EXPECT_EQ (deleted.placeOfOurs, juce::Array<int> ({ 0, -1, 1 }));
}

// The other instance renames one program and reorders the rest while this one adds one.
TEST (LibraryStore, ARenameAndAReorderInTheOtherInstanceKeepTheirPlaces)
{
    TemporarySettingsFolder folder;
    const auto file = folder.file ("p2Lib.p_2l");
    folder.write ("p2Lib.p_2l", LibraryImage::build (recordsOf ({ { 1, "Alpha" }, { 2, "Beta" }, { 3, "Gamma" } })));

    ProgramLibrary ours, theirs;
    ours.loadDefault (file);
    theirs.loadDefault (file);
    theirs.importRecords (LibraryImage::build (recordsOf ({ { 3, "Gamma" }, { 1, "Alpha" }, { 2, "Beta" } })), 13);
    theirs.mergeImport (false);
    RecordBlock::setRecordName (theirs.records, 2, "Beta two");
    ASSERT_TRUE (theirs.saveDefault (file));

    ours.addProgram ("Delta", makeRecord (4, "", 4));
    ours.selectedRecord = 0;   // Alpha
    ours.selectedRow = 0;
    ASSERT_TRUE (ours.saveDefault (file));
    EXPECT_EQ (namesIn (ours.records), "Gamma Delta Alpha Beta two");   // Delta followed Gamma here
    EXPECT_EQ (namesIn (LibraryImage::readRecords (folder.read ("p2Lib.p_2l"))), "Gamma Delta Alpha Beta two");
    EXPECT_EQ (ours.selectedRecord, 2);
    EXPECT_EQ (ours.selectedRow, 2);
}

// A file that is not two markers around whole records was not written whole: what it lacks was
// deleted by nobody. It is kept aside once, and this instance's library is written in its place.
TEST (LibraryStore, ADamagedFileIsKeptAsideAndDeletesNothing)
{
    const auto full = LibraryImage::build (recordsOf ({ { 1, "Alpha" }, { 2, "Beta" }, { 3, "Gamma" } }));
    struct Case { const char* what; juce::MemoryBlock damaged; };
    const Case cases[] = {
        { "cut inside the second record", juce::MemoryBlock (full.getData(), 13 + 1024 + 500) },
        { "cut after a record", juce::MemoryBlock (full.getData(), 13 + 1024) },
        { "end marker missing", juce::MemoryBlock (full.getData(), full.getSize() - 13) },
        { "a marker alone", juce::MemoryBlock (full.getData(), 13) },
    };
    for (auto& c : cases)
    {
        TemporarySettingsFolder folder;
        const auto file = folder.file ("p2Lib.p_2l");
        folder.write ("p2Lib.p_2l", full);
        ProgramLibrary library;
        library.loadDefault (file);
        folder.write ("p2Lib.p_2l", c.damaged);

        library.addProgram ("Delta", makeRecord (4, "", 4));
        ASSERT_TRUE (library.saveDefault (file)) << c.what;
        EXPECT_EQ (namesIn (library.records), "Alpha Beta Gamma Delta") << c.what;
        EXPECT_EQ (namesIn (LibraryImage::readRecords (folder.read ("p2Lib.p_2l"))), "Alpha Beta Gamma Delta") << c.what;
        EXPECT_EQ (folder.read ("p2Lib.unusable.p_2l"), c.damaged) << c.what;
        EXPECT_TRUE (library.defaultFileNotice.contains ("kept as p2Lib.unusable.p_2l")) << library.defaultFileNotice;

        // The next write finds a whole file again: no second copy, and the notice is over.
        library.deleteRecord (0);
        ASSERT_TRUE (library.saveDefault (file)) << c.what;
        EXPECT_TRUE (library.defaultFileNotice.isEmpty()) << c.what;
        EXPECT_FALSE (folder.file ("p2Lib.unusable2.p_2l").exists()) << c.what;
    }
}

// Instance B finds the file damaged, cut or emptied as a crash leaves it, and writes what it
// holds in its place. A, which had read the whole file, merges after: what the damaged file hid
// from B was deleted by nobody, and is in the file after A's write, whether A changed anything
// or not. The kept-aside copy is cut or empty itself: the file must hold the programs.
TEST (LibraryStore, ProgramsADamagedFileHidAreDeletedByNoInstance)
{
    const auto full = LibraryImage::build (recordsOf ({ { 1, "Alpha" }, { 2, "Beta" }, { 3, "Gamma" } }));
    struct Case { const char* what; size_t size; bool bOpensOnTheDamage, aChangesSomething; };
    const Case cases[] = {
        { "cut inside Beta", 13 + 1024 + 500, false, true },
        { "cut inside Beta, B opens on it", 13 + 1024 + 500, true, true },
        { "emptied", 0, false, true },
        { "emptied, B opens on it, A idle", 0, true, false },
        { "cut after Alpha, B opens on it, A idle", 13 + 1024, true, false },
    };
    for (auto& c : cases)
    {
        TemporarySettingsFolder folder;
        const auto file = folder.file ("p2Lib.p_2l");
        folder.write ("p2Lib.p_2l", full);
        ProgramLibrary a, b;
        a.loadDefault (file);
        if (! c.bOpensOnTheDamage)
            b.loadDefault (file);

        // Twice: a second damage of the same kind must tell A as much as the first.
        juce::StringArray expected ({ "Alpha", "Beta", "Gamma" });
        for (int round = 0; round < 2; ++round)
        {
            const auto tag = 10 + 2 * round;
            const auto now = folder.read ("p2Lib.p_2l");
            folder.write ("p2Lib.p_2l", juce::MemoryBlock (now.getData(), juce::jmin (c.size, now.getSize())));
            file.create();   // an empty block is written as no file at all
            if (c.bOpensOnTheDamage && round == 0)
                b.loadDefault (file);
            b.addProgram ("B" + juce::String (round), makeRecord (4, "", tag));
            expected.add ("B" + juce::String (round));
            ASSERT_TRUE (b.saveDefault (file)) << c.what;
            if (c.aChangesSomething)
            {
                a.addProgram ("A" + juce::String (round), makeRecord (5, "", tag + 1));
                expected.add ("A" + juce::String (round));
            }
            ASSERT_TRUE (a.saveDefault (file)) << c.what;

            auto onDisk = juce::StringArray::fromTokens (namesIn (LibraryImage::readRecords (folder.read ("p2Lib.p_2l"))), false);
            onDisk.sort (false);
            expected.sort (false);
            EXPECT_EQ (onDisk.joinIntoString (" "), expected.joinIntoString (" ")) << c.what << ", round " << round;
            EXPECT_TRUE (LibraryImage::isWhole (folder.read ("p2Lib.p_2l"))) << c.what;
        }
    }
}

// B renames a program and writes; a crash then empties the file, and A, which never saw the
// rename, writes what it holds in place of the damage: the version from before the rename. B's
// next write keeps its rename beside that version, in the file too.
TEST (LibraryStore, AWriteOverADamagedFileLosesNoChangeItNeverSaw)
{
    TemporarySettingsFolder folder;
    const auto file = folder.file ("p2Lib.p_2l");
    folder.write ("p2Lib.p_2l", LibraryImage::build (recordsOf ({ { 1, "Alpha" }, { 2, "Beta" } })));
    ProgramLibrary a, b;
    a.loadDefault (file);
    b.loadDefault (file);
    RecordBlock::setRecordName (b.records, 1, "Beta two");
    ASSERT_TRUE (b.saveDefault (file));

    folder.write ("p2Lib.p_2l", {});
    file.create();   // an empty block is written as no file at all
    a.addProgram ("Gamma", makeRecord (3, "", 3));
    ASSERT_TRUE (a.saveDefault (file));
    ASSERT_EQ (namesIn (LibraryImage::readRecords (folder.read ("p2Lib.p_2l"))), "Alpha Beta Gamma");

    ASSERT_TRUE (b.saveDefault (file));
    EXPECT_EQ (namesIn (b.records), "Alpha Beta Beta two Gamma");
    EXPECT_EQ (namesIn (LibraryImage::readRecords (folder.read ("p2Lib.p_2l"))), "Alpha Beta Beta two Gamma");
}

// B, which renamed a program over a damaged file, clears its library while A's write keeps both
// versions, and B's write of that merge fails on a full disk. What B took in of the file is taken
// in: its next write merges nothing of it again, and keeps each program once.
TEST (LibraryStore, AMergeWhoseWriteFailedIsNotTakenInTwice)
{
    TemporarySettingsFolder folder;
    const auto file = folder.file ("p2Lib.p_2l");
    folder.write ("p2Lib.p_2l", LibraryImage::build (recordsOf ({ { 2, "Beta" } })));
    ProgramLibrary a, b;
    a.loadDefault (file);
    b.loadDefault (file);
    folder.write ("p2Lib.p_2l", {});
    file.create();
    RecordBlock::setRecordName (b.records, 0, "Beta two");
    ASSERT_TRUE (b.saveDefault (file));
    a.addProgram ("Gamma", makeRecord (3, "", 3));
    ASSERT_TRUE (a.saveDefault (file));
    ASSERT_EQ (namesIn (LibraryImage::readRecords (folder.read ("p2Lib.p_2l"))), "Beta two Beta Gamma");

    b.clearLibrary();
    {
        const ScopedFileSizeLimit fullDisk (1000);
        ASSERT_TRUE (fullDisk.isApplied());
        ASSERT_FALSE (b.saveDefault (file));
    }
    ASSERT_EQ (namesIn (b.records), "Beta Gamma");
    ASSERT_TRUE (b.saveDefault (file));
    EXPECT_EQ (namesIn (b.records), "Beta Gamma");
    EXPECT_EQ (namesIn (LibraryImage::readRecords (folder.read ("p2Lib.p_2l"))), "Beta Gamma");
}

namespace
{
std::set<int> tagsOf (const juce::MemoryBlock& records)
{
    std::set<int> tags;
    for (int i = 0; i < RecordBlock::countRecords (records); ++i)
        tags.insert (static_cast<const juce::uint8*> (records.getData())[(size_t) i * ProgramFormat::recordSize + 10]);
    return tags;
}

juce::MemoryBlock recordsTagged (int first, int last)
{
    juce::MemoryBlock all;
    for (int tag = first; tag <= last; ++tag)
        all.append (makeRecord (tag % 26, "P" + juce::String (tag), tag).getData(), (size_t) ProgramFormat::recordSize);
    return all;
}

// Cuts the file inside its record `n` (counted from 0), as a crash leaves it.
void cutInsideRecord (TemporarySettingsFolder& folder, int n, int extra = 100)
{
    const auto now = folder.read ("p2Lib.p_2l");
    folder.write ("p2Lib.p_2l", juce::MemoryBlock (now.getData(), juce::jmin (now.getSize(), (size_t) (13 + n * 1024 + extra))));
}
}

// Two instances retry their writes over one damaged file on a full disk. The damaged bytes are
// kept aside once: no retry of either makes another copy, and every retry names that one.
TEST (LibraryStore, RetriesOverADamagedFileOnAFullDiskKeepItAsideOnce)
{
    TemporarySettingsFolder folder;
    const auto file = folder.file ("p2Lib.p_2l");
    folder.write ("p2Lib.p_2l", LibraryImage::build (recordsTagged (1, 20)));
    ProgramLibrary a, b;
    a.loadDefault (file);
    b.loadDefault (file);
    cutInsideRecord (folder, 0, 700);
    a.addProgram ("A", makeRecord (4, "", 30));
    b.addProgram ("B", makeRecord (5, "", 31));

    juce::StringArray notices;
    {
        const ScopedFileSizeLimit fullDisk (4096);
        ASSERT_TRUE (fullDisk.isApplied());
        for (int retry = 0; retry < 6; ++retry)
            for (auto* library : { &a, &b })
            {
                EXPECT_FALSE (library->saveDefault (file)) << retry;
                notices.addIfNotAlreadyThere (library->defaultFileNotice);
            }
    }
    EXPECT_EQ (findUnusableCopies (file).size(), 1) << findUnusableCopies (file).getLast().getFileName();
    EXPECT_EQ (notices.size(), 1) << notices.joinIntoString ("\n");

    ASSERT_TRUE (a.saveDefault (file));
    ASSERT_TRUE (b.saveDefault (file));
    EXPECT_EQ (findUnusableCopies (file).size(), 1);
    auto expected = tagsOf (recordsTagged (1, 20));
    expected.insert ({ 30, 31 });
    EXPECT_EQ (tagsOf (LibraryImage::readRecords (folder.read ("p2Lib.p_2l"))), expected);
}

// B writes in place of a damaged file, which tells A that the file may lack what A holds. A
// holds nothing, so it has nothing to write, also when the file is gone after: a write tried on a
// full disk would tell of a failure while nothing is unsaved.
TEST (LibraryStore, AnEmptyLibraryHasNothingToWriteAfterAWriteOverADamagedFile)
{
    struct Case { const char* what; bool userDeletesTheFile; };
    const Case cases[] = { { "the file stays", false }, { "the user deletes the file", true } };
    for (auto& c : cases)
    {
        TemporarySettingsFolder folder;
        const auto file = folder.file ("p2Lib.p_2l");
        const auto empty = LibraryImage::build ({});
        folder.write ("p2Lib.p_2l", empty);
        ProgramLibrary a, b;
        a.loadDefault (file);
        b.loadDefault (file);
        folder.write ("p2Lib.p_2l", juce::MemoryBlock (empty.getData(), 15));
        b.addProgram ("B", makeRecord (4, "", 4));
        ASSERT_TRUE (b.saveDefault (file)) << c.what;
        if (c.userDeletesTheFile)
        {
            ASSERT_TRUE (file.deleteFile()) << c.what;
        }

        EXPECT_FALSE (a.defaultFileNeedsWrite (file)) << c.what;
        const ScopedFileSizeLimit fullDisk (10);
        ASSERT_TRUE (fullDisk.isApplied());
        EXPECT_TRUE (a.saveDefault (file)) << c.what;
        EXPECT_EQ (a.defaultFileNotice, juce::String()) << c.what;
        EXPECT_EQ (file.existsAsFile(), ! c.userDeletesTheFile) << c.what;
    }
}

// A cut file is kept aside; a later cut takes programs 7 and 8 from the library while no
// instance holds them, so that copy is the only place left that holds them. However many copies
// later damage adds, that one stays, and the copies that hold nothing found elsewhere do not pile
// up.
TEST (LibraryStore, ACopyThatAloneHoldsProgramsOutlivesAnyNumberOfLaterCopies)
{
    TemporarySettingsFolder folder;
    const auto file = folder.file ("p2Lib.p_2l");
    folder.write ("p2Lib.p_2l", LibraryImage::build (recordsTagged (1, 9)));
    {
        ProgramLibrary first;
        first.loadDefault (file);
        cutInsideRecord (folder, 8);   // the copy holds 1 to 8
        ASSERT_TRUE (first.saveDefault (file));
    }
    cutInsideRecord (folder, 6);       // 7, 8 and 9 are gone from the file, and held by no instance
    ProgramLibrary later;
    later.loadDefault (file);
    ASSERT_TRUE (later.saveDefault (file));

    const auto heldSomewhere = [&]
    {
        auto tags = tagsOf (LibraryImage::readRecords (folder.read ("p2Lib.p_2l")));
        for (const auto& copy : findUnusableCopies (file))
            for (auto t : tagsOf (LibraryImage::readRecords (loadFileData (copy))))
                tags.insert (t);
        return tags;
    };
    for (int round = 0; round < 12; ++round)
    {
        later.addProgram ("N" + juce::String (round), makeRecord (3, "", 40 + round));
        ASSERT_TRUE (later.saveDefault (file)) << round;
        cutInsideRecord (folder, later.numRecords() - 1, 50 + round);   // new damage each time
        ASSERT_TRUE (later.saveDefault (file)) << round;
        const auto held = heldSomewhere();
        EXPECT_TRUE (held.count (7) == 1 && held.count (8) == 1) << "round " << round << ", "
                                                                << findUnusableCopies (file).size() << " copies";
    }
    EXPECT_LE (findUnusableCopies (file).size(), 3);
}

namespace
{
juce::StringArray namesInFile (const juce::File& file)
{
    return juce::StringArray::fromTokens (namesIn (LibraryImage::readRecords (loadFileData (file))), false);
}

// The names of the programs that the file and its kept-aside copies hold, each once.
juce::StringArray namesHeldOnDisk (const juce::File& file)
{
    auto names = namesInFile (file);
    for (const auto& copy : findUnusableCopies (file))
        names.addArray (namesInFile (copy));
    names.removeEmptyStrings();
    names.removeDuplicates (false);
    names.sort (false);
    return names;
}
}

// The file is longer than its records: a crash left its tail zero-filled, or a writer appended its
// image to the old one. The library takes in each program once and nothing else, and writes it
// whole. A later cut and write keep every program in the file or in a kept-aside copy.
TEST (LibraryStore, DamagePastTheEndAddsNoProgramAndLosesNone)
{
    const auto alphaBeta = LibraryImage::build (recordsOf ({ { 1, "Alpha" }, { 2, "Beta" } }));
    auto zeroTail = alphaBeta;
    zeroTail.setSize (4096, true);
    struct Case { const char* what; juce::MemoryBlock damaged; const char* names; };
    const Case cases[] = {
        { "a zero-filled tail", zeroTail, "Alpha Beta" },
        { "a second image", join ({ alphaBeta, LibraryImage::build (recordsOf ({ { 3, "Gamma" }, { 4, "Delta" } })) }),
          "Alpha Beta Gamma Delta" },
        { "a second image holding the first's programs too",
          join ({ alphaBeta, LibraryImage::build (recordsOf ({ { 2, "Beta" }, { 3, "Gamma" }, { 1, "Alpha" } })) }),
          "Alpha Beta Gamma" },
    };
    for (auto& c : cases)
    {
        TemporarySettingsFolder folder;
        const auto file = folder.file ("p2Lib.p_2l");
        folder.write ("p2Lib.p_2l", c.damaged);
        ProgramLibrary library;
        library.loadDefault (file);
        ASSERT_TRUE (library.saveDefault (file)) << c.what;
        EXPECT_EQ (namesIn (library.records), c.names) << c.what;
        EXPECT_EQ (folder.read ("p2Lib.p_2l"), LibraryImage::build (library.records)) << c.what;
        EXPECT_EQ (folder.read ("p2Lib.unusable.p_2l"), c.damaged) << c.what;

        auto everyProgram = juce::StringArray::fromTokens (c.names, false);
        everyProgram.sort (false);
        cutInsideRecord (folder, library.numRecords() - 1);
        ASSERT_TRUE (library.saveDefault (file)) << c.what;
        EXPECT_EQ (namesHeldOnDisk (file), everyProgram) << c.what;
        EXPECT_EQ (namesIn (library.records), c.names) << c.what;
    }
}

// A crash wrote the file's size and none of its blocks: the file is zeros. What the library
// writes in its place holds its programs, and no record of zeros, after any number of such crashes.
TEST (LibraryStore, AFileOfZerosAddsNoRecord)
{
    TemporarySettingsFolder folder;
    const auto file = folder.file ("p2Lib.p_2l");
    const auto programs = recordsTagged (1, 300);
    folder.write ("p2Lib.p_2l", LibraryImage::build (programs));
    ProgramLibrary library;
    library.loadDefault (file);
    for (int crash = 0; crash < 3; ++crash)
    {
        folder.write ("p2Lib.p_2l", juce::MemoryBlock (folder.read ("p2Lib.p_2l").getSize(), true));
        ASSERT_TRUE (library.saveDefault (file)) << crash;
        EXPECT_EQ (library.numRecords(), 300) << crash;
        EXPECT_EQ (folder.read ("p2Lib.p_2l"), LibraryImage::build (programs)) << crash;
    }
}
