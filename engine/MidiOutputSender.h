#pragma once

#include "engine/MidiDeviceBackend.h"
#include "engine/MidiOutputQueue.h"
#include <map>

// The one way out to the instrument. Callers on any thread hand over timestamped messages
// through a MidiOutputQueue; a thread of its own delivers them through the output device's
// sendMessageNow when they are due, in time order (equal times in the order handed over), long
// system-exclusive messages in pieces. Nothing handed over is discarded while an output is set;
// what still waits when the sender stops is delivered at once.
class MidiOutputSender : private juce::Thread
{
public:
    MidiOutputSender();
    ~MidiOutputSender() override;

    // Sends go nowhere while no output is set; the device stays alive while a delivery uses it.
    void setOutput (std::shared_ptr<MidiOutputDevice> device);

    // Ends the thread once it has delivered everything handed over so far.
    void stop();

    // Hands one message over, due at dueMs on the millisecond counter; a system-exclusive message
    // longer than chunkSize leaves in pieces of chunkSize bytes. Never allocates; waits only while
    // the queue is full, which happens only when this thread has fallen far behind. The thread
    // is woken unless the caller hands over more at once and calls wake() after the last.
    void send (const juce::uint8* data, int size, double dueMs, int chunkSize, bool wakeNow = true);
    void wake() { notify(); }

    // Waits until everything handed over so far has left (or found no output to leave by);
    // false when that takes longer than timeoutMs.
    bool waitUntilDelivered (int timeoutMs);

private:
    struct Waiting
    {
        std::vector<juce::uint8> bytes;
        int chunkSize;
    };

    void run() override;
    void takeHandedOver();
    int deliverDue();   // milliseconds until the next message is due; -1 when none waits
    void deliver (const Waiting& message);
    std::shared_ptr<MidiOutputDevice> getOutput() const;

    MidiOutputQueue queue { 1 << 20 };
    std::atomic<juce::uint64> handedOver { 0 }, delivered { 0 };
    juce::WaitableEvent deliveredSignal;
    mutable juce::SpinLock outputLock;
    std::shared_ptr<MidiOutputDevice> output;

    // Sender thread only.
    std::multimap<double, Waiting> waiting;
    MidiOutputQueue::Header header;
    std::vector<juce::uint8> bytes;

    JUCE_DECLARE_NON_COPYABLE (MidiOutputSender)
};
