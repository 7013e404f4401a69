#include "controls/HlvCont.h"
#include "tests/controls/KeyboardTestSupport.h"
#include "tests/controls/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for the main panel, so that the engine queues event codes.
struct PanelStandIn : public MidiCntrStateListener
{
};
} // namespace

// A parameter control wired to the real processor: its gesture reaches the edit buffer, the
// instrument and the panel's event queue, and only the echo changes what it shows.
TEST (HlvContProcessor, KnobDragReachesEditBufferInstrumentAndPanel)
{
    KeyboardTestSupport::EngineWithInstrument rig;
    constexpr int tempoId = 276;
    PanelStandIn panel;
    rig.engine->addListener (&panel);

    HlvCont knob (*rig.processor);
    knob.setup (tempoId, "BPM", 28, 60, 65, 65, 30, 250, HLVCONT_KNOB, 6);
    knob.forgetShownValue();
    knob.showValue (120, "120");
    rig.engine->takeEvents();
    rig.instrument.clearReceived();

    WidgetTestSupport::MouseDriver mouse (knob);
    mouse.down (30, 30);
    mouse.drag (45, 30);
    mouse.up (45, 30);

    {
        const EngineLock::ScopedLockType sl (rig.engine->lock);
        EXPECT_EQ (rig.engine->programBank.getEditBufferByte (tempoId), 135);
    }
    EXPECT_TRUE (rig.engine->takeEvents().contains (EventCodes::parameter (tempoId, 135)));
    EXPECT_TRUE (rig.instrument.waitForReceived (1, 2000));
    EXPECT_EQ (knob.getShownValue(), 120);  // until the panel echoes the event
    rig.engine->removeListener (&panel);
}
