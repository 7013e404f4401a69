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

void addController (juce::MidiBuffer& block, int channel, int controller, int value)
{
    block.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value & 0x7F), 0);
}

// The due time of a block on the output's clock, as the port layer computes it.
double dueTimeMs (int latencyMs)
{
    return MidiOutputQueue::nowMs() + juce::jmax (0, latencyMs);
}
}

// The instrument applies controller 38 to the NRPN it last selected. The running cache mirrors
// the block due last on the output: a block due earlier than that one (sent at once while a
// latency-delayed block is pending) meets an instrument whose selection is unknown, so it
// carries the full four controllers and leaves the cache alone. A bare value is the first thing
// the output gives up when the instrument falls behind (see MidiOutputSender).
void MidiCntrState::sendParameterNrpn (int id, int value, int latencyMs, double rate)
{
    const auto nrpn = nrpnMap.nrpnOfParameter (id);
    if (! ports->outputOpen || nrpn == PARAM_NONE)
        return;

    value = juce::jlimit (0, 0x3FFF, value);
    const int msb = value >> 7, lsb = value & 0x7F;
    const int channel = juce::jlimit (1, 16, midiChannel.load());

    const juce::SpinLock::ScopedLockType sl (nrpnLock);
    const auto dueMs = dueTimeMs (latencyMs);
    const bool cacheHolds = dueMs >= lastNrpnDueMs;

    nrpnBlock.clear();
    if (! cacheHolds || id != lastNrpnParam)
    {
        addController (nrpnBlock, channel, nrpnMsbController, nrpn >> 7);
        addController (nrpnBlock, channel, nrpnLsbController, nrpn);
        addController (nrpnBlock, channel, dataMsbController, msb);
    }
    else if (msb != lastNrpnMsb)
        addController (nrpnBlock, channel, dataMsbController, msb);
    else if (lsb == lastNrpnLsb)
        return;
    addController (nrpnBlock, channel, dataLsbController, lsb);

    if (cacheHolds)
    {
        lastNrpnParam = id;
        lastNrpnMsb = msb;
        lastNrpnLsb = lsb;
        lastNrpnDueMs = dueMs;
    }

    // The host's automation on the audio thread comes just before the block, which wakes the
    // output's thread once for all of it.
    const bool deferWakeUp = isAudioThread();
    const bool sent = latencyMs < 1 ? ports->sendBlockNow (nrpnBlock, deferWakeUp)
                                    : ports->sendBlockDelayed (nrpnBlock, latencyMs, rate, deferWakeUp);
    // A block the output gave up never changed the instrument: the next value goes out in full.
    if (! sent && cacheHolds)
        lastNrpnParam = -1;
}

// Selects an NRPN the cache does not know (a global parameter), so the cache is forgotten: the
// next parameter goes out in full instead of as a bare value for the wrong NRPN.
void MidiCntrState::sendNrpnToDevice (int nrpn, int value)
{
    if (! ports->outputOpen)
        return;

    const int channel = juce::jlimit (1, 16, midiChannel.load());
    const juce::SpinLock::ScopedLockType sl (nrpnLock);
    nrpnBlock.clear();
    addController (nrpnBlock, channel, nrpnMsbController, nrpn / 128);
    addController (nrpnBlock, channel, nrpnLsbController, nrpn % 128);
    addController (nrpnBlock, channel, dataMsbController, value / 128);
    addController (nrpnBlock, channel, dataLsbController, value % 128);

    if (const auto dueMs = dueTimeMs (0); dueMs >= lastNrpnDueMs)
    {
        lastNrpnParam = -1;
        lastNrpnDueMs = dueMs;
    }
    ports->sendBlockNow (nrpnBlock);
}

void MidiCntrState::setParameter (int id, int value)
{
    if (juce::isPositiveAndBelow (id, ProgramFormat::recordSize))
    {
        // Never waits for the message thread: a byte it cannot store now is stored at the next
        // audio block, and the NRPN goes out meanwhile.
        pendingEditBytes[(size_t) id] = value & 0xFF;
        editBytesPending = true;
        applyHostChanges();
        sendParameterNrpn (id, value, getLatencyMs (sampleRateIndex), sampleRate);
        postEvent (parameter (id, value & 0xFF));
    }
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
                followDeviceSelection (value * ProgramFormat::programsPerBank + getProgramLocation().program);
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
        const juce::ScopedLock sl (lock);
        if (incomingNrpnQueue.size() >= maximumQueuedNrpns)
            incomingNrpnQueue.remove (0);
        incomingNrpnQueue.add (IncomingNrpn::pack (parameter, value));
    }
    sendChangeMessage();
}

juce::Array<int> MidiCntrState::takeIncomingNrpns()
{
    const juce::ScopedLock sl (lock);
    juce::Array<int> pairs (incomingNrpnQueue);
    incomingNrpnQueue.clearQuick();
    return pairs;
}
