#pragma once

#include "engine/InstrumentPlayState.h"
#include "engine/MidiOutputSender.h"
#include "engine/NrpnWireState.h"
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>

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
    // has for what it still owes.
    void setOutput (std::shared_ptr<MidiOutputDevice>& device);

    // With no output the host's note-offs and pedals-up are not handed over at all: what was
    // handed over before and would play the instrument is given up, even when a device is
    // chosen again before the thread has taken the change.
    void noteNoneChosen();

    // Any thread. The audio thread does not wake the delivering thread, which looks for the
    // request within audioPollMs while the audio runs, and within idleLookMs otherwise. What the
    // audio side hands over after the request is played after the notes have ended, however late
    // the delivering thread finds the request: a host that ends its bypass or its offline render
    // at once must not lose the notes it plays next.
    void requestEndOfNotes (bool wake);

    void noteInstrumentEdited() noexcept { instrumentEdited = true; }

    // The time by which the thread ends or is left to end on its own.
    double requestStop();

    // Reserves room for bytes more, unless that takes what is held past limitBytes. Any thread.
    bool admit (int bytes, int limitBytes) noexcept;

    void unadmit (int bytes) noexcept { held -= bytes; }

    // How much later a hand-over in order from another thread, due from firstDueMs to
    // lastDueMs, must be so as not to overtake the one before it; moving it whole keeps the
    // spacing of its own messages. Under sharedLock.
    double orderShift (double firstDueMs, double lastDueMs);
    void keepInOrderAfter (double dueMs) noexcept;

    // After a hand-over from another thread due at dueMs. Only a message due before the thread
    // looks again by itself needs a wake-up, and only one caller gives it.
    void wakeFor (double dueMs);

    void audioBlockPlayed() noexcept { lastAudioMs.store (MidiOutputQueue::nowMs(), std::memory_order_relaxed); }
    void audioStopped() noexcept { audioPrepared = false; }
    void audioStarting();

    // One producer at a time on the audio thread's queue: a thread that finds it taken (two
    // threads of a host calling as its audio thread at once) hands over as another thread.
    bool claimAudioQueue() noexcept { return ! audioProducing.exchange (true, std::memory_order_acquire); }
    void releaseAudioQueue() noexcept { audioProducing.store (false, std::memory_order_release); }

    // A ticket's fate, once known, as ticket x 4 + outcome in the slot ticket % ticketsKept.
    Outcome fateOf (Ticket ticket) const noexcept;

    MidiOutputQueue audioQueue { capacityBytes + 1 }, sharedQueue { capacityBytes + 1 };
    std::atomic<Ticket> lastTicket { noTicket };
    std::mutex sharedLock;  // other threads' hand-overs to sharedQueue; never the audio thread
    std::atomic<juce::uint64> handedOver { 0 }, delivered { 0 }, givenUp { 0 };
    // Messages pushed to audioQueue, and how many of them were handed over before the latest
    // request to end the notes.
    std::atomic<juce::uint64> audioPushed { 0 }, endOfNotesCut { 0 };
    // Messages pushed to sharedQueue (under sharedLock), and how many of each queue's were handed
    // over before none was last chosen as the output.
    juce::uint64 sharedPushed = 0;
    std::atomic<juce::uint64> noneCutAudio { 0 }, noneCutShared { 0 };
    std::atomic<bool> noneChosen { false };
    // The audio side's messages wait for their time (the latency), while other threads' edits
    // leave at once. An edit must not reach the instrument before what the instrument's edit
    // buffer took from the host before it, nor be replaced by it: another thread's NRPN is due
    // after the latest value of the same parameter (the host's waits for the latency, from any
    // thread) and the latest selection of a program in flight; another thread's selection (a
    // program change, an edit-buffer dump or request) after every edit and selection in flight.
    // Automation of another parameter never delays an edit. Under sharedLock, but for the audio
    // side's, which are published after the push.
    static constexpr double afterEditMs = 0.001;
    std::atomic<double> otherEditsDueMs { -std::numeric_limits<double>::infinity() };  // written under sharedLock

    double earliestForNrpn (int number) const noexcept;
    double earliestForSelection() const noexcept { return juce::jmax (audioEditsDueMs.load(), otherEditsDueMs.load()) + afterEditMs; }

    void noteAudioEdit (const MidiOutputQueue::Header& header, const juce::uint8* data, int size, double dueMs) noexcept;

    // Another thread's edit or selection handed over, due at dueMs; under sharedLock.
    double placeOtherEdit (const MidiOutputQueue::Header& header, const juce::uint8* data, int size, double dueMs) noexcept;
    WakeUp wakeUp;
    juce::WaitableEvent deliveredSignal, finished { true };

private:
    struct Waiting
    {
        std::vector<juce::uint8> bytes;
        int chunkSize;
        MidiOutputQueue::Kind kind;
        Ticket ticket;
        juce::uint64 audioOrder;   // its place among the audio side's hand-overs; 0: another thread's
        juce::uint64 sharedOrder;  // its place among the hand-overs to sharedQueue; 0: the audio side's
    };

    // The queues are emptied at every turn, whatever is due, so they only fill when this thread
    // cannot run.
    void takeHandedOver();

    // The audio side's messages in the order handed over; the first one handed over after a
    // request to end the notes waits until they have ended.
    void takeFromAudioQueue();

    void takeFromSharedQueue();

    bool hasWaiting() const noexcept { return audioQueue.hasWaiting() || sharedQueue.hasWaiting(); }
    bool hasRequest() const noexcept { return outputChanged.load() || endOfNotesRequested.load(); }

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
    // handed over before and would play the instrument is given up (noteNoneChosen), and the
    // rest leaves as it falls due, through the device chosen after or none.
    void switchOutput();

    void giveUpWhatPlaysFromBeforeNone();

    static bool playsTheInstrument (const Waiting& message) noexcept;

    // What the audio side handed over before the request and still waits would play the
    // instrument after its notes have ended: a pedal put down, a wheel moved, a note begun. It
    // never leaves; the program selections and values among it still do, in their turn.
    void endNotes();

    // A note-on that has not left never will: its note-off may be given up, or never come.
    void giveUpWaitingNoteOns();

    static bool isNoteOn (const Waiting& message) noexcept;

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

    // The instrument is left at rest on every channel the device played (InstrumentPlayState).
    void endNotesOnDevice();
    void sendNow (const juce::MidiMessage& message);

    // At the stop, what waits leaves at once while the time stop() allows lasts, note-ons aside;
    // then the notes that still sound are ended, however long the device takes.
    void flush();

    void deliver (const Waiting& message);

    // The instrument takes long system-exclusive messages only in pieces: plain slices, the first
    // beginning with 0xF0 and the last ending with 0xF7.
    static void sendPieces (MidiOutputDevice& device, const Waiting& message);

    void deliverNrpn (MidiOutputDevice& device, const juce::uint8* controllers);

    void giveUp (const Waiting& message);

    // Counted as done for waitUntilDelivered either way; a ticket tells which way it went.
    void done (const Waiting& message, Outcome outcome);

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
    // When the latest edit (NRPN) or selection each side handed over is due (see earliestForNrpn).
    static constexpr double never = -std::numeric_limits<double>::infinity();
    std::array<std::atomic<double>, 1 << 14> nrpnDueMs;  // by NRPN number, either side's
    std::atomic<double> audioSelectionDueMs { never }, audioEditsDueMs { never };
    double otherSelectionDueMs = never;  // under sharedLock
    std::array<std::atomic<juce::uint64>, ticketsKept> fates {};

    // Delivering thread only.
    std::multimap<double, Waiting> waiting;
    juce::uint64 audioTaken = 0, sharedTaken = 0;  // messages taken from each queue
    MidiOutputQueue::Header header;
    std::vector<juce::uint8> bytes;
    std::shared_ptr<MidiOutputDevice> device;  // the one messages go to
    InstrumentPlayState onWire;  // what plays through it
    NrpnWireState wire;
};
