/*
 * Gives the session its direct hold on the engine: its programs and location, the options, the
 * panel's actions, the output, and a thread that keeps the engine's lock. Calls go either straight
 * to the processor and engine or through the panel, which creates the editor on first use and
 * leaves it open. The processor is borrowed, so it must outlive this object, and the probe
 * attached on opening is taken off on closing.
 */
#include "tests/timeline/SessionAccess.h"
#include "editor/MIDI_Setup.h"
#include "editor/MainComp.h"
#include "editor/TavrinAudioProcessorEditor.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "model/DSI_Program.h"

namespace randomSession
{
HeldLock::HeldLock (const EngineLock& lock, int forMs) : juce::Thread ("session lock holder"), engineLock (lock), holdMs (forMs)
{
    startThread();
    // Waits until the thread has the lock, 5 seconds at most. The thread writes taken before it
    // signals, so the time can be read after this wait.
    held.wait (5000);
}

HeldLock::~HeldLock() { letGo(); }

void HeldLock::letGo()
{
    // stopThread does not wake a wait on release, so without this signal the thread would sleep
    // until holdMs ran out.
    release.signal();
    stopThread (15000);
}

double HeldLock::letGoMs() const
{
    const auto at = letGoAt.load();
    // Zero means the lock has not been let go, so the planned end is given: taken at 2000 and held
    // for 300 gives 2300.
    return at > 0.0 ? at : taken + holdMs;
}

void HeldLock::run()
{
    {
        const EngineLock::ScopedLockType sl (engineLock);
        taken = nowMs();
        held.signal();
        release.wait (holdMs);
        // Stamped inside the lock's scope, so the true release comes just after this time.
        letGoAt = nowMs();
    }
}

//==============================================================================
SessionAccess::SessionAccess (TavrinAudioProcessor& plugIn) : processor (plugIn) {}

SessionAccess::~SessionAccess() { close(); }

MidiCntrState& SessionAccess::engine() const { return processor.midiState; }

void SessionAccess::open (HandOverLog& probe, bool clock)
{
    engine().programChangeAutomation = true;
    engine().clockEnabled = clock;
    engine().bankTransmitter.setPacing (0.0, 2);
    engine().aboutShownOnce = true;
    engine().settingsWereReset = false;
    probe.realClock = true;
    engine().setProbe (&probe);
}

void SessionAccess::close()
{
    // The session closes this explicitly and the destructor does so again, so each step has to
    // bear repeating, and the processor must still exist both times.
    editor.reset();
    engine().setProbe (nullptr);
}

int SessionAccess::hostIndexOf (int parameter) const
{
    return engine().hostParameterMap.hostIndexOfRow (engine().parameterTable.rowOfParameter (parameter));
}

int SessionAccess::maximumOf (int parameter) const
{
    return engine().parameterTable.getMaximum (engine().parameterTable.rowOfParameter (parameter));
}

juce::Array<juce::uint8> SessionAccess::editBuffer()
{
    // The returned array is built before the lock is released, so the copy is made wholly under
    // it. While a HeldLock has the lock, this call waits.
    const EngineLock::ScopedLockType sl (engine().lock);
    return engine().programBank.getEditBuffer();
}

Location SessionAccess::location() const { return Location::ofIndex (engine().getProgramLocation().index()); }

juce::Array<juce::uint8> SessionAccess::bankProgram (int bank, int slot)
{
    const EngineLock::ScopedLockType sl (engine().lock);
    return engine().banks[bank].getProgram (slot);
}

juce::Array<juce::uint8> SessionAccess::hostListProgram (int index)
{
    const EngineLock::ScopedLockType sl (engine().lock);
    return engine().programBank.getProgram (index);
}

bool SessionAccess::chooseOutput (const juce::String& name)
{
    // Refreshed first, so that the name is looked up in the current list; number 0 selects no
    // port.
    engine().ports->refreshOutputNames();
    const auto number = name.isEmpty() ? 0 : engine().findOutputPort (name);
    engine().selectOutputPort (number);
    return name.isEmpty() || number > 0;
}

bool SessionAccess::waitUntilDelivered (int timeoutMs) { return engine().getOutput().waitUntilDelivered (timeoutMs); }

void SessionAccess::sendNow (const juce::MidiMessage& message)
{
    engine().sendSysex (juce::MemoryBlock (message.getRawData(), (size_t) message.getRawDataSize()));
}

void SessionAccess::setOption (Option option, bool on)
{
    // The order must match Option, whose value is the index: clock is 2 and picks MIDISETUP_CLOCK.
    static constexpr int codes[] = { MIDISETUP_THRU_HOST_TO_OUT, MIDISETUP_THRU_IN_TO_HOST, MIDISETUP_CLOCK, MIDISETUP_PROGRAM_CHANGE };
    panel().handleMidiSetupEvent (codes[(int) option], on ? 1 : 0);
}

// As the channel menu sets it.
void SessionAccess::setChannel (int channel)
{
    engine().midiChannel = channel;
    engine().setSettingsByte (SettingsBlock::midiChannel, (juce::uint8) channel);
}

void SessionAccess::storeLatencies (const juce::Array<int>& delaysMs) { engine().storeSyncSettings (0, delaysMs); }

void SessionAccess::openEditor()
{
    if (editor == nullptr)
        editor.reset (processor.createEditor());
}

void SessionAccess::closeEditor() { editor.reset(); }

MainComp& SessionAccess::panel()
{
    openEditor();
    // The cast is unchecked and relies on createEditor making this type of editor.
    return static_cast<TavrinAudioProcessorEditor&> (*editor).getMainPanel();
}

// A knob of the panel: through the cable, as the panel's controls send it.
void SessionAccess::panelEdit (int parameter, int value) { processor.cableValueChanged (parameter, value, true, true, true); }

void SessionAccess::panelProgramChoice (Location to) { engine().selectProgram (to.index(), true, true); }

// The send menu's "edit buffer": the host's automated bytes first.
void SessionAccess::panelDump()
{
    // editBuffer gives the lock back on return, so this method does not hold it while sending.
    const auto record = editBuffer();
    const auto dump = DSI_Program::toEditBufferDump (record);
    engine().sendSysex (juce::MemoryBlock (dump.getRawDataPointer(), (size_t) dump.size()));
}

void SessionAccess::panelReceiveEditBuffer() { panel().requestEditBuffer(); }
void SessionAccess::panelReceiveBank (int bank) { panel().startTransfer (MidiCntrState::TRANSFER_RECEIVE_BANK, bank); }
void SessionAccess::panelSendBank (int bank) { panel().startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, bank); }

void SessionAccess::panelCancel()
{
    // panel() would create an editor just to cancel, so without one nothing is done.
    if (editor != nullptr)
        panel().cancelTransfer();
}

bool SessionAccess::transferRunning() const { return engine().transferBusy; }
bool SessionAccess::transferReceiving() const { return engine().transferReceiving; }
bool SessionAccess::transferFailed() const { return engine().transferFailure.load() != 0; }

// The lock stays taken until the returned object is let go or destroyed, or until forMs is up.
std::unique_ptr<HeldLock> SessionAccess::holdLock (int forMs) { return std::make_unique<HeldLock> (engine().lock, forMs); }
}
