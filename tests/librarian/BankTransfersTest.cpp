#include "tests/librarian/BankPanelFixture.h"

// Bank receives and transmits started from the MIDI menu, with the progress window, against the
// simulated instrument on the engine's real threads.
class BankTransfers : public BankPanelFixture
{
protected:
    void SetUp() override
    {
        BankPanelFixture::SetUp();
        panel->showBanks (true);
    }

    void chooseFromMidiMenu (int itemId)
    {
        ASSERT_TRUE (openMenu (bankView().midiButton));
        menus.answer (itemId);
        ASSERT_NE (panel->progressBox, nullptr);
    }

    bool waitForWindowToClose (int timeoutMs = 20000)
    {
        return pumpUntil ([this] { return panel->progressBox == nullptr; }, timeoutMs);
    }

    // All eight local banks, to compare what a transfer left.
    std::vector<juce::Array<juce::uint8>> localBanks()
    {
        std::vector<juce::Array<juce::uint8>> all;
        const EngineLock::ScopedLockType sl (engine().lock);
        for (int bank = 0; bank < 8; ++bank)
            all.push_back (engine().banks[bank].getBankData());
        return all;
    }

    bool slotMatchesInstrument (int bank, int slot) { return localProgram (bank, slot) == instrument.getProgram (bank, slot); }

    // After a cancelled receive the flag of the receive goes a moment later than the window.
    void expectIdle()
    {
        EXPECT_FALSE (engine().transferBusy);
        EXPECT_TRUE (pumpUntil ([this] { return ! engine().transferReceiving; }));
        EXPECT_EQ (engine().transferOp, MidiCntrState::TRANSFER_NONE);
        EXPECT_EQ (panel->progressBox, nullptr);
    }
};

TEST_F (BankTransfers, TheMidiMenuOffersReceivesAndTransmits)
{
    ASSERT_TRUE (openMenu (bankView().midiButton));
    EXPECT_EQ (menus.getItemTexts(), juce::StringArray ({ "Receive Program Bank ", "Receive All User Banks", "",
                                                          "Transmit Program Bank ", "Transmit All Banks" }));
    writeMenuPicture ("bank-menu-midi");
    menus.dismiss();
    EXPECT_EQ (panel->progressBox, nullptr);
    EXPECT_TRUE (instrument.getReceived().empty());
}

TEST_F (BankTransfers, ReceivingOneBankWalksItsSlotsAndClosesTheWindow)
{
    const auto before = localBanks();
    const auto editBefore = editBuffer();
    chooseFromMidiMenu (2);

    ASSERT_TRUE (instrument.waitForReceived (1, 2000));
    EXPECT_EQ (sysexReceived().front(), juce::Array<juce::uint8> ({ 0xf0, 0x01, 0x2c, 0x05, 0x01, 0x00, 0xf7 }));
    EXPECT_TRUE (panel->progressBox->isCurrentlyModal());
    ASSERT_TRUE (waitForWindowToClose());

    for (int slot = 0; slot < 99; ++slot)
        ASSERT_TRUE (slotMatchesInstrument (1, slot)) << slot;
    auto after = localBanks();
    after[1] = before[1];
    EXPECT_TRUE (after == before);
    EXPECT_EQ (editBuffer(), editBefore);
    expectIdle();
}

TEST_F (BankTransfers, TheProgressWindowShowsTheSlotJustReceived)
{
    instrument.setPacedAtWireRate (true);
    chooseFromMidiMenu (4);
    ASSERT_TRUE (pumpUntil ([this] { return panel->progressBox != nullptr && panel->progressBox->getText() == "U4:3"; }));
    EXPECT_EQ (panel->progressBox->getValue(), 2);
    writePicture ("bank-transfer-progress");
    click (*panel->progressBox->cancelButton);
    expectIdle();
}

TEST_F (BankTransfers, ReceivingAllUserBanksGoesFromBankToBankAndLeavesTheRest)
{
    const auto before = localBanks();
    const auto editBefore = editBuffer();
    chooseFromMidiMenu (200);
    ASSERT_TRUE (waitForWindowToClose());

    for (int index = 0; index < 4 * 99; ++index)
        ASSERT_TRUE (slotMatchesInstrument (index / 99, index % 99)) << index;
    const auto after = localBanks();
    for (int bank = 4; bank < 8; ++bank)
        EXPECT_TRUE (after[(size_t) bank] == before[(size_t) bank]);
    EXPECT_EQ (editBuffer(), editBefore);
    expectIdle();
}

// Cancelled part way, at wire speed: every slot received before the cancel holds the
// instrument's program, the rest are as they were.
TEST_F (BankTransfers, CancellingAReceiveOfAllBanksKeepsWhatArrivedAndNothingElse)
{
    instrument.setPacedAtWireRate (true);
    const auto before = localBanks();
    const auto editBefore = editBuffer();
    chooseFromMidiMenu (200);
    ASSERT_TRUE (pumpUntil ([this] { return panel->progressBox != nullptr && panel->progressBox->getText() == "U1:4"; }));
    click (*panel->progressBox->cancelButton);
    EXPECT_EQ (panel->progressBox, nullptr);
    expectIdle();

    int received = 0;
    while (received < 4 * 99 && slotMatchesInstrument (received / 99, received % 99))
        ++received;
    EXPECT_GE (received, 4);
    EXPECT_LE (received, 6);  // the one on its way at the cancel, perhaps the next
    for (int index = received; index < 4 * 99; ++index)
    {
        const auto& bankBefore = before[(size_t) (index / 99)];
        ASSERT_EQ (localProgram (index / 99, index % 99), juce::Array<juce::uint8> (bankBefore.begin() + (index % 99) * 1024, 1024)) << index;
    }
    const auto after = localBanks();
    for (int bank = 4; bank < 8; ++bank)
        EXPECT_TRUE (after[(size_t) bank] == before[(size_t) bank]);
    EXPECT_EQ (editBuffer(), editBefore);
}

// A dump already on its way when CANCEL is pressed lands in the slot it names; the program
// being edited and the current slot stay as they were.
TEST_F (BankTransfers, ADumpArrivingAfterCancelDoesNotReplaceTheEditBuffer)
{
    instrument.setPacedAtWireRate (true);
    const auto edited = recordOf (3, "My Edit");
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        engine().programBank.setEditBuffer (juce::Array<juce::uint8> (edited));
    }
    chooseFromMidiMenu (3);
    ASSERT_TRUE (pumpUntil ([this] { return panel->progressBox != nullptr && panel->progressBox->getText() == "U3:1"; }));
    click (*panel->progressBox->cancelButton);

    ASSERT_TRUE (pumpUntil ([this] { return slotMatchesInstrument (2, 1); }));
    ASSERT_TRUE (pumpUntil ([this] { return ! engine().transferReceiving; }));
    EXPECT_EQ (editBuffer(), edited);
    EXPECT_EQ (engine().currentBank, 0);
    EXPECT_EQ (engine().currentProgram, 0);
    EXPECT_EQ (sysexReceived().size(), 2u);

    // Afterwards a program dump from the instrument is an ordinary one again.
    engine().sendDumpRequest (MidiCntrState::DUMP_REQUEST_PROGRAM, 2, 9);
    ASSERT_TRUE (pumpUntil ([this] { return editBuffer() == instrument.getProgram (2, 9); }));
}

TEST_F (BankTransfers, TransmittingABankLeavesTheInstrumentsBankEqualToTheLocalOne)
{
    engine().bankTransmitter.setPacing (0.0, 2);
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        for (int slot = 0; slot < 99; ++slot)
            engine().banks[0].setProgram (slot, recordOf (100 + slot, "Sent " + juce::String (slot)));
    }
    chooseFromMidiMenu (100);
    ASSERT_TRUE (waitForWindowToClose());

    for (int slot = 0; slot < 99; ++slot)
        ASSERT_EQ (instrument.getProgram (0, slot), localProgram (0, slot)) << slot;
    EXPECT_EQ (sysexReceived().size(), 99u);
    expectIdle();
}

TEST_F (BankTransfers, CancellingATransmitStopsTheSending)
{
    engine().bankTransmitter.setPacing (0.0, 20);
    chooseFromMidiMenu (300);
    ASSERT_TRUE (pumpUntil ([this] { return sysexReceived().size() >= 3; }));
    click (*panel->progressBox->cancelButton);
    const auto sent = sysexReceived().size();
    expectIdle();

    // A round trip after the cancel: whatever was going to be sent has been sent by now.
    engine().sendIdentityRequest();
    ASSERT_TRUE (pumpUntil ([this] { return engine().instrumentOnline.load(); }));
    EXPECT_EQ (sysexReceived().size(), sent + 1);
}

// A transmit that stops at a dump the output did not deliver keeps its window, which says in
// words which slot and that the rest was not sent, until CANCEL.
TEST_F (BankTransfers, ATransmitThatStopsSaysWhichSlotAndThatTheRestWasNotSent)
{
    engine().bankTransmitter.setPacing (0.0, 2, 200);
    instrument.setOutputHung (true);
    chooseFromMidiMenu (100);
    ASSERT_TRUE (pumpUntil ([this] { return panel->progressBox != nullptr && panel->progressBox->getText().contains ("not sent"); }))
        << (panel->progressBox == nullptr ? juce::String ("no window") : panel->progressBox->getText());
    EXPECT_EQ (panel->progressBox->getText(), "U1:1 was not sent: the MIDI output did not deliver it in time. The rest was not sent.");
    EXPECT_EQ (panel->progressBox->getValue(), 0);
    writePicture ("bank-transmit-stopped");

    instrument.setOutputHung (false);
    settle();
    ASSERT_NE (panel->progressBox, nullptr);
    click (*panel->progressBox->cancelButton);
    expectIdle();
}

// The output closing while a bank is sent (NONE chosen, or the device gone) ends the send, and the
// window says which slot was not sent and why, until CANCEL: also when the code that tells it is
// lost to a full event queue, since the window follows how the engine says the send ended.
TEST_F (BankTransfers, ATransmitStoppedByTheOutputClosingSaysWhichSlotAndWhy)
{
    engine().bankTransmitter.setPacing (0.0, 30);
    for (const bool codeLost : { false, true })
    {
        SCOPED_TRACE (codeLost ? "the code lost" : "the code posted");
        engine().ports->refreshOutputNames();
        engine().selectOutputPort (1);
        instrument.clearReceived();
        chooseFromMidiMenu (100);
        ASSERT_TRUE (pumpUntil ([this] { return sysexReceived().size() >= 2; }));

        if (codeLost)
            while (engine().eventQueue.post (EventCodes::make (0x7FF, 0))) {}  // a kind the panel has no use for
        engine().selectOutputPort (0);
        ASSERT_TRUE (pumpUntil ([this] { return panel->progressBox != nullptr && panel->progressBox->getText().contains ("not sent"); }))
            << (panel->progressBox == nullptr ? juce::String ("no window") : panel->progressBox->getText());
        const auto firstNotSent = (int) sysexReceived().size() + 1;
        EXPECT_EQ (panel->progressBox->getText(),
                   "U1:" + juce::String (firstNotSent) + " was not sent: the MIDI output was closed. The rest was not sent.");

        click (*panel->progressBox->cancelButton);
        expectIdle();
    }
}

// Transfer events that arrive after the window has gone change nothing and open nothing.
TEST_F (BankTransfers, EventsWithoutAWindowAreHarmless)
{
    engine().postEvent (EventCodes::transferProgress (0, 5));
    engine().postEvent (EventCodes::EVENT_TRANSFER_DONE);
    settle();
    expectIdle();
}
