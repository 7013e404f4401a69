/*
 * Checks how system-exclusive bytes arriving in pieces are joined into whole messages, and how a
 * finished message is sorted by kind and measured. The joining cases go through one helper that
 * turns each completed message into spaced hex, so a case is just pieces in and texts out. The
 * decoding cases use hand-built messages at and just past the accepted lengths and numbers.
 */
#include "model/InstrumentSysex.h"
#include "model/SysexAssembler.h"
#include <gtest/gtest.h>

namespace
{
using ByteVector = std::vector<juce::uint8>;

// Feeds the pieces and lists every message they complete, as hex.
juce::StringArray assemble (const std::vector<ByteVector>& pieces)
{
    // A new assembler for each call, so bytes left unfinished by one case cannot reach the next.
    SysexAssembler assembler;
    juce::StringArray messages;
    for (auto& piece : pieces)
        if (assembler.addPiece (piece.data(), (int) piece.size()))
            messages.add (juce::String::toHexString (assembler.getMessage().begin(), assembler.getMessage().size()));
    return messages;
}
}

TEST (SysexAssembler, JoinsPiecesAndIgnoresWhatBelongsToNoMessage)
{
    const std::pair<std::vector<ByteVector>, juce::StringArray> cases[] = {
        { { { 0xf0, 0x7e, 0xf7 } }, { "f0 7e f7" } },
        { { { 0xf0, 0x01 }, { 0x02 }, { 0xf7 } }, { "f0 01 02 f7" } },
        { { { 0xf0, 0x01 }, { 0xf8 }, { 0xfe }, { 0x02, 0xf7 } }, { "f0 01 02 f7" } },  // real-time bytes
        { { { 0xf0, 0x01 }, { 0xf0, 0x02, 0xf7 } }, { "f0 02 f7" } },                    // a new start
        { { { 0x01, 0x02, 0xf7 } }, {} },                                                 // no start
        { { { 0xf0, 0x01, 0xf7 }, { 0x02, 0xf7 } }, { "f0 01 f7" } },                     // nothing in progress
    };
    for (const auto& [pieces, expected] : cases)
        EXPECT_EQ (assemble (pieces), expected);
}

TEST (SysexAssembler, AMessageThatNeverEndsIsDroppedAtTheLimit)
{
    std::vector<ByteVector> pieces { { 0xf0 } };
    // The division rounds down, so the extra piece takes the total past the limit whatever its
    // value: a limit of 250 would give 3 pieces, 300 bytes.
    for (int i = 0; i < SysexAssembler::maximumSize / 100 + 1; ++i)
        pieces.push_back (ByteVector (100, 0x11));
    // The end byte must complete nothing, as the start it belonged to has been dropped; the next
    // piece shows that a new start is still accepted.
    pieces.push_back ({ 0x22, 0xf7 });
    pieces.push_back ({ 0xf0, 0x33, 0xf7 });
    EXPECT_EQ (assemble (pieces), juce::StringArray ({ "f0 33 f7" }));

    SysexAssembler assembler;
    const juce::uint8 start[] = { 0xf0, 0x01 };
    // Flushing reports true only while a message is in progress: not before the start, once for
    // the two unfinished bytes, then not again.
    EXPECT_FALSE (assembler.flush());
    assembler.addPiece (start, 2);
    EXPECT_TRUE (assembler.flush());
    EXPECT_EQ (assembler.getMessage().size(), 2);
    EXPECT_FALSE (assembler.flush());
}

TEST (InstrumentSysex, DecodingKeepsEveryFieldInsideTheMessageAndTheBankSet)
{
    using Kind = InstrumentSysex::Kind;
    auto decode = [] (ByteVector m) { return InstrumentSysex::decode (m.data(), (int) m.size()); };
    // The size must be at least 6, because the header is written by index; the rest stays 0, with
    // no closing 0xf7.
    auto dump = [] (int bank, int program, int size) { ByteVector m (size, 0); m[0] = 0xf0; m[1] = 1; m[2] = 0x2c; m[3] = 2; m[4] = (juce::uint8) bank; m[5] = (juce::uint8) program; return m; };

    EXPECT_EQ (decode ({ 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 }).kind, Kind::identityReply);
    // 1178 bytes is the shortest dump accepted, and a longer one passes too. Bank 7 and program 98
    // are the highest accepted; 8 and 99 are ignored.
    EXPECT_EQ (decode (dump (7, 98, 1178)).kind, Kind::programDump);
    EXPECT_EQ (decode (dump (7, 98, 1200)).kind, Kind::programDump);
    EXPECT_EQ (decode (dump (7, 98, 1177)).kind, Kind::ignored);
    EXPECT_EQ (decode (dump (8, 0, 1178)).kind, Kind::ignored);
    EXPECT_EQ (decode (dump (0, 99, 1178)).kind, Kind::ignored);
    EXPECT_EQ (decode ({ 0xf0, 0x01, 0x2b, 0x0f, 1, 0xf7 }).kind, Kind::ignored);

    const auto globals = decode ({ 0xf0, 0x01, 0x2d, 0x0f, 0x10, 0x20, 0x30, 0xf7 });
    EXPECT_EQ (globals.kind, Kind::globalDump);
    // 8 bytes less 4 of header and the end byte leave 3 values.
    EXPECT_EQ (globals.numGlobals, 3);
    ByteVector longDump (4 + 150 + 1, 0x05);
    longDump[0] = 0xf0; longDump[1] = 1; longDump[2] = 0x2c; longDump[3] = 0x0f;
    // The message has room for 150 values, but the count stops at 100.
    EXPECT_EQ (decode (longDump).numGlobals, 100);
}
