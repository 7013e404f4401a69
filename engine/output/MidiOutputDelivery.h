#pragma once

#include "engine/output/InstrumentPlayState.h"
#include "engine/output/MidiOutputSender.h"
#include "engine/output/NrpnWireState.h"
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

// Everything the delivering thread touches. The thread holds it with the sender, so a thread
// held up in a device past stop() still finds all of it alive.
class MidiOutputSender::Delivery
{
public:
    Delivery();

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

    void run();

    // The thread takes the new device between two messages, once it has ended the notes that
    // sound through the one it leaves (see switchOutput). Once stopping, it keeps the device it
    // has for what it still owes. In the placer's turn: choosing none cuts at the hand-overs so far.
    void setOutput (std::shared_ptr<MidiOutputDevice>& device);

    void noteInstrumentEdited() noexcept { instrumentEdited = true; }

    // The time by which the thread ends or is left to end on its own.
    double requestStop();

    // Reserves room for bytes more, unless that takes what is held past limitBytes. Any thread.
    bool admit (int bytes, int limitBytes) noexcept;
    void unadmit (int bytes) noexcept { held -= bytes; }

    static constexpr int restMarkLimitBytes = capacityBytes + (1 << 12);
    // The placer's: one message (or rest mark) into the queue, room admitted before.
    void push (const juce::uint8* data, int size, const MidiOutputQueue::Header& header);

    // After a hand-over from another thread due at dueMs. Only a message due before the thread
    // looks again by itself needs a wake-up, and only one caller gives it.
    void wakeFor (double dueMs);

    void audioBlockPlayed() noexcept { lastAudioMs.store (MidiOutputQueue::nowMs(), std::memory_order_relaxed); }
    void audioStopped() noexcept { audioPrepared = false; }
    void audioStarting();

    // A ticket's fate, once known, as ticket x 4 + outcome in the slot ticket % ticketsKept.
    Outcome fateOf (Ticket ticket) const noexcept;
    void refuse (Ticket ticket) noexcept
    {
        if (ticket != noTicket)
            fates[ticket % ticketsKept] = ticket * 4 + (juce::uint64) Outcome::givenUp;
    }

    std::atomic<Ticket> lastTicket { noTicket };
    std::atomic<juce::uint64> handedOver { 0 }, delivered { 0 }, givenUp { 0 };
    WakeUp wakeUp;
    juce::WaitableEvent deliveredSignal, finished { true };
    WireReport wireReport;

private:
    struct Waiting
    {
        std::vector<juce::uint8> bytes;
        MidiOutputQueue::Header header;
        juce::uint64 order;  // its place among the hand-overs, from 1
    };

    // The queue is emptied at every turn, whatever is due, so it only fills when this thread
    // cannot run. A rest mark is followed as it is taken: everything before it waits here, and
    // nothing after it has been taken yet.
    void takeHandedOver();

    // Between the host's preparing and releasing the audio, or while blocks come without it.
    bool audioRuns() const noexcept;

    // Until the next message is due, or sooner while audio runs. Otherwise it still looks now
    // and then, for the first block of audio that comes without the host preparing it.
    double sleepTimeMs (double untilNextMs) const noexcept;

    // Publishes when it wakes by itself (see wakeFor), then sleeps unless something was handed
    // over since it last looked: either it sees that hand-over, or its caller sees the time.
    void sleep (double timeoutMs);

    // Milliseconds until the next message is due; -1 when none waits. The time is read before the
    // hand-overs are taken in and the requests followed, between every two messages: a message
    // handed over (or a request made) before another is due always leaves (or is followed) before
    // that one, however long this thread is held up in between.
    double deliverDue();

    // Between two messages, so that a device in the middle of one finishes it first.
    void followRequests();

    // The notes that sound through the device left are ended there; what waits goes to the new
    // one, a note-on with the note-off behind it. Where none was chosen on the way, what was
    // handed over before and would play the instrument is given up, and the rest leaves as it
    // falls due, through the device chosen after or none.
    void switchOutput();

    static bool playsTheInstrument (const Waiting& message) noexcept;
    static bool isNoteOn (const Waiting& message) noexcept;

    // What waits would play the instrument after its notes have ended: a pedal put down, a wheel
    // moved, a note begun. It never leaves; the program selections and values among it still do,
    // in their turn. Then the instrument is put at rest.
    void endNotes();

    template <typename Predicate>
    void giveUpWaitingWhere (Predicate&& shouldGiveUp)
    {
        for (auto it = waiting.begin(); it != waiting.end();)
        {
            if (shouldGiveUp (it->second))
            {
                giveUp (it->second);
                it = waiting.erase (it);
            }
            else
                ++it;
        }
    }

    // The instrument is left at rest on every channel the device played, its clock stopped where
    // the way to it is gone (InstrumentPlayState).
    void endNotesOnDevice (bool wayIsGone);
    void sendNow (const juce::MidiMessage& message);

    // At the stop, what waits leaves at once while the time stop() allows lasts, note-ons aside;
    // then the notes that still sound are ended, however long the device takes.
    void flush();

    void deliver (const Waiting& message);

    // The instrument takes long system-exclusive messages only in pieces: plain slices, the first
    // beginning with 0xF0 and the last ending with 0xF7. Gives when the last piece was written.
    static double sendPieces (MidiOutputDevice& device, const Waiting& message);

    // Gives when it was written, or nothing when the instrument held all of it already.
    std::optional<double> deliverNrpn (MidiOutputDevice& device, const juce::uint8* controllers);

    void report (const Waiting& message, std::optional<double> landedMs);
    void giveUp (const Waiting& message);

    // Counted as done for waitUntilDelivered either way; a ticket tells which way it went.
    void done (const Waiting& message, Outcome outcome);

    // Room for every hand-over the limits admit, and for rest marks beyond them.
    MidiOutputQueue queue { restMarkLimitBytes + 1 };
    juce::uint64 pushed = 0;  // the placer's: hand-overs so far, rest marks included

    juce::SpinLock outputLock;
    std::shared_ptr<MidiOutputDevice> nextOutput;  // under outputLock: the device set last
    std::atomic<bool> outputChanged { false }, instrumentEdited { false };
    // Choosing none gives up what the first noneCut hand-overs would play the instrument with.
    std::atomic<bool> noneChosen { false };
    std::atomic<juce::uint64> noneCut { 0 };
    std::atomic<int> held { 0 };
    std::atomic<bool> stopping { false }, audioPrepared { false };
    std::atomic<double> flushEndMs { 0.0 };
    std::atomic<double> lastAudioMs { -std::numeric_limits<double>::infinity() };
    // When the thread wakes by itself; `awake` while it runs, as it looks at the queue before it
    // sleeps again.
    static constexpr double awake = -std::numeric_limits<double>::infinity();
    std::atomic<double> selfWakeMs { awake };
    std::array<std::atomic<juce::uint64>, ticketsKept> fates {};

    // Delivering thread only.
    std::multimap<double, Waiting> waiting;
    juce::uint64 taken = 0;  // hand-overs taken from the queue
    MidiOutputQueue::Header header;
    std::vector<juce::uint8> bytes;
    std::shared_ptr<MidiOutputDevice> device;  // the one messages go to
    InstrumentPlayState onWire;  // what plays through it
    NrpnWireState wire;
};
