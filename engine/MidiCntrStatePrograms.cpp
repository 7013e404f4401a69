#include "engine/MidiCntrState.h"

using namespace EventCodes;

namespace
{
bool isBank (int bank) { return juce::isPositiveAndBelow (bank, SynthBankSet::numBanks); }
bool isSlot (int program) { return juce::isPositiveAndBelow (program, ProgramFormat::programsPerBank); }
}

// An index beyond the eight banks names no program: nothing is selected or sent.
void MidiCntrState::selectProgram (int index, bool toDevice, bool toHost)
{
    if (! juce::isPositiveAndBelow (index, numProgramLocations))
        return;

    int bank, program;
    {
        const EngineLock::ScopedLockType sl (lock);
        setProgramLocation (index);
        loadEditBufferFromSlot();
        bank = currentBank;
        program = currentProgram;
    }

    if (toHost)
        tellHostOfProgram (bank, program);
    if (toDevice && ports->outputOpen)
    {
        ports->sendController (midiChannel, 32, bank);
        ports->sendProgramChange (midiChannel, program);
    }
}

void MidiCntrState::tellHostOfProgram (int bank, int program)
{
    if (programChangeAutomation)
        broadcastParameterChange (PARAM_PROGRAM_NUMBER, bank * ProgramFormat::programsPerBank + program);
    queueController (hostMidiChannel, 32, bank);
    queueProgramChange (hostMidiChannel, program);
}

// The edit buffer := the program at the current location. Call with `lock` held.
void MidiCntrState::loadEditBufferFromSlot()
{
    dropPendingEditBytes();
    incomingNrpnQueue.clearQuick();  // the instrument's knobs turned before this belong to the program replaced
    programBank.setEditBufferFromSlot (banks[currentBank], currentProgram);
    postEvent (EVENT_PROGRAM);
}

// Bank or program numbers beyond the bank set (from the instrument or a host) select nothing.
void MidiCntrState::selectProgramFromDevice (int bank, int program, double arrivalMs)
{
    if (! isBank (bank) || ! isSlot (program))
        return;
    {
        const EngineLock::ScopedLockType sl (lock);
        if (program == currentProgram && bank == currentBank)
            return;
    }
    followDeviceSelection (bank * ProgramFormat::programsPerBank + program, arrivalMs);
}

// Unless the plug-in chose a program since the instrument's choice arrived (a choice waits here
// for `lock` while another thread holds it): the instrument takes the plug-in's after its own, so
// the plug-in keeps it. With program-change automation the host follows the instrument's choice;
// call without `lock` held, since the host is told through the cable.
void MidiCntrState::followDeviceSelection (int index, double arrivalMs)
{
    int bank, program;
    {
        const EngineLock::ScopedLockType sl (lock);
        if (ownChoiceMs > arrivalMs)
            return;
        placeProgramLocation (index);
        loadEditBufferFromSlot();
        bank = currentBank;
        program = currentProgram;
    }
    if (programChangeAutomation)
        tellHostOfProgram (bank, program);
    keepValuesInFlight();
}

// The instrument chose its program before the values the plug-in handed over and has not yet
// delivered: they land on the instrument after its choice, so they hold in the plug-in too.
void MidiCntrState::keepValuesInFlight()
{
    const EngineLock::ScopedLockType sl (lock);
    valuesInFlight.forEachDueAfter (ports->clockNowMs(), [this] (int byte, int value) { programBank.setEditBufferByte (byte, (juce::uint8) value); });
}

// Read from the published index, so that no reader waits for `lock`; every change of the
// location goes through setProgramLocation, which publishes it.
ProgramLocation MidiCntrState::getProgramLocation() const
{
    const auto index = locationIndex.load();
    return { index / ProgramFormat::programsPerBank, index % ProgramFormat::programsPerBank };
}

int MidiCntrState::readWithoutWaiting (int id) const
{
    if (id == PARAM_PROGRAM_NUMBER)
    {
        const auto current = getProgramLocation();
        const auto requested = requestedHostLocation.load();
        const auto base = requested >= 0 ? ProgramLocation { requested / ProgramFormat::programsPerBank, requested % ProgramFormat::programsPerBank }
                                         : current;
        const auto bank = pendingHostBank.load(), program = pendingHostProgram.load();
        return ProgramLocation { bank >= 0 ? bank : base.bank, program >= 0 ? program : base.program }.index();
    }
    if (const auto behind = valuesBehindSelection.read (id); behind >= 0)
        return behind;
    if (const auto pending = pendingEditBytes.read (id); pending >= 0)
        return pending;
    return programBank.readPublishedEditByte (id);
}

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
        selectProgramFromDevice (getProgramLocation().bank, m.getProgramChangeNumber(), ports->arrivalMsOf (m));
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
        if (const auto location = getProgramLocation(); controller == 32 && m.getControllerValue() != location.bank)
            selectProgramFromDevice (m.getControllerValue(), location.program, ports->arrivalMsOf (m));
    }
    else if (m.isProgramChange())
        selectProgramFromDevice (getProgramLocation().bank, m.getProgramChangeNumber(), ports->arrivalMsOf (m));
    return true;
}

void MidiCntrState::sendNoteOnToDevice (int channel, int note, int velocity)
{
    if (juce::isPositiveAndBelow (note, 128))
        ports->sendNoteOn (channel, note, velocity);
}

void MidiCntrState::sendNoteOffToDevice (int channel, int note)
{
    if (juce::isPositiveAndBelow (note, 128))
        ports->sendNoteOff (channel, note);
}

void MidiCntrState::sendPitchBend (int channel, int value14)
{
    queuePitchBend (channel, value14);
    ports->sendPitchBend (channel, value14);
}
