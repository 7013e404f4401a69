/*
 * Tests Bank_Program, which holds up to 99 program records in one byte array and a separate edit
 * buffer of one record. Programs are put in through the setters, sysex dumps, factory banks or a
 * library image, then compared byte for byte with records built here. Much of it pins down the
 * edges: slots outside the bank, sources that are too short or too long, and which calls leave the
 * edit buffer alone. Tests on FilledBank begin with the default program in every slot, the others
 * with an empty bank.
 */
#include "model/BankFolder.h"
#include "model/Bank_Program.h"
#include "model/SynthBankSet.h"
#include "tests/model/ProgramBytes.h"
#include <gtest/gtest.h>

using namespace ProgramFormat;
using namespace ProgramBytes;

namespace
{
    // Cuts the slot out of the raw bytes, so a check does not lean on getProgram. There is no
    // range check: the slot must lie within the bank's data.
    Bytes slotOf (const Bank_Program& bank, int slot)
    {
        return { bank.getBankData().begin() + slot * recordSize, recordSize };
    }

    // The name is written after the given bytes and wins where they overlap. It is padded with
    // spaces or cut to nameLength: "First" is followed by eleven spaces.
    Bytes recordNamed (const char* name, std::initializer_list<std::pair<int, int>> bytes = {})
    {
        auto record = recordWith (bytes);
        for (int i = 0; i < nameLength; ++i)
            record.set (nameOffset + i, (juce::uint8) (i < (int) std::strlen (name) ? name[i] : ' '));
        return record;
    }

    // Appends to records without clearing it, so records[i] matches dump i only if the vector came
    // in empty.
    Bytes dumpsOf (int count, juce::Random& random, std::vector<Bytes>& records)
    {
        Bytes dumps;
        for (int i = 0; i < count; ++i)
        {
            records.push_back (randomRecord (random));
            dumps.addArray (programDumpOf (records.back()));
        }
        return dumps;
    }

    // GoogleTest builds a new fixture for each test, so changes to the bank do not carry over. The
    // member is constructed before the constructor's body fills it.
    struct FilledBank : ::testing::Test
    {
        FilledBank() { bank.initialise (false); }
        Bank_Program bank { "Test Bank" };
    };
}

TEST (Bank_ProgramBasics, StartsEmptyWithItsName)
{
    Bank_Program bank ("User Bank 3");
    EXPECT_EQ (bank.getName(), "User Bank 3");
    EXPECT_TRUE (bank.getBankData().isEmpty());
    // The edit buffer is a whole record of zeros from the start, although the bank itself has no
    // bytes yet.
    EXPECT_EQ (bank.getEditBuffer(), recordWith ({}));
    EXPECT_TRUE (bank.getProgram (0).isEmpty());
    EXPECT_EQ (bank.getProgramName (0), "");
}

TEST (Bank_ProgramBasics, SynthBankSetNamesItsEightBanks)
{
    const SynthBankSet banks;
    const char* names[] = { "User Bank 1", "User Bank 2", "User Bank 3", "User Bank 4",
                            "Factory Bank 1", "Factory Bank 2", "Factory Bank 3", "Factory Bank 4" };
    ASSERT_EQ (banks.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (banks[i].getName(), names[i]);
}

TEST_F (FilledBank, InitialiseFillsWithTheDefaultProgram)
{
    EXPECT_EQ (bank.getBankData().size(), bankBytes);
    const auto init = BankFolder().getInitProgram();
    EXPECT_EQ (bank.getEditBuffer(), init);
    for (int slot = 0; slot < programsPerBank; ++slot)
    {
        EXPECT_EQ (bank.getProgramName (slot), "Basic Program");
        ASSERT_EQ (bank.getProgram (slot), init);
    }
    // The edit buffer's name keeps its padding, 13 letters and 3 spaces, whereas getProgramName
    // trims it.
    EXPECT_EQ (bank.getEditBufferName(), "Basic Program   ");
}

TEST_F (FilledBank, InitialiseFromFactoryTakesFactoryBank1)
{
    // Sets other contents first, so the last check shows that a factory initialise resets the edit
    // buffer to the default program too.
    bank.setEditBuffer ({ 1, 2, 3 });
    bank.initialise (true);
    EXPECT_EQ (bank.getBankData(), BankFolder().getFactoryBank (0));
    EXPECT_EQ (bank.getEditBuffer(), BankFolder().getInitProgram());
}

TEST_F (FilledBank, SlotReadsOutsideTheBank)
{
    // Slot 0 gets a name, a category and the arp flag so that a getter wrongly falling back to it
    // would show, for instance as category 7 instead of 0.
    bank.setProgram (0, recordNamed ("First", { { categoryByte, 7 }, { arpOnByte, 1 } }));
    EXPECT_EQ (bank.getProgram (-5), slotOf (bank, 0)) << "a negative slot reads slot 0";
    EXPECT_TRUE (bank.getProgram (99).isEmpty());

    for (int slot : { -1, 99, 1000 })
    {
        // Out of range, the block getter gives a full record of zeros, while getProgram (99) gives
        // an empty array.
        EXPECT_EQ (bank.getProgramBlock (slot), juce::MemoryBlock (recordSize, true)) << slot;
        EXPECT_EQ (bank.getProgramName (slot), "") << slot;
        EXPECT_EQ (bank.getProgramCategory (slot), 0) << slot;
        EXPECT_EQ (bank.getArpOnTag (slot), "") << slot;
        EXPECT_EQ (bank.getSeqLengthTag (slot), "") << slot;
        EXPECT_EQ (bank.getProgramAsSysex (slot), DSI_Program::toEditBufferDump (recordWith ({}))) << slot;
    }
}

TEST_F (FilledBank, SlotWritesOutsideTheBankChangeNothing)
{
    // Differs from the default program, so a slot call that touched the edit buffer, or a store
    // that wrote somewhere, would be noticed.
    bank.setEditBuffer (recordNamed ("Edit"));
    const auto before = bank.getBankData();
    const auto editBefore = bank.getEditBuffer();
    for (int slot : { -1, 99, 12345 })
    {
        bank.setProgram (slot, recordWith ({ { 0, 1 } }));
        bank.setProgramFromBlock (slot, juce::MemoryBlock (recordSize, true));
        bank.setProgramAndEditBuffer (slot, juce::MemoryBlock (recordSize, true));
        bank.setProgramName (slot, "Nope");
        bank.setProgramCategory (slot, 3);
        // The edit buffer is returned even when there is no such slot to store it in.
        EXPECT_EQ (bank.storeEditBuffer (slot), juce::MemoryBlock (editBefore.begin(), recordSize)) << slot;
    }
    EXPECT_EQ (bank.getBankData(), before);
    EXPECT_EQ (bank.getEditBuffer(), editBefore);
}

TEST_F (FilledBank, SetProgramWritesOnlyItsSlotAndAtMost1024Bytes)
{
    juce::Random random (11);
    const auto record = randomRecord (random);
    const auto before = bank.getBankData();

    // Three bytes too many: without the limit they would land at the start of slot 6. Slot 4,
    // still the default program, serves as the reference for it.
    bank.setProgram (5, record + Bytes ({ 9, 9, 9 }));
    EXPECT_EQ (slotOf (bank, 5), record);
    EXPECT_EQ (slotOf (bank, 6), slotOf (bank, 4)) << "the next slot is untouched";
    EXPECT_EQ (bank.getBankData().size(), bankBytes);

    // Slot 98 is the last, so an overlong source here would run past the end of the bank.
    bank.setProgramFromBlock (98, juce::MemoryBlock (2000, true));
    EXPECT_EQ (slotOf (bank, 98), recordWith ({}));
    EXPECT_EQ (bank.getBankData().size(), bankBytes) << "the last slot does not grow the bank";
}

TEST_F (FilledBank, ShortSourceLeavesTheRestOfTheSlot)
{
    Bytes source { 1, 2, 3 };
    bank.setProgram (3, std::move (source));
    EXPECT_TRUE (source.isEmpty());
    // Only the three given bytes change; from byte 3 on, the slot keeps the default program.
    auto expected = BankFolder().getInitProgram();
    expected.set (0, 1); expected.set (1, 2); expected.set (2, 3);
    EXPECT_EQ (slotOf (bank, 3), expected);
}

TEST_F (FilledBank, EditBufferIsAlwaysOneRecord)
{
    // Unlike setProgram, a short source clears the rest: bytes 0 to 9 are given and everything
    // from 10 on must be zero.
    bank.setEditBuffer (Bytes ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    const auto edit = bank.getEditBuffer();
    ASSERT_EQ (edit.size(), recordSize);
    EXPECT_EQ (edit[9], 10);
    for (int i = 10; i < recordSize; ++i)
        ASSERT_EQ (edit[i], 0) << i;

    juce::Random random (2);
    const auto longer = randomRecord (random) + Bytes ({ 1 });
    bank.setEditBuffer (Bytes (longer));
    EXPECT_EQ (bank.getEditBuffer(), Bytes (longer.begin(), recordSize));
    EXPECT_EQ (bank.getEditBufferBlock(), juce::MemoryBlock (longer.begin(), recordSize));
}

TEST_F (FilledBank, StoreEditBufferAndSetProgramAndEditBuffer)
{
    Bank_Program emptyEdit ("Empty");
    emptyEdit.initialise (false);
    // An empty array makes an edit buffer of zeros, and storing it must overwrite the whole
    // default program in slot 4.
    emptyEdit.setEditBuffer ({});
    const auto stored = emptyEdit.storeEditBuffer (4);
    EXPECT_EQ (stored, juce::MemoryBlock (recordSize, true));
    EXPECT_EQ (slotOf (emptyEdit, 4), recordWith ({}));

    // A short block is padded with zeros here, in the slot as well as in the edit buffer, where
    // setProgram would have left the slot's old bytes.
    bank.setProgramAndEditBuffer (7, juce::MemoryBlock ("abc", 3));
    const auto expected = recordWith ({ { 0, 'a' }, { 1, 'b' }, { 2, 'c' } });
    EXPECT_EQ (slotOf (bank, 7), expected);
    EXPECT_EQ (bank.getEditBuffer(), expected);
}

TEST_F (FilledBank, NamesFromBytes)
{
    auto record = recordNamed ("Ab Cd");
    record.set (nameOffset + 1, 0);   // a zero byte drops a character
    record.set (nameOffset + 15, 9);  // a trailing tab
    bank.setProgram (2, Bytes (record));
    bank.setEditBuffer (std::move (record));

    EXPECT_EQ (bank.getProgramName (2), "A Cd");
    // Of the 16 bytes the zero is dropped, leaving 15 characters: "A Cd", ten spaces and the tab.
    // The slot's name loses the spaces and the tab by trimming.
    EXPECT_EQ (bank.getEditBufferName(), "A Cd          \t");
}

TEST_F (FilledBank, SetProgramNameWritesSixteenEncodedCharacters)
{
    auto record = BankFolder().getInitProgram();
    // Marks the four bytes right behind the name field, so a write beyond 16 characters would be
    // seen.
    for (int i = 394; i < 398; ++i)
        record.set (i, 'x');
    bank.setProgram (9, std::move (record));

    bank.setProgramName (9, juce::String::fromUTF8 ("Caf\xc3\xa9 With A Long Name"));
    // The accented letter becomes one space, and the cut falls after 16 characters: 3 letters, 2
    // spaces and "With A Long".
    EXPECT_EQ (bank.getProgramName (9), "Caf  With A Long");
    EXPECT_EQ (bank.getBankData()[9 * recordSize + 394], 'x') << "bytes 394-397 are kept";

    // A shorter name must overwrite the whole field, or the end of the previous one would remain.
    bank.setProgramName (9, "Sub");
    EXPECT_EQ (bank.getProgramName (9), "Sub");
    EXPECT_EQ (bank.getBankData()[9 * recordSize + nameOffset + 15], ' ');
}

TEST_F (FilledBank, CategoriesAndTags)
{
    bank.setProgramCategory (1, 25);
    EXPECT_EQ (bank.getProgramCategory (1), 25);
    EXPECT_EQ (bank.getProgramCategory (0), 0);

    // Lengths 0 and 1 give S-16 and S-32, and length 2 gives no tag. The arp value 5 shows that
    // the tag does not need exactly 1.
    struct Case { int seqOn, seqLength, arpOn; const char* seqTag; const char* editSeqTag; const char* arpTag; };
    const Case cases[] = {
        { 1, 0, 0, "S-16", "S-16", "" },
        { 1, 1, 1, "S-32", "S-32", "(A)" },
        { 1, 2, 5, "", "", "(A)" },
        { 0, 1, 0, "", "", "" },
        { 2, 1, 0, "", "S-32", "" }, // the edit buffer only asks for "not off"
    };
    for (const auto& c : cases)
    {
        const auto record = recordWith ({ { seqOnByte, c.seqOn }, { seqLengthByte, c.seqLength }, { arpOnByte, c.arpOn } });
        bank.setProgram (0, Bytes (record));
        bank.setEditBuffer (Bytes (record));
        EXPECT_EQ (bank.getSeqLengthTag (0), c.seqTag) << c.seqOn << c.seqLength;
        EXPECT_EQ (bank.getEditBufferSeqLengthTag(), c.editSeqTag) << c.seqOn << c.seqLength;
        EXPECT_EQ (bank.getArpOnTag (0), c.arpTag);
        EXPECT_EQ (bank.getEditBufferArpOnTag(), c.arpTag);
    }

    bank.setEditBuffer (recordWith ({ { categoryByte, 17 } }));
    EXPECT_EQ (bank.getEditBufferCategory(), 17);
}

TEST_F (FilledBank, ProgramAsSysexPacksTheSlot)
{
    juce::Random random (8);
    const auto record = randomRecord (random);
    bank.setProgram (42, Bytes (record));
    // The expected dump is made from the record alone, so the slot number must leave no trace in
    // the result.
    EXPECT_EQ (bank.getProgramAsSysex (42), DSI_Program::toEditBufferDump (record));
}

TEST_F (FilledBank, LoadFromSysexBankByDumpCount)
{
    struct Case { int dumps, extraBytes, slotsReplaced; };
    // Covers a full bank, a partial one, bytes without a dump, one dump too many, a partial tail
    // after two dumps, and no input. With 100 dumps the last is ignored.
    const Case cases[] = { { 99, 0, 99 }, { 3, 0, 3 }, { 0, 1177, 0 }, { 100, 0, 99 }, { 2, 500, 2 }, { 0, 0, 0 } };
    for (const auto& c : cases)
    {
        bank.initialise (false);
        bank.setEditBuffer (recordNamed ("Edit"));
        const auto init = BankFolder().getInitProgram();
        // Seeding with the dump count gives the same records on every run.
        juce::Random random (c.dumps);
        std::vector<Bytes> records;
        auto input = dumpsOf (c.dumps, random, records);
        input.insertMultiple (input.size(), 0xF0, c.extraBytes);

        bank.loadFromSysexBank (std::move (input));
        EXPECT_TRUE (input.isEmpty());
        ASSERT_EQ (bank.getBankData().size(), bankBytes) << c.dumps << " dumps";
        // Slots beyond the loaded dumps must still hold the default program, so a short load
        // replaces only the front of the bank.
        for (int slot = 0; slot < programsPerBank; ++slot)
            ASSERT_EQ (slotOf (bank, slot), slot < c.slotsReplaced ? records[(size_t) slot] : init)
                << c.dumps << " dumps, slot " << slot;
        EXPECT_EQ (bank.getEditBufferName(), "Edit            ");
    }
}

TEST (Bank_ProgramUnfilled, WritesGrowTheBankToWholeSlotsOnly)
{
    // A bank used as a temporary parser target starts empty.
    juce::Random random (4);
    std::vector<Bytes> records;
    Bank_Program bank ("");
    // With no initialise before it, the bank becomes just as long as its three dumps instead of a
    // full bank.
    bank.loadFromSysexBank (dumpsOf (3, random, records));
    ASSERT_EQ (bank.getBankData().size(), 3 * recordSize);
    EXPECT_EQ (bank.getProgram (2), records[2]);

    // Writing slot 5 grows the bank from 3 to 6 records. The gap and the rest of slot 5 are zeros,
    // not the default program.
    bank.setProgram (5, { 1, 2 });
    ASSERT_EQ (bank.getBankData().size(), 6 * recordSize);
    EXPECT_EQ (bank.getProgram (4), recordWith ({}));
    EXPECT_EQ (bank.getProgram (5), recordWith ({ { 0, 1 }, { 1, 2 } }));

    Bank_Program big ("");
    // Growth stops at a full bank, however many dumps follow. The new records are appended behind
    // the three from above, which is harmless as they are not compared.
    big.loadFromSysexBank (dumpsOf (150, random, records));
    EXPECT_EQ (big.getBankData().size(), bankBytes);
}

TEST (Bank_ProgramFactory, LoadFactoryBank)
{
    const BankFolder folder;
    Bank_Program bank ("Factory Bank 1");
    bank.loadFactoryBank (0);
    ASSERT_EQ (bank.getBankData().size(), bankBytes);
    EXPECT_EQ (bank.getBankData(), folder.getFactoryBank (0));
    const auto name = bank.getProgramName (0);
    EXPECT_TRUE (name.isNotEmpty());
    EXPECT_EQ (name, name.trimEnd());

    bank.setEditBuffer (recordNamed ("Edit"));
    // Bank 1 is loaded last, and the calls with -1 and 4 below must leave exactly that one in
    // place.
    for (int k : { 3, 1 })
    {
        bank.loadFactoryBank (k);
        EXPECT_EQ (bank.getBankData(), folder.getFactoryBank (k));
    }
    for (int k : { -1, 4 })
    {
        bank.loadFactoryBank (k);
        EXPECT_EQ (bank.getBankData(), folder.getFactoryBank (1)) << k;
    }
    EXPECT_EQ (bank.getEditBufferName(), "Edit            ");
}

TEST (Bank_ProgramFactory, LoadFromBankLibraryImage)
{
    // Eight banks whose every byte tells its bank: bank k is filled with k + 1.
    juce::MemoryBlock image ((size_t) bankImageOffset (bankStoreBankCount), true);
    for (int k = 0; k < bankStoreBankCount; ++k)
        std::memset (static_cast<char*> (image.getData()) + bankImageOffset (k), k + 1, bankBytes);

    Bank_Program bank ("");
    bank.initialise (false);
    const auto initial = bank.getBankData();
    for (int k : { -1, 8 })
    {
        bank.loadFromBankLibrary (k, image);
        EXPECT_EQ (bank.getBankData(), initial) << k;
    }

    for (int k = 0; k < bankStoreBankCount; ++k)
    {
        bank.loadFromBankLibrary (k, image);
        ASSERT_EQ (bank.getBankData().size(), bankBytes);
        // Checking both ends shows that the copy starts at the right offset and covers the whole
        // bank; one that slipped would bring in another bank's number or a 0.
        EXPECT_EQ (bank.getBankData().getFirst(), k + 1);
        EXPECT_EQ (bank.getBankData().getLast(), k + 1);
    }

    const juce::MemoryBlock shortImage (image.getData(), image.getSize() - 1);
    // Bank 0 still loads from the shortened image. It also replaces bank 7, left by the loop, so
    // that a wrongly accepted bank 7 would show as 8 instead of 1.
    bank.loadFromBankLibrary (0, shortImage);
    EXPECT_EQ (bank.getBankData().getFirst(), 1);
    bank.loadFromBankLibrary (7, shortImage);
    EXPECT_EQ (bank.getBankData().getFirst(), 1) << "an image too short for the bank changes nothing";
}
