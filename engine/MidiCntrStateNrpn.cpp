#include "engine/MidiCntrState.h"

using namespace EventCodes;

namespace
{
constexpr int nrpnMsbController = 99, nrpnLsbController = 98, dataMsbController = 6, dataLsbController = 38;
constexpr int maximumQueuedNrpns = 4096;

int sliderController (int id)
{
    static constexpr int controllers[] = { 14, 15, 17 };
    return controllers[id - PARAM_SLIDER_1];
}

// An NRPN as four controllers on one channel (1-16).
std::array<juce::uint8, MidiOutputSender::nrpnBytes> nrpnControllers (int channel, int nrpn, int value)
{
    const auto status = (juce::uint8) (0xb0 | (channel - 1));
    return { status, (juce::uint8) nrpnMsbController, (juce::uint8) ((nrpn >> 7) & 0x7f),
             status, (juce::uint8) nrpnLsbController, (juce::uint8) (nrpn & 0x7f),
             status, (juce::uint8) dataMsbController, (juce::uint8) ((value >> 7) & 0x7f),
             status, (juce::uint8) dataLsbController, (juce::uint8) (value & 0x7f) };
}
}

// The NRPN goes out whole; the output leaves out what the instrument already holds from the NRPN
// before it on the wire (see MidiOutputSender). Each producing side remembers only the parameter
// it sent last, so that the output may give up a repeated parameter's values first: the audio
// thread its own, without a lock, and the other threads theirs, under a lock the audio thread
// never takes.
void MidiCntrState::sendParameterNrpn (int id, int value, bool hostValue)
{
    if (ownsAudioSide())
        return sendAudioParameterNrpn (id, value, ports->audioDueAt (0));

    const auto nrpn = nrpnMap.nrpnOfParameter (id);
    if (! ports->outputOpen || nrpn == PARAM_NONE)
        return;
    const auto controllers = nrpnControllers (juce::jlimit (1, 16, midiChannel.load()), nrpn, juce::jlimit (0, 0x3FFF, value));
    const juce::SpinLock::ScopedLockType sl (otherNrpnLock);
    const auto dueMs = ports->sendNrpn (controllers.data(), otherLastNrpnParam == id, hostValue);
    otherLastNrpnParam = dueMs.has_value() ? id : -1;
    if (dueMs.has_value())
        valuesInFlight.sent (id, value & 0xFF, *dueMs);
}

// The audio thread's, on its timeline (MIDI_PORTS_Control::audioDueAt): its latency is the block's.
void MidiCntrState::sendAudioParameterNrpn (int id, int value, double dueMs)
{
    const auto nrpn = nrpnMap.nrpnOfParameter (id);
    if (! ports->outputOpen || nrpn == PARAM_NONE)
        return;
    const auto controllers = nrpnControllers (juce::jlimit (1, 16, midiChannel.load()), nrpn, juce::jlimit (0, 0x3FFF, value));
    const bool sent = ports->sendAudioNrpn (controllers.data(), audioLastNrpnParam == id, dueMs);
    audioLastNrpnParam = sent ? id : -1;
    if (sent)
        valuesInFlight.sent (id, value & 0xFF, dueMs);
}

// A global parameter, outside the map: sent as it stands, which the output takes as a change of
// the instrument's NRPN selection.
void MidiCntrState::sendNrpnToDevice (int nrpn, int value)
{
    if (! ports->outputOpen)
        return;

    const auto controllers = nrpnControllers (juce::jlimit (1, 16, midiChannel.load()), nrpn, value);
    juce::MidiBuffer block;
    for (size_t i = 0; i < controllers.size(); i += 3)
        block.addEvent (controllers.data() + i, 3, 0);
    const juce::SpinLock::ScopedLockType sl (otherNrpnLock);
    otherLastNrpnParam = -1;
    ports->sendBlockNow (block);
}

void MidiCntrState::setParameter (int id, int value)
{
    // An audio thread takes the audio side's way unless a block on another thread holds it now.
    AudioThreads::noteHostCall();
    const EngineLock::ScopedTryLockType audioSide (ports->audioSide, isAudioThread());
    if (juce::isPositiveAndBelow (id, ProgramFormat::recordSize))
        automateEditByte (id, value);
    else if (id == PARAM_PROGRAM_NUMBER && juce::isPositiveAndBelow (value, numProgramLocations))
    {
        if (programChangeAutomation)
            selectHostProgram (value / ProgramFormat::programsPerBank, value % ProgramFormat::programsPerBank);
        else
            setProgramLocation (value);
    }
    else if (id >= PARAM_SLIDER_1 && id <= PARAM_SLIDER_PRESS)
        setSliderValue (id, value);
    else if (id == PARAM_SLIDER_LATCH_1 || id == PARAM_SLIDER_LATCH_2)
    {
        (id == PARAM_SLIDER_LATCH_1 ? latch1Value : latch2Value) = value;
        postEvent (id == PARAM_SLIDER_LATCH_1 ? EVENT_SLIDER_LATCH_1 : EVENT_SLIDER_LATCH_2);
    }
}

// A program byte the host automated. Behind a host program selection that waits, it waits too, in
// its turn, whichever worker automates it; else an audio thread never waits: a byte it cannot
// store now waits for the next block, and the NRPN goes out meanwhile.
void MidiCntrState::automateEditByte (int id, int value)
{
    if (ownsAudioSide())
    {
        followOtherWorkers();
        if (hasHostBacklog())
        {
            keepEditBehindBacklog (id, value);
            return;
        }
        pendingEditBytes.store (id, (juce::uint8) (value & 0xFF));
        applyHostChanges();
    }
    else if (isAudioThread())
    {
        if (keepBehindWaitingSelection (id, value))
            return;
        pendingEditBytes.store (id, (juce::uint8) (value & 0xFF));
    }
    else
    {
        storeEditByteFromHost (id, value);
    }
    sendParameterNrpn (id, value, true);
    postEvent (parameter (id, value & 0xFF));
}

// On a worker while another plays a block, behind a host program selection that waits: the value
// waits for the audio side, which applies it after the selection (applyEditsBehindSelection) or
// queues it behind (queueOtherWorkersChanges). False when no selection waits, or it was made as
// the value was stored and the value was not taken: it then goes the usual way.
bool MidiCntrState::keepBehindWaitingSelection (int id, int value)
{
    if (! hostSelectionWaits.load())
        return false;
    const auto byte = (juce::uint8) (value & 0xFF);
    hostValuesSinceAudio[(size_t) id] = -1;
    valuesBehindSelection.store (id, byte);
    editsBehindSelection.store (id, byte);
    if (hostSelectionWaits.load() || editsBehindSelection.take (id) < 0)
        return true;
    valuesBehindSelection.forget (id, byte);
    return false;
}

// The message thread waits for `lock`, so the byte is in the edit buffer when the call returns.
void MidiCntrState::storeEditByteFromHost (int id, int value)
{
    const EngineLock::ScopedLockType sl (lock);
    applyPendingEditBytes();  // what the audio thread automated before comes first
    programBank.setEditBufferByte (id, (juce::uint8) (value & 0xFF));
    hostValuesSinceAudio[(size_t) id] = value & 0xFF;
    anyHostValueSinceAudio = true;
    valuesBehindSelection.take (id);  // what waits reads back as this, and takes it when applied
}

// An automated edit that waited behind a host program selection, made now; a value the message
// thread set since takes its place. Its byte goes into the edit buffer with `lock` held, or else
// waits for the lock as the audio side's automation does.
void MidiCntrState::applyEdit (int id, int value, double dueMs, EditByteStore store)
{
    valuesBehindSelection.forget (id, value & 0xFF);
    if (const auto newer = hostValuesSinceAudio[(size_t) id].load(); newer >= 0)
        value = newer;
    if (store == EditByteStore::editBuffer)
        programBank.setEditBufferByte (id, (juce::uint8) (value & 0xFF));
    else
        pendingEditBytes.store (id, (juce::uint8) (value & 0xFF));
    sendAudioParameterNrpn (id, value, dueMs);
    postEvent (parameter (id, value & 0xFF));
}

void MidiCntrState::setSliderValue (int id, int value)
{
    if (id < PARAM_SLIDER_1 || id > PARAM_SLIDER_PRESS)
        return;
    (id == PARAM_SLIDER_1 ? slider1Value : id == PARAM_SLIDER_2 ? slider2Value : sliderPressValue) = value;
    postEvent (EVENT_SLIDERS);
    sendSliderController (midiChannel, id, value, true, false);
}

void MidiCntrState::sendSliderController (int channel, int id, int value, bool toDevice, bool toCable)
{
    if (id < PARAM_SLIDER_1 || id > PARAM_SLIDER_PRESS)
        return;
    if (toCable)
        broadcastParameterChange (id, value);
    if (toDevice && ports->outputOpen)
        ports->sendController (channel, sliderController (id), value);
}

//==============================================================================
void MidiCntrState::handleController (const juce::MidiMessage& message)
{
    const int channel = message.getChannel();
    const int controller = message.getControllerNumber();
    const int value = message.getControllerValue();

    switch (controller)
    {
        case 1:
            postControllerEvent (channel, controller, value);
            break;
        case 32:
            if (juce::isPositiveAndBelow (value, SynthBankSet::numBanks))
                followDeviceSelection (value * ProgramFormat::programsPerBank + getProgramLocation().program, ports->arrivalMsOf (message));
            break;
        case nrpnMsbController:
        case nrpnLsbController:
        case dataMsbController:
        case dataLsbController:
            if (incomingNrpn.addController (controller, value))
                queueIncomingNrpn (incomingNrpn.getNumber(), incomingNrpn.getValue());
            break;
        default:
            break;
    }
}

// Pairs wait for the processor, which drains them on the message thread after the change
// message. Should it fall behind, the oldest pairs give way: the newest value of a parameter
// is the one that counts.
void MidiCntrState::queueIncomingNrpn (int nrpn, int value)
{
    const auto parameter = nrpnMap.parameterOfNrpn (nrpn);
    if (parameter == PARAM_NONE || ! IncomingNrpn::canPack (parameter, value))
        return;

    {
        const EngineLock::ScopedLockType sl (lock);
        if (incomingNrpnQueue.size() >= maximumQueuedNrpns)
            incomingNrpnQueue.remove (0);
        incomingNrpnQueue.add (IncomingNrpn::pack (parameter, value));
    }
    sendChangeMessage();
}

juce::Array<int> MidiCntrState::takeIncomingNrpns()
{
    const EngineLock::ScopedLockType sl (lock);
    juce::Array<int> pairs (incomingNrpnQueue);
    incomingNrpnQueue.clearQuick();
    return pairs;
}
