#include "engine/MidiOutputSender.h"
#include "engine/MidiBytes.h"
#include "engine/ModulePin.h"
#include "engine/NrpnWireState.h"
#include "engine/OutputThreadPriority.h"
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

namespace
{
// A program change or an NRPN: what other threads' edits must not overtake (see audioEditsDueMs).
bool isProgramOrNrpn (const MidiOutputQueue::Header& header, const juce::uint8* data, int size)
{
    return header.kind == MidiOutputQueue::Kind::nrpn || MidiBytes::isProgramChange (data, size);
}

void raiseTo (std::atomic<double>& value, double atLeast) noexcept
{
    for (auto current = value.load(); current < atLeast && ! value.compare_exchange_weak (current, atLeast);)
    {
    }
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
        void wait (double timeoutMs)
        {
            std::unique_lock<std::mutex> sl (mutex);
            const auto isSignalled = [this] { return signalled; };
            if (timeoutMs < 0.0)
                condition.wait (sl, isSignalled);
            else
                condition.wait_for (sl, std::chrono::duration<double, std::milli> (timeoutMs), isSignalled);
            signalled = false;
        }

    private:
        std::mutex mutex;
        std::condition_variable condition;
        bool signalled = false;
    };

    void run()
    {
        raiseOutputThreadPriority();
        while (! stopping.load())
        {
            takeHandedOver();
            sleep (sleepTimeMs (deliverDue()));
        }
        takeHandedOver();
        followRequests();
        flush();
        finished.signal();
    }

    // The thread takes the new device between two messages, once it has ended the notes that
    // sound through the one it leaves (see switchOutput). Once stopping, it keeps the device it
    // has for what it still owes.
    void setOutput (std::shared_ptr<MidiOutputDevice>& device)
    {
        {
            const juce::SpinLock::ScopedLockType sl (outputLock);
            if (stopping.load())
                return;
            nextOutput.swap (device);
            outputChanged = true;
        }
        wakeUp.signal();
    }

    // Any thread. The audio thread does not wake the delivering thread, which looks for the
    // request within audioPollMs while the audio runs, and within idleLookMs otherwise. What the
    // audio side hands over after the request is played after the notes have ended, however late
    // the delivering thread finds the request: a host that ends its bypass or its offline render
    // at once must not lose the notes it plays next.
    void requestEndOfNotes (bool wake)
    {
        const auto handedSoFar = audioPushed.load();
        for (auto cut = endOfNotesCut.load(); cut < handedSoFar && ! endOfNotesCut.compare_exchange_weak (cut, handedSoFar);)
        {
        }
        endOfNotesRequested = true;
        if (wake)
            wakeFor (-std::numeric_limits<double>::infinity());
    }

    void noteInstrumentEdited() noexcept { instrumentEdited = true; }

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

    // Reserves room for bytes more, unless that takes what is held past limitBytes. Any thread.
    bool admit (int bytes, int limitBytes) noexcept
    {
        auto current = held.load();
        do
        {
            if (current + bytes > limitBytes)
                return false;
        } while (! held.compare_exchange_weak (current, current + bytes));
        return true;
    }

    void unadmit (int bytes) noexcept { held -= bytes; }

    // How much later a hand-over in order from another thread, due from firstDueMs to
    // lastDueMs, must be so as not to overtake the one before it; moving it whole keeps the
    // spacing of its own messages. Under sharedLock.
    double orderShift (double firstDueMs, double lastDueMs)
    {
        const auto shift = juce::jmax (0.0, lastInOrderDueMs - firstDueMs);
        lastInOrderDueMs = lastDueMs + shift;
        return shift;
    }

    // After a hand-over from another thread due at dueMs. Only a message due before the thread
    // looks again by itself needs a wake-up, and only one caller gives it.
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

    void audioBlockPlayed() noexcept { lastAudioMs.store (MidiOutputQueue::nowMs(), std::memory_order_relaxed); }
    void audioStopped() noexcept { audioPrepared = false; }
    void audioStarting()
    {
        audioPrepared = true;
        wakeFor (-std::numeric_limits<double>::infinity());
    }

    // One producer at a time on the audio thread's queue: a thread that finds it taken (two
    // threads of a host calling as its audio thread at once) hands over as another thread.
    bool claimAudioQueue() noexcept { return ! audioProducing.exchange (true, std::memory_order_acquire); }
    void releaseAudioQueue() noexcept { audioProducing.store (false, std::memory_order_release); }

    // A ticket's fate, once known, as ticket x 4 + outcome in the slot ticket % ticketsKept.
    Outcome fateOf (Ticket ticket) const noexcept
    {
        const auto fate = fates[ticket % ticketsKept].load();
        if (fate / 4 == ticket)
            return static_cast<Outcome> (fate % 4);
        return fate / 4 < ticket ? Outcome::pending : Outcome::givenUp;
    }

    MidiOutputQueue audioQueue { capacityBytes + 1 }, sharedQueue { capacityBytes + 1 };
    std::atomic<Ticket> lastTicket { noTicket };
    std::mutex sharedLock;  // other threads' hand-overs to sharedQueue; never the audio thread
    std::atomic<juce::uint64> handedOver { 0 }, delivered { 0 }, givenUp { 0 };
    // Messages pushed to audioQueue, and how many of them were handed over before the latest
    // request to end the notes.
    std::atomic<juce::uint64> audioPushed { 0 }, endOfNotesCut { 0 };
    // When the latest program change or NRPN the audio side handed over is due. The audio side's
    // messages wait for their time (the latency), while other threads' edits leave at once: an
    // edit made after the host chose a program, or automated a value, must not reach the
    // instrument before them and be replaced by them. Published after the message is pushed.
    std::atomic<double> audioEditsDueMs { -std::numeric_limits<double>::infinity() };
    // Another thread's NRPN is due this much after the audio side's edit, so that it leaves
    // after it whichever queue the delivering thread takes first.
    static constexpr double afterAudioEditMs = 0.001;
    WakeUp wakeUp;
    juce::WaitableEvent deliveredSignal, finished { true };

private:
    struct Waiting
    {
        std::vector<juce::uint8> bytes;
        int chunkSize;
        MidiOutputQueue::Kind kind;
        Ticket ticket;
    };

    // The queues are emptied at every turn, whatever is due, so they only fill when this thread
    // cannot run.
    void takeHandedOver()
    {
        takeFromAudioQueue();
        takeFrom (sharedQueue);
    }

    // The audio side's messages in the order handed over; the first one handed over after a
    // request to end the notes waits until they have ended.
    void takeFromAudioQueue()
    {
        while (audioQueue.pop (header, bytes))
        {
            if (++audioTaken > endOfNotesCut.load() && endOfNotesRequested.exchange (false))
                endNotes();
            waiting.emplace (header.dueMs, Waiting { bytes, header.chunkSize, header.kind, header.ticket });  // after equal times
        }
    }

    void takeFrom (MidiOutputQueue& queue)
    {
        while (queue.pop (header, bytes))
            waiting.emplace (header.dueMs, Waiting { bytes, header.chunkSize, header.kind, header.ticket });  // after equal times
    }

    bool hasWaiting() const noexcept { return audioQueue.hasWaiting() || sharedQueue.hasWaiting(); }
    bool hasRequest() const noexcept { return outputChanged.load() || endOfNotesRequested.load(); }

    // Between the host's preparing and releasing the audio, or while blocks come without it.
    bool audioRuns() const noexcept
    {
        return audioPrepared.load() || MidiOutputQueue::nowMs() - lastAudioMs.load (std::memory_order_relaxed) < audioIdleMs;
    }

    // Until the next message is due, or sooner while audio runs. Otherwise it still looks now
    // and then, for the first block of audio that comes without the host preparing it.
    double sleepTimeMs (double untilNextMs) const noexcept
    {
        const auto lookAgainMs = (double) (audioRuns() ? audioPollMs : idleLookMs);
        return untilNextMs < 0.0 ? lookAgainMs : juce::jmin (untilNextMs, lookAgainMs);
    }

    // Publishes when it wakes by itself (see wakeFor), then sleeps unless something was handed
    // over since it last looked: either it sees that hand-over, or its caller sees the time.
    void sleep (double timeoutMs)
    {
        selfWakeMs = timeoutMs < 0.0 ? std::numeric_limits<double>::infinity() : MidiOutputQueue::nowMs() + timeoutMs;
        if (! hasWaiting() && ! hasRequest())
            wakeUp.wait (timeoutMs);
        selfWakeMs = awake;
    }

    // Milliseconds until the next message is due; -1 when none waits. The time is read before the
    // requests are followed, so that a request made before a message is due is always followed
    // before that message leaves, however long this thread is held up in between.
    double deliverDue()
    {
        for (;;)
        {
            const auto nowMs = MidiOutputQueue::nowMs();
            followRequests();
            if (waiting.empty())
                return -1.0;
            const auto first = waiting.begin();
            const auto remainingMs = first->first - nowMs;
            if (remainingMs > 0.0)
                return remainingMs;
            deliver (first->second);
            waiting.erase (first);
        }
    }

    // Between two messages, so that a device in the middle of one finishes it first.
    void followRequests()
    {
        if (endOfNotesRequested.load())
        {
            takeHandedOver();
            if (endOfNotesRequested.exchange (false))
                endNotes();
        }
        if (outputChanged.exchange (false))
            switchOutput();
        if (instrumentEdited.exchange (false))
            wire.forget();
    }

    // The notes that sound through the device left are ended there; what waits goes to the new
    // one (or is given up when there is none), a note-on with the note-off behind it.
    void switchOutput()
    {
        std::shared_ptr<MidiOutputDevice> next;
        {
            const juce::SpinLock::ScopedLockType sl (outputLock);
            next = nextOutput;
        }
        if (next == device)
            return;
        endNotesOnDevice();
        device = std::move (next);
        wire.forget();  // a new device: nothing is known of what its instrument holds
    }

    void endNotes()
    {
        giveUpWaitingNoteOns();
        endNotesOnDevice();
    }

    // A note-on that has not left never will: its note-off may be given up, or never come.
    void giveUpWaitingNoteOns()
    {
        for (auto it = waiting.begin(); it != waiting.end();)
        {
            const auto& bytes = it->second.bytes;
            if (it->second.kind == MidiOutputQueue::Kind::plain && MidiBytes::isNoteOn (bytes.data(), (int) bytes.size()))
            {
                giveUp (it->second);
                it = waiting.erase (it);
            }
            else
                ++it;
        }
    }

    // Each note that sounds through the device gets its note-off, then each channel that had one
    // All Notes Off.
    void endNotesOnDevice()
    {
        std::array<bool, 16> channelsSounding {};
        for (int index = 0; index < (int) notesOnWire.size(); ++index)
        {
            if (! std::exchange (notesOnWire[(size_t) index], false))
                continue;
            channelsSounding[(size_t) (index / 128)] = true;
            if (device != nullptr)
                device->sendMessageNow (juce::MidiMessage::noteOff (index / 128 + 1, index % 128, (juce::uint8) 0));
        }
        for (int channel = 0; channel < (int) channelsSounding.size(); ++channel)
            if (channelsSounding[(size_t) channel] && device != nullptr)
                device->sendMessageNow (juce::MidiMessage::allNotesOff (channel + 1));
    }

    // What a message sent as it stands does to the notes that sound.
    void followNotesOnWire (const juce::uint8* data, int size) noexcept
    {
        if (MidiBytes::isNoteOn (data, size) || MidiBytes::isNoteOff (data, size))
            notesOnWire[MidiBytes::noteIndex (data)] = MidiBytes::isNoteOn (data, size);
        else if (MidiBytes::isController (data, size, 123))
            std::fill_n (notesOnWire.begin() + (data[0] & 0x0f) * 128, 128, false);
    }

    // At the stop, what waits leaves at once while the time stop() allows lasts, note-ons aside;
    // then the notes that still sound are ended, however long the device takes.
    void flush()
    {
        giveUpWaitingNoteOns();
        for (auto& [dueMs, message] : waiting)
        {
            if (MidiOutputQueue::nowMs() < flushEndMs.load())
                deliver (message);
            else
                giveUp (message);
        }
        waiting.clear();
        endNotesOnDevice();
    }

    void deliver (const Waiting& message)
    {
        if (device != nullptr)
        {
            if (message.kind == MidiOutputQueue::Kind::nrpn)
                deliverNrpn (*device, message.bytes.data());
            else
            {
                wire.follow (message.bytes.data(), (int) message.bytes.size());
                followNotesOnWire (message.bytes.data(), (int) message.bytes.size());
                sendPieces (*device, message);
            }
        }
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

    void deliverNrpn (MidiOutputDevice& device, const juce::uint8* controllers)
    {
        for (int i = 0; i < nrpnBytes; i += 3)
            if (wire.isNeeded (controllers, i / 3))
                device.sendMessageNow (juce::MidiMessage (controllers + i, 3));
        wire.sent (controllers);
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
        unadmit (MidiOutputQueue::recordBytes ((int) message.bytes.size()));
        ++delivered;
        deliveredSignal.signal();
    }

    juce::SpinLock outputLock;
    std::shared_ptr<MidiOutputDevice> nextOutput;  // under outputLock: the device set last
    std::atomic<bool> outputChanged { false }, endOfNotesRequested { false }, instrumentEdited { false };
    std::atomic<int> held { 0 };
    std::atomic<bool> stopping { false }, audioProducing { false }, audioPrepared { false };
    std::atomic<double> flushEndMs { 0.0 };
    std::atomic<double> lastAudioMs { -std::numeric_limits<double>::infinity() };
    // When the thread wakes by itself; `awake` while it runs, as it looks at the queues before
    // it sleeps again.
    static constexpr double awake = -std::numeric_limits<double>::infinity();
    std::atomic<double> selfWakeMs { awake };
    double lastInOrderDueMs = 0.0;  // under sharedLock
    std::array<std::atomic<juce::uint64>, ticketsKept> fates {};

    // Delivering thread only.
    std::multimap<double, Waiting> waiting;
    juce::uint64 audioTaken = 0;  // messages taken from audioQueue
    MidiOutputQueue::Header header;
    std::vector<juce::uint8> bytes;
    std::shared_ptr<MidiOutputDevice> device;  // the one messages go to
    std::array<bool, 16 * 128> notesOnWire {};  // sounding through it, by channel x 128 + key
    NrpnWireState wire;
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

void MidiOutputSender::endSoundingNotes (From from)
{
    delivery->requestEndOfNotes (from == From::anyThread);
}

void MidiOutputSender::instrumentEdited() noexcept { delivery->noteInstrumentEdited(); }

void MidiOutputSender::audioBlockPlayed() noexcept { delivery->audioBlockPlayed(); }
void MidiOutputSender::audioStarting() { delivery->audioStarting(); }
void MidiOutputSender::audioStopped() noexcept { delivery->audioStopped(); }

bool MidiOutputSender::send (const juce::uint8* data, int size, double dueMs, int chunkSize, bool inOrder, From from)
{
    if (size <= 0)
        return false;
    return hand (from, data, size, { dueMs, size, (juce::int16) chunkSize, MidiOutputQueue::Kind::plain }, importanceOf (data, size), inOrder);
}

bool MidiOutputSender::sendNrpn (const juce::uint8* controllers, double dueMs, bool repeatsParameter, bool inOrder, From from)
{
    return hand (from, controllers, nrpnBytes, { dueMs, nrpnBytes, 0, MidiOutputQueue::Kind::nrpn },
                 repeatsParameter ? Importance::expendable : Importance::ordinary, inOrder);
}

bool MidiOutputSender::send (const juce::MidiBuffer& block, double startMs, double msPerSample, int chunkSize, bool inOrder, From from)
{
    if (block.isEmpty())
        return true;
    if (! handBlock (from, block, startMs, msPerSample, chunkSize, inOrder))
    {
        delivery->givenUp += (juce::uint64) block.getNumEvents();
        return false;
    }
    return true;
}

bool MidiOutputSender::hand (From from, const juce::uint8* data, int size, const MidiOutputQueue::Header& header, Importance importance, bool inOrder)
{
    auto& d = *delivery;
    if (! d.admit (MidiOutputQueue::recordBytes (size), limitFor (importance)))
    {
        ++d.givenUp;
        return false;
    }

    if (from == From::audioThread && d.claimAudioQueue())
    {
        d.audioQueue.push (data, size, header);
        ++d.audioPushed;
        if (isProgramOrNrpn (header, data, size))
            raiseTo (d.audioEditsDueMs, header.dueMs);
        d.releaseAudioQueue();
        handedOver (data, size, header.dueMs, from);
        return true;
    }

    auto shifted = header;
    {
        const std::lock_guard<std::mutex> sl (d.sharedLock);
        if (inOrder)
            shifted.dueMs += d.orderShift (header.dueMs, header.dueMs);
        const bool fromAudioSide = from == From::audioThread && isProgramOrNrpn (header, data, size);
        if (header.kind == MidiOutputQueue::Kind::nrpn && ! fromAudioSide)
            shifted.dueMs = juce::jmax (shifted.dueMs, d.audioEditsDueMs.load() + Delivery::afterAudioEditMs);
        d.sharedQueue.push (data, size, shifted);
        if (fromAudioSide)
            raiseTo (d.audioEditsDueMs, shifted.dueMs);
    }
    handedOver (data, size, shifted.dueMs, From::anyThread);
    return true;
}

bool MidiOutputSender::handBlock (From from, const juce::MidiBuffer& block, double startMs, double msPerSample, int chunkSize, bool inOrder)
{
    auto& d = *delivery;
    int bytes = 0;
    for (const auto event : block)
        bytes += MidiOutputQueue::recordBytes (event.numBytes);
    if (! d.admit (bytes, limitFor (importanceOf (block))))
        return false;

    const auto pushAll = [&] (MidiOutputQueue& queue, double shift)
    {
        for (const auto event : block)
            queue.push (event.data, event.numBytes, { startMs + shift + msPerSample * event.samplePosition, 0, (juce::int16) chunkSize, MidiOutputQueue::Kind::plain });
    };

    auto firstDueMs = startMs + msPerSample * block.getFirstEventTime();
    if (from == From::audioThread && d.claimAudioQueue())
    {
        pushAll (d.audioQueue, 0.0);
        d.audioPushed += (juce::uint64) block.getNumEvents();
        d.releaseAudioQueue();
    }
    else
    {
        const std::lock_guard<std::mutex> sl (d.sharedLock);
        const auto shift = inOrder ? d.orderShift (firstDueMs, startMs + msPerSample * block.getLastEventTime()) : 0.0;
        pushAll (d.sharedQueue, shift);
        firstDueMs += shift;
        from = From::anyThread;
    }

    for (const auto event : block)
        followNotes (event.data, event.numBytes);
    d.handedOver += (juce::uint64) block.getNumEvents();
    if (from == From::anyThread)
        d.wakeFor (firstDueMs);
    return true;
}

void MidiOutputSender::handedOver (const juce::uint8* data, int size, double dueMs, From from)
{
    followNotes (data, size);
    ++delivery->handedOver;
    if (from == From::anyThread)
        delivery->wakeFor (dueMs);
}

// Sent at once by another thread (the bank transmitter's), with the ticket to ask what became of it.
MidiOutputSender::Ticket MidiOutputSender::sendTracked (const juce::uint8* data, int size, int chunkSize)
{
    if (size <= 0)
        return noTicket;
    MidiOutputQueue::Header header { MidiOutputQueue::nowMs(), size, (juce::int16) chunkSize, MidiOutputQueue::Kind::plain };
    header.ticket = ++delivery->lastTicket;
    return hand (From::anyThread, data, size, header, importanceOf (data, size), false) ? header.ticket : noTicket;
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
    if (MidiBytes::isNoteOff (data, size))
        return sounding[MidiBytes::noteIndex (data)].load() ? Importance::vital : Importance::ordinary;
    if (MidiBytes::isController (data, size, 123))
        return soundsOn (data[0] & 0x0f) ? Importance::vital : Importance::ordinary;
    if (data[0] == 0xf8 || MidiBytes::isController (data, size, 6) || MidiBytes::isController (data, size, 38))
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
    if (MidiBytes::isNoteOn (data, size) || MidiBytes::isNoteOff (data, size))
        sounding[MidiBytes::noteIndex (data)] = MidiBytes::isNoteOn (data, size);
    else if (MidiBytes::isController (data, size, 123))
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
