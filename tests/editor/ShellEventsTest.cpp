#include "editor/EditorPanel.h"
#include "tests/editor/ShellTestSupport.h"
#include <thread>

using namespace ShellTestSupport;

class ShellEvents : public ShellFixture
{
protected:
    void SetUp() override
    {
        writeSettings (1000, 882, 0, 1000);
        openEditor();
        pumpPending();
    }

    KeyBrd& strip() { return *panel().keyboardStrip; }
};

// Codes posted from other threads reach the wheels on the message thread; nothing is sent back.
TEST_F (ShellEvents, WheelsFollowControllerOneAndPitchBendFromAnyThread)
{
    std::thread poster ([this]
    {
        engine().postControllerEvent (3, 7, 90);    // volume: no wheel
        engine().postControllerEvent (3, 1, 100);
        engine().postPitchBendEvent (16, 10 << 7);  // channel 16's kind falls outside the base
        engine().postPitchBendEvent (2, 100 << 7);
    });
    poster.join();

    ASSERT_TRUE (pumpUntil ([this] { return (int) strip().pitchWheel.value == 100; }));
    EXPECT_EQ ((int) strip().modWheel.value, 100);
    pumpPending();
    EXPECT_EQ ((int) strip().pitchWheel.value, 100);
}

TEST_F (ShellEvents, StatusFollowsTheInstrumentAnswer)
{
    EXPECT_EQ (strip().statusText, "OFF-LINE");
    closeEditor();
    processor.reset();
    connectInstrument();
    openEditor();
    ASSERT_TRUE (pumpUntil ([this] { return strip().statusText == "DSI:  PRO 2 ON-LINE"; }));
    engine().sendIdentityRequest();  // goes off-line until the next answer
    ASSERT_TRUE (pumpUntil ([this] { return strip().statusText == "DSI:  PRO 2 ON-LINE"; }));
}

// Transfer codes that arrive after the progress window closed change nothing.
TEST_F (ShellEvents, TransferCodesWithoutProgressWindowAreHarmless)
{
    ASSERT_EQ (panel().progressBox, nullptr);
    engine().postEvent (EventCodes::transferProgress (5, 41));
    engine().postEvent (EventCodes::EVENT_TRANSFER_DONE);
    panel().collectEvents();
    EXPECT_EQ (panel().progressBox, nullptr);
    EXPECT_TRUE (engine().takeEvents().isEmpty());
}

// Several posts before the message thread runs are handled by one drain, in order.
TEST_F (ShellEvents, OneDrainHandlesEveryQueuedCodeInOrder)
{
    engine().postControllerEvent (1, 1, 10);
    engine().postControllerEvent (1, 1, 20);
    engine().postControllerEvent (1, 1, 30);
    panel().collectEvents();
    EXPECT_EQ ((int) strip().modWheel.value, 30);
    EXPECT_TRUE (engine().takeEvents().isEmpty());
}

// Codes lost to a full queue (the message thread stalled while the host played on) leave the
// panel showing the engine's state all the same: it reads everything again.
TEST_F (ShellEvents, CodesLostToAFullQueueAreMadeUpFromTheEngine)
{
    auto& latch = *panel().editorPanel->sections[GroupClass::SECTION_SLIDERS]->controls[0];
    panel().collectEvents();
    ASSERT_EQ (latch.getShownValue(), 0);
    panel().startTransfer (MidiCntrState::TRANSFER_RECEIVE_BANK, 0);
    ASSERT_NE (panel().progressBox, nullptr);

    for (size_t i = 0; i < EngineEventQueue::capacity; ++i)
        engine().postNoteOnEvent (1, 60, 100);
    engine().latch1Value = 1;
    engine().postEvent (EventCodes::EVENT_SLIDER_LATCH_1);
    engine().postEvent (EventCodes::EVENT_TRANSFER_DONE);
    panel().collectEvents();

    EXPECT_EQ (latch.getShownValue(), 1);
    EXPECT_EQ (panel().progressBox, nullptr);
    EXPECT_TRUE (engine().takeEvents().isEmpty());
}

// After the editor closed, the engine's posts reach no panel.
TEST_F (ShellEvents, ClosedEditorLeavesTheEngineListeners)
{
    closeEditor();
    engine().postControllerEvent (1, 1, 10);
    engine().postKeyCommand (EventCodes::commandDigit0, 3);
    pumpPending();
    EXPECT_TRUE (engine().takeEvents().isEmpty());
}
