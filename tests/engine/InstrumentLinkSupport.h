#pragma once

#include "tests/common/EngineFixture.h"

/** An engine connected to the simulated instrument, with a panel listening to its events. */
class InstrumentLink : public EngineFixture
{
protected:
    void SetUp() override
    {
        writePortChoiceForInstrument();
        startEngine();
        panel = std::make_unique<EventRecorder> (*engine);
    }

    void TearDown() override
    {
        panel.reset();
        stopEngine();
    }

    MidiCntrState& e() { return *engine; }

    // Every code posted so far, in order.
    juce::Array<EventCode> codes()
    {
        panel->codes.addArray (engine->takeEvents());
        return panel->codes;
    }


    juce::Array<juce::uint8> bankProgram (int bank, int slot)
    {
        const EngineLock::ScopedLockType sl (engine->lock);
        return engine->banks[bank].getProgram (slot);
    }

    juce::Array<juce::uint8> editBuffer()
    {
        const EngineLock::ScopedLockType sl (engine->lock);
        return engine->programBank.getEditBuffer();
    }

    // What the instrument received from index `from` on, one text per message ("cc99=0", "pc6"),
    // once everything sent so far has arrived.
    juce::StringArray receivedFrom (size_t from = 0)
    {
        juce::StringArray texts;
        EXPECT_TRUE (sendMarkerAfterEverything (e()));
        const auto received = instrument.receivedBeforeMarker (5000).value_or (std::vector<SimulatedInstrument::Received> {});
        for (size_t i = from; i < received.size(); ++i)
            texts.add (describe (received[i].message));
        return texts;
    }

    static juce::String describe (const juce::MidiMessage& m)
    {
        if (m.isController())
            return "cc" + juce::String (m.getControllerNumber()) + "=" + juce::String (m.getControllerValue());
        if (m.isProgramChange())
            return "pc" + juce::String (m.getProgramChangeNumber());
        if (m.isNoteOn())
            return "on" + juce::String (m.getNoteNumber());
        if (m.isPitchWheel())
            return "bend" + juce::String (m.getPitchWheelValue());
        return juce::String::toHexString (m.getRawData(), juce::jmin (6, m.getRawDataSize()));
    }

    void instrumentSends (std::initializer_list<juce::uint8> bytes)
    {
        instrument.sendToHost (juce::MidiMessage (bytes.begin(), (int) bytes.size()));
    }

    std::unique_ptr<EventRecorder> panel;
};

// A program record of 1024 bytes, random but the same for the same seed.
inline juce::Array<juce::uint8> recordOf (int seed)
{
    juce::Array<juce::uint8> record;
    juce::Random random (seed);
    for (int i = 0; i < 1024; ++i)
        record.add ((juce::uint8) random.nextInt (256));
    return record;
}
