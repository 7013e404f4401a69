#pragma once

#include "engine/host/TavrinAudioProcessor.h"
#include "model/DSI_Program.h"
#include "tests/common/LockHolder.h"
#include <cmath>
#include <functional>

// Every reach of the tests of the way to the instrument into the engine's own members, in one
// place: the panel's calls, the MIDI settings, the engine's lock, and what the plug-in itself
// holds. The tests drive everything else through the processor's host interface and the
// simulated instrument, and measure where the instrument receives it, so that a new layout of
// the engine changes this header alone.
namespace way
{
//==============================================================================
// The MIDI settings, as the settings panel sets them.

// The latency of what the host plays, the same at every sample rate.
inline void setLatency (TavrinAudioProcessor& p, int latencyMs)
{
    juce::Array<int> delays;
    delays.insertMultiple (0, latencyMs, 7);  // one for each sample rate
    p.midiState.storeSyncSettings (0, delays);
}

// An option of the settings panel ticked or unticked, with the rest of what the panel does then.
inline void setMidiSetupOption (TavrinAudioProcessor& p, const std::function<void (MidiCntrState&)>& set, int settingsByte, bool ticked)
{
    auto& engine = p.midiState;
    set (engine);
    engine.setSettingsByte (settingsByte, ticked ? 1 : 0);
    engine.sendIdentityRequest();
    engine.loadSaveSettings (1);
}

// "THRU: Host -> MIDI Out Port".
inline void setHostThru (TavrinAudioProcessor& p, bool ticked)
{
    setMidiSetupOption (p, [ticked] (MidiCntrState& e) { e.setThruHostToOut (ticked); }, SettingsBlock::hostThruToInstrument, ticked);
}

// "MIDI Clock"; the ticks follow it from the next preparation to play.
inline void setClockOption (TavrinAudioProcessor& p, bool ticked)
{
    setMidiSetupOption (p, [ticked] (MidiCntrState& e) { e.clockEnabled = ticked; }, SettingsBlock::midiClock, ticked);
}

//==============================================================================
// The panel.

inline void panelChoosesProgram (TavrinAudioProcessor& p, ProgramLocation to) { p.midiState.selectProgram (to.index(), true, true); }
inline void panelEdits (TavrinAudioProcessor& p, int parameterId, int value) { p.cableValueChanged (parameterId, value, false, true, true); }
// "Receive": the instrument is asked for its edit buffer.
inline void panelReceives (TavrinAudioProcessor& p) { p.midiState.sendDumpRequest (MidiCntrState::DUMP_REQUEST_EDIT_BUFFER, 0, 0); }

// The edit buffer sent to the instrument from the panel's program menu.
inline void panelSendsEditBuffer (TavrinAudioProcessor& p)
{
    auto& engine = p.midiState;
    juce::Array<juce::uint8> dump;
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        dump = DSI_Program::toEditBufferDump (engine.programBank.getEditBuffer());
    }
    engine.sendSysex (juce::MemoryBlock (dump.getRawDataPointer(), (size_t) dump.size()));
}

//==============================================================================
// The host's parameters, as a host sets and reads them: a fraction of the row's maximum.

inline int maximumOf (TavrinAudioProcessor& p, int parameterId)
{
    return p.midiState.parameterTable.getMaximum (p.midiState.parameterTable.rowOfParameter (parameterId));
}

inline int hostIndexOf (TavrinAudioProcessor& p, int parameterId)
{
    return p.midiState.hostParameterMap.hostIndexOfRow (p.midiState.parameterTable.rowOfParameter (parameterId));
}

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
inline void hostSets (TavrinAudioProcessor& p, int parameterId, int value)
{
    p.setParameter (hostIndexOf (p, parameterId), (float) value / (float) maximumOf (p, parameterId));
}

inline int hostReadsBack (TavrinAudioProcessor& p, int parameterId)
{
    return (int) std::lround (p.getParameter (hostIndexOf (p, parameterId)) * (float) maximumOf (p, parameterId));
}
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// The program byte an NRPN of the instrument sets.
inline int parameterOfNrpn (TavrinAudioProcessor& p, int nrpn) { return p.midiState.nrpnMap.parameterOfNrpn (nrpn); }

//==============================================================================
// What the plug-in itself holds.

inline ProgramLocation plugInsProgram (TavrinAudioProcessor& p) { return p.midiState.getProgramLocation(); }

inline juce::Array<juce::uint8> plugInsEditBuffer (TavrinAudioProcessor& p)
{
    const EngineLock::ScopedLockType sl (p.midiState.lock);
    return p.midiState.programBank.getEditBuffer();
}

// A program of the plug-in's copy of the instrument's banks.
inline juce::Array<juce::uint8> plugInsStoredProgram (TavrinAudioProcessor& p, ProgramLocation at)
{
    const EngineLock::ScopedLockType sl (p.midiState.lock);
    return p.midiState.banks[at.bank].getProgram (at.program);
}

//==============================================================================
// Threads and the output.

// Another thread (the panel's, the library's, the bank store's at work) holds the engine's lock
// until released, or for ten seconds.
class AnotherThreadHoldsTheEnginesLock : public LockHolder<EngineLock>
{
public:
    explicit AnotherThreadHoldsTheEnginesLock (TavrinAudioProcessor& p) : LockHolder<EngineLock> (p.midiState.lock) {}
};

// Plays blocks until this thread has the engine's lock, then one more while it holds it, so that
// this block surely finds the lock free and makes what the host's earlier blocks left waiting for
// it; false when another thread (the bank store's, on a busy machine) kept it for five seconds.
inline bool playBlocksUntilOneFindsTheLockFree (TavrinAudioProcessor& p, const std::function<void()>& playBlock)
{
    auto& lock = p.midiState.lock;
    const auto endMs = juce::Time::getMillisecondCounterHiRes() + 5000.0;
    while (! lock.tryEnter())
    {
        if (juce::Time::getMillisecondCounterHiRes() > endMs)
            return false;
        playBlock();
    }
    playBlock();
    lock.exit();
    return true;
}

// Waits until the output has delivered everything handed to it; false after the timeout.
inline bool outputDeliversEverything (TavrinAudioProcessor& p, int timeoutMs) { return p.midiState.getOutput().waitUntilDelivered (timeoutMs); }
}
