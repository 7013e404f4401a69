#pragma once

#include "editor/EditorPanel.h"
#include "editor/MainComp.h"
#include "editor/TavrinAudioProcessorEditor.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "model/NrpnMap.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/controls/WidgetTestSupport.h"
#include "tests/editor/PanelTestSupport.h"
#include <gtest/gtest.h>

// The whole editor on the real processor, whose MIDI ports are the simulated instrument: what a
// user of the panel's sections touches, and what the instrument and the host see of it.
namespace SectionsTestSupport
{
using PanelTestSupport::waitUntil;

/** The NRPNs (number, value) among the controllers the instrument has received, in order. */
inline std::vector<std::pair<int, int>> receivedNrpns (const SimulatedInstrument& instrument)
{
    std::vector<std::pair<int, int>> nrpns;
    int msb = 0, lsb = 0, dataMsb = 0;
    for (const auto& r : instrument.getReceived())
    {
        const auto& m = r.message;
        if (! m.isController())
            continue;
        switch (m.getControllerNumber())
        {
            case 99: msb = m.getControllerValue(); break;
            case 98: lsb = m.getControllerValue(); break;
            case 6:  dataMsb = m.getControllerValue(); break;
            case 38: nrpns.emplace_back (msb * 128 + lsb, dataMsb * 128 + m.getControllerValue()); break;
            default: break;
        }
    }
    return nrpns;
}

/** The controllers (number, value) the instrument has received, in order. */
inline std::vector<std::pair<int, int>> receivedControllers (const SimulatedInstrument& instrument)
{
    std::vector<std::pair<int, int>> controllers;
    for (const auto& r : instrument.getReceived())
        if (r.message.isController())
            controllers.emplace_back (r.message.getControllerNumber(), r.message.getControllerValue());
    return controllers;
}

/** The processor with the simulated instrument as its ports and its editor open. Layout mode and
    panel scale are written into the settings before the editor is built. */
class EditorRig
{
public:
    explicit EditorRig (int layoutMode = 0, float panelScale = 1.0f)
    {
        folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
        processor = std::make_unique<TavrinAudioProcessor>();
        engine().setSettingsByte (SettingsBlock::layoutMode, (juce::uint8) layoutMode);
        engine().setPanelScaleSetting (panelScale);
        editor.reset (processor->createEditorIfNeeded());
    }

    ~EditorRig()
    {
        editor.reset();
        processor.reset();
    }

    MidiCntrState& engine() { return processor->midiState; }
    MainComp& mainPanel() { return static_cast<TavrinAudioProcessorEditor&> (*editor).getMainPanel(); }
    EditorPanel& panel() { return *mainPanel().editorPanel; }
    GroupClass& section (int sectionId) { return *panel().sections[sectionId]; }

    HlvCont& control (int sectionId, int parameterId)
    {
        auto* found = section (sectionId).findControl (parameterId);
        jassert (found != nullptr);
        return *found;
    }

    int editBufferByte (int parameterId)
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        return engine().programBank.getEditBufferByte (parameterId);
    }

    /** Puts a value into the edit buffer and shows the whole program, as a program replaced
        on the plug-in's side would, without any MIDI. */
    void showProgramValue (int parameterId, int value)
    {
        {
            const EngineLock::ScopedLockType sl (engine().lock);
            engine().programBank.setEditBufferByte (parameterId, (juce::uint8) value);
        }
        panel().refreshAll();
    }

    /** True once the instrument has received the NRPN of parameterId with this value. */
    bool instrumentReceives (int parameterId, int value, int timeoutMs = 10000)
    {
        const auto expected = std::make_pair (nrpnMap.nrpnOfParameter (parameterId), value);
        return waitUntil ([&]
        {
            const auto nrpns = receivedNrpns (instrument);
            return std::find (nrpns.begin(), nrpns.end(), expected) != nrpns.end();
        }, timeoutMs);
    }

    /** The instrument turns one of its own parameters: an NRPN towards the plug-in. */
    void instrumentSendsNrpn (int parameterId, int value)
    {
        const auto nrpn = nrpnMap.nrpnOfParameter (parameterId);
        for (auto [controller, data] : { std::pair (99, nrpn / 128), std::pair (98, nrpn % 128),
                                         std::pair (6, value / 128), std::pair (38, value % 128) })
            instrument.sendToHost (juce::MidiMessage::controllerEvent (SimulatedInstrument::receiveChannel, controller, data));
    }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    std::unique_ptr<TavrinAudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const NrpnMap nrpnMap;
};
} // namespace SectionsTestSupport
