/*
 * Checks the files that hold settings and bank data, from the raw replace and read helpers up to
 * the formats built on them. The settings folder is redirected to a temporary one, so a test can
 * plant bytes, run the code and read back what lies on disk. The settings block and the bank image
 * are shared between instances: both compare with what was last known and carry over only their
 * own changes, which is why the merge tests set up a common start before they change anything. The
 * port file is plain fields with separators.
 */
#include "model/AppDataFiles.h"
#include "model/BankLibraryImage.h"
#include "model/PortSettingsFile.h"
#include "model/SettingsBlock.h"
#include "tests/common/ScopedFileSizeLimit.h"
#include "tests/common/TemporarySettingsFolder.h"
#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryOutputStream out;
    for (auto v : values)
        out.writeByte ((char) v);
    return out.getMemoryBlock();
}

juce::MemoryBlock textBytes (const juce::String& text) { return stringToByteBlock (text); }
}

TEST (SettingsFolder, FilesLiveInTheOverriddenFolderAndTheUsersFolderOtherwise)
{
    // Worked out from JUCE directly, so that the check does not lean on the function under test.
    const auto usersFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("RuzaVottings");
    {
        TemporarySettingsFolder temporary;
        EXPECT_NE (getSettingsFolder(), usersFolder);
        EXPECT_EQ (getPluginSettingsFile().getFileName(), "dod2plugst.dat");
        EXPECT_EQ (getBankLibraryFile().getFileName(), "Dod2_data.dat");
        EXPECT_EQ (getMidiPortsFile().getFileName(), "dod2plports.dat");
        EXPECT_EQ (getPluginSettingsFile().getParentDirectory().getFileName(), "RuzaVottings");
    }
    EXPECT_EQ (getSettingsFolder(), usersFolder);
}

TEST (SettingsFolder, ReplaceCreatesTheFolderAndLeavesNoTemporaryFileBehind)
{
    TemporarySettingsFolder temporary;
    EXPECT_TRUE (replaceFileWithData (getPluginSettingsFile(), textBytes ("first")));
    EXPECT_TRUE (replaceFileWithData (getPluginSettingsFile(), textBytes ("second, longer")));
    EXPECT_EQ (temporary.read ("dod2plugst.dat"), textBytes ("second, longer"));
    // The count would be 2 if the temporary file used for the replacement were left over.
    EXPECT_EQ (getSettingsFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
}

// A write cut by a single byte is a failed write, below the stream's 16 KB buffer and above it:
// the old file stays, and no temporary file is left beside it.
TEST (SettingsFolder, AWriteThatStopsOneByteShortLeavesTheOldFile)
{
    struct Case { size_t size; rlim_t limit; bool written; };
    // Each size is tried at its limit and one byte below, so that the failure comes with the last
    // byte.
    const Case cases[] = { { 1000, 999, false }, { 1000, 1000, true }, { 20000, 19999, false }, { 20000, 20000, true } };
    for (const auto& c : cases)
    {
        TemporarySettingsFolder temporary;
        const auto old = textBytes ("old content");
        temporary.write ("dod2plugst.dat", old);
        juce::MemoryBlock data (c.size);
        data.fillWith (0x42);

        bool written = false;
        {
            // The limit covers just the write: the scope ends before the file is read back and
            // before the next case sets up its own.
            const ScopedFileSizeLimit limit (c.limit);
            ASSERT_TRUE (limit.isApplied());
            written = replaceFileWithData (getPluginSettingsFile(), data);
        }
        const auto left = temporary.read ("dod2plugst.dat");
        EXPECT_EQ (written, c.written) << c.size << " bytes, limit " << c.limit;
        EXPECT_TRUE (left == (c.written ? data : old)) << c.size << " bytes, limit " << c.limit << ": " << left.getSize() << " bytes";
        EXPECT_EQ (getSettingsFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
    }
}

TEST (SettingsFolder, FoldersAndMissingFilesReadAsEmpty)
{
    TemporarySettingsFolder temporary;
    // A folder where the file belongs can be neither read nor replaced.
    getPluginSettingsFile().createDirectory();
    EXPECT_TRUE (loadFileData (getPluginSettingsFile()).isEmpty());
    EXPECT_FALSE (replaceFileWithData (getPluginSettingsFile(), textBytes ("x")));
    EXPECT_TRUE (loadFileData (getBankLibraryFile()).isEmpty());
    EXPECT_TRUE (loadFileData ({}).isEmpty());
}

// A file that exists but cannot be read must never pass for a missing one: root reads
// everything it has permission bits for, so a folder in the file's place stands for it.
TEST (SettingsFolder, ReadsTellMissingFilesFromUnreadableOnes)
{
    TemporarySettingsFolder temporary;
    temporary.write ("regular", textBytes ("content"));
    temporary.file ("folder").createDirectory();
    using State = FileContent::State;
    // Nothing can exist below a regular file, so that path counts as missing, as does the empty
    // one. The folder does exist and must be told apart, or a caller could take it for a first
    // start and write over it.
    const std::tuple<const char*, juce::File, State> cases[] = {
        { "missing", temporary.file ("missing"), State::missing },
        { "under a regular file", temporary.file ("regular").getChildFile ("x"), State::missing },
        { "empty path", juce::File(), State::missing },
        { "a folder", temporary.file ("folder"), State::unreadable },
        { "a regular file", temporary.file ("regular"), State::read },
    };
    for (const auto& [name, file, state] : cases)
        EXPECT_EQ (readFileContent (file).state, state) << name;
    EXPECT_EQ (readFileContent (temporary.file ("regular")).data, textBytes ("content"));
}

// A damaged file is kept once per content, under the next number, and only the ten newest
// copies stay.
TEST (SettingsFolder, DamagedFilesAreKeptOncePerContentAndOnlyTheNewestTen)
{
    TemporarySettingsFolder temporary;
    const auto copyName = [] (int n) { return "Dod2_data.unusable" + (n > 1 ? juce::String (n) : juce::String()) + ".dat"; };
    for (int n = 1; n <= maxUnusableCopies; ++n)
        temporary.write (copyName (n), textBytes ("damaged " + juce::String (n)));

    struct Case { const char* content; int keptAs; };
    // Copies 1 to 10 are there at the start. "damaged 4" and "damaged 2" are found among them and
    // make no new copy. "damaged again" becomes 11 and pushes out 1; its repeat finds 11. The
    // empty file becomes 12 and pushes out 2, which leaves 3 to 12. A copy that is matched again
    // is not renewed: 2 still goes.
    const Case cases[] = { { "damaged 4", 4 }, { "damaged again", 11 }, { "damaged again", 11 }, { "damaged 2", 2 },
                           { "", 12 }, { "", 12 } };
    for (const auto& c : cases)
    {
        temporary.write ("Dod2_data.dat", textBytes (c.content));
        temporary.file ("Dod2_data.dat").create();  // an empty block is written as no file at all
        EXPECT_EQ (keepUnusableCopy (getBankLibraryFile()).getFileName(), copyName (c.keptAs)) << c.content;
    }

    const auto copies = getSettingsFolder().findChildFiles (juce::File::findFiles, false, "Dod2_data.unusable*");
    EXPECT_EQ (copies.size(), maxUnusableCopies);
    EXPECT_FALSE (temporary.file (copyName (1)).exists());
    EXPECT_FALSE (temporary.file (copyName (2)).exists());
    EXPECT_EQ (temporary.read (copyName (11)), textBytes ("damaged again"));
    EXPECT_EQ (temporary.file (copyName (12)).getSize(), 0);
}

TEST (StringToByteBlock, OneByteperCharacterLowEightBits)
{
    EXPECT_EQ (stringToByteBlock ("Dudod12 Data>").getSize(), 13u);
    // 0x141 loses its high bits: 0x141 & 0xff = 0x41.
    EXPECT_EQ (stringToByteBlock (juce::String::charToString (0x141)), bytesOf ({ 0x41 }));
}

//==============================================================================
TEST (SettingsBlockTest, ResetHoldsTheDefaults)
{
    SettingsBlock block;
    const auto bytes = block.getBytes();
    ASSERT_EQ (bytes.getSize(), 400u);
    EXPECT_EQ (juce::MemoryBlock (bytes.getData(), 4), bytesOf ({ 0xff, 0xff, 0xff, 100 }));
    for (int i = 4; i < 400; ++i)
        ASSERT_EQ (block.getByte (i), 0) << i;
}

TEST (SettingsBlockTest, IntegersAreBigEndianOnAllFourBytes)
{
    SettingsBlock block;
    // 1190 is 4 * 256 + 166, so the lower two bytes are 0x04 and 0xa6.
    block.setInt (20, 1190);
    EXPECT_EQ (block.getByte (20), 0x00);
    EXPECT_EQ (block.getByte (21), 0x00);
    EXPECT_EQ (block.getByte (22), 0x04);
    EXPECT_EQ (block.getByte (23), 0xa6);
    EXPECT_EQ (block.getInt (20), 1190);

    // A negative value needs the top byte too: -2 is ff ff ff fe.
    block.setInt (60, -2);
    EXPECT_EQ (block.getInt (60), -2);
}

TEST (SettingsBlockTest, PositionsOutsideTheBlockReadZeroAndAreNotWritten)
{
    SettingsBlock block;
    block.setByte (400, 7);
    // An integer at 398 would take bytes 398 to 401, past the last index 399, so it reads as zero
    // even though it starts inside.
    block.setInt (398, 12345);
    block.setInt (-1, 12345);
    EXPECT_EQ (block.getByte (400), 0);
    EXPECT_EQ (block.getInt (398), 0);
    EXPECT_EQ (block.getByte (-1), 0);
    EXPECT_EQ (block.getSize(), 400);
}

TEST (SettingsBlockTest, ShortContentResetsLongContentIsKeptWhole)
{
    SettingsBlock block;
    // One byte short is enough to refuse the file. Its bytes are all zero, so the 100 at position
    // 3 comes from the defaults, not from the file.
    juce::MemoryBlock shortFile (399, true);
    EXPECT_FALSE (block.loadFrom (shortFile));
    EXPECT_EQ (block.getSize(), 400);
    EXPECT_EQ (block.getByte (3), 100);

    juce::MemoryBlock longFile (500, true);
    // A mark in the last byte shows that content past 400 survives both loading and saving.
    longFile[499] = 42;
    EXPECT_TRUE (block.loadFrom (longFile));
    EXPECT_EQ (block.getBytes(), longFile);

    TemporarySettingsFolder temporary;
    EXPECT_TRUE (block.saveTo (getPluginSettingsFile()));
    EXPECT_EQ (temporary.read ("dod2plugst.dat"), longFile);
}

// Two instances share the file: each writes only what it changed, so neither undoes the other.
TEST (SettingsBlockTest, SavesWriteOnlyTheBytesThisBlockChanged)
{
    TemporarySettingsFolder temporary;
    SettingsBlock first, second;
    ASSERT_TRUE (first.saveTo (getPluginSettingsFile()));
    first.loadFrom (temporary.read ("dod2plugst.dat"));
    second.loadFrom (temporary.read ("dod2plugst.dat"));

    first.setInt (SettingsBlock::editorWidth, 1190);
    second.setByte (SettingsBlock::midiChannel, 9);
    ASSERT_TRUE (first.saveTo (getPluginSettingsFile()));
    ASSERT_TRUE (second.saveTo (getPluginSettingsFile()));
    // first still holds the channel from before second's save. Writing its whole block would undo
    // the 9; it has changed only the width, so the 9 stays.
    ASSERT_TRUE (first.saveTo (getPluginSettingsFile()));

    SettingsBlock readBack;
    readBack.loadFrom (temporary.read ("dod2plugst.dat"));
    EXPECT_EQ (readBack.getInt (SettingsBlock::editorWidth), 1190);
    EXPECT_EQ (readBack.getByte (SettingsBlock::midiChannel), 9);
    EXPECT_EQ (readBack.getSize(), 400);
}

// Two instances change the same integer from a common start: the file holds the value of the
// instance that saved last, never bytes of both (744 from 1000 and 700, 2558 from 2304 and 2302).
TEST (SettingsBlockTest, IntegersChangedByTwoInstancesMergeAsWholeValues)
{
    struct Case { SettingsBlock::Position position; int start, first, second; };
    // The starts are chosen so that each instance changes a different byte. 956 is 0x03bc, 1000 is
    // 0x03e8 and 700 is 0x02bc: merged by bytes, the high byte of 700 and the low byte of 1000
    // would give 0x02e8, which is 744. Likewise 0x0800 becomes 0x0900 and 0x08fe, which would mix
    // to 0x09fe, 2558.
    const Case cases[] = { { SettingsBlock::panelScale, 956, 1000, 700 },
                           { SettingsBlock::editorWidth, 2048, 2304, 2302 } };
    for (const auto& c : cases)
    {
        TemporarySettingsFolder temporary;
        SettingsBlock start;
        start.setInt (c.position, c.start);
        ASSERT_TRUE (start.saveTo (getPluginSettingsFile()));

        SettingsBlock first, second;
        first.loadFrom (temporary.read ("dod2plugst.dat"));
        second.loadFrom (temporary.read ("dod2plugst.dat"));
        first.setInt (c.position, c.first);
        second.setInt (c.position, c.second);
        second.setByte (SettingsBlock::midiChannel, 5);
        ASSERT_TRUE (first.saveTo (getPluginSettingsFile()));
        ASSERT_TRUE (second.saveTo (getPluginSettingsFile()));

        SettingsBlock readBack;
        readBack.loadFrom (temporary.read ("dod2plugst.dat"));
        EXPECT_EQ (readBack.getInt (c.position), c.second) << c.first << " then " << c.second;
        EXPECT_EQ (readBack.getByte (SettingsBlock::midiChannel), 5);
    }
}

// A save that changes nothing leaves the file as it is (it may be shared, or on a slow disk).
TEST (SettingsBlockTest, AFileThatAlreadyHoldsTheBlockIsNotWrittenAgain)
{
    TemporarySettingsFolder temporary;
    SettingsBlock block;
    block.setInt (SettingsBlock::editorWidth, 1190);
    ASSERT_TRUE (block.saveTo (getPluginSettingsFile()));
    // A date long past makes a rewrite show, since that would set the present time. Months count
    // from 0, so this is the first of January.
    const juce::Time old (2001, 0, 1, 0, 0);
    ASSERT_TRUE (getPluginSettingsFile().setLastModificationTime (old));

    EXPECT_TRUE (block.saveTo (getPluginSettingsFile()));
    EXPECT_EQ (getPluginSettingsFile().getLastModificationTime(), old);

    block.setInt (SettingsBlock::editorWidth, 1191);
    EXPECT_TRUE (block.saveTo (getPluginSettingsFile()));
    EXPECT_NE (getPluginSettingsFile().getLastModificationTime(), old);
}

TEST (SettingsBlockTest, AFileThatCannotBeReadIsNotWritten)
{
    TemporarySettingsFolder temporary;
    getPluginSettingsFile().createDirectory();
    SettingsBlock block;
    // The change gives the save something to write; without reading the file it cannot tell what
    // other instances put there, so it gives up and leaves the folder.
    block.setByte (SettingsBlock::midiChannel, 3);
    EXPECT_FALSE (block.saveTo (getPluginSettingsFile()));
    EXPECT_TRUE (getPluginSettingsFile().isDirectory());
}

TEST (SettingsBlockTest, ConcurrentSavesAlwaysLeaveOneWholeBlock)
{
    TemporarySettingsFolder temporary;
    SettingsBlock block;
    std::atomic<bool> stop { false };

    std::thread writer ([&]
    {
        for (int i = 0; ! stop; ++i)
        {
            // A new value in each round makes the save really write, since an unchanged block
            // would be skipped.
            block.setInt (100, i);
            block.saveTo (getPluginSettingsFile());
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        block.saveTo (getPluginSettingsFile());
        // A file written in place could be seen at a size between 0 and 400; a finished one
        // renamed over it cannot.
        const auto size = temporary.read ("dod2plugst.dat").getSize();
        ASSERT_TRUE (size == 0 || size == 400) << size;  // 0 only before the first rename
    }
    stop = true;
    writer.join();
    EXPECT_EQ (temporary.read ("dod2plugst.dat").getSize(), 400u);
    EXPECT_EQ (getSettingsFolder().getNumberOfChildFiles (juce::File::findFiles, "*.dat"), 1);  // beside the lock file
}

//==============================================================================
TEST (PortSettingsFileTest, DefaultsWriteTheSeventeenByteFile)
{
    juce::StringArray settings;
    PortSettingsFile::appendDefaults (settings);
    // Three names of four bytes and one digit, with a separator after each: 3 * 5 + 2 = 17.
    EXPECT_EQ (PortSettingsFile::build (settings),
               bytesOf ({ 'N', 'O', 'N', 'E', 0x0f, 'N', 'O', 'N', 'E', 0x10, 'N', 'O', 'N', 'E', 0x11, '0', 0x12 }));
}

TEST (PortSettingsFileTest, ReadsTheFieldsBetweenTheirSeparators)
{
    struct Case
    {
        juce::MemoryBlock file;
        juce::StringArray expected;
        int option;
    };
    // In the fourth case the last 0x0f is at index 3, 0x11 at 4 and 0x10 at 6: the input is
    // indices 0 to 2, the output 4 and 5, and the third field would end before it starts. The
    // option text would be C and 0x10, which is no number and gives 0. The split literals keep B
    // and C from being read as hex digits of the escape before them.
    const Case cases[] = {
        { bytesOf ({ 'I', 'n', 0x0f, 'O', 'u', 't', 0x10, 'A', 'u', 'x', 0x11, '1', 0x12 }), { "In", "Out", "Aux", "1" }, 1 },
        // Only the first separator: the input name; entries 1 and 2 keep their values, 3 is reset.
        { bytesOf ({ 'I', 'n', 0x0f, 'x', 'y' }), { "In", "keep1", "keep2", "0" }, 0 },
        // A separator at position 0 counts as absent.
        { bytesOf ({ 0x0f, 'a', 'b', 'c' }), { "keep0", "keep1", "keep2", "0" }, 0 },
        // The last occurrence of each separator counts; fields out of order read as empty.
        { bytesOf ({ 'A', 0x0f, 'B', 0x0f, 0x11, 'C', 0x10, 0x12 }), { "A\x0f" "B", "\x11" "C", "", "0" }, 0 },
        { bytesOf ({ 'I', 0x0f, 'O', 0x10, 'T', 0x11, '2', '5', 'x', 0x12 }), { "I", "O", "T", "25" }, 25 },
        { bytesOf ({ 'I', 0x0f, 'O', 0x10, 'T', 0x11, 'x', 0x12 }), { "I", "O", "T", "0" }, 0 },
    };

    for (auto& c : cases)
    {
        juce::StringArray settings { "keep0", "keep1", "keep2", "9" };
        EXPECT_EQ (PortSettingsFile::read (c.file, settings), c.option);
        EXPECT_EQ (settings, c.expected);
    }
}

TEST (PortSettingsFileTest, NamesOutsideAsciiReadBackAsWritten)
{
    // Bytes of multi-byte UTF-8 characters are 0x80 or above, so none can be mistaken for a
    // separator.
    juce::StringArray settings { juce::CharPointer_UTF8 ("Pro 2 \xc3\xa9\xe2\x80\x94\xe5\xa3\xb0"), "Out \xc2\xb5", "NONE", "1" };
    juce::StringArray readBack;
    EXPECT_EQ (PortSettingsFile::read (PortSettingsFile::build (settings), readBack), 1);
    EXPECT_EQ (readBack, settings);
}

TEST (PortSettingsFileTest, OlderOneBytePerCharacterFilesStillRead)
{
    juce::StringArray settings;
    // 0xe9 followed by a separator is not valid UTF-8, so the byte stands for the character with
    // that code.
    PortSettingsFile::read (bytesOf ({ 'P', 0xe9, 0x0f, 'O', 0x10, 'T', 0x11, '0', 0x12 }), settings);
    EXPECT_EQ (settings[0], juce::String::charToString ('P') + juce::String::charToString (0xe9));
}

//==============================================================================
TEST (BankLibraryImageTest, EightFilledBanksMakeTheFramedImage)
{
    SynthBankSet banks;
    for (int k = 0; k < banks.size(); ++k)
    {
        // Numbers 0 to 3 fill the eight banks twice; the name in slot 98 makes bank k differ from
        // bank k + 4, so a mix-up of the two would show.
        banks[k].loadFactoryBank (k % 4);
        banks[k].setProgramName (98, "Bank " + juce::String (k));
    }

    const auto image = BankLibraryImage::build (banks);
    // 99 programs of 1024 bytes make 101376 a bank, so the image is 13 + 8 * 101376 + 13 = 811034
    // and the end mark starts at 811021.
    ASSERT_EQ (image.getSize(), 811034u);
    EXPECT_EQ (juce::MemoryBlock (image.getData(), 13), textBytes ("Dudod12 Data>"));
    EXPECT_EQ (juce::MemoryBlock (static_cast<const char*> (image.getData()) + 811021, 13), textBytes ("<Dudod12 Data"));

    SynthBankSet readBack;
    ASSERT_TRUE (BankLibraryImage::loadInto (readBack, image));
    for (int k = 0; k < banks.size(); ++k)
        EXPECT_EQ (readBack[k].getBankData(), banks[k].getBankData()) << k;
}

TEST (BankLibraryImageTest, OnlyImagesHoldingAllEightBanksAreUsed)
{
    // 811020 is one byte short of the last bank; a refused image must leave the banks empty.
    for (const auto size : { 0, 1000, 811020 })
    {
        SynthBankSet banks;
        EXPECT_FALSE (BankLibraryImage::loadInto (banks, juce::MemoryBlock ((size_t) size, true))) << size;
        EXPECT_TRUE (banks[0].getBankData().isEmpty());
    }
    // 13 + 8 * 101376 = 811021 is enough: the end mark may be absent and extra bytes may follow.
    // These images are all zero, so the content of the marks is not checked either.
    for (const auto size : { 811021, 811034, 900000 })
    {
        SynthBankSet banks;
        EXPECT_TRUE (BankLibraryImage::loadInto (banks, juce::MemoryBlock ((size_t) size, true))) << size;
        EXPECT_EQ (banks[7].getBankData().size(), 101376);
    }
}

namespace
{
juce::Array<juce::uint8> filledRecord (int value)
{
    juce::Array<juce::uint8> record;
    record.insertMultiple (0, (juce::uint8) value, 1024);
    return record;
}

juce::Array<juce::uint8> slotOf (const juce::MemoryBlock& image, int bank, int slot)
{
    SynthBankSet banks;
    BankLibraryImage::loadInto (banks, image);
    return banks[bank].getProgram (slot);
}
}

// What another instance wrote stays, unless this one changed the same slot.
TEST (BankLibraryImageTest, AMergeTakesOnlyTheSlotsThisInstanceChanged)
{
    SynthBankSet banks;
    for (int k = 0; k < banks.size(); ++k)
        banks[k].loadFactoryBank (k % 4);
    // Taken before either side changes: the merge tells a change by comparing with this.
    const auto lastKnown = BankLibraryImage::build (banks);

    auto other = banks;
    other[0].setProgram (1, filledRecord (1));
    other[7].setProgram (98, filledRecord (2));
    // Both sides change bank 3, slot 4: to 3 here and to 4 in this instance, and the merge keeps
    // 4. Bank 7, slot 98, is the last slot of the image, so a merge that stopped early would show.
    other[3].setProgram (4, filledRecord (3));
    banks[3].setProgram (4, filledRecord (4));
    banks[5].setProgram (0, filledRecord (5));

    const auto merged = BankLibraryImage::mergeChanges (BankLibraryImage::build (other), lastKnown, BankLibraryImage::build (banks));
    ASSERT_EQ (merged.getSize(), 811034u);
    EXPECT_EQ (slotOf (merged, 0, 1), filledRecord (1));
    EXPECT_EQ (slotOf (merged, 7, 98), filledRecord (2));
    EXPECT_EQ (slotOf (merged, 3, 4), filledRecord (4));
    EXPECT_EQ (slotOf (merged, 5, 0), filledRecord (5));
    EXPECT_EQ (slotOf (merged, 2, 2), banks[2].getProgram (2));
}

// Slots that changed in the banks after the snapshot keep the newer change.
TEST (BankLibraryImageTest, TakingSlotsSparesSlotsChangedSinceTheSnapshot)
{
    SynthBankSet banks;
    for (int k = 0; k < banks.size(); ++k)
        banks[k].loadFactoryBank (k % 4);
    const auto snapshot = BankLibraryImage::build (banks);

    auto fromFile = banks;
    fromFile[1].setProgram (1, filledRecord (1));
    fromFile[2].setProgram (2, filledRecord (2));
    // Bank 2, slot 2, differs from the snapshot on both sides, so the 3 stays and is not counted;
    // bank 1, slot 1, differs only in the file, so it is taken and makes up the returned 1.
    banks[2].setProgram (2, filledRecord (3));

    EXPECT_EQ (BankLibraryImage::takeSlots (banks, BankLibraryImage::build (fromFile), snapshot), 1);
    EXPECT_EQ (banks[1].getProgram (1), filledRecord (1));
    EXPECT_EQ (banks[2].getProgram (2), filledRecord (3));
}
