/*
 * Checks how a 1024-byte program record is packed into groups of seven bytes under a header byte
 * and unpacked again, how raw records and dumps are told apart, and how the name, category and
 * data block are read and changed. The tests build their bytes with the ProgramBytes helpers, pass
 * them through a DSI_Program and compare what it then holds. A slow reference unpacker stands
 * beside the real one, so that input no packer would produce can be compared too. Functions that
 * take their input by move must leave it empty, which is why loops here copy a case before moving
 * from it.
 */
#include "tests/model/ProgramBytes.h"
#include <gtest/gtest.h>

using namespace ProgramFormat;
using namespace ProgramBytes;

namespace
{
    // Straight transcription of the bit-by-bit unpacking, to check the word-wide codec against.
    Bytes unpackByteByByte (const Bytes& packed)
    {
        Bytes record;
        record.resize (recordSize);
        // A packed group is one header byte followed by count data bytes, and header bit n carries
        // the top bit of data byte n.
        auto unpackGroup = [&] (int packedStart, int recordStart, int count) {
            int header = packed[packedStart];
            for (int n = 0; n < count; ++n)
                record.set (recordStart + n, packed[packedStart + 1 + n]);
            // Counting down by subtraction equals testing single bits only while the header is
            // below 128. With 0x80 the remainder runs 128, 64, 32 and on down to 2, so all seven
            // comparisons succeed and each byte of the group gets 128 added.
            for (int n = groupSize - 1; n >= 0; --n)
                if (header >= (1 << n))
                {
                    // This happens even when n is past count, because lower bits are judged by
                    // what remains: in the two-byte group 0x7e must shrink to 2 before bit 1 is
                    // tested.
                    header -= 1 << n;
                    // The cast wraps, so a data byte that already has its top bit loses it: 0x90
                    // plus 128 gives 0x10.
                    if (n < count)
                        record.set (recordStart + n, (juce::uint8) (record[recordStart + n] + 128));
                }
        };
        for (int g = 0; g < fullGroups; ++g)
            unpackGroup (g * packedGroupSize, g * groupSize, groupSize);
        // The 146 full groups cover record bytes 0 to 1021, so bytes 1022 and 1023 need this
        // shorter group, whose header is packed byte 1168.
        unpackGroup (fullGroups * packedGroupSize, fullGroups * groupSize, lastGroupSize);
        return record;
    }

    Bytes unpackWithProgram (Bytes packed)
    {
        // Works on its own copy of the bytes, since unpack empties what it is given and the
        // malformed-bytes test hands the same array to both unpackers in one expression.
        DSI_Program program;
        program.unpack (std::move (packed));
        return program.getData();
    }
}

TEST (DSI_ProgramCodec, RecordBelow128PacksToZeroHeadersAndSameBytes)
{
    Bytes record;
    for (int i = 0; i < recordSize; ++i)
        record.add ((juce::uint8) (i % 128));

    const auto packed = packedOf (record);
    // The bound is inclusive so that the header of the short last group is checked as well.
    for (int g = 0; g <= fullGroups; ++g)
        EXPECT_EQ (packed[g * packedGroupSize], 0) << "group " << g;
    // One header per seven bytes shifts the data: record byte 9 is in group 1 at place 2, so it is
    // packed at 1 * 8 + 1 + 2 = 11.
    for (int i = 0; i < recordSize; ++i)
        EXPECT_EQ (packed[i / groupSize * packedGroupSize + 1 + i % groupSize], record[i]) << "byte " << i;
}

TEST (DSI_ProgramCodec, HighBitsGoToTheGroupHeaders)
{
    struct Case { int recordByte, value, headerOffset, header, dataOffset, data; };
    // The cases sit on group borders. Record byte 1021 is 145 * 7 + 6, so its top bit is bit 6
    // (0x40) of the header at 145 * 8 = 1160 and its low seven bits are at 1167; byte 1022 opens
    // the last group with bit 0 of header 1168.
    const Case cases[] = {
        { 0, 0x80, 0, 0x01, 1, 0x00 },
        { 6, 0xC5, 0, 0x40, 7, 0x45 },
        { 7, 0xFF, 8, 0x01, 9, 0x7F },
        { 1021, 0x81, 1160, 0x40, 1167, 0x01 },
        { 1022, 0x90, 1168, 0x01, 1169, 0x10 },
        { 1023, 0xFF, 1168, 0x02, 1170, 0x7F },
    };
    for (const auto& c : cases)
    {
        const auto packed = packedOf (recordWith ({ { c.recordByte, c.value } }));
        EXPECT_EQ (packed[c.headerOffset], c.header) << "record byte " << c.recordByte;
        EXPECT_EQ (packed[c.dataOffset], c.data) << "record byte " << c.recordByte;
    }
}

TEST (DSI_ProgramCodec, EditBufferDumpFraming)
{
    juce::Random random (7);
    // A full, an empty and a two-byte record must all give a dump of the same size, because a
    // short record is filled up before packing.
    for (const auto& record : { randomRecord (random), Bytes(), Bytes ({ 0xFF, 0x80 }) })
    {
        const auto dump = DSI_Program::toEditBufferDump (record);
        // Has to stop the test on failure, since the loop below indexes by the expected size.
        ASSERT_EQ (dump.size(), editBufferDumpSize);
        EXPECT_EQ (Bytes (dump.begin(), 4), Bytes ({ 0xF0, 0x01, 0x2C, 0x03 }));
        EXPECT_EQ (dump.getLast(), 0xF7);
        // Between the F0 and F7 status bytes MIDI allows only data bytes below 0x80, and that
        // includes the three header bytes after F0.
        for (int i = 1; i < editBufferDumpSize - 1; ++i)
            ASSERT_LT (dump[i], 0x80) << "byte " << i;
    }
}

TEST (DSI_ProgramCodec, ShortRecordPacksAsZeroFilled)
{
    // Loading the dump back shows the fill: the two given bytes return with their top bits and the
    // other 1022 read as zero.
    const auto dump = DSI_Program::toEditBufferDump ({ 0xFF, 0x80 });
    DSI_Program program;
    ASSERT_TRUE (program.loadFromData (Bytes (dump)));
    EXPECT_EQ (program.getData(), recordWith ({ { 0, 0xFF }, { 1, 0x80 } }));
}

TEST (DSI_ProgramCodec, RoundTripOverRandomRecords)
{
    // The fixed seed gives the same records on each run, so a reported trial number can be
    // reproduced.
    juce::Random random (1234);
    for (int trial = 0; trial < 200; ++trial)
    {
        const auto record = randomRecord (random);
        ASSERT_EQ (unpackWithProgram (packedOf (record)), record) << "trial " << trial;
    }
}

TEST (DSI_ProgramCodec, UnpackMatchesBitByBitRuleOnMalformedBytes)
{
    // Headers and data bytes of 128 or more cannot come from a valid message; the result must
    // still follow the rule exactly (unmasked data, headers counted down from the top bit).
    juce::Random random (99);
    for (int trial = 0; trial < 50; ++trial)
    {
        Bytes packed;
        // The full byte range is wanted here: it yields headers from 127 up, which set all seven
        // top bits, and data bytes whose own top bit must be kept or wrapped.
        for (int i = 0; i < packedSize; ++i)
            packed.add ((juce::uint8) random.nextInt (256));
        ASSERT_EQ (unpackWithProgram (packed), unpackByteByByte (packed)) << "trial " << trial;
    }
}

// The last group holds two bytes: its header's bits 0 and 1 are theirs, and other bits below
// 128 give them nothing.
TEST (DSI_ProgramCodec, TheLastGroupTestsItsOwnHeaderBits)
{
    // Each case is header, then the expected bytes 1022 and 1023. 0x05 loses 4 to bit 2, which has
    // no byte, and leaves 1 for byte 1022; 0x80 still leaves 4 when bit 1 is tested and 2 at bit
    // 0, so both bytes are set.
    const std::tuple<int, int, int> cases[] = { { 0x01, 0x80, 0x00 }, { 0x02, 0x00, 0x80 }, { 0x03, 0x80, 0x80 },
                                                { 0x04, 0x00, 0x00 }, { 0x05, 0x80, 0x00 }, { 0x7e, 0x00, 0x80 },
                                                { 0x80, 0x80, 0x80 } };
    for (auto [header, top1022, top1023] : cases)
    {
        Bytes packed;
        packed.resize (packedSize);
        // All data bytes stay zero, so whatever shows up in the record comes from this header
        // alone.
        packed.set (1168, (juce::uint8) header);
        const auto record = unpackWithProgram (packed);
        EXPECT_EQ (record[1022], top1022) << "header " << header;
        EXPECT_EQ (record[1023], top1023) << "header " << header;
    }
}

TEST (DSI_ProgramCodec, UnpackEmptiesItsInputAndZeroFillsAShortOne)
{
    Bytes packed { 0x03, 0x01, 0x02 };
    DSI_Program program;
    // The move is only a cast; it is unpack that must clear the array, also when it is shorter
    // than a full message. Header 0x03 adds 128 to both data bytes, and the absent ones count as
    // zero.
    program.unpack (std::move (packed));
    EXPECT_TRUE (packed.isEmpty());
    EXPECT_EQ (program.getData(), recordWith ({ { 0, 0x81 }, { 1, 0x82 } }));
}

TEST (DSI_ProgramLoad, AcceptsByExactLengthOnly)
{
    juce::Random random (5);
    const auto record = randomRecord (random);
    auto editDump = DSI_Program::toEditBufferDump (record);
    auto foreignFirstByte = programDumpOf (record, 0x00);

    struct Case { const char* what; Bytes input; bool accepted; };
    // Length decides what the input is: 1024 bytes are a record, the edit-buffer size and 1178
    // bytes are dumps. The first byte is not consulted, so a 1178-byte dump starting with 00
    // loads, while one byte more or less is refused.
    const Case cases[] = {
        { "raw record", record, true },
        { "edit-buffer dump", editDump, true },
        { "program dump", programDumpOf (record), true },
        { "program dump not starting with F0", foreignFirstByte, true },
        { "1177 bytes", Bytes (foreignFirstByte.begin(), 1177), false },
        { "1179 bytes", programDumpOf (record) + Bytes ({ 0 }), false },
        { "empty", {}, false },
        { "1023 bytes", Bytes (record.begin(), 1023), false },
    };
    // Copied per case because the input is moved from; the input must end up empty even when the
    // load is refused, and a refusal must leave the old data in place.
    for (auto c : cases)
    {
        DSI_Program program;
        const auto before = program.getData();
        EXPECT_EQ (program.loadFromData (std::move (c.input)), c.accepted) << c.what;
        EXPECT_TRUE (c.input.isEmpty()) << c.what;
        EXPECT_EQ (program.getData(), c.accepted ? record : before) << c.what;
    }
}

TEST (DSI_ProgramLoad, RawRecordStartingWithF0IsNotUnpacked)
{
    // These are the four bytes that open an edit-buffer dump, so a check by content would mistake
    // this record for one.
    auto record = recordWith ({ { 0, 0xF0 }, { 1, 0x01 }, { 2, 0x2C }, { 3, 0x03 } });
    DSI_Program program;
    ASSERT_TRUE (program.loadFromData (Bytes (record)));
    EXPECT_EQ (program.getData(), record);
}

TEST (DSI_ProgramLoad, SuccessReadsTheNameAgain)
{
    auto record = recordWith ({});
    const juce::String text ("Fresh Sound     ");
    for (int i = 0; i < nameLength; ++i)
        record.set (nameOffset + i, (juce::uint8) text[i]);

    // A new program is named "Basic Program", so a name kept from before the load would show up
    // here.
    DSI_Program program;
    ASSERT_TRUE (program.loadFromData (DSI_Program::toEditBufferDump (record)));
    EXPECT_EQ (program.getName(), text);
}

TEST (DSI_ProgramName, InitProgramReadsBasicProgram)
{
    DSI_Program program;
    EXPECT_EQ (program.getName(), "Basic Program   ");
    EXPECT_EQ (program.getCategory(), 0);
}

TEST (DSI_ProgramName, BytesBelow32ReadAsAAndHighBytesAsLatin1)
{
    // Codes below 32 are replaced by 'A' on reading, whereas 0x7F and 0xE9 pass through as the
    // characters with those codes.
    auto record = recordWith ({ { 378, 0x0A }, { 379, 0x00 }, { 380, 0xE9 }, { 381, 0x7F } });
    DSI_Program program;
    program.setData (std::move (record));
    const auto name = program.getName();
    ASSERT_EQ (name.length(), nameLength);
    EXPECT_EQ (name[0], 'A');
    EXPECT_EQ (name[1], 'A');
    EXPECT_EQ (name[2], (juce::juce_wchar) 0xE9);
    EXPECT_EQ (name[3], (juce::juce_wchar) 0x7F);
}

TEST (DSI_ProgramName, NameBytesPastTheDataReadAsA)
{
    DSI_Program program;
    // 380 bytes end after the first two name bytes, 378 and 379; the other fourteen read like
    // zeros and so become 'A'.
    program.setData (Bytes (program.getData().begin(), 380)); // "Ba" only
    EXPECT_EQ (program.getName(), "BaAAAAAAAAAAAAAA");
}

TEST (DSI_ProgramName, SetNameCutsPadsAndEncodes)
{
    struct Case { juce::String text, stored; };
    const Case cases[] = {
        { "Hymn", "Hymn            " },
        { "Twenty Characters!!!", "Twenty Character" },
        { juce::String::fromUTF8 ("Caf\xc3\xa9"), juce::String::fromUTF8 ("Caf\xc3\xa9") + "            " },
    };
    for (const auto& c : cases)
    {
        DSI_Program program;
        const auto bytesBefore = program.getData();
        program.setName (c.text);
        // Storing turns the accented letter into a space, as its code 0xE9 is above 159, so the
        // name read back differs from the text that was set.
        EXPECT_EQ (program.getName(), c.stored.replaceCharacter ((juce::juce_wchar) 0xE9, ' '));
        for (int i = 0; i < nameLength; ++i)
            EXPECT_EQ (program.getData()[nameOffset + i], encodeNameChar (juce::String::charToString (c.stored[i])));
        // Only the 16 name bytes from 378 to 393 may change. The bytes after them, 394 onward,
        // must keep their old contents even for a longer text.
        for (int i = 0; i < recordSize; ++i)
        {
            if (i < nameOffset || i >= nameOffset + nameLength)
            {
                ASSERT_EQ (program.getData()[i], bytesBefore[i]) << "byte " << i;
            }
        }
    }
}

TEST (DSI_ProgramName, SetNameOnShortDataKeepsItsLength)
{
    DSI_Program program;
    program.setData (Bytes (program.getData().begin(), 380));
    // Writing a name must not extend the data: just the two name bytes that exist are replaced.
    program.setName ("Longer name");
    EXPECT_EQ (program.getData().size(), 380);
    EXPECT_EQ (program.getData()[378], 'L');
    EXPECT_EQ (program.getData()[379], 'o');
}

TEST (DSI_ProgramName, EncodeNameChar)
{
    struct Case { juce::String text; int code; };
    // Exactly one character with a code from 20 to 159 is kept; any other code, an empty text or
    // two characters give a space, 32.
    const Case cases[] = {
        { "A", 65 }, { " ", 32 }, { juce::String::charToString (20), 20 }, { juce::String::charToString (19), 32 },
        { juce::String::charToString (159), 159 }, { juce::String::charToString (160), 32 },
        { juce::String::charToString (0xE9), 32 }, { "", 32 }, { "AB", 32 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (encodeNameChar (c.text), c.code) << c.text;
}

TEST (DSI_ProgramData, SetDataBlockAndCategory)
{
    DSI_Program program;
    // The three extra bytes are cut off, so data longer than a record is limited to 1024 bytes
    // while shorter data keeps its length.
    program.setData (Bytes (recordWith ({ { 377, 12 } })) + Bytes ({ 1, 2, 3 }));
    EXPECT_EQ (program.getData().size(), recordSize);
    EXPECT_EQ (program.getCategory(), 12);

    program.setDataFromBlock (juce::MemoryBlock (1023, true));
    EXPECT_EQ (program.getCategory(), 12) << "a block of any other size changes nothing";
    program.setDataFromBlock (juce::MemoryBlock (1024, true));
    EXPECT_EQ (program.getCategory(), 0);

    program.setData ({ 1, 2, 3 });
    EXPECT_EQ (program.getCategory(), 0) << "data shorter than 378 bytes";
    // Unlike getData, the block is filled with zeros up to the full record size, here from byte 3
    // on.
    const auto block = program.getDataBlock();
    ASSERT_EQ (block.getSize(), (size_t) recordSize);
    EXPECT_EQ (block[2], 3);
    EXPECT_EQ (block[3], 0);
}

TEST (DSI_ProgramCollect, FindsDumpsByTheirFirstAndLastByte)
{
    juce::Random random (3);
    const auto a = programDumpOf (randomRecord (random));
    const auto b = programDumpOf (randomRecord (random));
    Bytes stray { 0xF0, 0x01, 0xF7 };

    struct Case { const char* what; Bytes input; Bytes expected; };
    // A dump is an F0 with an F7 exactly 1177 bytes later, so the stray F0 01 F7 is no dump. After
    // a failed match the search moves on by a byte, which finds the dump that starts right behind
    // a lone F0.
    const Case cases[] = {
        { "two dumps separated by other bytes", stray + a + Bytes ({ 0x00, 0xF7 }) + b + stray, a + b },
        { "dump ending at the last byte", Bytes ({ 0x11, 0x22 }) + a, a },
        { "F0 without F7 1177 bytes later is passed over", Bytes ({ 0xF0 }) + a, a },
        { "truncated dump", Bytes (a.begin(), programDumpSize - 1), {} },
        { "nothing", {}, {} },
        { "three dumps back to back", a + b + a, a + b + a },
    };
    for (auto c : cases)
    {
        DSI_Program parser;
        const int count = parser.collectProgramDumps (std::move (c.input));
        EXPECT_TRUE (c.input.isEmpty()) << c.what;
        EXPECT_EQ (count, c.expected.size() / programDumpSize) << c.what;
        EXPECT_EQ (parser.getDumpCount(), count) << c.what;
        // Afterwards the parser holds the dumps end to end, still packed and possibly far longer
        // than one record; when none is found it holds nothing, unlike a refused load, which keeps
        // the old data.
        EXPECT_EQ (parser.getData(), c.expected) << c.what;
    }
}
