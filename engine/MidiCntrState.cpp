#include "engine/MidiCntrState.h"
#include "model/AppDataFiles.h"
#include "model/BankLibraryImage.h"
#include "model/ui/PopupMenuPresenter.h"

MidiCntrState::MidiCntrState()
{
    // Room for the queues the audio thread writes or reads, so that it need not allocate.
    toHostQueue.ensureSize (16384);
    lock.setHolderDuty (&MidiCntrState::takeWaitingChanges, this);
    initialise();
}

MidiCntrState::~MidiCntrState()
{
    bankTransmitter.cancel();
    // Nothing may arrive from the instrument once saving and tearing down begin.
    ports->closeDevice (true, ports->inputIndex);

    // Another instance's hold of the files' locks is waited for once, BankStore::lockWaitMs in all,
    // and not at all when nothing is unsaved.
    const auto lockDeadline = juce::Time::getMillisecondCounterHiRes() + BankStore::lockWaitMs;
    settingsSaveRetry.cancel();
    saveSettings (lockDeadline);
    bankStore.stopAndSave (lockDeadline);
    // What still waits goes out before the output closes, as far as the device lets it in the
    // time the sender's stop allows.
    getOutput().stop();
    ports.reset();
}

void MidiCntrState::initialise()
{
    loadSaveSettings (0);

    const int channel = settingsBlock.getByte (SettingsBlock::midiChannel);
    midiChannel = juce::isPositiveAndNotGreaterThan (channel, 16) && channel != 0 ? channel : 1;
    settingsBlock.setByte (SettingsBlock::midiChannel, (juce::uint8) midiChannel.load());

    fillBanks();
    openPorts();
    bankStore.startWriting();
}

void MidiCntrState::fillBanks()
{
    bankStore.load();
    const EngineLock::ScopedLockType sl (lock);
    programBank.initialise (true);
}

// Call with `lock` held: the edit state log's barriers move the location (applyBarrier).
void MidiCntrState::placeProgramLocation (int index, int bank, int slot)
{
    if (index < 0)
    {
        currentBank = bank;
        currentProgram = slot;
    }
    else if (index < numProgramLocations)
    {
        currentBank = index / ProgramFormat::programsPerBank;
        currentProgram = index % ProgramFormat::programsPerBank;
    }
    locationIndex = ProgramLocation { currentBank, currentProgram }.index();
}

//==============================================================================
void MidiCntrState::resetSettings() { settingsBlock.reset(); }

void MidiCntrState::loadSaveSettings (int mode)
{
    const auto file = getPluginSettingsFile();

    // A save keeps the block as it is, even when the file has gone meanwhile.
    if (mode != 0)
    {
        saveSettings (0.0);
        return;
    }

    if (! file.exists())
    {
        settingsBlock.reset();
        saveSettings (0.0);
    }
    if (file.existsAsFile())
        settingsWereReset = ! settingsBlock.loadFrom (loadFileData (file));
}

// Waits for another instance's hold of the file's lock until the deadline (0: not at all, and a
// save that finds it held is tried again a moment later, without telling of a failure).
void MidiCntrState::saveSettings (double lockDeadlineMs)
{
    constexpr int retryDelayMs = 250;
    const auto file = getPluginSettingsFile();
    const auto waitMs = juce::jmax (0, (int) (lockDeadlineMs - juce::Time::getMillisecondCounterHiRes()));
    bool lockBusy = false;
    const bool saved = settingsBlock.saveTo (file, waitMs, &lockBusy);
    if (lockBusy && lockDeadlineMs == 0.0)
        settingsSaveRetry.schedule (retryDelayMs);
    else
        noteSaveResult (file, saved);
}

// A file stays told until a later save of that same file succeeds.
void MidiCntrState::noteSaveResult (const juce::File& file, bool saved)
{
    const juce::ScopedLock sl (unsavedFilesLock);
    if (saved)
        unsavedFiles.removeString (file.getFullPathName());
    else
        unsavedFiles.addIfNotAlreadyThere (file.getFullPathName());
}

// Both files live in the settings folder: their names and the folder's path once keep the notice
// short enough for a status line.
juce::String MidiCntrState::getSaveFailureNotice() const
{
    const juce::ScopedLock sl (unsavedFilesLock);
    if (unsavedFiles.isEmpty())
        return {};
    juce::StringArray names;
    for (const auto& path : unsavedFiles)
        names.add (juce::File (path).getFileName());
    return "Could not save " + names.joinIntoString (" and ") + " in " + juce::File (unsavedFiles[0]).getParentDirectory().getFullPathName();
}

juce::MemoryBlock MidiCntrState::buildBankLibraryImage() const
{
    const EngineLock::ScopedLockType sl (lock);
    return BankLibraryImage::build (banks);
}

//==============================================================================
void MidiCntrState::showChannelMenu (juce::Component* attachTo, std::function<void()> onChosen)
{
    juce::PopupMenu menu;
    for (int channel = 1; channel <= 16; ++channel)
        menu.addItem (channel, "Channel " + juce::String (channel));

    PopupMenuPresenter::show (std::move (menu), attachTo, [this, onChosen = std::move (onChosen)] (int result)
    {
        if (result < 1 || result > 16)
            return;
        midiChannel = result;
        settingsBlock.setByte (SettingsBlock::midiChannel, (juce::uint8) result);
        if (onChosen != nullptr)
            onChosen();
    });
}

//==============================================================================
namespace
{
constexpr int latencyMarkerValue = 333;
constexpr int defaultBufferRange = 402;
constexpr int numLatencyDelays = 7;

// Delays 0-5 are stored at 172-195, delay 6 after the buffer range.
int latencyDelayPosition (int index)
{
    return index < 6 ? SettingsBlock::latencyDelays + 4 * index : SettingsBlock::seventhLatencyDelay;
}
}

void MidiCntrState::storeSyncSettings (int range, const juce::Array<int>& delays)
{
    bufferRange = range;
    {
        const EngineLock::ScopedLockType sl (lock);
        latencyDelaysMs = delays;
    }
    publishLatencies();
    settingsBlock.setInt (SettingsBlock::latencyMarker, latencyMarkerValue);
    for (int i = 0; i < numLatencyDelays; ++i)
        settingsBlock.setInt (latencyDelayPosition (i), delays[i]);
    settingsBlock.setInt (SettingsBlock::bufferRange, range);
}

void MidiCntrState::loadSyncSettings()
{
    if (settingsBlock.getInt (SettingsBlock::latencyMarker) != latencyMarkerValue)
    {
        settingsBlock.setInt (SettingsBlock::latencyMarker, latencyMarkerValue);
        for (int i = 0; i < numLatencyDelays; ++i)
            settingsBlock.setInt (latencyDelayPosition (i), 0);
        settingsBlock.setInt (SettingsBlock::bufferRange, defaultBufferRange);
    }

    {
        const EngineLock::ScopedLockType sl (lock);
        latencyDelaysMs.clearQuick();
        for (int i = 0; i < numLatencyDelays; ++i)
            latencyDelaysMs.add (settingsBlock.getInt (latencyDelayPosition (i)));
    }
    publishLatencies();
    // Loading always leaves the buffer range off; only storeSyncSettings sets one.
    bufferRange = 0;
}

// The audio thread reads the latencies from here, without the lock.
void MidiCntrState::publishLatencies()
{
    const EngineLock::ScopedLockType sl (lock);
    for (int i = 0; i < (int) latencyByIndexMs.size(); ++i)
        latencyByIndexMs[(size_t) i] = juce::isPositiveAndBelow (i, latencyDelaysMs.size()) ? latencyDelaysMs.getUnchecked (i) : 0;
}

int MidiCntrState::getLatencyMs (int index) const
{
    if (bufferRange >= 100 || ! juce::isPositiveAndBelow (index, (int) latencyByIndexMs.size()))
        return 0;
    return latencyByIndexMs[(size_t) index];
}

//==============================================================================
float MidiCntrState::getPanelScaleSetting() const
{
    const auto scale = (float) settingsBlock.getInt (SettingsBlock::panelScale) / 1000.0f;
    return scale < 0.1f || scale > 1.0f ? 1.0f : scale;
}

void MidiCntrState::setPanelScaleSetting (float scale)
{
    // Rounded, not truncated: a scale read back and stored again keeps its value, so the panel
    // does not shrink a little at every opening.
    settingsBlock.setInt (SettingsBlock::panelScale, juce::roundToInt (scale * 1000.0f));
}

namespace
{
// How one editor dimension is chosen: the stored size while it is above the least and fits the
// display, else the size preferred for the layout if it fits, else a last resort.
struct EditorDimensionRule
{
    int leastStored;
    int preferredCompact, preferredWide;     // layout byte not 0, and 0
    int lastResortLayoutAboveOne, lastResort;   // layout byte above 1, and otherwise
};

constexpr EditorDimensionRule heightRule { 298, 902, 882, 882, 700 };
constexpr EditorDimensionRule widthRule { 454, 1190, 2426, 2426, 1000 };

int chooseEditorDimension (const EditorDimensionRule& rule, int stored, int available, int layout)
{
    if (stored > rule.leastStored && stored < available)
        return stored;

    const auto preferred = layout != 0 ? rule.preferredCompact : rule.preferredWide;
    if (preferred < available)
        return preferred;
    return layout > 1 ? rule.lastResortLayoutAboveOne : rule.lastResort;
}
}

int MidiCntrState::getEditorHeightSetting() const
{
    return chooseEditorDimension (heightRule, settingsBlock.getInt (SettingsBlock::editorHeight),
                                  displayArea.getHeight(), getLayoutByte());
}

int MidiCntrState::getEditorWidthSetting() const
{
    return chooseEditorDimension (widthRule, settingsBlock.getInt (SettingsBlock::editorWidth),
                                  displayArea.getWidth(), getLayoutByte());
}
