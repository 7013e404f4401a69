/*
 * Works the global settings window inside the MIDI setup overlay against a simulated instrument.
 * Most tests give the instrument some globals, request a dump and wait for it, open the window
 * with the GLOBALS button and then use its rows. Results are checked in the row and, after a wait,
 * in the instrument, because messages take time to arrive. The dump must come first where values
 * matter, as the window requests none itself. Tests that need values no dump would bring write
 * them into the engine under its lock.
 */
#include "tests/editor/MidiSetupFixture.h"
#include "controls/HlvContKind.h"
#include "model/GlobalParamTable.h"

namespace
{
// The four controllers of NRPN 1024 + index with a value, on channel 1, as the instrument sees them.
bool isNrpnPart (const juce::MidiMessage& m, int controller, int value)
{
    return m.isController() && m.getChannel() == 1 && m.getControllerNumber() == controller && m.getControllerValue() == value;
}
}

class GlobalSettingsWindow : public MidiSetupFixture
{
protected:
    // Requests no dump, so it suits tests that do not depend on the instrument's values. The
    // reference returned is good only until the window closes.
    Global_Container& openWindow()
    {
        start();
        auto& setup = openOverlay();
        MouseDriver (setup.globalsButton).click (5, 5);
        EXPECT_TRUE (setup.globalsOpen);
        return *setup.globalWindow;
    }

    // The window must be open, as neither pointer is checked. The row is looked up anew on each
    // call, so this also works after the window has been reopened.
    GlbCont& row (int index) { return *overlay().globalWindow->getRow (index); }

    // Waits until the instrument's own global holds the value.
    bool instrumentGlobalBecomes (int index, int value)
    {
        return waitUntil ([&] { return instrument.getGlobals()[index] == value; });
    }

    // Controller numbers in order of arrival. Other messages are left out, so the panel's own
    // requests cannot upset a comparison.
    juce::Array<int> controllersReceived()
    {
        juce::Array<int> numbers;
        for (const auto& r : instrument.getReceived())
            if (r.message.isController())
                numbers.add (r.message.getControllerNumber());
        return numbers;
    }
};

TEST_F (GlobalSettingsWindow, GlobalsButtonOpensTheWindowInPlaceOfTheInstructions)
{
    start();
    auto& setup = openOverlay();
    EXPECT_TRUE (setup.glbLabel.isVisible());
    EXPECT_TRUE (setup.glbLabel.getText().startsWith ("Pro 2 Global Settings should be set manually as follows:"));
    // Clears what starting up has sent, so that the identity request found below comes from
    // opening the window.
    instrument.clearReceived();

    MouseDriver (setup.globalsButton).click (5, 5);
    ASSERT_NE (setup.globalWindow, nullptr);
    EXPECT_EQ (setup.globalWindow->getBounds(), juce::Rectangle<int> (38, 285, 750, 350));
    EXPECT_FALSE (setup.glbLabel.isVisible());
    EXPECT_TRUE (instrumentReceived (isIdentityRequest));
    // The window asks for no global dump of its own.
    EXPECT_FALSE (instrumentReceived ([] (const juce::MidiMessage& m) { return m.isSysEx() && m.getSysExDataSize() >= 3 && m.getSysExData()[2] == 0x0e; }, 200));

    MouseDriver (setup.globalsButton).click (5, 5);  // GLOBALS again closes at once
    EXPECT_EQ (setup.globalWindow, nullptr);
    EXPECT_TRUE (setup.glbLabel.isVisible());
}

TEST_F (GlobalSettingsWindow, CloseBoxClosesTheWindowFromTheTimerOnly)
{
    auto& window = openWindow();
    auto& setup = overlay();
    const int w = window.getWidth();

    MouseDriver mouse (window);
    // The window is 750 wide, so these clicks land at x 723 and 740, y 9, and must both miss the
    // close box. The click below at x 724, y 24 must hit it.
    for (const int x : { w - 27, w - 10 })
    {
        mouse.click ((float) x, 9);
        EXPECT_FALSE (setup.isTimerRunning()) << x;
    }
    mouse.click ((float) (w - 26), 24);
    EXPECT_TRUE (setup.isTimerRunning());
    EXPECT_NE (setup.globalWindow, nullptr) << "never deleted inside its own mouse handler";
    EXPECT_TRUE (waitUntil ([&] { return setup.globalWindow == nullptr; }));
    EXPECT_FALSE (setup.globalsOpen);
    EXPECT_TRUE (setup.glbLabel.isVisible());
}

// The close box starts the deferred close; GLOBALS then closes at once and opens again. The
// pending close must neither close twice nor take the window opened meanwhile.
TEST_F (GlobalSettingsWindow, CloseBoxThenGlobalsClosesOnceAndKeepsTheReopenedWindow)
{
    auto& window = openWindow();
    auto& setup = overlay();
    MouseDriver (window).click ((float) window.getWidth() - 20, 15);
    ASSERT_TRUE (setup.isTimerRunning());

    MouseDriver (setup.globalsButton).click (5, 5);
    EXPECT_EQ (setup.globalWindow, nullptr);
    // With the timer stopped no close is left pending, so the test need not wait to see whether
    // the reopened window survives.
    EXPECT_FALSE (setup.isTimerRunning());

    MouseDriver (setup.globalsButton).click (5, 5);
    EXPECT_NE (setup.globalWindow, nullptr);
    EXPECT_FALSE (setup.isTimerRunning());
    EXPECT_TRUE (setup.globalsOpen);
}

TEST_F (GlobalSettingsWindow, ClosingTheOverlayTakesTheWindowWithIt)
{
    openWindow();
    // A SafePointer turns null when its component is deleted, so this tells a window that was
    // destroyed from one that was merely hidden or detached.
    juce::Component::SafePointer<Global_Container> window (overlay().globalWindow.get());
    mainComp->handleCommand (CMD_MIDI);
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (mainComp->midiSetup, nullptr);
}

// A dump from the instrument shows in the rows (the panel asks for it, not the window).
TEST_F (GlobalSettingsWindow, RowsShowTheGlobalDump)
{
    // Set before the request, so that the dump carries these values.
    instrument.setGlobal (0, 20);
    instrument.setGlobal (2, 5);
    instrument.setGlobal (8, 0);
    auto& engine = start();
    engine.sendDumpRequest (MidiCntrState::DUMP_REQUEST_GLOBALS, 0, 0);
    ASSERT_TRUE (waitUntil ([&] { return engine.globalDumpCount > 0; }));

    auto& setup = openOverlay();
    MouseDriver (setup.globalsButton).click (5, 5);
    EXPECT_EQ (row (0).getValue(), 20);
    EXPECT_EQ (row (2).getValue(), 5);
    EXPECT_EQ (row (8).getValue(), 0);
    EXPECT_EQ (row (11).getX(), -1000) << "Local Control has no place in the window";

    mainComp->setSize (1000, 700);
    const auto picture = snapshot (*mainComp);
    PictureTestSupport::writeForViewing (picture, "global-settings-window");
}

TEST_F (GlobalSettingsWindow, KnobDragsReachTheInstrument)
{
    instrument.setGlobal (0, 12);
    instrument.setGlobal (1, 50);
    auto& engine = start();
    engine.sendDumpRequest (MidiCntrState::DUMP_REQUEST_GLOBALS, 0, 0);
    ASSERT_TRUE (waitUntil ([&] { return engine.globalDumpCount > 0; }));
    auto& setup = openOverlay();
    MouseDriver (setup.globalsButton).click (5, 5);

    struct Drag { int index, dx, dy, expected; };
    // Distances are measured from the press at 30, 30, and a negative dy is upwards. The cases run
    // in order on the same two rows: Coarse goes from 12 to 16 and Fine from 50 to 79, then the
    // last two start from those results. 400 pixels left or up overshoot the range and stop at 0
    // or 100.
    for (const auto& d : { Drag { 0, 45, -15, 16 }, Drag { 1, 45, -15, 79 }, Drag { 0, -400, 0, 0 }, Drag { 1, 0, -400, 100 } })
    {
        SCOPED_TRACE (d.index);
        MouseDriver mouse (row (d.index));
        mouse.down (30, 30);
        mouse.drag (30.0f + (float) d.dx, 30.0f + (float) d.dy);
        mouse.up (30.0f + (float) d.dx, 30.0f + (float) d.dy);
        EXPECT_EQ (row (d.index).getValue(), d.expected);
        // Waiting here also keeps one drag's messages from running into the next case.
        EXPECT_TRUE (instrumentGlobalBecomes (d.index, d.expected));
    }
}

TEST_F (GlobalSettingsWindow, SwitchClickSendsItsNrpn)
{
    instrument.setGlobal (8, 1);
    auto& engine = start();
    engine.sendDumpRequest (MidiCntrState::DUMP_REQUEST_GLOBALS, 0, 0);
    ASSERT_TRUE (waitUntil ([&] { return engine.globalDumpCount > 0; }));
    auto& setup = openOverlay();
    MouseDriver (setup.globalsButton).click (5, 5);
    instrument.clearReceived();

    MouseDriver (row (8)).click (10, 10);  // "MIDI SysEx Enable"
    EXPECT_EQ (row (8).getValue(), 0);
    // The log is read only once the instrument has taken the value; read at once, it could still
    // be empty.
    ASSERT_TRUE (instrumentGlobalBecomes (8, 0));
    // Only the controllers: the panel's own requests after the dump may still be on their way.
    std::vector<SimulatedInstrument::Received> received;
    for (const auto& r : instrument.getReceived())
        if (r.message.isController())
            received.push_back (r);
    ASSERT_EQ (received.size(), 4u);
    // The NRPN is 1024 + 8 = 1032 = 8 * 128 + 8, so controllers 99 and 98 both carry 8. The value
    // 0 is split the same way over 6 and 38.
    EXPECT_TRUE (isNrpnPart (received[0].message, 99, 8));
    EXPECT_TRUE (isNrpnPart (received[1].message, 98, 8));
    EXPECT_TRUE (isNrpnPart (received[2].message, 6, 0));
    EXPECT_TRUE (isNrpnPart (received[3].message, 38, 0));

    // A byte above 1 shows on: a click turns it off.
    {
        // The lock's scope ends before the click, so the mouse handler does not run with it held.
        const EngineLock::ScopedLockType sl (engine.lock);
        engine.globals[(size_t) 18] = 5;
    }
    MouseDriver (row (18)).click (10, 10);
    // 5 becomes 0 and not 4: a click switches, it does not step. A new instrument holds 1 here, so
    // finding 0 shows that the change was sent.
    EXPECT_TRUE (instrumentGlobalBecomes (18, 0));
}

TEST_F (GlobalSettingsWindow, MenuRowsOfferTheirTextsAndSendTheChoice)
{
    instrument.setGlobal (2, 16);
    instrument.setGlobal (4, 3);
    auto& engine = start();
    engine.sendDumpRequest (MidiCntrState::DUMP_REQUEST_GLOBALS, 0, 0);
    ASSERT_TRUE (waitUntil ([&] { return engine.globalDumpCount > 0; }));
    auto& setup = openOverlay();
    MouseDriver (setup.globalsButton).click (5, 5);
    instrument.clearReceived();

    // The clock cable shows the value 3 it holds, but offers only three choices.
    MouseDriver (row (4)).click (20, 9);
    ASSERT_TRUE (menus.isMenuOpen());
    // The row's maximum is 2, which gives the items 0 to 2. The stored 3 has a text of its own but
    // is not offered.
    EXPECT_EQ (menus.getItemTexts(), juce::StringArray ("MIDI port", "USB", "MIDI port 2"));
    menus.choose ("USB");
    EXPECT_TRUE (instrumentGlobalBecomes (4, 1));

    // "MIDI Channel:" at its maximum: the wheel up and the same choice send nothing.
    instrument.clearReceived();
    MouseDriver channel (row (2));
    channel.wheel (1.0f);
    channel.click (20, 9);
    ASSERT_TRUE (menus.isMenuOpen());
    // Values 0 to 16: "ALL CHANNELS" and sixteen channels.
    EXPECT_EQ (menus.getItems().size(), 17u);
    menus.choose ("CHANNEL 16");
    // Here silence is the pass, so the full 200 ms go by. No message of any kind may arrive, not
    // just no controller.
    EXPECT_FALSE (waitUntil ([&] { return ! instrument.getReceived().empty(); }, 200));

    channel.wheel (-1.0f);
    EXPECT_TRUE (instrumentGlobalBecomes (2, 15));
    // Exactly one set of four controllers, for the step from 16 to 15.
    EXPECT_EQ (controllersReceived(), juce::Array<int> (99, 98, 6, 38));
}

TEST_F (GlobalSettingsWindow, ValuesBeyondARowShowAsStoredAndTheFirstEditClamps)
{
    auto& engine = start();
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        engine.globals[(size_t) 16] = 7;
        // The row must read this byte back with its sign, as -1 and not 255.
        engine.globals[(size_t) 12] = (char) -1;
    }
    auto& setup = openOverlay();
    MouseDriver (setup.globalsButton).click (5, 5);
    EXPECT_EQ (row (12).getValue(), -1);
    EXPECT_EQ (row (16).getValue(), 7);

    MouseDriver (row (12)).wheel (1.0f);  // -1 + 1 = 0 is in range: sent
    EXPECT_TRUE (instrumentGlobalBecomes (12, 0));
    MouseDriver (row (16)).wheel (1.0f);  // 8 clamps to 5
    EXPECT_TRUE (instrumentGlobalBecomes (16, 5));
}

// A new instrument reports its own settings, each in its range: every row shows one of its
// texts, and the switches show on.
TEST_F (GlobalSettingsWindow, ShowsTheInstrumentsOwnSettings)
{
    auto& engine = start();
    engine.sendDumpRequest (MidiCntrState::DUMP_REQUEST_GLOBALS, 0, 0);
    ASSERT_TRUE (waitUntil ([&] { return engine.globalDumpCount > 0; }));
    auto& setup = openOverlay();
    MouseDriver (setup.globalsButton).click (5, 5);
    ASSERT_NE (setup.globalWindow, nullptr);
    auto& window = *setup.globalWindow;

    for (int index = 0; index < GlobalParamTable::numGlobals; ++index)
    {
        SCOPED_TRACE (getGlobalParamName (index));
        const int value = row (index).getValue();
        EXPECT_GE (value, 0);
        EXPECT_LE (value, getGlobalParamMax (index));
        // Only menus are checked: a menu value without a text falls back to its number, while for
        // switches the number is the proper text.
        if (getGlobalParamKind (index) == HLVCONT_MENU)
            EXPECT_NE (getGlobalValueText (index, value), juce::String (value)) << "a number where a text belongs";
    }
    for (const int index : { 7, 8, 18 })
        EXPECT_EQ (row (index).getValue(), 1) << getGlobalParamName (index);

    mainComp->setSize (1000, 700);
    PictureTestSupport::writeForViewing (snapshot (*mainComp), "global-settings-window-defaults");
    PictureTestSupport::writeForViewing (WidgetTestSupport::render (window), "global-settings-window-alone");
}

// A switch holding a value above 1 draws exactly as one holding 1; 0 draws off.
TEST_F (GlobalSettingsWindow, SwitchAboveOneShowsOn)
{
    openWindow();
    // The this-> is needed because the new local hides the member function of the same name, even
    // within its own initialiser.
    auto& engine = this->engine();
    auto& pressure = row (18);
    // The row takes its value from the engine when it paints, so storing the byte is enough and no
    // update call is needed. The inner block frees the lock before the drawing starts.
    const auto drawnWith = [&] (int value)
    {
        {
            const EngineLock::ScopedLockType sl (engine.lock);
            engine.globals[(size_t) 18] = (char) value;
        }
        return WidgetTestSupport::render (pressure);
    };
    const auto on = drawnWith (1), off = drawnWith (0);
    // On and off must differ somewhere, or the comparison below would pass for a switch that
    // ignores its value.
    ASSERT_NE (on.getPixelAt (14, 10), off.getPixelAt (14, 10));
    for (const int value : { 2, 5, 127 })
    {
        const auto drawn = drawnWith (value);
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                ASSERT_EQ (drawn.getPixelAt (x, y), on.getPixelAt (x, y)) << value << " at " << x << "," << y;
    }
}
