#include "engine/MidiCntrState.h"
#include "model/AppDataFiles.h"
#include "model/PortSettingsFile.h"

void MidiCntrState::openPorts()
{
    ports = std::make_unique<MIDI_PORTS_Control> (*this, [this] (std::shared_ptr<MidiOutputDevice> device) { way.setOutput (std::move (device)); });
    initPortSettings (0);

    if (const auto n = findInputPort (portSettings[PortSettingsFile::inputName]); n >= 1)
    {
        ports->updateDeviceList (true);
        ports->openPort (true, n - 1);
    }
    if (const auto m = findOutputPort (portSettings[PortSettingsFile::outputName]); m >= 1)
    {
        ports->updateDeviceList (false);
        ports->openPort (false, m - 1);
    }

    clockEnabled = settingsBlock.isOn (SettingsBlock::midiClock);
    thruInToHost = settingsBlock.isOn (SettingsBlock::instrumentThruToHost);
    programChangeAutomation = settingsBlock.isOn (SettingsBlock::programChangeAutomation);
    setThruHostToOut (true);  // whatever byte 4 holds; the MIDI settings panel changes it afterwards

    loadSyncSettings();
}

void MidiCntrState::initPortSettings (int mode)
{
    // Only the first four entries mean anything; re-running keeps them.
    if (portSettings.size() < PortSettingsFile::numFields)
        PortSettingsFile::appendDefaults (portSettings);

    if (! getMidiPortsFile().existsAsFile())
        savePortSettings();
    if (getMidiPortsFile().existsAsFile())
    {
        if (mode == 0)
            loadPortSettings();
        else
            savePortSettings();
    }
}

// A file that exists but cannot be read keeps the defaults in use, and the file as it is.
void MidiCntrState::loadPortSettings()
{
    const auto content = readFileContent (getMidiPortsFile());
    if (content.state == FileContent::State::unreadable)
        return;
    if (content.data.getSize() < 3)
    {
        savePortSettings();
        return;
    }
    if (const auto option = PortSettingsFile::read (content.data, portSettings); option != 0)
        ports->sysexSizeOption = option;
}

// Never over a file that could not be read: it may hold a choice this instance never saw.
void MidiCntrState::savePortSettings()
{
    portSettings.set (PortSettingsFile::sysexOption, juce::String (ports->sysexSizeOption.load()));
    const auto file = getMidiPortsFile();
    noteSaveResult (file, readFileContent (file).state != FileContent::State::unreadable
                              && replaceFileWithData (file, PortSettingsFile::build (portSettings)));
}

void MidiCntrState::selectInputPort (int number) { selectPort (true, number); }
void MidiCntrState::selectOutputPort (int number) { selectPort (false, number); }

void MidiCntrState::selectPort (bool isInput, int number)
{
    const auto& names = isInput ? ports->inputNames : ports->outputNames;
    const auto setting = isInput ? PortSettingsFile::inputName : PortSettingsFile::outputName;
    if (number == 0)
        portSettings.set (setting, "NONE");
    else if (juce::isPositiveAndNotGreaterThan (number, names.size()))
        portSettings.set (setting, names[number - 1]);

    // Choosing the port in use changes nothing; choosing none closes it at once. Another input
    // closes the one in use first; another output takes its place (openOutputDevice).
    if (number >= 1 && ports->isOpen (isInput, number - 1))
        return;
    const auto inUse = isInput ? ports->inputIndex : ports->outputIndex;
    if (inUse >= 0 && (isInput || number == 0))
        ports->closeDevice (isInput, inUse);

    if (number >= 1)
    {
        ports->updateDeviceList (isInput);
        ports->openPort (isInput, number - 1);
    }
}
