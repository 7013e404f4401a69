#include "editor/MainComp.h"
#include "editor/MIDI_Setup.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "model/PortSettingsFile.h"

namespace
{
// The engine option and settings byte each option of the overlay drives.
struct OptionBinding
{
    int code;
    void (*set) (MidiCntrState& engine, bool on);
    int settingsByte;
};

const OptionBinding optionBindings[] = {
    { MIDISETUP_THRU_HOST_TO_OUT, [] (MidiCntrState& e, bool on) { e.setThruHostToOut (on); },         SettingsBlock::hostThruToInstrument },
    { MIDISETUP_CLOCK,            [] (MidiCntrState& e, bool on) { e.clockEnabled = on; },             SettingsBlock::midiClock },
    { MIDISETUP_THRU_IN_TO_HOST,  [] (MidiCntrState& e, bool on) { e.thruInToHost = on; },             SettingsBlock::instrumentThruToHost },
    { MIDISETUP_PROGRAM_CHANGE,   [] (MidiCntrState& e, bool on) { e.programChangeAutomation = on; }, SettingsBlock::programChangeAutomation },
};
} // namespace

void MainComp::handleMidiSetupEvent (int code, int value)
{
    if (code == MIDISETUP_CONNECTION_CHECK)
    {
        if (engine.connectionCheck)
            showMidiScan (false);
        showMidiScan (true);
        return;
    }

    bool handled = code == MIDISETUP_OK;
    for (const auto& option : optionBindings)
    {
        if (option.code != code)
            continue;
        option.set (engine, value == 1);
        engine.setSettingsByte (option.settingsByte, value == 1 ? 1 : 0);
        handled = true;
    }
    if (code == MIDISETUP_INPUT_PORT || code == MIDISETUP_OUTPUT_PORT)
    {
        choosePort (code == MIDISETUP_INPUT_PORT, value);
        handled = true;
    }
    if (! handled)
        return;

    engine.sendIdentityRequest();
    engine.loadSaveSettings (1);
    showSettingsSaveResult();

    // While the write dialog is open the overlay stays, and so does its flag: clearing the flag
    // would leave an overlay on screen that no command can close any more.
    if (code == MIDISETUP_OK && ! writeDialogShown)
        showMidiSetup (false);
}

void MainComp::choosePort (bool isInput, int entry)
{
    if (midiSetup == nullptr)
        return;

    // The device list may have changed since the overlay listed it: the port is chosen by its
    // name, so a position never opens another device. A device that has gone stays chosen (it
    // is stored in the port settings) but closed.
    const auto name = (isInput ? midiSetup->inputNames : midiSetup->outputNames)[entry];
    auto& ports = *engine.ports;
    if (isInput)
        ports.refreshInputNames();
    else
        ports.refreshOutputNames();

    const int number = entry == 0 ? 0 : (isInput ? engine.findInputPort (name) : engine.findOutputPort (name));
    if (isInput)
        engine.selectInputPort (number);
    else
        engine.selectOutputPort (number);
    if (entry > 0 && number == 0)
        engine.portSettings.set (isInput ? PortSettingsFile::inputName : PortSettingsFile::outputName, name);

    if (isInput)
    {
        midiSetup->selectedInput = entry;
        midiSetup->inputOpen = ports.inputOpen;
    }
    else
    {
        midiSetup->selectedOutput = entry;
        midiSetup->outputOpen = ports.outputOpen;
    }
    midiSetup->repaint (40, 20, 750, 250);
}
