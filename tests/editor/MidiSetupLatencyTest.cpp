/*
 * Follows a latency delay from the overlay's slider to the engine's array, the settings bytes, the
 * settings file and the moment a host note leaves. The sample rate is set before the overlay
 * opens, because it picks the delay that the slider shows and edits. A slider change is waited for
 * in the engine before the bytes are checked, and the file is read once OK has closed the overlay.
 */
#include "tests/editor/MidiSetupFixture.h"

namespace
{
struct RateCase
{
    double rate;
    int index;
    const char* name;
};

// The index is the delay's place in the engine's array and also gives its settings offset, 172 + 4
// * index: 48000 Hz has index 1 and so bytes 176 to 179.
const RateCase rateCases[] = {
    { 44100, 0, "44100 Hz" }, { 48000, 1, "48000 Hz" }, { 88200, 2, "88200 Hz" }, { 96000, 3, "96000 Hz" },
    { 176400, 4, "176400 Hz" }, { 192000, 5, "192000 Hz" },
    { 22050, 0, "44100 Hz" },  // a rate without its own delay edits the first
};

// All values differ, so a write to the wrong slot shows up. The seventh has no sample rate here
// and is stored at offset 200, not directly after the sixth.
const juce::Array<int> storedDelays { 11, 12, 13, 14, 15, 16, 77 };

// The copy is finished before the lock is released, so callers can compare it freely.
juce::Array<int> delaysOf (MidiCntrState& engine)
{
    const EngineLock::ScopedLockType sl (engine.lock);
    return engine.latencyDelaysMs;
}

juce::MemoryBlock latencyBytes (const juce::MemoryBlock& settings)
{
    // Joins bytes 68 to 71 with 172 to 203, the latter spanning the six delays, the integer at 196
    // and the seventh delay at 200.
    juce::MemoryBlock bytes (settings.begin() + 68, 4);
    bytes.append (settings.begin() + 172, 32);
    return bytes;
}
} // namespace

class LatencyBlock : public MidiSetupFixture
{
protected:
    // Drags the delay slider's bar to x; the value it lands on.
    int dragSliderTo (int x)
    {
        MouseDriver mouse (overlay().latencyBlock.delaySlider);
        mouse.down (100, 9);
        mouse.drag ((float) x, 9);
        mouse.up ((float) x, 9);
        return overlay().latencyBlock.delaySlider.getValue();
    }

    // Holds an arrow box of the slider until it shows the value.
    void stepSliderTo (int wanted)
    {
        auto& slider = overlay().latencyBlock.delaySlider;
        MouseDriver mouse (slider);
        const float x = wanted < slider.getValue() ? 5.0f : 195.0f;
        mouse.down (x, 9);
        // The wait runs the message loop with the button still down, so the value can keep
        // stepping; releasing comes only after it matches.
        EXPECT_TRUE (waitUntil ([&] { return slider.getValue() == wanted; }));
        mouse.up (x, 9);
    }
};

TEST_F (LatencyBlock, EachSampleRateEditsItsOwnDelay)
{
    auto& engine = start();
    engine.storeSyncSettings (0, storedDelays);

    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (c.rate);
        prepare (c.rate);
        auto& block = openOverlay().latencyBlock;
        EXPECT_EQ (block.sampleRateLabel.getText(), c.name);
        EXPECT_EQ (block.delaySlider.getValue(), delaysOf (engine)[c.index]);

        const int moved = dragSliderTo (100);
        // Without a real change the wait below would pass at once and prove nothing.
        ASSERT_NE (moved, delaysOf (engine)[c.index]);
        ASSERT_TRUE (waitUntil ([&] { return delaysOf (engine)[c.index] == moved; }));
        EXPECT_EQ (engine.getSettingsInt (172 + 4 * c.index), moved);
        EXPECT_EQ (engine.getSettingsInt (68), 333);
        EXPECT_EQ (engine.getSettingsInt (196), 0);
        EXPECT_EQ (engine.getSettingsInt (200), 77) << "the seventh delay is carried along";
        for (int i = 0; i < 6; ++i)
        {
            if (i != c.index)
            {
                EXPECT_EQ (delaysOf (engine)[i], storedDelays[i]) << i;
            }
        }

        pressOk();  // the settings block reaches the file
        // Integers are stored high byte first, so + 3 reaches the lowest byte; a delay of 300
        // would leave 44 there. The cast keeps bytes above 127 from turning negative.
        EXPECT_EQ ((juce::uint8) folder.read ("dod2plugst.dat")[172 + 4 * c.index + 3], moved & 0xff);
        // Puts the slots back for the next case, which expects all the others untouched; the last
        // case uses index 0 again.
        engine.storeSyncSettings (0, storedDelays);
    }
}

// 35 ms at 48000 Hz: stored as 00 00 00 23, and host MIDI then reaches the instrument 35 ms late.
TEST_F (LatencyBlock, ChosenDelayTimesTheHostMidi)
{
    auto& engine = start (48000);
    openOverlay();
    dragSliderTo (24);
    stepSliderTo (35);
    ASSERT_TRUE (waitUntil ([&] { return delaysOf (engine)[1] == 35; }));
    const juce::uint8 expected[] = { 0x00, 0x00, 0x00, 0x23 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (engine.settingsBlock.getByte (176 + i), expected[i]);
    pressOk();

    // Drops earlier traffic, so the first message received is the note.
    instrument.clearReceived();
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 48);  // 1 ms into the block
    const auto before = juce::Time::getMillisecondCounterHiRes();
    processor->processBlock (audio, midi);
    ASSERT_TRUE (instrument.waitForReceived (1, 2000));
    const auto note = instrument.getReceived().front();
    EXPECT_TRUE (note.message.isNoteOn());
    // It leaves the output 35 ms after its place in the block, give or take the sender's wake-up.
    EXPECT_GE (note.sentMs - before, 35.0);
    EXPECT_LT (note.sentMs - before, 35.0 + 1.0 + 200.0);
}

TEST_F (LatencyBlock, OpeningAndClosingStoresNothingAndShowsStoredDelaysInRange)
{
    auto& engine = start();
    // 1500 and -5 lie outside the slider's range and are shown as 1000 and 0, yet must stay stored
    // as they are.
    engine.storeSyncSettings (0, { 1500, -5, 0, 0, 0, 0, 77 });
    engine.loadSaveSettings (1);
    const auto before = latencyBytes (folder.read ("dod2plugst.dat"));

    for (const auto& [rate, shown] : { std::pair<double, int> (44100, 1000), std::pair<double, int> (48000, 0) })
    {
        prepare (rate);
        auto& setup = openOverlay();
        EXPECT_EQ (setup.latencyBlock.delaySlider.getValue(), shown);
        pressOk();
    }
    EXPECT_EQ (delaysOf (engine), juce::Array<int> (1500, -5, 0, 0, 0, 0, 77));
    EXPECT_EQ (latencyBytes (folder.read ("dod2plugst.dat")), before);
}

TEST_F (LatencyBlock, Picture)
{
    start (96000);
    auto& block = openOverlay().latencyBlock;
    dragSliderTo (60);
    auto picture = PictureTestSupport::canvas (block.getWidth(), block.getHeight());
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xff15222a));
        block.paintEntireComponent (g, true);
    }
    PictureTestSupport::writeForViewing (picture, "midi-setup-latency-block");
    EXPECT_EQ (block.sampleRateLabel.getText(), "96000 Hz");
}
