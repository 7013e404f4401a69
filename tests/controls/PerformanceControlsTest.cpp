/*
 * Plays the wheels, touch strips and pad with simulated mouse events and checks what reaches the
 * engine, the instrument and the host. Wheel moves are read back as MIDI texts from the rig and
 * from the engine's host queue. Strip and pad moves are read as parameter calls on the cable, and
 * the processor test follows them further, to controller messages and host notifications. The
 * strips and the pad share the engine's sent values and latches, so the order of the gestures
 * decides which messages are expected.
 */
#include "KeyboardTestSupport.h"
#include "controls/P_Pad.h"
#include "controls/P_Slider.h"
#include "controls/StripLamps.h"
#include "controls/WheelCnt.h"

using namespace KeyboardTestSupport;

namespace
{
// Turns the queued events into text while holding hostQueueLock, so that the queue cannot change
// under the loop for code that takes the same lock.
juce::StringArray hostQueue (MidiCntrState& engine)
{
    juce::StringArray texts;
    const EngineLock::ScopedLockType sl (engine.hostQueueLock);
    for (const auto event : engine.toHostQueue)
        texts.add (describe (event.getMessage()));
    return texts;
}

// The rig is declared before the cable and therefore outlives it. The destructor body unregisters
// the cable before either member goes, so the engine is not left with a pointer to a dead
// listener.
struct PerformanceFixture : ::testing::Test
{
    PerformanceFixture() { rig.engine->addCableListener (&cable); }
    ~PerformanceFixture() override { rig.engine->removeCableListener (&cable); }

    EngineWithInstrument rig;
    CableRecorder cable;
};
}

TEST_F (PerformanceFixture, PitchWheelBendsAndSpringsBackToTheCentre)
{
    WheelCnt wheel (*rig.engine, WheelCnt::centre, true);
    EXPECT_EQ (wheel.frame, 17);

    // One pixel upwards adds one step: from 64, a move from y 50 to y 48 gives 66, and a move to y
    // -100 is limited to 127.
    press (wheel, 10, 50);
    drag (wheel, 10, 48);   // 66
    drag (wheel, 10, 48);   // unchanged: nothing
    drag (wheel, 10, -100); // 127 at most
    EXPECT_EQ (wheel.frame, 34);
    release (wheel, 10, -100);
    press (wheel, 10, 50);
    release (wheel, 10, 50); // already centred: nothing

    // A bend is the wheel value times 128: 66 gives 8448, 127 gives 16256 and the centre, 64,
    // gives 8192.
    const juce::StringArray expected { "bend 1 8448", "bend 1 16256", "bend 1 8192" };
    EXPECT_EQ (rig.receivedSettled (expected.size()), expected);
    EXPECT_EQ (hostQueue (*rig.engine), expected);
}

TEST_F (PerformanceFixture, ModulationWheelSendsControllerOneToTheInstrumentOnly)
{
    WheelCnt wheel (*rig.engine, 0, false);
    press (wheel, 10, 100);
    drag (wheel, 10, 99);
    drag (wheel, 10, 97);
    drag (wheel, 10, 97);
    release (wheel, 10, 97);  // stays where it was left
    // The press was at y 100 with value 0, so y 150 means -50, which is limited to 0 and sent as
    // the third message.
    drag (wheel, 10, 150);    // a new drag without a press starts from the old press

    EXPECT_EQ (rig.receivedSettled (3), juce::StringArray ({ "cc 1 1 1", "cc 1 1 3", "cc 1 1 0" }));
    EXPECT_TRUE (hostQueue (*rig.engine).isEmpty());  // the engine has no host channel
}

TEST_F (PerformanceFixture, MouseWheelStepsAndLimits)
{
    WheelCnt wheel (*rig.engine, 126, false);
    // The first turn goes from 126 to 127. The second is already at the limit and sends nothing.
    turnWheel (wheel, 1.0f);
    turnWheel (wheel, 1.0f);
    EXPECT_EQ (wheel.value, 127.0f);
    turnWheel (wheel, 0.0f);
    // Even a turn of 0.3 moves a whole step, from 127 down to 126, while a turn of 0 does nothing.
    turnWheel (wheel, -0.3f);
    EXPECT_EQ (wheel.value, 126.0f);
    EXPECT_EQ (wheel.frame, 33);

    wheel.setValue (0, false);  // following the instrument sends nothing
    turnWheel (wheel, -1.0f);
    EXPECT_EQ (wheel.value, 0.0f);

    EXPECT_EQ (rig.receivedSettled (2), juce::StringArray ({ "cc 1 1 127", "cc 1 1 126" }));
}

TEST_F (PerformanceFixture, TouchStripSendsPositionAndPressureThroughTheCable)
{
    P_Slider strip1 (*rig.engine, 1), strip2 (*rig.engine, 2);
    for (auto* s : { &strip1, &strip2 })
        s->setBounds (0, 0, 36, 130);

    // Position is 127 - y, here 127 - 37 = 90. Pressure is the distance beyond the strip's width
    // of 36, here 40 - 36 = 4.
    drag (strip1, 40, 37);     // position 90, pressure 4
    drag (strip1, 40, 37);     // unchanged
    drag (strip1, 400, -50);   // 127, 127
    rig.engine->latch1Value = 1;
    release (strip1, 400, -50);   // latched: kept
    EXPECT_EQ (rig.engine->stripSent1.load(), 127);

    // The pressure is shared by both strips. Strip 1's latched 127 is still the sent value, so
    // this drag sends position 127 and also pressure 0. The release then sends the position alone,
    // because the pressure is already 0.
    drag (strip2, 0, 0);       // strip 2 at strip 1's position still sends its own parameter
    release (strip2, 0, 0);    // not latched: back to 0, 0

    press (strip2, 0, 200);
    release (strip2, 0, 200);  // already 0, 0: nothing

    EXPECT_EQ (cable.calls, juce::StringArray ({ "1025=90", "1027=4", "1025=127", "1027=127",
                                                 "1026=127", "1027=0", "1026=0" }));
    EXPECT_EQ (rig.engine->stripSent2.load(), 0);
    EXPECT_EQ (rig.engine->stripSentPress.load(), 0);
}

TEST_F (PerformanceFixture, TouchStripShowsValuesFromElsewhereWithoutSending)
{
    P_Slider strip (*rig.engine, 2);
    strip.showValues (64, 13);
    EXPECT_EQ (rig.engine->stripSent2.load(), 64);
    EXPECT_EQ (rig.engine->stripSentPress.load(), 13);
    EXPECT_TRUE (cable.calls.isEmpty());
}

TEST (StripLampsTest, LampsLightAboveTheirThresholds)
{
    EXPECT_EQ (StripLamps::litCount (0), 0);
    // The second lamp needs more than 12: a value of 12 lights one lamp and 13 lights two.
    EXPECT_EQ (StripLamps::litCount (12), 1);
    EXPECT_EQ (StripLamps::litCount (13), 2);
    EXPECT_EQ (StripLamps::litCount (113), 8);
    EXPECT_EQ (StripLamps::litCount (127), 9);
}

TEST_F (PerformanceFixture, TouchStripLampsAtScaleOne)
{
    P_Slider strip (*rig.engine, 1);
    strip.setBounds (0, 0, 36, 130);
    // Pressure 13 lights exactly two lamps, which puts the limit between the second and third rows
    // checked below.
    strip.showValues (0, 13);
    const auto image = snapshot (strip);

    const juce::Colour pressureLamp (0xffa3a3a3);
    EXPECT_EQ (image.getPixelAt (10, 117), pressureLamp);   // lamp 1 (x 21 - 15, y 113)
    EXPECT_EQ (image.getPixelAt (10, 104), pressureLamp);   // lamp 2
    EXPECT_NE (image.getPixelAt (10, 91), pressureLamp);    // lamp 3 stays dark
    EXPECT_NE (image.getPixelAt (25, 117), juce::Colour (0xff800000));  // position 0: no lamp
}

TEST_F (PerformanceFixture, PadSetsBothSlidersAndFallsBackByTheLatches)
{
    P_Pad pad (*rig.engine);
    pad.setBounds (0, 0, 90, 90);

    drag (pad, 44, 44);     // x 64, y 64
    drag (pad, 200, -10);   // limited to 127, 127
    // The vertical axis drives slider 1 and the horizontal axis slider 2. With only the first
    // latch on, the release keeps y at 127 and sends x back to 0.
    rig.engine->latch1Value = 1;
    release (pad, 200, -10);

    EXPECT_EQ (cable.calls, juce::StringArray ({ "1025=64", "1026=64", "1025=127", "1026=127", "1026=0" }));
    EXPECT_EQ (pad.yValue, 127);
    EXPECT_EQ (pad.xValue, 0);
}

TEST_F (PerformanceFixture, PadAtHalfScaleReadsUnscaledPixels)
{
    P_Pad pad (*rig.engine);
    pad.scale = 0.5f;
    pad.setBounds (0, 0, 45, 45);
    drag (pad, 22, 0);   // x 44 -> 64, y 0 -> 127
    EXPECT_EQ (pad.xValue, 64);
    EXPECT_EQ (pad.yValue, 127);
}

TEST_F (PerformanceFixture, PressureLampsStayOnTheStripAtHalfScale)
{
    P_Slider strip (*rig.engine, 1);
    strip.scale = 0.5f;
    strip.setBounds (0, 0, 18, 65);
    strip.showValues (0, 127);
    const auto image = snapshot (strip);
    EXPECT_EQ (image.getPixelAt (4, 58), juce::Colour (0xffa3a3a3));   // lamp 1 at (3, 56.5)
}

namespace
{
// What the host hears of parameter changes.
struct HostSide : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Four decimals make the float values comparable as text.
        changes.add (juce::String (index) + "=" + juce::String (value, 4));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    juce::StringArray changes;
};
}

TEST_F (PerformanceFixture, StripAndPadReachTheHostAndTheInstrumentThroughTheProcessor)
{
    HostSide host;
    rig.processor->addListener (&host);
    const int slider1Index = rig.processor->numHostParameters - 5;   // "Slider 1"
    // The expected host values below are built on this index, so the test stops if it names
    // another parameter. Slider 2 is the next index.
    ASSERT_EQ (rig.processor->getParameterName (slider1Index), "Slider 1");

    P_Slider strip (*rig.engine, 1);
    strip.setBounds (0, 0, 36, 130);
    drag (strip, 30, 37);   // position 90, pressure 0 as before

    P_Pad pad (*rig.engine);
    pad.setBounds (0, 0, 90, 90);
    drag (pad, 44, 22);     // "Slider 1" 96, "Slider 2" 64

    // Parameter 1025 reaches the instrument as controller 14 and 1026 as controller 15.
    EXPECT_EQ (rig.receivedSettled (3), juce::StringArray ({ "cc 1 14 90", "cc 1 14 96", "cc 1 15 64" }));
    const auto hostValue = [] (int index, float value) { return juce::String (index) + "=" + juce::String (value, 4); };
    juce::StringArray expectedHost;
    // The host hears the value divided by 127.
    expectedHost.add (hostValue (slider1Index, 90.0f / 127.0f));
    expectedHost.add (hostValue (slider1Index, 96.0f / 127.0f));
    expectedHost.add (hostValue (slider1Index + 1, 64.0f / 127.0f));
    EXPECT_EQ (host.changes, expectedHost);
    // The listener is a local that dies before the rig, so it has to be unregistered here.
    rig.processor->removeListener (&host);
}
