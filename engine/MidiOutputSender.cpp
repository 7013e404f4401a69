#include "engine/MidiOutputSender.h"

MidiOutputSender::MidiOutputSender() : juce::Thread ("Tavrin MIDI output")
{
    startThread (juce::Thread::Priority::high);
}

MidiOutputSender::~MidiOutputSender()
{
    stop();
}

void MidiOutputSender::stop()
{
    stopThread (-1);
}

void MidiOutputSender::setOutput (std::shared_ptr<MidiOutputDevice> device)
{
    {
        const juce::SpinLock::ScopedLockType sl (outputLock);
        output.swap (device);
    }
    // The previous device (now in `device`) is released here, outside the lock.
}

std::shared_ptr<MidiOutputDevice> MidiOutputSender::getOutput() const
{
    const juce::SpinLock::ScopedLockType sl (outputLock);
    return output;
}

void MidiOutputSender::send (const juce::uint8* data, int size, double dueMs, int chunkSize, bool wakeNow)
{
    if (! queue.fitsEver (size))
        return;
    while (! queue.push (data, size, dueMs, chunkSize))
        juce::Thread::yield();
    ++handedOver;
    if (wakeNow)
        notify();
}

bool MidiOutputSender::waitUntilDelivered (int timeoutMs)
{
    const auto target = handedOver.load();
    const auto endMs = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (delivered.load() < target)
    {
        const auto remainingMs = endMs - juce::Time::getMillisecondCounterHiRes();
        if (remainingMs <= 0.0)
            return false;
        deliveredSignal.wait (juce::jlimit (1, 5, (int) std::ceil (remainingMs)));  // short: other waiters share the signal
    }
    return true;
}

void MidiOutputSender::run()
{
    while (! threadShouldExit())
    {
        takeHandedOver();
        const auto untilNextMs = deliverDue();
        if (untilNextMs != 0)
            wait (untilNextMs);
    }

    takeHandedOver();
    for (auto& [dueMs, message] : waiting)
        deliver (message);
    waiting.clear();
}

// The queue is emptied at every turn, whatever is due, so it only fills when this thread
// cannot run.
void MidiOutputSender::takeHandedOver()
{
    while (queue.pop (header, bytes))
        waiting.emplace (header.dueMs, Waiting { bytes, header.chunkSize });  // after equal times
}

int MidiOutputSender::deliverDue()
{
    while (! waiting.empty())
    {
        const auto first = waiting.begin();
        const auto remainingMs = first->first - juce::Time::getMillisecondCounterHiRes();
        if (remainingMs > 0.0)
            return juce::jmax (1, (int) std::ceil (remainingMs));
        deliver (first->second);
        waiting.erase (first);
    }
    return -1;
}

// The instrument takes long system-exclusive messages only in pieces: plain slices, the first
// beginning with 0xF0 and the last ending with 0xF7.
void MidiOutputSender::deliver (const Waiting& message)
{
    if (auto device = getOutput())
    {
        const auto size = (int) message.bytes.size();
        const auto pieceSize = message.bytes[0] == 0xf0 && message.chunkSize > 0 ? message.chunkSize : size;
        for (int offset = 0; offset < size; offset += pieceSize)
            device->sendMessageNow (juce::MidiMessage (message.bytes.data() + offset, juce::jmin (pieceSize, size - offset)));
    }
    ++delivered;
    deliveredSignal.signal();
}
