#include "engine/MidiCntrState.h"
#include "engine/MidiStatusChannel.h"
#include "engine/output/MidiOutputQueue.h"

using namespace EventCodes;

namespace
{
bool isBank (int bank) { return juce::isPositiveAndBelow (bank, SynthBankSet::numBanks); }
bool isSlot (int program) { return juce::isPositiveAndBelow (program, ProgramFormat::programsPerBank); }
}

double MidiCntrState::nowMs() const noexcept { return way.nowMs(); }

// An index beyond the eight banks names no program: nothing is selected or sent.
void MidiCntrState::selectProgram (int index, bool toDevice, bool toHost)
{
    if (! juce::isPositiveAndBelow (index, numProgramLocations))
        return;
    const int bank = index / ProgramFormat::programsPerBank, program = index % ProgramFormat::programsPerBank;
    way.takeSelection (Change::panelSelection, { nowMs(), bank, program, 0, channel(), toDevice });
    takeWaitingNow();
    if (toHost)
        tellHostOfProgram (bank, program);
}

void MidiCntrState::setProgramLocation (int index, int bank, int slot)
{
    if (index >= 0)
    {
        if (index >= numProgramLocations)
            return;
        bank = index / ProgramFormat::programsPerBank;
        slot = index % ProgramFormat::programsPerBank;
    }
    if (! isBank (bank) || ! isSlot (slot))
        return;
    way.takeSelection (Change::panelLocation, { nowMs(), bank, slot, 0, channel(), false });
    if (AudioThreads::isAudioThread())
        takeWaitingIfFree();
    else
        takeWaitingNow();
}

// A state restore or a choice from the host's program list, on whichever thread the host calls:
// in the state when the call returns, as a restore waits for the engine's lock anyway.
void MidiCntrState::replaceEditBuffer (const juce::uint8* record)
{
    way.takeEditBuffer (record);
    way.placeEverythingTakenWaiting();
    takeWaitingWithTheLock();
}

void MidiCntrState::tellHostOfProgram (int bank, int program)
{
    if (programChangeAutomation)
        broadcastParameterChange (PARAM_PROGRAM_NUMBER, bank * ProgramFormat::programsPerBank + program);
    queueController (hostMidiChannel, 32, bank);
    queueProgramChange (hostMidiChannel, program);
}

// Bank or program numbers beyond the bank set (from the instrument or a host) select nothing.
// Taken as the instrument took it (rule 4d); with program-change automation the host follows it.
void MidiCntrState::selectProgramFromDevice (int bank, int program, InstrumentSendTimes::Dating sent, bool evenIfCurrent)
{
    if ((bank >= 0 && ! isBank (bank)) || (program >= 0 && ! isSlot (program)))
        return;
    const bool taken = way.takeDeviceSelection ({ sent, resending(), bank, program, evenIfCurrent });
    takeWaitingIfFree();
    if (! taken || ! programChangeAutomation)
        return;
    const auto location = readBack (PARAM_PROGRAM_NUMBER);
    tellHostOfProgram (location / ProgramFormat::programsPerBank, location % ProgramFormat::programsPerBank);
}

// Read from the published index, so that no reader waits for `lock`; the location changes only
// where a barrier of the edit state log moves it (applyBarrier).
ProgramLocation MidiCntrState::getProgramLocation() const
{
    const auto index = locationIndex.load();
    return { index / ProgramFormat::programsPerBank, index % ProgramFormat::programsPerBank };
}

// Rule 4c: what the host set and the way has not placed yet, then what waits in the edit state
// log, then what the plug-in holds.
int MidiCntrState::readBack (int id) const
{
    if (id == PARAM_PROGRAM_NUMBER)
    {
        if (const auto unplaced = way.unplacedLocation())
            return *unplaced;
        if (const auto waiting = stateLog.waitingLocation())
            return ProgramLocation { waiting->first, waiting->second }.index();
        return getProgramLocation().index();
    }
    if (const auto unplaced = way.readUnplaced (id, publishedSlots()))
        return *unplaced;
    return readBackPlaced (id);
}

int MidiCntrState::readBackPlaced (int id) const
{
    if (const auto waiting = stateLog.readBack (id, publishedSlots()))
        return *waiting;
    return programBank.readPublishedEditByte (id);
}


//==============================================================================
// Rule 4a, 4b: taking what waits in the edit state log, in order.

// What the host set on a thread that found the placer's turn taken is placed first, so that a
// holder of the lock (a state save, a panel) finds every value set so far.
void MidiCntrState::takeWaitingChanges (void* engine)
{
    auto& self = *static_cast<MidiCntrState*> (engine);
    self.way.placeEverythingTaken();
    self.stateLog.takeWaiting ([&self] (const EditStateLog::Barrier& barrier, const juce::uint8* record) { self.applyBarrier (barrier, record); },
                               [&self] (int id, juce::uint8 value) { self.applyValue (id, value); });
}

// Every step copies in place: the audio thread may be the one taking.
void MidiCntrState::applyBarrier (const EditStateLog::Barrier& barrier, const juce::uint8* record)
{
    if (barrier.recordToSlot)
    {
        banks[barrier.bank].setProgramBytes (barrier.program, record);
        postEvent (EVENT_BANK_CHANGED);
    }
    if (barrier.movesLocation)
        placeProgramLocation (-1, barrier.bank, barrier.program);
    if (barrier.loadsSlot)
        programBank.setEditBufferFromSlot (banks[barrier.bank], barrier.program);
    if (barrier.recordToEditBuffer)
        programBank.setEditBufferRecord (record);
    if (barrier.changesEditBuffer())
        postEvent (EVENT_PROGRAM);
}

void MidiCntrState::applyValue (int id, juce::uint8 value)
{
    programBank.setEditBufferByte (id, value);
    postEvent (parameter (id, value));
}

// A thread that holds the lock already takes what waits itself: its letting go of an inner hold
// is not the last.
void MidiCntrState::takeWaitingNow()
{
    jassert (! AudioThreads::isAudioThread());
    takeWaitingWithTheLock();
}

void MidiCntrState::takeWaitingWithTheLock()
{
    if (lock.isHeldByCurrentThread())
        return takeWaitingChanges (this);
    const EngineLock::ScopedLockType sl (lock);
}

void MidiCntrState::takeWaitingIfFree()
{
    if (lock.isHeldByCurrentThread())
        return takeWaitingChanges (this);
    if (lock.tryEnter())
        lock.exit();
}

//==============================================================================
void MidiCntrState::handleChannelMessage (const juce::MidiMessage& m)
{
    const int channel = m.getChannel();
    if (m.isNoteOn())
        postNoteOnEvent (channel, m.getNoteNumber(), m.getVelocity());
    else if (m.isNoteOff (true))
        postNoteOffEvent (channel, m.getNoteNumber());
    else if (m.isController())
        handleController (m);
    else if (m.isPitchWheel())
        postPitchBendEvent (channel, m.getPitchWheelValue());
    else if (m.isProgramChange())
        selectProgramFromDevice (-1, m.getProgramChangeNumber(), sent);
}

// The instrument-to-host filter: NRPN controllers and system-exclusive messages stay with the
// engine; program selection is followed and passed on. A system-exclusive message may arrive
// in pieces, and only the first begins with F0: the others (data bytes, or a lone F7) stay too,
// or a dump in pieces would never be whole.
bool MidiCntrState::isDeviceMessageForwardable (const juce::MidiMessage& m)
{
    const auto firstByte = m.getRawDataSize() > 0 ? m.getRawData()[0] : 0;
    if (firstByte == ProgramFormat::sysexStart || firstByte == ProgramFormat::sysexEnd || firstByte < 0x80)
        return false;

    if (m.isController())
    {
        const int controller = m.getControllerNumber();
        if (controller == 6 || controller == 38 || controller == 98 || controller == 99)
            return false;
        if (controller == 32)  // as without the THRU option: the instrument reloaded the program in use too
            selectProgramFromDevice (m.getControllerValue(), -1, sent, true);
    }
    else if (m.isProgramChange())
        selectProgramFromDevice (-1, m.getProgramChangeNumber(), sent);
    return true;
}

void MidiCntrState::sendAtOnce (const juce::MidiMessage& message)
{
    way.takeMessage (message.getRawData(), message.getRawDataSize(), ports->getSysexChunkSize());
}

void MidiCntrState::sendNoteOnToDevice (int channel, int note, int velocity)
{
    if (juce::isPositiveAndBelow (note, 128) && channel <= 16)
        sendAtOnce (juce::MidiMessage::noteOn (statusChannel (channel), note, (juce::uint8) ((velocity & 0x80) != 0 ? 127 : velocity)));
}

void MidiCntrState::sendNoteOffToDevice (int channel, int note)
{
    if (juce::isPositiveAndBelow (note, 128) && channel <= 16)
        sendAtOnce (juce::MidiMessage::noteOff (statusChannel (channel), note, (juce::uint8) 0));
}

void MidiCntrState::sendControllerToDevice (int channel, int controller, int value)
{
    if (channel <= 16)
        sendAtOnce (juce::MidiMessage::controllerEvent (statusChannel (channel), controller & 0x7f, value & 0x7f));
}

void MidiCntrState::sendPitchBend (int channel, int value14)
{
    queuePitchBend (channel, value14);
    if (channel <= 16)
        sendAtOnce (juce::MidiMessage::pitchWheel (statusChannel (channel), value14 & 0x3fff));
}
