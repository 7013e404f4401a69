#include "engine/MidiCntrState.h"

namespace
{
constexpr juce::uint8 sysexStart = 0xF0, sysexEnd = 0xF7;
const juce::uint8 identityRequest[] = { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 };

// Longer than anything the instrument sends; a message that never ends is dropped here.
constexpr int maximumSysexSize = 65536;
}

void MidiCntrState::sendIdentityRequest()
{
    instrumentOnline = false;
    postEvent (EventCodes::EVENT_OFFLINE);
    ports->sendSysex (juce::MemoryBlock (identityRequest, sizeof (identityRequest)));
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

void MidiCntrState::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    const bool isChannelMessage = size > 0 && data[0] >= 0x80 && data[0] < sysexStart;
    if (! isChannelMessage)
        assembleSysex (data, size);
}

void MidiCntrState::handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double)
{
    if (sysexBuffer.isEmpty())
        return;
    auto message = sysexBuffer;
    sysexBuffer.clearQuick();
    handleSysex (std::move (message));
}

// A message may arrive in pieces: a piece that starts with F0 begins a new message, any other
// piece continues the one in progress, and the message is handled once it ends with F7.
void MidiCntrState::assembleSysex (const juce::uint8* data, int size)
{
    if (size > 0 && data[0] == sysexStart)
        sysexBuffer = juce::Array<juce::uint8> (data, size);
    else if (size > 0 && ! sysexBuffer.isEmpty())
        sysexBuffer.addArray (data, size);

    if (sysexBuffer.size() > maximumSysexSize)
        sysexBuffer.clear();

    if (! sysexBuffer.isEmpty() && sysexBuffer.getFirst() == sysexStart && sysexBuffer.getLast() == sysexEnd)
    {
        auto message = sysexBuffer;
        sysexBuffer.clearQuick();
        handleSysex (std::move (message));
    }
}

void MidiCntrState::handleSysex (juce::Array<juce::uint8> message)
{
    const bool isIdentityReply = message.size() >= 4 && message[1] == 0x7E && message[3] == 0x06;
    if (isIdentityReply)
    {
        instrumentOnline = true;
        postEvent (EventCodes::EVENT_ONLINE);
    }
}
