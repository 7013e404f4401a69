// Wherever the host's way to the instrument ends or changes (bypass, another output port or none,
// an offline render, the host stopping its audio, the plug-in closed), the instrument is left at
// rest there: no note sounds, no pedal is held down, the wheels are back, expression is full and
// no pressure is applied, whatever the host was playing and whatever of it still waited for its
// time. Two simulated instruments on two port pairs, the real processor and
// the engine's real output thread between them.
#include "tests/common/LockHolder.h"
#include "tests/common/SoundingNotes.h"
#include "tests/common/TwoInstruments.h"
#include "tests/plugin/ProcessorTestSupport.h"

namespace atRest
{
enum class Ending { bypass, anotherPort, noPort, offlineRender, audioStopped, closed };

const char* nameOf (Ending ending)
{
    switch (ending)
    {
        case Ending::bypass:        return "bypass";
        case Ending::anotherPort:   return "another port";
        case Ending::noPort:        return "no port";
        case Ending::offlineRender: return "offline render";
        case Ending::audioStopped:  return "audio stopped";
        case Ending::closed:        return "plug-in closed";
    }
    return "";
}

// What the instrument still plays after what it received, one text each: "note 1.60",
// "ch1 cc64=127 bend=16383 pressure=80". Empty when it is at rest.
std::string leftPlaying (const std::vector<SimulatedInstrument::Received>& received)
{
    PerformanceState state;
    for (const auto& r : received)
        state.apply (r.message);
    juce::StringArray texts;
    for (const auto note : state.sounding())
        texts.add ("note " + juce::String (note / 128) + "." + juce::String (note % 128));
    for (int channel = 1; channel <= 16; ++channel)
        if (const auto rest = state.channel (channel).restText(); ! rest.empty())
            texts.add ("ch" + juce::String (channel) + " " + rest);
    return texts.joinIntoString (", ").toStdString();
}
}

using atRest::Ending;

class InstrumentAtRest : public ProcessorFixture
{
protected:
    static constexpr double audioRate = 44100.0;
    static constexpr int blockSize = 512;

    TavrinAudioProcessor& startOnA (int latencyMs)
    {
        folder.writePortChoice ("Pro 2 A", "Pro 2 A");
        auto& p = start();
        engine().programChangeAutomation = true;
        setLatency (latencyMs);
        p.setRateAndBufferSizeDetails (audioRate, blockSize);
        p.prepareToPlay (audioRate, blockSize);
        engine().ports->refreshOutputNames();
        return p;
    }

    void play (juce::MidiBuffer midi, bool bypassed = false)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        if (bypassed)
            processor->processBlockBypassed (audio, midi);
        else
            processor->processBlock (audio, midi);
    }

    // Everything that plays the instrument, on two channels: notes, channel and key pressure, both
    // wheels, expression, all four pedals.
    static juce::MidiBuffer playing (int firstKey)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, firstKey, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (2, firstKey + 1, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 10);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 110), 20);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, 80), 30);
        midi.addEvent (juce::MidiMessage::aftertouchChange (2, firstKey + 1, 90), 31);
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 11, 40), 32);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 65, 127), 33);
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 66, 127), 40);
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 67, 127), 50);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), blockSize - 1);  // just before the end
        return midi;
    }

    void end (Ending ending)
    {
        switch (ending)
        {
            case Ending::bypass:        play (playing (70), true); break;
            case Ending::anotherPort:   engine().selectOutputPort (engine().ports->outputNames.indexOf ("Pro 2 B") + 1); break;
            case Ending::noPort:        engine().selectOutputPort (0); break;
            case Ending::offlineRender: processor->setNonRealtime (true); play (playing (70)); break;
            case Ending::audioStopped:  processor->releaseResources(); break;
            case Ending::closed:        processor.reset(); return;
        }
        ASSERT_TRUE (engine().getOutput().waitUntilDelivered (10000));
    }

    TwoInstruments instruments;
    ScopedMidiDeviceBackend twoInstruments { instruments };  // in place of the fixture's one
};

// The host plays notes with the pedals down, the wheels moved, expression lowered and pressure
// applied, a pedal going down in the last sample before the way ends; with a latency all of it
// still waits for its time when it does.
TEST_F (InstrumentAtRest, WhereverTheWayEndsTheInstrumentIsLeftFullyAtRest)
{
    for (const auto ending : { Ending::bypass, Ending::anotherPort, Ending::noPort, Ending::offlineRender, Ending::audioStopped, Ending::closed })
        for (const int latencyMs : { 0, 250 })
        {
            SCOPED_TRACE (juce::String (atRest::nameOf (ending)) + ", " + juce::String (latencyMs) + " ms");
            startOnA (latencyMs);
            instruments.a.clearReceived();
            play (playing (60));
            if (latencyMs == 0)
                ASSERT_TRUE (engine().getOutput().waitUntilDelivered (10000));
            end (ending);

            // The output's thread leaves the instrument at rest on its own time.
            eventually ([&] { return atRest::leftPlaying (instruments.a.getReceived()).empty(); }, 10000);
            EXPECT_EQ (atRest::leftPlaying (instruments.a.getReceived()), "");
            processor.reset();
        }
}

// A note the host played just after a program change waits with it while another thread holds
// the engine's lock. The way ends before the lock comes free: the program is still chosen, but
// the note, whose note-off the host sent while bypassed or rendering, never sounds.
TEST_F (InstrumentAtRest, ANoteThatWaitedBehindAProgramChangeDoesNotSoundAfterTheWayEnded)
{
    for (const auto ending : { Ending::bypass, Ending::offlineRender })
        for (const int latencyMs : { 0, 250 })
        {
            SCOPED_TRACE (juce::String (atRest::nameOf (ending)) + ", " + juce::String (latencyMs) + " ms");
            auto& p = startOnA (latencyMs);
            const ProgramLocation chosen { 1, (engine().getProgramLocation().program + 7) % 99 };
            instruments.a.clearReceived();
            {
                LockHolder holder (engine().lock);
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 32, chosen.bank), 0);
                midi.addEvent (juce::MidiMessage::programChange (1, chosen.program), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 100);
                play (midi);
                juce::MidiBuffer noteOff;
                noteOff.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
                if (ending == Ending::bypass)
                    play (noteOff, true);
                else
                {
                    p.setNonRealtime (true);
                    play (noteOff);
                }
                ASSERT_TRUE (holder.releaseInTime());
            }
            for (int b = 0; b < 1000 && engine().getProgramLocation().index() != chosen.index(); ++b)
                play ({});
            ASSERT_EQ (engine().getProgramLocation().index(), chosen.index());
            ASSERT_TRUE (engine().getOutput().waitUntilDelivered (10000));

            const auto onA = instruments.a.getReceived();
            for (const auto& r : onA)
                EXPECT_FALSE (r.message.isNoteOn()) << "the note that waited sounded: " << r.message.getDescription();
            EXPECT_EQ (atRest::leftPlaying (onA), "");
            EXPECT_EQ (instruments.a.getCurrentBank(), chosen.bank);
            EXPECT_EQ (instruments.a.getCurrentProgram(), chosen.program);
            processor.reset();
        }
}
