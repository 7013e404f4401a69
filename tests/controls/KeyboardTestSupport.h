#pragma once

#include "../common/SimulatedInstrument.h"
#include "../common/TemporarySettingsFolder.h"
#include "PictureTestSupport.h"
#include "controls/HlvGrid.h"
#include "engine/host/TavrinAudioProcessor.h"
#include <gtest/gtest.h>

namespace juce
{
// Readable test failures for lists of texts.
inline void PrintTo (const StringArray& texts, std::ostream* os) { *os << "[" << texts.joinIntoString (" | ") << "]"; }
}

// Support for the keyboard and program-grid tests: the processor with its engine on their real
// threads, whose MIDI ports are a simulated instrument, and mouse events for driving components
// directly.
namespace KeyboardTestSupport
{
// A short description of a channel message for comparing sequences: "on 1 60 100", "off 1 60",
// "cc 1 1 64", "bend 1 8192".
inline juce::String describe (const juce::MidiMessage& m)
{
    const auto ch = juce::String (m.getChannel());
    if (m.isNoteOn (true) && m.getVelocity() > 0)
        return "on " + ch + " " + juce::String (m.getNoteNumber()) + " " + juce::String (m.getVelocity());
    if (m.isNoteOff (true))
        return "off " + ch + " " + juce::String (m.getNoteNumber());
    if (m.isController())
        return "cc " + ch + " " + juce::String (m.getControllerNumber()) + " " + juce::String (m.getControllerValue());
    if (m.isPitchWheel())
        return "bend " + ch + " " + juce::String (m.getPitchWheelValue());
    return m.getDescription();
}

inline juce::StringArray describeAll (const std::vector<juce::MidiMessage>& messages)
{
    juce::StringArray texts;
    for (const auto& m : messages)
        texts.add (describe (m));
    return texts;
}

// The processor and its engine with the simulated instrument chosen as input and output port.
class EngineWithInstrument
{
public:
    EngineWithInstrument()
    {
        folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
        processor = std::make_unique<TavrinAudioProcessor>();
        engine = &processor->midiState;
    }

    // Waits until `count` messages have left the engine's output and returns them all.
    std::vector<juce::MidiMessage> receivedAfter (int count)
    {
        instrument.waitForReceived (count, 2000);
        std::vector<juce::MidiMessage> messages;
        for (const auto& r : instrument.getReceived())
            messages.push_back (r.message);
        return messages;
    }

    // Waits for the expected number of messages, then a moment longer so that any extra message
    // shows up too, and returns everything received.
    juce::StringArray receivedSettled (int expectedCount)
    {
        instrument.waitForReceived (expectedCount, 2000);
        juce::Thread::sleep (50);
        return describeAll (receivedAfter (0));
    }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    std::unique_ptr<TavrinAudioProcessor> processor;
    MidiCntrState* engine = nullptr;  // the processor's
};

inline juce::MouseEvent mouseEvent (juce::Component& target, float x, float y,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, { x, y }, now, 1, false);
}

inline void press (juce::Component& c, float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDown (mouseEvent (c, x, y, mods));
}
inline void drag (juce::Component& c, float x, float y) { c.mouseDrag (mouseEvent (c, x, y)); }
inline void release (juce::Component& c, float x, float y) { c.mouseUp (mouseEvent (c, x, y, {})); }

inline void turnWheel (juce::Component& c, float deltaY, float y = 10.0f)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    c.mouseWheelMove (mouseEvent (c, 10.0f, y, {}), details);
}

// Counts change messages once they are delivered (they are asynchronous).
struct DeliveredChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Records what reaches the processor's side of the parameter broadcast.
struct CableRecorder : CableListener
{
    void cableValueChanged (int id, int value, bool endGestureNow, bool sendNrpn, bool postEvent) override
    {
        calls.add (juce::String (id) + "=" + juce::String (value)
                   + (endGestureNow || ! sendNrpn || ! postEvent ? " (flags)" : ""));
    }
    juce::StringArray calls;
};

inline juce::Image snapshot (juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, scale);
}

using PictureTestSupport::writeForViewing;

// A grid set up the way the bank view sets up its own, 322 pixels high (7 rows).
inline void setUpAsBankGrid (HlvGrid& grid, int width)
{
    grid.setColumns ({ 50, 140, 100, 0 });
    grid.setDefaultMetrics();
    grid.setDefaultColours();
    grid.scrollBarWidth = 32;
    grid.setMode (HlvGrid::GRID_MODE_BANK, 0);
    grid.setBounds (0, 0, width, 322);
}
}
