/*
 * Checks the built-in sound data against independent descriptions of it. The default program is
 * compared with a text listing that parseListing turns into bytes, the library image with literal
 * offsets, and the factory programs with rules for names, categories and parameter ranges.
 * BankFolder supplies the raw bytes, Bank_Program gives names and categories as the rest of the
 * program sees them, and ParameterTable gives the limits. A change to the sound data therefore has
 * to agree with the listing, the layout and the table.
 */
#include "model/BankFolder.h"
#include "model/Bank_Program.h"
#include "model/ParameterTable.h"
#include "tests/model/ProgramBytes.h"
#include <gtest/gtest.h>
#include <set>

using namespace ProgramFormat;
using namespace ProgramBytes;

namespace
{
    // The default program as listed: "first-last: v each", "first-last: v1 v2 ...", "i: v".
    // Bytes 378-390 hold "Basic Program"; every other byte is 0.
    constexpr const char* initProgramListing =
        "0-3: 24 each; 4: 46; 5: 54; 6-7: 50 each; 8: 100; 9: 75; 12-13: 1 each; "
        "17-27: 1 2 3 7 8 9 10 4 5 6 7; 28-31: 64 each; 48-51: 70 each; 56-59: 1 each; "
        "74-75: 7 each; 91: 91; 92: 70; 94: 163; 99-101: 127 99 127; "
        "103-110: 120 240 80 60 7 9 5 3; 123-126: 127 each; 135-138: 64 each; "
        "143-146: 134 each; 159: 5; 179: 193; 180-183: 127 each; 194: 1; 199: 33; 204: 14; "
        "206: 127; 209: 11; 211: 40; 226-231: 15 16 17 20 25 27; 242-246: 150 240 160 127 254; "
        "247-257: 127 each; 258-261: 64 31 33 30; 262-263: 107 each; 276: 120; 277-278: 1 each; "
        "280: 1; 281: 2; 285: 6; 391-397: 32 each; 398: 143; 418: 1; 462-477: 16 each; "
        "512-527: 60 63 67 72 65 68 72 77 67 70 74 79 72 70 67 63; 528-639: 127 each; "
        "640-655: 60 each; 656-767: 127 each; "
        "768-783: 91 102 94 22 100 108 87 33 93 112 89 77 83 97 87 121; 896-911: 100 each";

    Bytes parseListing()
    {
        // Starts from zeros, so bytes the listing leaves out are expected to be 0.
        auto record = recordWith ({});
        for (const auto& entry : juce::StringArray::fromTokens (initProgramListing, ";", ""))
        {
            const auto range = entry.upToFirstOccurrenceOf (":", false, false).trim();
            auto values = juce::StringArray::fromTokens (entry.fromFirstOccurrenceOf (":", false, false), " ", "");
            // The space after the colon yields an empty first token; if it stayed, values[0] would
            // read as 0 and the others would be off by one.
            values.removeEmptyStrings();
            const int first = range.upToFirstOccurrenceOf ("-", false, false).getIntValue();
            // A single index such as "4: 46" is a range of one, so its first value is used.
            const int last = range.contains ("-") ? range.fromFirstOccurrenceOf ("-", false, false).getIntValue() : first;
            // With "each" the first value fills the whole range, so "0-3: 24 each" writes 24 four
            // times; otherwise "17-27: 1 2 3 ..." gives byte 19 the value at 19 - 17 = 2, which is
            // 3.
            const bool each = values.contains ("each");
            for (int i = first; i <= last; ++i)
                record.set (i, (juce::uint8) values[each ? 0 : i - first].getIntValue());
        }
        // Thirteen characters fill bytes 378 to 390; the seven spaces that follow, 391 to 397,
        // come from the listing.
        const char* name = "Basic Program";
        for (int i = 0; name[i] != 0; ++i)
            record.set (nameOffset + i, (juce::uint8) name[i]);
        return record;
    }

    juce::String textAt (const juce::uint8* bytes)
    {
        // The length is passed because the marker is followed directly by other data, not by a
        // terminating zero.
        return juce::String (reinterpret_cast<const char*> (bytes), (size_t) markerLength);
    }

    const juce::uint8* programAt (const BankFolder& folder, int bank, int slot)
    {
        // Banks are addressed through their image offset and the programs inside one lie end to
        // end, a record apart.
        return folder.getFactoryLibraryData() + bankImageOffset (bank) + slot * recordSize;
    }
}

TEST (FactoryData, InitProgramMatchesItsListing)
{
    const auto init = BankFolder().getInitProgram();
    const auto expected = parseListing();
    ASSERT_EQ (init.size(), recordSize);
    for (int i = 0; i < recordSize; ++i)
        EXPECT_EQ (init[i], expected[i]) << "byte " << i;

    // Read through the named offsets as well, so that a wrong offset constant landing on a
    // non-zero byte is noticed.
    EXPECT_EQ (init[categoryByte], 0);
    EXPECT_EQ (init[arpOnByte], 0);
    EXPECT_EQ (init[seqOnByte], 0);
}

TEST (FactoryData, LibraryLayout)
{
    const BankFolder folder;
    ASSERT_EQ (folder.getFactoryLibrarySize(), factoryLibrarySize);
    const auto* bytes = folder.getFactoryLibraryData();

    // The offsets are written out rather than computed from the constants. The start marker takes
    // 13 bytes and four banks of 101376 follow, so the end marker is at 13 + 4 * 101376 = 405517;
    // the program list between its own markers is 320 zero bytes.
    EXPECT_EQ (textAt (bytes), bankDataStartMarker);
    EXPECT_EQ (textAt (bytes + 405517), bankDataEndMarker);
    EXPECT_EQ (textAt (bytes + 405530), programListStartMarker);
    EXPECT_EQ (textAt (bytes + 405863), programListEndMarker);
    for (int i = 405543; i < 405863; ++i)
        ASSERT_EQ (bytes[i], 0) << "byte " << i;

    for (int k = 0; k < factoryBankCount; ++k)
        EXPECT_EQ (folder.getFactoryBank (k), Bytes (bytes + 13 + k * 101376, 101376)) << "bank " << k;
    // An index just outside 0 to 3 gives an empty bank instead of bytes from beside the images.
    EXPECT_TRUE (folder.getFactoryBank (-1).isEmpty());
    EXPECT_TRUE (folder.getFactoryBank (4).isEmpty());
}

TEST (FactoryData, ProgramsHaveDistinctNamesAndSpreadCategories)
{
    const BankFolder folder;
    std::set<juce::String> shownNames;
    std::set<int> categories;
    for (int k = 0; k < factoryBankCount; ++k)
    {
        Bank_Program bank ("");
        bank.loadFactoryBank (k);
        for (int slot = 0; slot < programsPerBank; ++slot)
        {
            const auto name = bank.getProgramName (slot);
            EXPECT_TRUE (name.isNotEmpty());
            shownNames.insert (name);

            const auto* program = programAt (folder, k, slot);
            // The raw bytes are checked over the full name field and must be printable ASCII, 32
            // to 126, because the name shown by the bank need not reveal bad codes.
            for (int i = nameOffset; i < nameOffset + fullNameLength; ++i)
                ASSERT_TRUE (program[i] >= 32 && program[i] < 127) << "bank " << k << " slot " << slot;

            const int category = bank.getProgramCategory (slot);
            ASSERT_TRUE (category >= 0 && category < numCategories);
            categories.insert (category);
        }
    }
    // A name used twice would be stored once and make the set too small, across banks as well as
    // within one. The categories were range-checked above, so a full count means that each one
    // occurs.
    EXPECT_EQ (shownNames.size(), (size_t) (factoryBankCount * programsPerBank));
    EXPECT_EQ (categories.size(), (size_t) numCategories);
}

TEST (FactoryData, EveryParameterWithinItsRange)
{
    const BankFolder folder;
    const ParameterTable table;
    for (int k = 0; k < factoryBankCount; ++k)
        for (int slot = 0; slot < programsPerBank; ++slot)
        {
            const auto* program = programAt (folder, k, slot);
            for (int row = 0; row < NUM_PROGRAM_PARAMETERS; ++row)
            {
                // Unnamed rows have a maximum of 0 although their bytes may hold something, as
                // byte 280 of the default program does, and name bytes are characters without a
                // range.
                if (! table.isNamed (row) || (row >= nameOffset && row < nameOffset + fullNameLength))
                    continue;
                ASSERT_GE (program[row], table.getMinimum (row)) << table.getName (row) << " bank " << k << " slot " << slot;
                ASSERT_LE (program[row], table.getMaximum (row)) << table.getName (row) << " bank " << k << " slot " << slot;
            }
        }
}
