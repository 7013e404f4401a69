/*
 * Runs the engine against a simulated instrument and checks the System Exclusive traffic both
 * ways: requests and the dumps that answer them, whole-bank transfers, and program data stored
 * directly. A test acts through e() or lets the instrument send, waits on the panel for an event
 * code, and then compares the engine's banks, edit buffer or globals with what the instrument
 * holds or received. Answers arrive some time after the call, so the wait has to come before the
 * comparison. Several tests compare the whole list of collected codes, so the order and number of
 * events are part of what they fix.
 */
#include "tests/engine/InstrumentLinkSupport.h"
#include "model/BankFolder.h"

using namespace EventCodes;

namespace
{
juce::MidiMessage messageOf (const juce::Array<juce::uint8>& bytes) { return { bytes.getRawDataPointer(), bytes.size() }; }
}

using SysexProtocol = InstrumentLink;

TEST_F (SysexProtocol, ProgramAndEditBufferRequestsAreAnsweredInPiecesAtTheWireRate)
{
    // Replies cut into 100-byte pieces make the engine join them before it can use the dump.
    instrument.setReplyPieceSize (100);
    instrument.setPacedAtWireRate (true);
    instrument.setProgram (2, 5, recordOf (1));

    e().sendDumpRequest (MidiCntrState::DUMP_REQUEST_PROGRAM, 2, 5);
    ASSERT_TRUE (panel->waitFor (EVENT_PROGRAM));
    EXPECT_EQ (bankProgram (2, 5), recordOf (1));
    EXPECT_EQ (editBuffer(), recordOf (1));
    // A program dump fills its bank slot and the edit buffer and also moves the current location,
    // here to 2 * 99 + 5 = 203.
    EXPECT_EQ (e().getProgramLocation().index(), 2 * 99 + 5);
    EXPECT_EQ (codes(), juce::Array<EventCode> (EVENT_BANK_CHANGED, EVENT_PROGRAM));

    // Emptied so that the exact comparison below sees the codes of the edit buffer request alone:
    // it reports no bank change.
    panel->codes.clear();
    e().sendDumpRequest (MidiCntrState::DUMP_REQUEST_EDIT_BUFFER, 0, 0);
    ASSERT_TRUE (panel->waitFor (EVENT_PROGRAM));
    EXPECT_EQ (editBuffer(), instrument.getEditBuffer());
    EXPECT_EQ (codes(), juce::Array<EventCode> (EVENT_PROGRAM));
}

TEST_F (SysexProtocol, RequestsCarryTheirBytes)
{
    e().sendDumpRequest (MidiCntrState::DUMP_REQUEST_PROGRAM, 3, 98);
    e().sendDumpRequest (MidiCntrState::DUMP_REQUEST_EDIT_BUFFER, 0, 0);
    e().sendDumpRequest (MidiCntrState::DUMP_REQUEST_GLOBALS, 0, 0);
    e().sendDumpRequest (MidiCntrState::DUMP_REQUEST_NONE, 0, 0);
    e().sendDumpRequest (42, 0, 0);
    // Slot 98 is 62 in hex. Five calls give four messages: of the last two, which name no dump,
    // one leaves as the bare three-byte header and the other sends nothing.
    EXPECT_EQ (receivedFrom(), juce::StringArray ({ "f0 01 2c 05 03 62", "f0 01 2c 06 f7", "f0 01 2c 0e f7", "f0 01 2c" }));
}

TEST_F (SysexProtocol, AGlobalDumpFillsTheGlobalsAndBringsTheInstrumentOnLine)
{
    instrument.setGlobal (3, 0x55);
    e().sendDumpRequest (MidiCntrState::DUMP_REQUEST_GLOBALS, 0, 0);
    ASSERT_TRUE (panel->waitFor (EVENT_ONLINE));
    EXPECT_TRUE (e().instrumentOnline);
    // The engine's data is read under its lock, as here for the globals. Byte 20 was not changed
    // by the test, so it shows that the rest of the block arrived along with byte 3.
    const EngineLock::ScopedLockType sl (e().lock);
    EXPECT_EQ (e().globals[3], (char) 0x55);
    EXPECT_EQ (e().globals[20], (char) SimulatedInstrument::factoryGlobals[20]);
}

TEST_F (SysexProtocol, ADumpLongerThanTheGlobalBlockFillsItAndNoMore)
{
    juce::Array<juce::uint8> dump { 0xf0, 0x01, 0x2d, 0x0f };
    // The mask keeps each value below 0x80, as data inside a SysEx message must be: i = 128
    // becomes 0. Of the 150 bytes the first 100 are kept, so the last global is the one added at i
    // = 99.
    for (int i = 0; i < 150; ++i)
        dump.add ((juce::uint8) (i & 0x7f));
    dump.add (0xf7);
    instrument.sendToHost (messageOf (dump));
    ASSERT_TRUE (panel->waitFor (EVENT_ONLINE));
    const EngineLock::ScopedLockType sl (e().lock);
    EXPECT_EQ (e().globals.getSize(), 100u);
    EXPECT_EQ (e().globals[99], (char) 99);
}

TEST_F (SysexProtocol, TheConnectionCheckStoresItsMarkInTheSettingsFile)
{
    // Set before the request, because it is the answer that leads to the mark being stored. The
    // file is read as soon as EVENT_ONLINE is seen, so the mark must be written before that event
    // is reported.
    e().connectionCheck = true;
    e().sendIdentityRequest();
    ASSERT_TRUE (panel->waitFor (EVENT_ONLINE));
    const auto settings = folder.read ("dod2plugst.dat");
    EXPECT_EQ ((juce::uint8) settings[0], MidiCntrState::connectionCheckByte0);
    EXPECT_EQ ((juce::uint8) settings[1], MidiCntrState::connectionCheckByte1);
}

TEST_F (SysexProtocol, DumpsThatNameNoSlotOrAreTooShortChangeNothing)
{
    const auto before = editBuffer();
    const auto bank0 = bankProgram (0, 0);
    auto outOfRange = [] (int bank, int program) { return SimulatedInstrument::makeProgramDump (bank, program, recordOf (9)); };
    auto shortDump = SimulatedInstrument::makeProgramDump (0, 0, recordOf (9));
    // With one byte taken out, the dump still has its header, its end and the valid slot 0, 0, so
    // only its length can get it refused.
    shortDump.removeRange (1170, 1);

    // Valid banks are 0 to 7 and valid programs 0 to 98; each of the first four dumps breaks one
    // of these limits, both just past the end and at the largest data byte.
    for (const auto& dump : { outOfRange (8, 0), outOfRange (0x7f, 0), outOfRange (0, 99), outOfRange (0, 0x7f), shortDump })
        instrument.sendToHost (messageOf (dump));
    // A good dump sent last serves as a fence: once its event is seen, the five before it have
    // been dealt with, and the single code in the list shows that they reported nothing.
    instrument.sendToHost (juce::MidiMessage (SimulatedInstrument::makeEditBufferDump (recordOf (4)).getRawDataPointer(), 1176));
    ASSERT_TRUE (panel->waitFor (EVENT_PROGRAM));

    EXPECT_EQ (codes(), juce::Array<EventCode> (EVENT_PROGRAM));
    EXPECT_EQ (bankProgram (0, 0), bank0);
    EXPECT_NE (before, recordOf (4));
    EXPECT_EQ (editBuffer(), recordOf (4));
    EXPECT_EQ (e().getProgramLocation().index(), 0);
}

// Pieces of a dump, with clock bytes between them; a message that never ends is given up, and
// the next one is still understood.
TEST_F (SysexProtocol, PiecesAreJoinedAndAMessageWithoutItsEndIsDropped)
{
    const auto dump = SimulatedInstrument::makeEditBufferDump (recordOf (5));
    instrument.sendToHost (juce::MidiMessage (dump.getRawDataPointer(), 600));
    // MIDI lets a real-time byte such as the clock come between the bytes of a SysEx message, so
    // it must neither end the dump nor become part of its data.
    instrumentSends ({ 0xf8 });
    instrument.sendToHost (juce::MidiMessage (dump.getRawDataPointer() + 600, dump.size() - 600));
    ASSERT_TRUE (panel->waitFor (EVENT_PROGRAM));
    EXPECT_EQ (editBuffer(), recordOf (5));

    // Begins like an edit buffer dump, then runs on for 20 pieces of 1000 bytes without an end.
    // The late tail 22 f7 must not complete it either, so the edit buffer still holds the record
    // from before.
    instrumentSends ({ 0xf0, 0x01, 0x2c, 0x03 });
    juce::Array<juce::uint8> endless;
    endless.insertMultiple (0, 0x11, 1000);
    for (int i = 0; i < 20; ++i)
        instrument.sendToHost (messageOf (endless));
    instrumentSends ({ 0x22, 0xf7 });
    // An identity reply: EVENT_ONLINE shows that the engine found the start of a new message
    // again.
    instrumentSends ({ 0xf0, 0x7e, 0x00, 0x06, 0x02, 0xf7 });
    ASSERT_TRUE (panel->waitFor (EVENT_ONLINE));
    EXPECT_EQ (editBuffer(), recordOf (5));
}

TEST_F (SysexProtocol, ReceivingABankWalksItsSlotsAndLeavesTheEditBuffer)
{
    const auto before = editBuffer();
    e().startTransfer (MidiCntrState::TRANSFER_RECEIVE_BANK, 1);
    ASSERT_TRUE (panel->waitFor (EVENT_TRANSFER_DONE));

    juce::Array<EventCode> expected;
    for (int slot = 0; slot < 99; ++slot)
        expected.add (transferProgress (1, slot));
    // However many slots were filled, the bank change is reported once, after the last slot and
    // before the end.
    expected.add (EVENT_BANK_CHANGED, EVENT_TRANSFER_DONE);
    EXPECT_EQ (codes(), expected);
    for (int slot = 0; slot < 99; ++slot)
        ASSERT_EQ (bankProgram (1, slot), instrument.getProgram (1, slot)) << slot;
    // Unlike a program dump that was asked for singly, those of a transfer do not load the edit
    // buffer.
    EXPECT_EQ (editBuffer(), before);
    EXPECT_EQ (instrument.getReceived().size(), 99u);
    e().endTransfer();
    EXPECT_FALSE (e().transferBusy);
    EXPECT_EQ (e().transferOp, MidiCntrState::TRANSFER_NONE);
}

// Receiving all banks ends after the last user bank, also when it starts beyond it.
TEST_F (SysexProtocol, ReceivingAllBanksEndsAfterTheLastUserBank)
{
    // Starting at 2, banks 2 and 3 are requested; starting at 5, bank 5 alone. The expected texts
    // are the requests for slot 0, which mark where each bank begins.
    const std::pair<int, juce::StringArray> cases[] = { { 2, { "f0 01 2c 05 02 00", "f0 01 2c 05 03 00" } },
                                                       { 5, { "f0 01 2c 05 05 00" } } };
    for (const auto& [first, bankStarts] : cases)
    {
        instrument.clearReceived();
        panel->codes.clear();
        e().startTransfer (MidiCntrState::TRANSFER_RECEIVE_ALL, first);
        ASSERT_TRUE (panel->waitFor (EVENT_TRANSFER_DONE));
        e().endTransfer();
        ASSERT_TRUE (e().getOutput().waitUntilDelivered (5000));  // whatever the transfer still asked for

        juce::StringArray starts;
        for (auto& text : receivedFrom())
            if (text.endsWith (" 00"))
                starts.add (text);
        EXPECT_EQ (starts, bankStarts) << first;
        EXPECT_EQ (codes().size(), 99 * bankStarts.size() + 2);
        EXPECT_EQ (bankProgram (first, 98), instrument.getProgram (first, 98));
    }
}

TEST_F (SysexProtocol, ACancelledReceiveTreatsALateDumpAsAnOrdinaryOne)
{
    // At wire rate the answer for slot 1 is still on its way when the transfer is ended, which is
    // the case under test.
    instrument.setPacedAtWireRate (true);
    e().startTransfer (MidiCntrState::TRANSFER_RECEIVE_BANK, 3);
    ASSERT_TRUE (panel->waitFor (transferProgress (3, 0)));
    e().endTransfer();  // the request for slot 1 is already out

    ASSERT_TRUE (panel->waitFor (EVENT_PROGRAM));
    // The late dump moves the location to 3 * 99 + 1 = 298 and loads the edit buffer, as it would
    // outside a transfer.
    EXPECT_EQ (e().getProgramLocation().index(), 3 * 99 + 1);
    EXPECT_EQ (editBuffer(), instrument.getProgram (3, 1));
    EXPECT_EQ (receivedFrom().size(), 2);
}

TEST_F (SysexProtocol, TransmittingBanksSendsEveryProgramPacedAndReportsTheEnd)
{
    e().bankTransmitter.setPacing (0.0, 2);
    {
        const EngineLock::ScopedLockType sl (e().lock);
        e().banks[3].setProgram (7, recordOf (7));
    }
    e().startTransfer (MidiCntrState::TRANSFER_TRANSMIT_ALL, 2);
    ASSERT_TRUE (panel->waitFor (EVENT_TRANSFER_DONE, 10000));
    e().endTransfer();

    EXPECT_EQ (codes().size(), 2 * 99 + 2);
    // Bank 2 takes entries 0 to 98, so entry 99 is the first slot of bank 3.
    EXPECT_EQ (codes()[99], transferProgress (3, 0));
    EXPECT_EQ (codes().getLast(), EVENT_TRANSFER_DONE);
    EXPECT_EQ (instrument.getProgram (3, 7), recordOf (7));
    for (int slot = 0; slot < 99; ++slot)
        ASSERT_EQ (instrument.getProgram (2, slot), bankProgram (2, slot)) << slot;

    // Each dump is followed by the gap before the next one leaves.
    const auto received = instrument.getReceived();
    ASSERT_GT (received.size(), 8u);
    // A dump leaves in five pieces, so entries i and i + 5 are the same piece of neighbouring
    // dumps. Half a millisecond is allowed for timing.
    for (size_t i = 5; i + 5 < received.size(); i += 5)
        EXPECT_GE (received[i + 5].sentMs - received[i].sentMs, 2.0 - 0.5);
    EXPECT_EQ (BankTransmitter::gapAfterDumpMs, 150);
}

// Dumps leave in pieces; note-offs played meanwhile wait for the dump ahead of them, are never
// dropped and never land inside one.
TEST_F (SysexProtocol, NoteOffsQueuedBehindATransmitAllArriveInOrderAfterTheirDumps)
{
    e().bankTransmitter.setPacing (0.0, 1);
    e().startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, 2);
    constexpr int numNotes = 16;
    for (int i = 0; i < numNotes; ++i)
    {
        // Note i waits for the progress of slot i * 5, which spreads the 16 notes over slots 0 to
        // 75 while dumps are still leaving.
        ASSERT_TRUE (panel->waitFor (transferProgress (2, i * 5), 10000)) << i;
        e().sendNoteOffToDevice (1, 40 + i);
    }
    ASSERT_TRUE (panel->waitFor (EVENT_TRANSFER_DONE, 10000));
    e().endTransfer();

    ASSERT_TRUE (eventually ([&] {
        int noteOffs = 0;
        for (auto& r : instrument.getReceived())
            noteOffs += r.message.isNoteOff() ? 1 : 0;
        return noteOffs == numNotes;
    }));
    // With -1, a note-off that arrives before any dump fails the check, as even the first note
    // needs slot 0 ahead of it.
    int lastDumpSlot = -1, nextNote = 40;
    for (auto& r : instrument.getReceived())
    {
        const auto* bytes = r.message.getRawData();
        // Matches the first piece of a program dump, the one that carries the slot number. The
        // size is tested first, so bytes 3 and 5 exist when they are read.
        if (r.message.getRawDataSize() > 6 && bytes[0] == 0xf0 && bytes[3] == 0x02)
            lastDumpSlot = bytes[5];
        else if (r.message.isNoteOff())
        {
            EXPECT_EQ (r.message.getNoteNumber(), nextNote);
            // Key 43, for example, was played after slot 15 was reported, so the dump for slot 15
            // must have begun to arrive before it.
            EXPECT_GE (lastDumpSlot, (nextNote - 40) * 5);
            ++nextNote;
        }
    }
    EXPECT_EQ (instrument.getDumpsLost(), 0);
    for (int slot = 0; slot < 99; ++slot)
        ASSERT_EQ (instrument.getProgram (2, slot), bankProgram (2, slot)) << slot;
}

TEST_F (SysexProtocol, ACancelledTransmitStopsAndWithoutAnOutputNothingIsReportedDone)
{
    e().bankTransmitter.setPacing (0.0, 20);
    e().startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, 0);
    ASSERT_TRUE (panel->waitFor (transferProgress (0, 2)));
    e().endTransfer();
    ASSERT_TRUE (e().getOutput().waitUntilDelivered (5000));  // the dump handed over before the cancel
    const auto sent = instrument.getReceived().size();
    EXPECT_EQ ((size_t) receivedFrom().size(), sent);
    // A whole bank would be 99 dumps of five pieces, 495 messages.
    EXPECT_LT (sent, 99u * 5);
    EXPECT_FALSE (codes().contains (EVENT_TRANSFER_DONE));

    e().selectOutputPort (0);
    e().startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, 0);
    juce::Thread::sleep (60);
    EXPECT_FALSE (codes().contains (EVENT_TRANSFER_DONE));
    e().endTransfer();
}

TEST_F (SysexProtocol, StoredProgramDataGoesToItsSlotOrTheEditBuffer)
{
    const juce::MemoryBlock record (recordOf (3).getRawDataPointer(), 1024);
    e().storeProgramData (true, 4, 10, record);
    e().storeProgramData (false, 0, 0, record);
    // Bank 8 is past the last bank: the three calls report one bank change in all, the one for
    // bank 4.
    e().storeProgramData (true, 8, 10, record);
    EXPECT_EQ (bankProgram (4, 10), recordOf (3));
    EXPECT_EQ (editBuffer(), recordOf (3));
    EXPECT_EQ (codes(), juce::Array<EventCode> (EVENT_BANK_CHANGED, EVENT_PROGRAM, EVENT_PROGRAM));
}

// The instrument takes a while to store each program: the gap after every dump lets it.
TEST_F (SysexProtocol, TheGapAfterEachDumpLetsTheInstrumentStoreIt)
{
    instrument.setStoreTimeMs (4);
    for (const auto& [gapMs, allStored] : { std::pair (0, false), std::pair (10, true) })
    {
        // The count of lost dumps runs on over both rounds, so each round is compared with its own
        // start.
        const auto lostBefore = instrument.getDumpsLost();
        e().bankTransmitter.setPacing (0.0, gapMs);
        e().startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, 1);
        ASSERT_TRUE (panel->waitFor (EVENT_TRANSFER_DONE, 10000));
        e().endTransfer();
        panel->codes.clear();
        // Longer than the 4 ms store time, so the last program is stored before the results are
        // read and the next round begins.
        juce::Thread::sleep (10);

        EXPECT_EQ (instrument.getDumpsLost() == lostBefore, allStored) << gapMs;
        if (allStored)
        {
            for (int slot = 0; slot < 99; ++slot)
                ASSERT_EQ (instrument.getProgram (1, slot), bankProgram (1, slot)) << slot;
        }
    }
}
