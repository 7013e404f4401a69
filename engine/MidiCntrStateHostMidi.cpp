#include "engine/MidiCntrState.h"
#include "engine/MidiStatusChannel.h"

namespace
{
constexpr juce::uint32 hostQueueAgeMs = 500;
// What both of JUCE's plug-in clients reserve in the MIDI buffer they hand to processBlock; what
// goes back to the host stays within it (or within what the host handed in, when more), so the
// buffer never grows on the audio thread.
constexpr int hostBufferReservedBytes = 2048;
constexpr int midiBufferEventOverhead = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
}

// The block's clock and MIDI take the way to the instrument, which never waits; what waits in the
// edit state log is taken when `lock` is free (its holder duty), and the instrument's answer goes
// back to the host. Host events are read where they lie and copied once, into the way's inbox.
void MidiCntrState::playBlock (const Change::Block& block, juce::MidiBuffer& midi, const juce::MidiBuffer& clock)
{
    way.takeBlock (block, midi, clock);
    takeWaitingIfFree();
    const auto handedInBytes = midi.data.size();
    midi.clear();
    fillHostBuffer (midi, block.numSamples, juce::jmax (hostBufferReservedBytes, handedInBytes));
    getOutput().audioBlockPlayed();
}

void MidiCntrState::playClock (const Change::Block& block, const juce::MidiBuffer& clock)
{
    way.takeBlock (block, {}, clock);
}

void MidiCntrState::endHostWay() { way.takeRest(); }
void MidiCntrState::startHostTimelineAfresh() { way.takeStartAfresh(); }
void MidiCntrState::hostRenders (bool offline) { way.takeHostRenders (offline); }

void MidiCntrState::setThruHostToOut (bool on)
{
    thruHostToOut = on;
    way.takeThruHostToOut (on);
}

// The instrument's answer to the host: the to-host queue's waiting messages, spread over the
// block by their stamps. What does not fit in the host's buffer waits for the next block.
void MidiCntrState::fillHostBuffer (juce::MidiBuffer& midi, int numSamples, int roomBytes)
{
    // A block without samples has no place for them: they wait for the next block.
    const EngineLock::ScopedTryLockType sl (hostQueueLock);
    if (! sl.isLocked() || toHostQueue.getNumEvents() <= toHostQueueTaken || numSamples <= 0)
        return;

    // Stamps are compared as differences, which stay right across the counter's wrap.
    auto event = toHostQueue.begin();
    std::advance (event, toHostQueueTaken);
    const auto firstMs = (juce::uint32) (*event).samplePosition;
    const auto spanMs = (juce::uint32) toHostQueue.getLastEventTime() - firstMs;
    const auto scale = numSamples / ((double) spanMs + 1.0);
    for (; event != toHostQueue.end(); ++event, ++toHostQueueTaken)
    {
        const auto message = *event;
        if (midi.data.size() + midiBufferEventOverhead + message.numBytes > roomBytes)
            return;
        const auto position = std::nearbyint (scale * ((juce::uint32) message.samplePosition - firstMs));
        midi.addEvent (message.data, message.numBytes, juce::jlimit (0, numSamples - 1, (int) position));
    }
    toHostQueue.clear();
    toHostQueueTaken = 0;
}

// Notes, controllers and pitch bend become event codes; selections are made by the way.
void MidiCntrState::handleHostMessage (const juce::uint8* data, int size)
{
    if (size < 2 || data[0] < 0x80 || data[0] >= 0xf0)
        return;
    const int channel = (data[0] & 0x0f) + 1;
    const int type = data[0] & 0xf0;
    const int first = data[1], second = size >= 3 ? data[2] : 0;
    if (type == 0xb0 && size >= 3)
    {
        if (first != 0 && first != 32)
            postControllerEvent (channel, first, second);
    }
    else if (type == 0x90 && size >= 3 && second > 0)
        postNoteOnEvent (channel, first, second);
    else if ((type == 0x80 || type == 0x90) && size >= 3)
        postNoteOffEvent (channel, first);
    else if (type == 0xe0 && size >= 3)
        postPitchBendEvent (channel, first | (second << 7));
}

//==============================================================================
void MidiCntrState::queueController (int channel, int controller, int value)
{
    if (channel <= 16 && juce::isPositiveAndBelow (controller, 128))
        addToHostQueue (juce::MidiMessage::controllerEvent (statusChannel (channel), controller, value & 0x7F));
}

void MidiCntrState::queueProgramChange (int channel, int program)
{
    if (channel <= 16 && juce::isPositiveAndBelow (program, 128))
        addToHostQueue (juce::MidiMessage::programChange (statusChannel (channel), program));
}

void MidiCntrState::queueNoteOn (int channel, int note, int velocity)
{
    if (channel <= 16)
        addToHostQueue (juce::MidiMessage::noteOn (statusChannel (channel), note & 0x7F,
                                                   (juce::uint8) ((velocity & 0x80) != 0 ? 127 : velocity)));
}

void MidiCntrState::queueNoteOff (int channel, int note)
{
    addToHostQueue (juce::MidiMessage::noteOff (statusChannel (channel), note & 0x7F, (juce::uint8) 0));
}

void MidiCntrState::queuePitchBend (int channel, int value14)
{
    addToHostQueue (juce::MidiMessage::pitchWheel (statusChannel (channel), value14 & 0x3FFF));
}

void MidiCntrState::queueNrpn (int channel, int numberMsb, int numberLsb, int dataMsb, int dataLsb)
{
    if (channel > 16)
        return;
    const EngineLock::ScopedLockType sl (hostQueueLock);
    const int controllers[] = { 99, 98, 6, 38 };
    const int values[] = { numberMsb, numberLsb, dataMsb, dataLsb };
    for (int i = 0; i < 4; ++i)
        addToHostQueue (juce::MidiMessage::controllerEvent (statusChannel (channel), controllers[i], values[i] & 0x7F));
}

void MidiCntrState::queueMessage (const juce::MidiMessage& message) { addToHostQueue (message); }

void MidiCntrState::clearHostQueue()
{
    const EngineLock::ScopedLockType sl (hostQueueLock);
    toHostQueue.clear();
    toHostQueueTaken = 0;
}

// Stamped with the millisecond counter. The counter passes from the largest positive stamp to
// negative ones every 24.8 days: what still waits then is restamped to now, so that the buffer,
// which orders by stamp, keeps the messages in the order they came.
void MidiCntrState::addToHostQueue (const juce::MidiMessage& message)
{
    const EngineLock::ScopedLockType sl (hostQueueLock);
    const auto nowMs = juce::Time::getMillisecondCounter();
    const auto stamp = (int) nowMs;
    dropAgedHostMessages (nowMs);

    if (! toHostQueue.isEmpty() && stamp < toHostQueue.getLastEventTime())
    {
        juce::MidiBuffer restamped;
        for (const auto event : toHostQueue)
            restamped.addEvent (event.data, event.numBytes, stamp);
        toHostQueue.swapWith (restamped);
    }
    toHostQueue.addEvent (message, stamp);
}

// Drops what has waited longer than 500 ms, judged by age rather than by the stamp's sign.
void MidiCntrState::dropAgedHostMessages (juce::uint32 nowMs)
{
    while (! toHostQueue.isEmpty())
    {
        const auto first = toHostQueue.getFirstEventTime();
        if (nowMs - (juce::uint32) first <= hostQueueAgeMs)
            return;
        const auto before = toHostQueue.getNumEvents();
        toHostQueue.clear (first, 1);
        // Those already handed to the host go first.
        toHostQueueTaken = juce::jmax (0, toHostQueueTaken - (before - toHostQueue.getNumEvents()));
    }
}
