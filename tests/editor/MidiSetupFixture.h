#pragma once

#include "editor/AppBar.h"
#include "editor/MIDI_Setup.h"
#include "editor/MainComp.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "tests/common/ScriptedMenuPresenter.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/common/MessageLoopWait.h"
#include "tests/controls/PictureTestSupport.h"
#include "tests/controls/WidgetTestSupport.h"
#include <gtest/gtest.h>

/** A processor and its main panel in a temporary settings folder, with the simulated instrument
    as the only MIDI devices, and the MIDI settings overlay opened by the MIDI command. Menus are
    answered through a scripted presenter. */
class MidiSetupFixture : public ::testing::Test
{
protected:
    using MouseDriver = WidgetTestSupport::MouseDriver;

    void SetUp() override { folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName); }

    void TearDown() override
    {
        mainComp.reset();
        processor.reset();
    }

    MidiCntrState& start (double sampleRate = 44100.0)
    {
        processor = std::make_unique<TavrinAudioProcessor>();
        prepare (sampleRate);
        auto& engine = processor->midiState;
        // The first panel's about box and the first-start connection check are other panels' business.
        engine.aboutShownOnce = true;
        engine.settingsWereReset = false;
        mainComp = std::make_unique<MainComp> (processor.get());
        return engine;
    }

    MidiCntrState& engine() { return processor->midiState; }

    // As a host prepares the processor for a sample rate.
    void prepare (double sampleRate)
    {
        processor->setRateAndBufferSizeDetails (sampleRate, 512);
        processor->prepareToPlay (sampleRate, 512);
    }

    MIDI_Setup& openOverlay()
    {
        mainComp->handleCommand (CMD_MIDI);
        EXPECT_TRUE (mainComp->midiSetupShown);
        return *mainComp->midiSetup;
    }

    void pressOk()
    {
        MouseDriver (overlay().okButton).click (5, 5);
        EXPECT_TRUE (waitUntil ([this] { return mainComp->midiSetup == nullptr; }));
    }

    MIDI_Setup& overlay() { return *mainComp->midiSetup; }

    /** Runs the message loop until the condition holds; false when it has not after the timeout. */
    template <typename Condition>
    static bool waitUntil (Condition condition, int timeoutMs = 10000)
    {
        return runMessagesUntil (condition, timeoutMs);
    }

    bool instrumentReceived (std::function<bool (const juce::MidiMessage&)> match, int timeoutMs = 10000)
    {
        return waitUntil ([&] {
            for (const auto& r : instrument.getReceived())
                if (match (r.message))
                    return true;
            return false;
        }, timeoutMs);
    }

    static bool isIdentityRequest (const juce::MidiMessage& m)
    {
        const juce::uint8 request[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
        return m.getRawDataSize() == 6 && std::memcmp (m.getRawData(), request, 6) == 0;
    }

    static juce::Image snapshot (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    ScriptedMenuPresenter menus;
    std::unique_ptr<TavrinAudioProcessor> processor;
    std::unique_ptr<MainComp> mainComp;
};
