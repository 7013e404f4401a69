#include "engine/MidiCntrState.h"

using namespace EventCodes;

namespace
{
constexpr int nrpnMsbController = 99, nrpnLsbController = 98, dataMsbController = 6, dataLsbController = 38;
constexpr int maximumQueuedNrpns = 4096;
}

// An audio thread's call returns at once; the message thread's once the plug-in holds the change
// (rule 4c either way: it reads back as set).
void MidiCntrState::setParameter (int id, int value)
{
    AudioThreads::noteHostCall();
    if (juce::isPositiveAndBelow (id, ProgramFormat::recordSize))
        way.takeValue (Change::hostValue, { nowMs(), id, value, latencyNow(), channel(), true, true });
    else if (id == PARAM_PROGRAM_NUMBER && juce::isPositiveAndBelow (value, numProgramLocations))
    {
        if (! programChangeAutomation)
            return setProgramLocation (value);
        way.takeSelection (Change::hostProgram, { nowMs(), value / ProgramFormat::programsPerBank, value % ProgramFormat::programsPerBank,
                                                  latencyNow(), channel(), true });
    }
    else if (id >= PARAM_SLIDER_1 && id <= PARAM_SLIDER_PRESS)
        return setSliderValue (id, value);
    else if (id == PARAM_SLIDER_LATCH_1 || id == PARAM_SLIDER_LATCH_2)
    {
        (id == PARAM_SLIDER_LATCH_1 ? latch1Value : latch2Value) = value;
        postEvent (id == PARAM_SLIDER_LATCH_1 ? EVENT_SLIDER_LATCH_1 : EVENT_SLIDER_LATCH_2);
        return;
    }
    // An audio thread's block takes what waits, once a block.
    if (! AudioThreads::isAudioThread())
        takeWaitingIfFree();
}

void MidiCntrState::takePanelValue (int id, int value, bool sends)
{
    if (! juce::isPositiveAndBelow (id, ProgramFormat::recordSize))
        return;
    way.takeValue (Change::panelValue, { nowMs(), id, value, 0, channel(), false, sends });
    takeWaitingNow();
}

void MidiCntrState::setSliderValue (int id, int value)
{
    if (id < PARAM_SLIDER_1 || id > PARAM_SLIDER_PRESS)
        return;
    (id == PARAM_SLIDER_1 ? slider1Value : id == PARAM_SLIDER_2 ? slider2Value : sliderPressValue) = value;
    postEvent (EVENT_SLIDERS);
    sendSliderController (midiChannel, id, value, true, false);
}

// The host's on its timeline; the message thread's (the panel's strips and pad, through the
// host) at once.
void MidiCntrState::sendSliderController (int channel, int id, int value, bool toDevice, bool toCable)
{
    if (id < PARAM_SLIDER_1 || id > PARAM_SLIDER_PRESS)
        return;
    if (toCable)
        broadcastParameterChange (id, value);
    if (toDevice && channel >= 1 && channel <= 16)
        way.takeValue (Change::hostSlider, { nowMs(), id, value & 0x7f, latencyNow(), channel, ! AudioThreads::isMessageThread(), true });
}

// A global parameter, outside the map: sent as it stands, which the output takes as a change of
// the instrument's NRPN selection.
void MidiCntrState::sendNrpnToDevice (int nrpn, int value)
{
    const int controllers[] = { nrpnMsbController, nrpnLsbController, dataMsbController, dataLsbController };
    const int values[] = { (nrpn >> 7) & 0x7f, nrpn & 0x7f, (value >> 7) & 0x7f, value & 0x7f };
    for (int i = 0; i < 4; ++i)
        sendAtOnce (juce::MidiMessage::controllerEvent (channel(), controllers[i], values[i]));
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
                selectProgramFromDevice (value, -1, sent, true);
            break;
        case nrpnMsbController:
            incomingNrpnSent = sent;
            [[fallthrough]];
        case nrpnLsbController:
        case dataMsbController:
        case dataLsbController:
            if (incomingNrpn.addController (controller, value))
                queueIncomingNrpn (nrpnMap.parameterOfNrpn (incomingNrpn.getNumber()), incomingNrpn.getValue());
            break;
        default:
            break;
    }
}

// A knob turned on the instrument (rule 4d): taken unless what the plug-in sent lands on top of
// it there. Taken, it waits for the processor, which tells the host on the message thread after
// the change message. Should it fall behind, the oldest pairs give way: the newest value of a
// parameter is the one that counts.
void MidiCntrState::queueIncomingNrpn (int parameter, int value)
{
    if (parameter == PARAM_NONE || ! IncomingNrpn::canPack (parameter, value))
        return;
    const bool taken = way.takeDeviceValue ({ incomingNrpnSent, resending(), parameter, value });
    takeWaitingIfFree();
    if (! taken)
        return;
    {
        const juce::SpinLock::ScopedLockType sl (incomingLock);
        if (incomingNrpnQueue.size() >= maximumQueuedNrpns)
            incomingNrpnQueue.remove (0);
        incomingNrpnQueue.add (IncomingNrpn::pack (parameter, value));
    }
    sendChangeMessage();
}

juce::Array<int> MidiCntrState::takeIncomingNrpns()
{
    const juce::SpinLock::ScopedLockType sl (incomingLock);
    juce::Array<int> pairs (incomingNrpnQueue);
    incomingNrpnQueue.clearQuick();
    return pairs;
}
