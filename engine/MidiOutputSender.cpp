#include "engine/MidiOutputSender.h"
#include "engine/MidiBytes.h"
#include "engine/ModulePin.h"
#include "engine/NrpnWireState.h"
#include "engine/OutputThreadPriority.h"
#include "model/InstrumentSysex.h"
#include "model/ProgramFormat.h"
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

namespace
{
// What makes the instrument take another edit buffer, or tell the one it holds: a bank select or
// program change, an edit-buffer dump or request.
bool selectsEditBuffer (const juce::uint8* data, int size)
{
    using namespace ProgramFormat;
    if (MidiBytes::isProgramChange (data, size) || MidiBytes::isController (data, size, 32))
        return true;
    return size > 4 && data[0] == sysexStart && data[1] == manufacturerId && data[2] == deviceId
        && (data[3] == editBufferDumpType || data[3] == InstrumentSysex::editBufferRequestType);
}

int nrpnNumberOf (const juce::uint8* controllers) { return ((controllers[2] & 0x7f) << 7) | (controllers[5] & 0x7f); }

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
    Delivery()
    {
        for (auto& dueMs : nrpnDueMs)
            dueMs.store (never, std::memory_order_relaxed);
    }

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
        if (device == nullptr)
            noteNoneChosen();
        {
            const juce::SpinLock::ScopedLockType sl (outputLock);
            if (stopping.load())
                return;
            nextOutput.swap (device);
            outputChanged = true;
        }
        wakeUp.signal();
    }

    // With no output the host's note-offs and pedals-up are not handed over at all: what was
    // handed over before and would play the instrument is given up, even when a device is
    // chosen again before the thread has taken the change.
    void noteNoneChosen()
    {
        {
            const std::lock_guard<std::mutex> sl (sharedLock);
            noneCutShared = sharedPushed;
        }
        noneCutAudio = audioPushed.load();
        noneChosen = true;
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

    double earliestForNrpn (int number) const noexcept
    {
        return juce::jmax (nrpnDueMs[(size_t) number].load(), audioSelectionDueMs.load(), otherSelectionDueMs) + afterEditMs;
    }
    double earliestForSelection() const noexcept { return juce::jmax (audioEditsDueMs.load(), otherEditsDueMs.load()) + afterEditMs; }

    void noteAudioEdit (const MidiOutputQueue::Header& header, const juce::uint8* data, int size, double dueMs) noexcept
    {
        if (header.kind == MidiOutputQueue::Kind::nrpn)
            raiseTo (nrpnDueMs[(size_t) nrpnNumberOf (data)], dueMs);
        else if (selectsEditBuffer (data, size))
            raiseTo (audioSelectionDueMs, dueMs);
        else
            return;
        raiseTo (audioEditsDueMs, dueMs);
    }

    // Another thread's edit or selection handed over, due at dueMs; under sharedLock.
    double placeOtherEdit (const MidiOutputQueue::Header& header, const juce::uint8* data, int size, double dueMs) noexcept
    {
        if (header.kind == MidiOutputQueue::Kind::nrpn)
        {
            const auto number = nrpnNumberOf (data);
            dueMs = juce::jmax (dueMs, earliestForNrpn (number));
            raiseTo (nrpnDueMs[(size_t) number], dueMs);  // a later edit of it comes after (the host's, with the latency)
        }
        else if (selectsEditBuffer (data, size))
            otherSelectionDueMs = dueMs = juce::jmax (dueMs, earliestForSelection());
        else
            return dueMs;
        raiseTo (otherEditsDueMs, dueMs);
        return dueMs;
    }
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

    // What a channel of the instrument holds apart from its notes: the pedals down and the wheels
    // where the messages that left put them.
    struct ChannelControls
    {
        std::array<int, std::size (MidiBytes::pedalControllers)> pedals {};
        int modWheel = 0, pitchBend = 8192;
    };

    // The queues are emptied at every turn, whatever is due, so they only fill when this thread
    // cannot run.
    void takeHandedOver()
    {
        takeFromAudioQueue();
        takeFromSharedQueue();
    }

    // The audio side's messages in the order handed over; the first one handed over after a
    // request to end the notes waits until they have ended.
    void takeFromAudioQueue()
    {
        while (audioQueue.pop (header, bytes))
        {
            if (++audioTaken > endOfNotesCut.load() && endOfNotesRequested.exchange (false))
                endNotes();
            waiting.emplace (header.dueMs, Waiting { bytes, header.chunkSize, header.kind, header.ticket, audioTaken, 0 });  // after equal times
        }
    }

    void takeFromSharedQueue()
    {
        while (sharedQueue.pop (header, bytes))
            waiting.emplace (header.dueMs, Waiting { bytes, header.chunkSize, header.kind, header.ticket, 0, ++sharedTaken });  // after equal times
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
    // one, a note-on with the note-off behind it. Where none was chosen on the way, what was
    // handed over before and would play the instrument is given up (noteNoneChosen), and the
    // rest leaves as it falls due, through the device chosen after or none.
    void switchOutput()
    {
        std::shared_ptr<MidiOutputDevice> next;
        {
            const juce::SpinLock::ScopedLockType sl (outputLock);
            next = nextOutput;
        }
        const bool noneOnTheWay = noneChosen.exchange (false);
        if (next == device && ! noneOnTheWay)
            return;
        if (noneOnTheWay)
            giveUpWhatPlaysFromBeforeNone();
        endNotesOnDevice();
        if (next != device)
            wire.forget();  // a new device: nothing is known of what its instrument holds
        device = std::move (next);
    }

    void giveUpWhatPlaysFromBeforeNone()
    {
        takeHandedOver();
        const auto audioCut = noneCutAudio.load(), sharedCut = noneCutShared.load();
        giveUpWaitingWhere ([=] (const Waiting& message)
        {
            const bool before = (message.audioOrder != 0 && message.audioOrder <= audioCut) || (message.sharedOrder != 0 && message.sharedOrder <= sharedCut);
            return before && playsTheInstrument (message);
        });
    }

    static bool playsTheInstrument (const Waiting& message) noexcept
    {
        const auto* data = message.bytes.data();
        const auto size = (int) message.bytes.size();
        return message.kind == MidiOutputQueue::Kind::plain && data[0] < 0xf0 && MidiBytes::shapesSound (data, size);
    }

    // What the audio side handed over before the request and still waits would play the
    // instrument after its notes have ended: a pedal put down, a wheel moved, a note begun. It
    // never leaves; the program selections and values among it still do, in their turn.
    void endNotes()
    {
        const auto cut = endOfNotesCut.load();
        giveUpWaitingWhere ([cut] (const Waiting& message)
        {
            return isNoteOn (message) || (message.audioOrder != 0 && message.audioOrder <= cut && playsTheInstrument (message));
        });
        endNotesOnDevice();
    }

    // A note-on that has not left never will: its note-off may be given up, or never come.
    void giveUpWaitingNoteOns()
    {
        giveUpWaitingWhere ([] (const Waiting& message) { return isNoteOn (message); });
    }

    static bool isNoteOn (const Waiting& message) noexcept
    {
        return message.kind == MidiOutputQueue::Kind::plain && MidiBytes::isNoteOn (message.bytes.data(), (int) message.bytes.size());
    }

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

    // The instrument is left at rest on every channel the device played: each sounding note gets
    // its note-off, the pedals come up and the wheels go back, then All Notes Off on each channel
    // where a note sounded.
    void endNotesOnDevice()
    {
        std::array<bool, 16> channelsSounding {};
        for (int index = 0; index < (int) notesOnWire.size(); ++index)
        {
            if (! std::exchange (notesOnWire[(size_t) index], false))
                continue;
            channelsSounding[(size_t) (index / 128)] = true;
            sendNow (juce::MidiMessage::noteOff (index / 128 + 1, index % 128, (juce::uint8) 0));
        }
        for (int channel = 0; channel < (int) controlsOnWire.size(); ++channel)
            restControls (channel);
        for (int channel = 0; channel < (int) channelsSounding.size(); ++channel)
            if (channelsSounding[(size_t) channel])
                sendNow (juce::MidiMessage::allNotesOff (channel + 1));
    }

    void restControls (int channel)
    {
        auto& controls = controlsOnWire[(size_t) channel];
        for (size_t p = 0; p < controls.pedals.size(); ++p)
            if (std::exchange (controls.pedals[p], 0) != 0)
                sendNow (juce::MidiMessage::controllerEvent (channel + 1, MidiBytes::pedalControllers[p], 0));
        if (std::exchange (controls.modWheel, 0) != 0)
            sendNow (juce::MidiMessage::controllerEvent (channel + 1, MidiBytes::modWheelController, 0));
        if (std::exchange (controls.pitchBend, 8192) != 8192)
            sendNow (juce::MidiMessage::pitchWheel (channel + 1, 8192));
    }

    void sendNow (const juce::MidiMessage& message)
    {
        if (device != nullptr)
            device->sendMessageNow (message);
    }

    // What a message sent as it stands does to the notes that sound and to the channel's pedals
    // and wheels.
    void followNotesOnWire (const juce::uint8* data, int size) noexcept
    {
        if (MidiBytes::isNoteOn (data, size) || MidiBytes::isNoteOff (data, size))
            notesOnWire[MidiBytes::noteIndex (data)] = MidiBytes::isNoteOn (data, size);
        else if (MidiBytes::isController (data, size, 123))
            std::fill_n (notesOnWire.begin() + (data[0] & 0x0f) * 128, 128, false);
        if (size >= 3 && data[0] < 0xf0)
            followControlsOnWire (controlsOnWire[(size_t) (data[0] & 0x0f)], data);
    }

    static void followControlsOnWire (ChannelControls& controls, const juce::uint8* data) noexcept
    {
        if ((data[0] & 0xf0) == 0xe0)
            controls.pitchBend = data[1] | (data[2] << 7);
        if ((data[0] & 0xf0) != 0xb0)
            return;
        if (data[1] == 121)  // Reset All Controllers
            controls = {};
        else if (data[1] == MidiBytes::modWheelController)
            controls.modWheel = data[2];
        for (size_t p = 0; p < controls.pedals.size(); ++p)
            if (data[1] == MidiBytes::pedalControllers[p])
                controls.pedals[p] = data[2];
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
    std::array<bool, 16 * 128> notesOnWire {};  // sounding through it, by channel x 128 + key
    std::array<ChannelControls, 16> controlsOnWire {};
    NrpnWireState wire;
};

//==============================================================================
MidiOutputSender::MidiOutputSender() : delivery (std::make_shared<Delivery>())
{
    try
    {
        thread = std::thread ([shared = delivery] { shared->run(); });
    }
    catch (const std::system_error&)
    {
        delivery->finished.signal();  // no thread: nothing is delivered, and stopping does not wait
    }
}

MidiOutputSender::~MidiOutputSender()
{
    stop();
}

// The thread's signal that it has finished comes from its own code, which it still has to leave:
// a host may unload the module the moment the plug-in has closed, so only the thread's end as the
// system tells it (join) lets stop() return. A thread left behind runs this module's code until
// it ends, whatever the host does next.
void MidiOutputSender::stop()
{
    const auto endMs = delivery->requestStop();
    const bool finished = delivery->finished.wait (juce::jmax (0, (int) std::ceil (endMs - MidiOutputQueue::nowMs())));
    if (! thread.joinable())
        return;
    if (finished)
    {
        thread.join();
        return;
    }
    ModulePin::keepLoaded();
    thread.detach();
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

double MidiOutputSender::earliestForAudioSide() const noexcept
{
    return delivery->otherEditsDueMs.load() + Delivery::afterEditMs;
}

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
        d.noteAudioEdit (header, data, size, header.dueMs);
        d.releaseAudioQueue();
        handedOver (data, size, header.dueMs, from);
        return true;
    }

    auto shifted = header;
    {
        const std::lock_guard<std::mutex> sl (d.sharedLock);
        if (inOrder)
            shifted.dueMs += d.orderShift (header.dueMs, header.dueMs);
        if (from != From::audioThread)
            shifted.dueMs = d.placeOtherEdit (header, data, size, shifted.dueMs);
        d.sharedQueue.push (data, size, shifted);
        ++d.sharedPushed;
        if (from == From::audioThread)
            d.noteAudioEdit (header, data, size, shifted.dueMs);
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
        d.sharedPushed += (juce::uint64) block.getNumEvents();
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
