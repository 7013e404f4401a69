#include "engine/MidiOutputSender.h"
#include "engine/ModulePin.h"
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>

namespace
{
bool isNoteOff (const juce::uint8* data, int size) { return size >= 3 && ((data[0] & 0xf0) == 0x80 || ((data[0] & 0xf0) == 0x90 && data[2] == 0)); }
bool isNoteOn (const juce::uint8* data, int size)  { return size >= 3 && (data[0] & 0xf0) == 0x90 && data[2] != 0; }
bool isController (const juce::uint8* data, int size, int number) { return size >= 3 && (data[0] & 0xf0) == 0xb0 && data[1] == number; }
int noteIndex (const juce::uint8* data) { return (data[0] & 0x0f) * 128 + (data[1] & 0x7f); }

// What the instrument must get even from an output that is closing: without it notes stick.
bool isOwedAtClose (const std::vector<juce::uint8>& bytes)
{
    const auto size = (int) bytes.size();
    return isNoteOff (bytes.data(), size) || isController (bytes.data(), size, 123);
}
}

// Everything the delivering thread touches. The thread holds it with the sender, so a thread
// held up in a device past stop() still finds all of it alive.
class MidiOutputSender::Delivery
{
public:
    // A wake-up whose caller never waits for the sleeper: the sleeper is notified once the lock
    // is released, so it does not wake only to block on a lock its caller still holds, and the
    // lock is only ever held to set or read the flag.
    class WakeUp
    {
    public:
        void signal()
        {
            {
                const std::lock_guard<std::mutex> sl (mutex);
                signalled = true;
            }
            condition.notify_one();
        }

        // Waits for a signal, at most timeoutMs when that is not negative; takes the signal.
        void wait (int timeoutMs)
        {
            std::unique_lock<std::mutex> sl (mutex);
            const auto isSignalled = [this] { return signalled; };
            if (timeoutMs < 0)
                condition.wait (sl, isSignalled);
            else
                condition.wait_for (sl, std::chrono::milliseconds (timeoutMs), isSignalled);
            signalled = false;
        }

    private:
        std::mutex mutex;
        std::condition_variable condition;
        bool signalled = false;
    };

    void run()
    {
        while (! stopping.load())
        {
            takeHandedOver();
            const auto untilNextMs = deliverDue();
            if (untilNextMs != 0)
                sleep (untilNextMs);
        }
        takeHandedOver();
        finishLeaving();
        flush();
        finished.signal();
    }

    // A device closed or replaced is kept until the thread has given it what it owes (see
    // finishLeaving). Once stopping, the thread keeps the device it has for what it still owes.
    void setOutput (std::shared_ptr<MidiOutputDevice>& device)
    {
        {
            const juce::SpinLock::ScopedLockType sl (outputLock);
            if (stopping.load())
                return;
            if (output != nullptr && output != device)
            {
                leaving = output;
                hasLeaving = true;
            }
            output.swap (device);
        }
        wakeUp.signal();
    }

    // The time by which the thread ends or is left to end on its own.
    double requestStop()
    {
        if (! stopping.exchange (true))
        {
            flushEndMs = MidiOutputQueue::nowMs() + stopTimeoutMs;
            wakeUp.signal();
        }
        return flushEndMs.load();
    }

    // Keeps the earliest due time of the sends whose wake-up waits for wakeDeferred.
    void deferWakeFor (double dueMs)
    {
        auto earliest = deferredWakeMs.load();
        while (dueMs < earliest && ! deferredWakeMs.compare_exchange_weak (earliest, dueMs)) {}
    }

    void wakeDeferred() { wakeFor (deferredWakeMs.exchange (std::numeric_limits<double>::infinity())); }

    // After a hand-over due at dueMs. Only a message due before the thread wakes by itself needs
    // a wake-up, and only one caller gives it: a wake-up makes a system call, and the woken
    // thread can take the caller's processor, so a caller on the audio thread must not give one
    // for every message of a block.
    void wakeFor (double dueMs)
    {
        auto wakeAtMs = selfWakeMs.load();
        while (dueMs < wakeAtMs)
            if (selfWakeMs.compare_exchange_weak (wakeAtMs, awake))
            {
                wakeUp.signal();
                return;
            }
    }

    // A ticket's fate, once known, as ticket x 4 + outcome in the slot ticket % ticketsKept.
    Outcome fateOf (Ticket ticket) const noexcept
    {
        const auto fate = fates[ticket % ticketsKept].load();
        if (fate / 4 == ticket)
            return static_cast<Outcome> (fate % 4);
        return fate / 4 < ticket ? Outcome::pending : Outcome::givenUp;
    }

    MidiOutputQueue queue { capacityBytes };
    std::atomic<Ticket> lastTicket { noTicket };
    std::atomic<juce::uint64> handedOver { 0 }, delivered { 0 }, givenUp { 0 };
    WakeUp wakeUp;
    juce::WaitableEvent deliveredSignal, finished { true };

private:
    struct Waiting
    {
        std::vector<juce::uint8> bytes;
        int chunkSize;
        Ticket ticket;
    };

    // The queue is emptied at every turn, whatever is due, so it only fills when this thread
    // cannot run.
    void takeHandedOver()
    {
        while (queue.pop (header, bytes))
            waiting.emplace (header.dueMs, Waiting { bytes, header.chunkSize, header.ticket });  // after equal times
    }

    // Publishes when it wakes by itself (see wakeFor), then sleeps unless something was handed
    // over since it last looked: either it sees that hand-over, or its caller sees the time.
    void sleep (int timeoutMs)
    {
        selfWakeMs = timeoutMs < 0 ? std::numeric_limits<double>::infinity() : MidiOutputQueue::nowMs() + timeoutMs;
        if (! queue.hasWaiting())
            wakeUp.wait (timeoutMs);
        selfWakeMs = awake;
    }

    // Milliseconds until the next message is due; -1 when none waits.
    int deliverDue()
    {
        while (! waiting.empty())
        {
            finishLeaving();
            if (waiting.empty())
                break;
            const auto first = waiting.begin();
            const auto remainingMs = first->first - MidiOutputQueue::nowMs();
            if (remainingMs > 0.0)
                return juce::jmax (1, (int) std::ceil (remainingMs));
            deliver (first->second);
            waiting.erase (first);
        }
        return -1;
    }

    // A device that was closed or replaced gets at once what waits of the note-offs owed to the
    // instrument it plays; the rest waits for the next output.
    void finishLeaving()
    {
        if (! hasLeaving.load())
            return;
        std::shared_ptr<MidiOutputDevice> device;
        {
            const juce::SpinLock::ScopedLockType sl (outputLock);
            device.swap (leaving);
            hasLeaving = false;
        }
        for (auto it = waiting.begin(); it != waiting.end();)
        {
            if (! isOwedAtClose (it->second.bytes))
            {
                ++it;
                continue;
            }
            sendPieces (*device, it->second);
            done (it->second, Outcome::delivered);
            it = waiting.erase (it);
        }
    }

    // What still waits at the stop leaves at once: what is owed to the instrument however long it
    // takes, the rest while the time stop() allows lasts.
    void flush()
    {
        for (auto& [dueMs, message] : waiting)
        {
            if (isOwedAtClose (message.bytes) || MidiOutputQueue::nowMs() < flushEndMs.load())
                deliver (message);
            else
                giveUp (message);
        }
        waiting.clear();
    }

    void deliver (const Waiting& message)
    {
        const auto device = getOutput();
        if (device != nullptr)
            sendPieces (*device, message);
        done (message, device != nullptr ? Outcome::delivered : Outcome::givenUp);
    }

    // The instrument takes long system-exclusive messages only in pieces: plain slices, the first
    // beginning with 0xF0 and the last ending with 0xF7.
    static void sendPieces (MidiOutputDevice& device, const Waiting& message)
    {
        const auto size = (int) message.bytes.size();
        const auto pieceSize = message.bytes[0] == 0xf0 && message.chunkSize > 0 ? message.chunkSize : size;
        for (int offset = 0; offset < size; offset += pieceSize)
            device.sendMessageNow (juce::MidiMessage (message.bytes.data() + offset, juce::jmin (pieceSize, size - offset)));
    }

    void giveUp (const Waiting& message)
    {
        ++givenUp;
        done (message, Outcome::givenUp);
    }

    // Counted as done for waitUntilDelivered either way; a ticket tells which way it went.
    void done (const Waiting& message, Outcome outcome)
    {
        if (message.ticket != noTicket)
            fates[message.ticket % ticketsKept] = message.ticket * 4 + (juce::uint64) outcome;
        queue.release ((int) message.bytes.size());
        ++delivered;
        deliveredSignal.signal();
    }

    std::shared_ptr<MidiOutputDevice> getOutput() const
    {
        const juce::SpinLock::ScopedLockType sl (outputLock);
        return output;
    }

    mutable juce::SpinLock outputLock;
    std::shared_ptr<MidiOutputDevice> output, leaving;  // under outputLock
    std::atomic<bool> hasLeaving { false };
    std::atomic<bool> stopping { false };
    std::atomic<double> flushEndMs { 0.0 };
    // When the thread wakes by itself; `awake` while it runs, as it looks at the queue before
    // it sleeps again.
    static constexpr double awake = -std::numeric_limits<double>::infinity();
    std::atomic<double> selfWakeMs { awake };
    std::atomic<double> deferredWakeMs { std::numeric_limits<double>::infinity() };
    std::array<std::atomic<juce::uint64>, ticketsKept> fates {};

    // Delivering thread only.
    std::multimap<double, Waiting> waiting;
    MidiOutputQueue::Header header;
    std::vector<juce::uint8> bytes;
};

//==============================================================================
MidiOutputSender::MidiOutputSender() : delivery (std::make_shared<Delivery>())
{
    if (! juce::Thread::launch (juce::Thread::Priority::high, [shared = delivery] { shared->run(); }))
        delivery->finished.signal();
}

MidiOutputSender::~MidiOutputSender()
{
    stop();
}

// A thread left behind runs this module's code until it ends, whatever the host does next.
void MidiOutputSender::stop()
{
    const auto endMs = delivery->requestStop();
    if (! delivery->finished.wait (juce::jmax (0, (int) std::ceil (endMs - MidiOutputQueue::nowMs()))))
        ModulePin::keepLoaded();
}

void MidiOutputSender::setOutput (std::shared_ptr<MidiOutputDevice> device)
{
    delivery->setOutput (device);
    // The previous device (now in `device`) is released here, outside the lock.
}

bool MidiOutputSender::send (const juce::uint8* data, int size, double dueMs, int chunkSize, bool inOrder, bool deferWakeUp)
{
    if (! delivery->queue.push (data, size, dueMs, chunkSize, inOrder, limitFor (importanceOf (data, size))))
    {
        ++delivery->givenUp;
        return false;
    }
    followNotes (data, size);
    ++delivery->handedOver;
    if (deferWakeUp)
        delivery->deferWakeFor (dueMs);
    else
        delivery->wakeFor (dueMs);
    return true;
}

bool MidiOutputSender::send (const juce::MidiBuffer& block, double startMs, double msPerSample, int chunkSize, bool inOrder, bool deferWakeUp)
{
    if (block.isEmpty())
        return true;
    if (! delivery->queue.push (block, startMs, msPerSample, chunkSize, inOrder, limitFor (importanceOf (block))))
    {
        delivery->givenUp += (juce::uint64) block.getNumEvents();
        return false;
    }
    for (const auto event : block)
        followNotes (event.data, event.numBytes);
    delivery->handedOver += (juce::uint64) block.getNumEvents();
    // Due no earlier than this, an addition in order being moved only later.
    const auto firstDueMs = startMs + msPerSample * block.getFirstEventTime();
    if (deferWakeUp)
        delivery->deferWakeFor (firstDueMs);
    else
        delivery->wakeFor (firstDueMs);
    return true;
}

void MidiOutputSender::wakeDeferred()
{
    delivery->wakeDeferred();
}

MidiOutputSender::Ticket MidiOutputSender::sendTracked (const juce::uint8* data, int size, int chunkSize)
{
    const auto ticket = ++delivery->lastTicket;
    const auto dueMs = MidiOutputQueue::nowMs();
    if (! delivery->queue.push (data, size, dueMs, chunkSize, false, limitFor (importanceOf (data, size)), ticket))
    {
        ++delivery->givenUp;
        return noTicket;
    }
    followNotes (data, size);
    ++delivery->handedOver;
    delivery->wakeFor (dueMs);
    return ticket;
}

MidiOutputSender::Outcome MidiOutputSender::waitFor (Ticket ticket, int timeoutMs)
{
    if (ticket == noTicket)
        return Outcome::givenUp;
    const auto endMs = MidiOutputQueue::nowMs() + timeoutMs;
    for (;;)
    {
        const auto outcome = delivery->fateOf (ticket);
        const auto remainingMs = endMs - MidiOutputQueue::nowMs();
        if (outcome != Outcome::pending || remainingMs <= 0.0)
            return outcome;
        delivery->deliveredSignal.wait (juce::jlimit (1, 5, (int) std::ceil (remainingMs)));  // short: other waiters share the signal
    }
}

bool MidiOutputSender::waitUntilDelivered (int timeoutMs)
{
    const auto target = delivery->handedOver.load();
    const auto endMs = MidiOutputQueue::nowMs() + timeoutMs;
    while (delivery->delivered.load() < target)
    {
        const auto remainingMs = endMs - MidiOutputQueue::nowMs();
        if (remainingMs <= 0.0)
            return false;
        delivery->deliveredSignal.wait (juce::jlimit (1, 5, (int) std::ceil (remainingMs)));  // short: other waiters share the signal
    }
    return true;
}

juce::uint64 MidiOutputSender::getMessagesGivenUp() const noexcept
{
    return delivery->givenUp.load();
}

//==============================================================================
MidiOutputSender::Importance MidiOutputSender::importanceOf (const juce::uint8* data, int size) const noexcept
{
    if (size <= 0)
        return Importance::ordinary;
    if (isNoteOff (data, size))
        return sounding[(size_t) noteIndex (data)].load() ? Importance::vital : Importance::ordinary;
    if (isController (data, size, 123))
        return soundsOn (data[0] & 0x0f) ? Importance::vital : Importance::ordinary;
    if (data[0] == 0xf8 || isController (data, size, 6) || isController (data, size, 38))
        return Importance::expendable;
    return Importance::ordinary;
}

bool MidiOutputSender::soundsOn (int channelIndex) const noexcept
{
    for (int key = 0; key < 128; ++key)
        if (sounding[(size_t) (channelIndex * 128 + key)].load())
            return true;
    return false;
}

void MidiOutputSender::followNotes (const juce::uint8* data, int size) noexcept
{
    if (isNoteOn (data, size) || isNoteOff (data, size))
        sounding[(size_t) noteIndex (data)] = isNoteOn (data, size);
    else if (isController (data, size, 123))
        for (int key = 0; key < 128; ++key)
            sounding[(size_t) ((data[0] & 0x0f) * 128 + key)] = false;
}

// A block counts as its most important message: a clock block with a Stop is kept with the Stop,
// an NRPN that selects its parameter with the selection.
MidiOutputSender::Importance MidiOutputSender::importanceOf (const juce::MidiBuffer& block) const noexcept
{
    auto importance = Importance::expendable;
    for (const auto event : block)
        importance = juce::jmax (importance, importanceOf (event.data, event.numBytes));
    return importance;
}

int MidiOutputSender::limitFor (Importance importance) noexcept
{
    switch (importance)
    {
        case Importance::expendable: return capacityBytes / 2;
        case Importance::ordinary:   return capacityBytes - noteOffRoomBytes;
        case Importance::vital:      break;
    }
    return capacityBytes;
}
