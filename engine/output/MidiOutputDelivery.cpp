/*
 * Runs the thread that sends queued MIDI messages to the output device at their due times. Other
 * threads push messages and set flags for a new output, an edited instrument or a stop; this
 * thread moves the queue into a list sorted by due time, follows the flags and sends what is due.
 * Messages end in done, whether sent or given up, which records their fate and returns the bytes
 * reserved by admit. The device, the waiting list and the records of what was sent are used by
 * this thread's functions without a lock.
 */
#include "engine/output/MidiOutputDelivery.h"
#include "engine/MidiBytes.h"
#include "engine/output/OutputThreadPriority.h"

MidiOutputSender::Delivery::Delivery() = default;

void MidiOutputSender::Delivery::run()
{
    raiseOutputThreadPriority();
    while (! stopping.load())
    {
        takeHandedOver();
        sleep (sleepTimeMs (deliverDue()));
    }
    // Collects what came in after the last round, and a pending change of output, so that flush
    // deals with both.
    takeHandedOver();
    followRequests();
    flush();
    finished.signal();
}

void MidiOutputSender::Delivery::setOutput (std::shared_ptr<MidiOutputDevice>& next)
{
    if (next == nullptr)
    {
        // Notes how many messages were pushed before no output was chosen. The cut and its flag
        // are set before outputChanged, which makes the thread read them.
        noneCut = pushed;
        noneChosen = true;
    }
    {
        const juce::SpinLock::ScopedLockType sl (outputLock);
        if (stopping.load())
            return;
        // Swapping leaves the previously stored output with the caller, so no device is destroyed
        // while the spin lock is held.
        nextOutput.swap (next);
        outputChanged = true;
    }
    wakeUp.signal();
}

double MidiOutputSender::Delivery::requestStop()
{
    // Only the first call sets the deadline for the flush; a repeated call does not extend it.
    if (! stopping.exchange (true))
    {
        flushEndMs = MidiOutputQueue::nowMs() + stopTimeoutMs;
        wakeUp.signal();
    }
    return flushEndMs.load();
}

// Reserves room without a lock. When another thread changes the total first, the failed exchange
// reloads it and the limit is tested again. With 900 held and a limit of 1000, 100 bytes fit and
// 101 are refused.
bool MidiOutputSender::Delivery::admit (int bytes, int limitBytes) noexcept
{
    auto current = held.load();
    do
    {
        if (current + bytes > limitBytes)
            return false;
    } while (! held.compare_exchange_weak (current, current + bytes));
    return true;
}

void MidiOutputSender::Delivery::push (const juce::uint8* data, int size, const MidiOutputQueue::Header& header)
{
    queue.push (data, size, header);
    // Counts in step with taken on the other side, so a message's order can be compared with
    // noneCut.
    ++pushed;
    ++handedOver;
}

// Signals only when the message is due before the thread would wake by itself: if it sleeps until
// 500, a message due at 480 wakes it and one due at 520 does not. The exchange leaves the signal
// to one of several callers.
void MidiOutputSender::Delivery::wakeFor (double dueMs)
{
    auto wakeAtMs = selfWakeMs.load();
    while (dueMs < wakeAtMs)
        if (selfWakeMs.compare_exchange_weak (wakeAtMs, awake))
        {
            wakeUp.signal();
            return;
        }
}

void MidiOutputSender::Delivery::audioStarting()
{
    audioPrepared = true;
    // Earlier than any finite time, so a sleeping thread wakes and goes over to the polling
    // interval used while audio runs.
    wakeFor (-std::numeric_limits<double>::infinity());
}

MidiOutputSender::Outcome MidiOutputSender::Delivery::fateOf (Ticket ticket) const noexcept
{
    // Tickets share a ring of slots, each holding ticket * 4 + outcome: 21 is ticket 5 with
    // outcome 1. An older ticket in the slot means this one is not finished; a newer one has
    // overwritten its fate, which then reads as given up.
    const auto fate = fates[ticket % ticketsKept].load();
    if (fate / 4 == ticket)
        return static_cast<Outcome> (fate % 4);
    return fate / 4 < ticket ? Outcome::pending : Outcome::givenUp;
}

void MidiOutputSender::Delivery::takeHandedOver()
{
    while (queue.pop (header, bytes))
    {
        ++taken;
        // A rest mark acts when it is taken, not at a due time: it affects what was pushed before
        // it, and messages behind it in the queue are untouched.
        if (header.kind == MidiOutputQueue::Kind::rest)
        {
            endNotes();
            done ({ {}, header, taken }, Outcome::delivered);
            continue;
        }
        waiting.emplace (header.dueMs, Waiting { bytes, header, taken });  // after equal times
    }
}

bool MidiOutputSender::Delivery::audioRuns() const noexcept
{
    return audioPrepared.load() || MidiOutputQueue::nowMs() - lastAudioMs.load (std::memory_order_relaxed) < audioIdleMs;
}

double MidiOutputSender::Delivery::sleepTimeMs (double untilNextMs) const noexcept
{
    // A negative time means nothing is waiting. Even with a message due later, the sleep is no
    // longer than this interval, so the queue is looked at regularly.
    const auto lookAgainMs = (double) (audioRuns() ? audioPollMs : idleLookMs);
    return untilNextMs < 0.0 ? lookAgainMs : juce::jmin (untilNextMs, lookAgainMs);
}

void MidiOutputSender::Delivery::sleep (double timeoutMs)
{
    // The wake time must be published before the queue is checked. A message pushed before the
    // check is seen there, and a wakeFor after it finds the new time and can signal; in the other
    // order a message could lie until the timeout.
    selfWakeMs = timeoutMs < 0.0 ? std::numeric_limits<double>::infinity() : MidiOutputQueue::nowMs() + timeoutMs;
    if (! queue.hasWaiting() && ! outputChanged.load() && ! instrumentEdited.load())
        wakeUp.wait (timeoutMs);
    selfWakeMs = awake;
}

double MidiOutputSender::Delivery::deliverDue()
{
    for (;;)
    {
        const auto nowMs = MidiOutputQueue::nowMs();
        // Repeated before each delivery, so a message that arrives meanwhile with an earlier due
        // time goes first.
        takeHandedOver();
        followRequests();
        if (waiting.empty() || stopping.load())  // a stop is flush's business
            return -1.0;
        const auto first = waiting.begin();
        // Due at 1005 with the time at 1000 returns 5 to sleep; at 1007 the result is -2 and the
        // message goes at once.
        const auto remainingMs = first->first - nowMs;
        if (remainingMs > 0.0)
            return remainingMs;
        deliver (first->second);
        waiting.erase (first);
    }
}

void MidiOutputSender::Delivery::followRequests()
{
    // The flag is cleared before the work, so a request made during it is kept for the next round.
    if (outputChanged.exchange (false))
        switchOutput();
    if (instrumentEdited.exchange (false))
        wire.forget();
}

void MidiOutputSender::Delivery::switchOutput()
{
    std::shared_ptr<MidiOutputDevice> next;
    {
        const juce::SpinLock::ScopedLockType sl (outputLock);
        next = nextOutput;
    }
    // Going from a device to none and back to the same device leaves next equal to device, yet the
    // notes must still end and the older messages be cut.
    const bool noneOnTheWay = noneChosen.exchange (false);
    if (next == device && ! noneOnTheWay)
        return;
    if (noneOnTheWay)
    {
        // Messages pushed before the cut may still be in the queue; they must be in the waiting
        // list to be given up. With a cut of 40, a note numbered 40 is dropped and one numbered 41
        // stays.
        takeHandedOver();
        const auto cut = noneCut.load();
        giveUpWaitingWhere ([cut] (const Waiting& message) { return message.order <= cut && playsTheInstrument (message); });
    }
    // Must come before device is replaced, as the note-offs belong to the old one.
    endNotesOnDevice (true);
    if (next != device)
        wire.forget();  // a new device: nothing is known of what its instrument holds
    device = std::move (next);
}

bool MidiOutputSender::Delivery::playsTheInstrument (const Waiting& message) noexcept
{
    const auto* data = message.bytes.data();
    const auto size = (int) message.bytes.size();
    constexpr juce::uint8 clockStop = 0xfc;  // leaves the instrument at rest: it still goes
    return message.header.kind == MidiOutputQueue::Kind::plain && size > 0 && data[0] != clockStop && MidiBytes::shapesSound (data, size);
}

bool MidiOutputSender::Delivery::isNoteOn (const Waiting& message) noexcept
{
    return message.header.kind == MidiOutputQueue::Kind::plain && MidiBytes::isNoteOn (message.bytes.data(), (int) message.bytes.size());
}

void MidiOutputSender::Delivery::endNotes()
{
    // Notes left waiting would otherwise start after the instrument was put at rest.
    giveUpWaitingWhere (playsTheInstrument);
    endNotesOnDevice (false);
}

void MidiOutputSender::Delivery::endNotesOnDevice (bool wayIsGone)
{
    onWire.putAtRest ([this] (const juce::MidiMessage& message) { sendNow (message); }, wayIsGone);
}

void MidiOutputSender::Delivery::sendNow (const juce::MidiMessage& message)
{
    if (device != nullptr)
        device->sendMessageNow (message);
}

void MidiOutputSender::Delivery::flush()
{
    // New notes are dropped, while note-offs and other messages still go, in due order but without
    // waiting for their times.
    giveUpWaitingWhere ([] (const Waiting& message) { return isNoteOn (message); });
    for (auto& [dueMs, message] : waiting)
    {
        // Tested before each message; those past the deadline are given up, so their tickets and
        // bytes are still settled. The rest messages after the loop go out regardless of the
        // deadline.
        if (MidiOutputQueue::nowMs() < flushEndMs.load())
            deliver (message);
        else
            giveUp (message);
    }
    waiting.clear();
    endNotesOnDevice (true);
}

void MidiOutputSender::Delivery::deliver (const Waiting& message)
{
    if (device == nullptr)
    {
        giveUp (message);
        return;
    }
    std::optional<double> landedMs;
    if (message.header.kind == MidiOutputQueue::Kind::nrpn)
        landedMs = deliverNrpn (*device, message.bytes.data());
    else
    {
        wire.follow (message.bytes.data(), (int) message.bytes.size());
        onWire.follow (message.bytes.data(), (int) message.bytes.size());
        landedMs = sendPieces (*device, message);
    }
    report (message, landedMs);
    done (message, Outcome::delivered);
}

double MidiOutputSender::Delivery::sendPieces (MidiOutputDevice& device, const Waiting& message)
{
    const auto size = (int) message.bytes.size();
    // Only system exclusive is split: 600 bytes in chunks of 256 leave as 256, 256 and 88. The
    // message must not be empty, as its first byte is read.
    const auto pieceSize = message.bytes[0] == 0xf0 && message.header.chunkSize > 0 ? message.header.chunkSize : size;
    double writtenMs = 0.0;
    for (int offset = 0; offset < size; offset += pieceSize)
        writtenMs = device.sendMessageNow (juce::MidiMessage (message.bytes.data() + offset, juce::jmin (pieceSize, size - offset)));
    return writtenMs;
}

std::optional<double> MidiOutputSender::Delivery::deliverNrpn (MidiOutputDevice& device, const juce::uint8* controllers)
{
    std::optional<double> writtenMs;
    // Sends the three-byte controllers one by one, leaving out those the wire record says are not
    // needed. If none is sent, the returned time stays empty.
    for (int i = 0; i < nrpnBytes; i += 3)
        if (wire.isNeeded (controllers, i / 3))
            writtenMs = device.sendMessageNow (juce::MidiMessage (controllers + i, 3));
    wire.sent (controllers);
    return writtenMs;
}

void MidiOutputSender::Delivery::report (const Waiting& message, std::optional<double> landedMs)
{
    const auto& h = message.header;
    if (h.editByte >= 0)
        wireReport.landedEdit (h.editByte, landedMs.has_value(), landedMs.value_or (0.0));
    // Runs for given-up messages too, with false and a time of 0.0 that means nothing.
    wireReport.landedSelection (h.selects, landedMs.has_value(), landedMs.value_or (0.0));
    if (h.asks)
        wireReport.landedRequest (landedMs.has_value(), landedMs.value_or (0.0));
}

void MidiOutputSender::Delivery::giveUp (const Waiting& message)
{
    ++givenUp;
    report (message, std::nullopt);
    done (message, Outcome::givenUp);
}

void MidiOutputSender::Delivery::done (const Waiting& message, Outcome outcome)
{
    if (message.header.ticket != noTicket)
        fates[message.header.ticket % ticketsKept] = message.header.ticket * 4 + (juce::uint64) outcome;
    // Must measure the record as the caller of admit did, or the held total drifts.
    unadmit (MidiOutputQueue::recordBytes ((int) message.bytes.size()));
    // Counts given-up messages as well. The signal comes last, so a woken thread finds the fate
    // and the count already set.
    ++delivered;
    deliveredSignal.signal();
}
