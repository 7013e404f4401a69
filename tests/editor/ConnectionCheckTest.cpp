#include "editor/AboutPanel.h"
#include "editor/MIDI_scan.h"
#include "tests/controls/WidgetTestSupport.h"
#include "tests/editor/ShellTestSupport.h"

using namespace ShellTestSupport;

namespace
{
constexpr int quickTickMs = 5;
}

class ConnectionCheck : public ShellFixture
{
protected:
    // Opens the editor and starts a check with quick ticks, as the panel's own would run.
    MIDI_scan& startCheck (int passes = 2, int requestsEachPass = 3)
    {
        if (editor == nullptr)
            openEditor();
        if (panel().connectionCheck == nullptr)
            panel().showMidiScan (true);
        auto& check = *panel().connectionCheck;
        check.start (passes, requestsEachPass, { 100, 50, 520, 100 }, quickTickMs);
        return check;
    }

    bool checkClosed() { return panel().connectionCheck == nullptr && ! engine().connectionCheck; }
};

TEST_F (ConnectionCheck, FirstPanelOfAResetEngineOpensTheCheckAndTheTimedAboutBox)
{
    folder.write ("dod2plugst.dat", juce::MemoryBlock (10, true));  // short: the block is reset
    openEditor();  // and no instrument is connected
    ASSERT_NE (panel().connectionCheck, nullptr);
    EXPECT_TRUE (engine().connectionCheck);
    EXPECT_TRUE (panel().connectionCheck->isTimerRunning());
    EXPECT_FALSE (panel().connectionCheck->getBounds().isEmpty());
    ASSERT_NE (panel().aboutBox, nullptr);
    EXPECT_TRUE (panel().aboutBox->isTimerRunning());

    // The about box closing itself leaves the check running; it ends with "NOT CONNECTED!".
    ASSERT_TRUE (pumpUntil ([this] { return panel().aboutBox == nullptr; }, 5000));
    ASSERT_NE (panel().connectionCheck, nullptr);
    ASSERT_TRUE (pumpUntil ([this] { return panel().connectionCheck->notConnected; }, 10000));
    EXPECT_TRUE (panel().connectionCheck->hostSettingsLink.isVisible());

    // A second editor on the same engine: no about box.
    closeEditor();
    openEditor();
    EXPECT_EQ (panel().aboutBox, nullptr);
}

TEST_F (ConnectionCheck, NoAnswerSendsPassesOfRequestsThenReportsNotConnected)
{
    instrument.setConnected (false);
    connectInstrument();
    auto& check = startCheck();
    check.stopTimer();

    // Ticks 1-3 and 5-7 send, 4 and 8 pause, 9 gives up.
    for (int tick = 1; tick <= 8; ++tick)
    {
        check.timerCallback();
        EXPECT_FALSE (check.notConnected) << "tick " << tick;
        EXPECT_EQ (check.request, tick == 4 || tick == 8 ? 0 : (tick - 1) % 4 + 1) << "tick " << tick;
    }
    check.timerCallback();
    EXPECT_TRUE (check.notConnected);
    EXPECT_FALSE (check.scanning);
    EXPECT_TRUE (check.hostSettingsLink.isVisible());

    writePicture ("connection-check-not-connected.png", WidgetTestSupport::render (check));

    // A click closes it.
    WidgetTestSupport::MouseDriver (check).click (20, 20);
    ASSERT_TRUE (pumpUntil ([this] { return checkClosed(); }));
}

// The instrument's global bytes 5 (parameter send), 6 (parameter receive) and 7 (controllers).
TEST_F (ConnectionCheck, JudgesTheGlobalsTheInstrumentSends)
{
    struct Case { int send, receive, controllers; juce::StringArray lines; };
    const juce::String controllerLine ("- MIDI Controller Send/Receive = ON"), sendLine ("- Parameter send = NRPN"),
                       receiveLine ("- Parameter Receive = ALL");
    const Case cases[] {
        { 0, 0, 1, {} },                                   // send NRPN, receive all, controllers on
        { 0, 1, 1, {} },                                   // receive NRPN only also takes the panel's NRPN
        { 0, 0, 0, { controllerLine } },
        { 1, 0, 1, { sendLine } },                         // CC
        { 0, 2, 1, { receiveLine } },                      // CC only
        { 2, 2, 0, { controllerLine, sendLine, receiveLine } },
    };

    connectInstrument();
    for (const auto& c : cases)
    {
        instrument.setGlobal (5, (juce::uint8) c.send);
        instrument.setGlobal (6, (juce::uint8) c.receive);
        instrument.setGlobal (7, (juce::uint8) c.controllers);
        SCOPED_TRACE (juce::String (c.send) + " " + juce::String (c.receive) + " " + juce::String (c.controllers));

        auto& check = startCheck (20, 3);
        if (c.lines.isEmpty())
        {
            ASSERT_TRUE (pumpUntil ([this] { return checkClosed(); }));
            continue;
        }
        ASSERT_TRUE (pumpUntil ([&check] { return ! check.isTimerRunning(); }));
        EXPECT_EQ (check.warningLines, c.lines);
        EXPECT_EQ (check.getHeight(), 20 * c.lines.size() + 50);
        EXPECT_FALSE (check.notConnected);
        if (c.lines.size() == 3)
            writePicture ("connection-check-warning.png", WidgetTestSupport::render (check));
        panel().showMidiScan (false);
    }
}

// An instrument that answers but sends no global dump gives nothing to judge: no warnings.
TEST_F (ConnectionCheck, NoGlobalDumpGivesNoWarning)
{
    openEditor();
    startCheck (1, 1).stopTimer();
    engine().instrumentOnline = true;  // answered; the port is closed, so the dump request goes nowhere
    for (int tick = 0; tick < 100 && ! checkClosed(); ++tick)
    {
        EXPECT_TRUE (panel().connectionCheck->warningLines.isEmpty());
        panel().connectionCheck->timerCallback();
        pumpPending();
    }
    EXPECT_TRUE (checkClosed());
}

TEST_F (ConnectionCheck, ClosingTheAboutBoxClosesTheCheck)
{
    openEditor();
    auto& check = startCheck (50, 3);
    juce::ignoreUnused (check);
    panel().showAbout (true, 0);
    WidgetTestSupport::MouseDriver (*panel().aboutBox).click (10, 10);
    ASSERT_TRUE (pumpUntil ([this] { return panel().aboutBox == nullptr; }));
    EXPECT_TRUE (checkClosed());
}
