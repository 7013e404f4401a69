#include "engine/MidiCntrState.h"
#include "engine/MidiStatusChannel.h"

namespace
{
constexpr juce::uint32 hostQueueAgeMs = 500;

bool isNrpnController (int controller) { return controller == 6 || controller == 38 || controller == 98 || controller == 99; }
}

// Runs once per audio block. It never waits for a lock: `lock`, which the message thread holds
// across slow work, and the to-host queue's lock, which the MIDI input thread holds while it adds
// (and allocates). What needs either and cannot have it now waits for the next block.
void MidiCntrState::processHostMidi (juce::MidiBuffer& midi, int numSamples, int rate)
{
    audioThread = juce::Thread::getCurrentThreadId();
    applyHostChanges();

    const auto latencyMs = getLatencyMs (sampleRateIndex);
    const bool passOn = thruHostToOut && ports->outputOpen;
    for (const auto event : midi)
    {
        const auto message = event.getMessage();
        if (passOn && isHostMessageForwardable (message))
            ports->sendMessageAtSample (message, event.samplePosition, latencyMs, rate, true);
        handleHostMessage (message);
    }
    ports->wakeDeferred();
    midi.clear();

    // A block without samples has no place for them: they wait for the next block.
    const juce::ScopedTryLock sl (hostQueueLock);
    if (! sl.isLocked() || toHostQueue.isEmpty() || numSamples <= 0)
        return;

    // Stamps are compared as differences, which stay right across the counter's wrap.
    const auto firstMs = (juce::uint32) toHostQueue.getFirstEventTime();
    const auto spanMs = (juce::uint32) toHostQueue.getLastEventTime() - firstMs;
    const auto scale = numSamples / ((double) spanMs + 1.0);
    for (const auto event : toHostQueue)
    {
        const auto position = std::nearbyint (scale * ((juce::uint32) event.samplePosition - firstMs));
        midi.addEvent (event.data, event.numBytes, juce::jlimit (0, numSamples - 1, (int) position));
    }
    toHostQueue.clear();
}

bool MidiCntrState::isHostMessageForwardable (const juce::MidiMessage& m) const
{
    if (m.isController())
        return ! isNrpnController (m.getControllerNumber()) && m.getControllerNumber() != 32;
    return ! m.isProgramChange();
}

void MidiCntrState::handleHostMessage (const juce::MidiMessage& m)
{
    const int channel = m.getChannel();
    if (m.isController())
    {
        const int controller = m.getControllerNumber(), value = m.getControllerValue();
        if (controller == 32)
        {
            if (juce::isPositiveAndBelow (value, SynthBankSet::numBanks))
                selectHostProgram (value, -1);
        }
        else if (controller != 0)
            postControllerEvent (channel, controller, value);
    }
    else if (m.isProgramChange())
    {
        const int program = m.getProgramChangeNumber();
        if (juce::isPositiveAndBelow (program, ProgramFormat::programsPerBank))
            selectHostProgram (-1, program);
    }
    else if (m.isNoteOn())
        postNoteOnEvent (channel, m.getNoteNumber(), m.getVelocity());
    else if (m.isNoteOff (true))
        postNoteOffEvent (channel, m.getNoteNumber());
    else if (m.isPitchWheel())
        postPitchBendEvent (channel, m.getPitchWheelValue());
}

// The host's choice of bank (or -1: the current one) and slot (or -1: the current one). A choice
// that names the current location selects nothing.
void MidiCntrState::selectHostProgram (int bank, int program)
{
    if (bank >= 0)
        pendingHostBank = bank;
    if (program >= 0)
        pendingHostProgram = program;
    applyHostChanges();
}

// Applies what the host changed, when `lock` is free; otherwise it keeps waiting.
void MidiCntrState::applyHostChanges()
{
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return;

    // Only the bytes that wait are exchanged: a plain read of the others costs far less, and
    // this runs for every automated value. A byte stored after its read raises the flag again.
    if (editBytesPending.exchange (false))
        for (int i = 0; i < ProgramFormat::recordSize; ++i)
            if (auto& pending = pendingEditBytes[(size_t) i]; pending.load (std::memory_order_relaxed) >= 0)
                if (const auto value = pending.exchange (-1); value >= 0)
                    programBank.setEditBufferByte (i, (juce::uint8) value);

    const auto bank = pendingHostBank.exchange (-1), program = pendingHostProgram.exchange (-1);
    if (bank < 0 && program < 0)
        return;
    const ProgramLocation to { bank >= 0 ? bank : currentBank, program >= 0 ? program : currentProgram };
    if (to.bank != currentBank || to.program != currentProgram)
        selectProgram (to.index(), true, false);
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
    const juce::ScopedLock sl (hostQueueLock);
    const int controllers[] = { 99, 98, 6, 38 };
    const int values[] = { numberMsb, numberLsb, dataMsb, dataLsb };
    for (int i = 0; i < 4; ++i)
        addToHostQueue (juce::MidiMessage::controllerEvent (statusChannel (channel), controllers[i], values[i] & 0x7F));
}

void MidiCntrState::queueMessage (const juce::MidiMessage& message) { addToHostQueue (message); }

void MidiCntrState::clearHostQueue()
{
    const juce::ScopedLock sl (hostQueueLock);
    toHostQueue.clear();
}

// Stamped with the millisecond counter. The counter passes from the largest positive stamp to
// negative ones every 24.8 days: what still waits then is restamped to now, so that the buffer,
// which orders by stamp, keeps the messages in the order they came.
void MidiCntrState::addToHostQueue (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (hostQueueLock);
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
        toHostQueue.clear (first, 1);
    }
}
