/*
 * Sends queued MIDI messages to an output device at their due times, on the one thread that
 * executes run(). Other threads hand over through the audio queue or the shared queue and leave
 * their requests in atomics. The delivering thread moves both queues into a map sorted by due
 * time, follows requests between two messages, sends what is due and sleeps. Sent or given up, a
 * message ends in done(), which frees its room and publishes its ticket's outcome. After
 * requestStop() the thread takes the queues in once more and flushes.
 */
#include "engine/MidiOutputDelivery.h"
#include "engine/MidiBytes.h"
#include "engine/OutputThreadPriority.h"
#include "model/InstrumentSysex.h"
#include "model/ProgramFormat.h"

namespace
{
// What makes the instrument take another edit buffer, or tell the one it holds: a bank select or
// program change, an edit-buffer dump or request.
bool selectsEditBuffer (const juce::uint8* data, int size)
{
    using namespace ProgramFormat;
    // Controller 32 is the low part of a bank select.
    if (MidiBytes::isProgramChange (data, size) || MidiBytes::isController (data, size, 32))
        return true;
    return size > 4 && data[0] == sysexStart && data[1] == manufacturerId && data[2] == deviceId
        && (data[3] == editBufferDumpType || data[3] == InstrumentSysex::editBufferRequestType);
}

// Bytes 2 and 5 are the values of the first two controller messages, high seven bits first: 2 and
// 5 give 2 * 128 + 5 = 261. The masks keep the result below 1 << 14, so it can index nrpnDueMs
// unchecked.
int nrpnNumberOf (const juce::uint8* controllers) { return ((controllers[2] & 0x7f) << 7) | (controllers[5] & 0x7f); }

void raiseTo (std::atomic<double>& value, double atLeast) noexcept
{
    // A failed exchange reloads current, so the loop also ends when another thread has stored a
    // time at least as late.
    for (auto current = value.load(); current < atLeast && ! value.compare_exchange_weak (current, atLeast);)
    {
    }
}
}

MidiOutputSender::Delivery::Delivery()
{
    // Minus infinity lets a parameter not yet edited put no bound on the maximum in
    // earliestForNrpn().
    for (auto& dueMs : nrpnDueMs)
        dueMs.store (never, std::memory_order_relaxed);
}

void MidiOutputSender::Delivery::run()
{
    raiseOutputThreadPriority();
    while (! stopping.load())
    {
        takeHandedOver();
        sleep (sleepTimeMs (deliverDue()));
    }
    // Messages may have come in since the last turn. Requests are followed before the flush, so
    // that it goes to the device set last.
    takeHandedOver();
    followRequests();
    flush();
    finished.signal();
}

void MidiOutputSender::Delivery::setOutput (std::shared_ptr<MidiOutputDevice>& device)
{
    // The cuts must be stored before outputChanged is raised, as switchOutput() reads them once it
    // sees the change.
    if (device == nullptr)
        noteNoneChosen();
    {
        const juce::SpinLock::ScopedLockType sl (outputLock);
        if (stopping.load())
            return;
        // The swap leaves the previous pointer with the caller, so no device is destroyed under
        // the spin lock.
        nextOutput.swap (device);
        outputChanged = true;
    }
    wakeUp.signal();
}

void MidiOutputSender::Delivery::noteNoneChosen()
{
    {
        const std::lock_guard<std::mutex> sl (sharedLock);
        noneCutShared = sharedPushed;
    }
    noneCutAudio = audioPushed.load();
    noneChosen = true;
}

void MidiOutputSender::Delivery::requestEndOfNotes (bool wake)
{
    const auto handedSoFar = audioPushed.load();
    // The cut only rises: with 12 messages pushed, a cut of 9 becomes 12, while one already at 13
    // stays.
    for (auto cut = endOfNotesCut.load(); cut < handedSoFar && ! endOfNotesCut.compare_exchange_weak (cut, handedSoFar);)
    {
    }
    // Raised after the cut, so that the thread never follows this request with an older cut.
    endOfNotesRequested = true;
    if (wake)
        wakeFor (-std::numeric_limits<double>::infinity());
}

double MidiOutputSender::Delivery::requestStop()
{
    if (! stopping.exchange (true))
    {
        // Only the first call sets the deadline, so repeated stops do not extend it.
        flushEndMs = MidiOutputQueue::nowMs() + stopTimeoutMs;
        wakeUp.signal();
    }
    return flushEndMs.load();
}

bool MidiOutputSender::Delivery::admit (int bytes, int limitBytes) noexcept
{
    auto current = held.load();
    do
    {
        // Checked again with the fresh value after each failed exchange, so two threads cannot
        // both take the last room.
        if (current + bytes > limitBytes)
            return false;
    } while (! held.compare_exchange_weak (current, current + bytes));
    return true;
}

double MidiOutputSender::Delivery::orderShift (double firstDueMs, double lastDueMs)
{
    // With the last message due at 120, a hand-over due from 100 to 130 moves by 20: it runs from
    // 120 to 150, and 150 becomes the new last time.
    const auto shift = juce::jmax (0.0, lastInOrderDueMs - firstDueMs);
    lastInOrderDueMs = lastDueMs + shift;
    return shift;
}

void MidiOutputSender::Delivery::keepInOrderAfter (double dueMs) noexcept
{
    lastInOrderDueMs = juce::jmax (lastInOrderDueMs, dueMs);
}

void MidiOutputSender::Delivery::wakeFor (double dueMs)
{
    auto wakeAtMs = selfWakeMs.load();
    // Asleep until 500, the thread is woken for a message due at 480 but not for one at 510. The
    // caller that swaps in awake gives the signal; the others then compare with minus infinity and
    // leave.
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
    wakeFor (-std::numeric_limits<double>::infinity());
}

MidiOutputSender::Outcome MidiOutputSender::Delivery::fateOf (Ticket ticket) const noexcept
{
    const auto fate = fates[ticket % ticketsKept].load();
    // Ticket 5 with outcome value 2 is stored as 22, and 22 / 4 and 22 % 4 give them back. An
    // older ticket in the slot means this one is still pending; a newer one has replaced its fate,
    // and givenUp is the answer.
    if (fate / 4 == ticket)
        return static_cast<Outcome> (fate % 4);
    return fate / 4 < ticket ? Outcome::pending : Outcome::givenUp;
}

double MidiOutputSender::Delivery::earliestForNrpn (int number) const noexcept
{
    // A parameter last due at 50 and a selection due at 80 give 80.001. The time must be strictly
    // later, since equal times leave in the order they were taken from the two queues.
    return juce::jmax (nrpnDueMs[(size_t) number].load(), audioSelectionDueMs.load(), otherSelectionDueMs) + afterEditMs;
}

void MidiOutputSender::Delivery::noteAudioEdit (const MidiOutputQueue::Header& header, const juce::uint8* data, int size, double dueMs) noexcept
{
    // The audio side's times are only noted, never moved; other threads' edits are placed around
    // them.
    if (header.kind == MidiOutputQueue::Kind::nrpn)
        raiseTo (nrpnDueMs[(size_t) nrpnNumberOf (data)], dueMs);
    else if (selectsEditBuffer (data, size))
        raiseTo (audioSelectionDueMs, dueMs);
    else
        return;
    raiseTo (audioEditsDueMs, dueMs);
}

double MidiOutputSender::Delivery::placeOtherEdit (const MidiOutputQueue::Header& header, const juce::uint8* data, int size, double dueMs) noexcept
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

void MidiOutputSender::Delivery::takeHandedOver()
{
    takeFromAudioQueue();
    takeFromSharedQueue();
}

void MidiOutputSender::Delivery::takeFromAudioQueue()
{
    while (audioQueue.pop (header, bytes))
    {
        // With a cut of 7, the eighth message ends the notes before it joins the waiting ones, so
        // a note-on in it is not given up with the older ones.
        if (++audioTaken > endOfNotesCut.load() && endOfNotesRequested.exchange (false))
            endNotes();
        waiting.emplace (header.dueMs, Waiting { bytes, header.chunkSize, header.kind, header.ticket, audioTaken, 0 });  // after equal times
    }
}

void MidiOutputSender::Delivery::takeFromSharedQueue()
{
    while (sharedQueue.pop (header, bytes))
        waiting.emplace (header.dueMs, Waiting { bytes, header.chunkSize, header.kind, header.ticket, 0, ++sharedTaken });  // after equal times
}

bool MidiOutputSender::Delivery::audioRuns() const noexcept
{
    // Before the first block lastAudioMs is minus infinity, so the difference is infinite and the
    // audio does not count as running.
    return audioPrepared.load() || MidiOutputQueue::nowMs() - lastAudioMs.load (std::memory_order_relaxed) < audioIdleMs;
}

double MidiOutputSender::Delivery::sleepTimeMs (double untilNextMs) const noexcept
{
    const auto lookAgainMs = (double) (audioRuns() ? audioPollMs : idleLookMs);
    // A negative time means nothing waits. Passed on through jmin, it would make the sleep
    // endless.
    return untilNextMs < 0.0 ? lookAgainMs : juce::jmin (untilNextMs, lookAgainMs);
}

void MidiOutputSender::Delivery::sleep (double timeoutMs)
{
    selfWakeMs = timeoutMs < 0.0 ? std::numeric_limits<double>::infinity() : MidiOutputQueue::nowMs() + timeoutMs;
    // WakeUp keeps a signal until it is taken, so one given between this check and the wait ends
    // the wait at once.
    if (! hasWaiting() && ! hasRequest())
        wakeUp.wait (timeoutMs);
    selfWakeMs = awake;
}

double MidiOutputSender::Delivery::deliverDue()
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
        // The message is erased only after delivery, because deliver() works on a reference into
        // the map.
        deliver (first->second);
        waiting.erase (first);
    }
}

void MidiOutputSender::Delivery::followRequests()
{
    if (endOfNotesRequested.load())
    {
        takeHandedOver();
        // Taking the audio queue may already have ended the notes at the cut; the exchange keeps
        // that from happening twice.
        if (endOfNotesRequested.exchange (false))
            endNotes();
    }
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
    const bool noneOnTheWay = noneChosen.exchange (false);
    // The same device set again leaves its notes sounding, unless none was chosen in between.
    if (next == device && ! noneOnTheWay)
        return;
    if (noneOnTheWay)
        giveUpWhatPlaysFromBeforeNone();
    // Must come before device is replaced, as sendNow() sends to whatever device holds.
    endNotesOnDevice();
    if (next != device)
        wire.forget();  // a new device: nothing is known of what its instrument holds
    device = std::move (next);
}

void MidiOutputSender::Delivery::giveUpWhatPlaysFromBeforeNone()
{
    // Messages still in the queues must be among the waiting ones to be compared with the cuts.
    takeHandedOver();
    const auto audioCut = noneCutAudio.load(), sharedCut = noneCutShared.load();
    giveUpWaitingWhere ([=] (const Waiting& message)
    {
        const bool before = (message.audioOrder != 0 && message.audioOrder <= audioCut) || (message.sharedOrder != 0 && message.sharedOrder <= sharedCut);
        return before && playsTheInstrument (message);
    });
}

bool MidiOutputSender::Delivery::playsTheInstrument (const Waiting& message) noexcept
{
    const auto* data = message.bytes.data();
    const auto size = (int) message.bytes.size();
    // System messages, from 0xf0 up, and NRPN edits are kept: they still leave in their turn.
    return message.kind == MidiOutputQueue::Kind::plain && data[0] < 0xf0 && MidiBytes::shapesSound (data, size);
}

void MidiOutputSender::Delivery::endNotes()
{
    const auto cut = endOfNotesCut.load();
    giveUpWaitingWhere ([cut] (const Waiting& message)
    {
        // Waiting note-ons go whichever side they came from; other playing messages go only if the
        // audio side handed them over up to the cut.
        return isNoteOn (message) || (message.audioOrder != 0 && message.audioOrder <= cut && playsTheInstrument (message));
    });
    endNotesOnDevice();
}

void MidiOutputSender::Delivery::giveUpWaitingNoteOns()
{
    giveUpWaitingWhere ([] (const Waiting& message) { return isNoteOn (message); });
}

bool MidiOutputSender::Delivery::isNoteOn (const Waiting& message) noexcept
{
    return message.kind == MidiOutputQueue::Kind::plain && MidiBytes::isNoteOn (message.bytes.data(), (int) message.bytes.size());
}

void MidiOutputSender::Delivery::endNotesOnDevice()
{
    onWire.putAtRest ([this] (const juce::MidiMessage& message) { sendNow (message); });
}

void MidiOutputSender::Delivery::sendNow (const juce::MidiMessage& message)
{
    if (device != nullptr)
        device->sendMessageNow (message);
}

void MidiOutputSender::Delivery::flush()
{
    giveUpWaitingNoteOns();
    for (auto& [dueMs, message] : waiting)
    {
        // Read before each message, so once the time is up the rest are given up and their tickets
        // still get an outcome.
        if (MidiOutputQueue::nowMs() < flushEndMs.load())
            deliver (message);
        else
            giveUp (message);
    }
    waiting.clear();
    endNotesOnDevice();
}

void MidiOutputSender::Delivery::deliver (const Waiting& message)
{
    if (device != nullptr)
    {
        if (message.kind == MidiOutputQueue::Kind::nrpn)
            deliverNrpn (*device, message.bytes.data());
        else
        {
            wire.follow (message.bytes.data(), (int) message.bytes.size());
            onWire.follow (message.bytes.data(), (int) message.bytes.size());
            sendPieces (*device, message);
        }
    }
    done (message, device != nullptr ? Outcome::delivered : Outcome::givenUp);
}

void MidiOutputSender::Delivery::sendPieces (MidiOutputDevice& device, const Waiting& message)
{
    const auto size = (int) message.bytes.size();
    // A 600-byte system-exclusive message with a chunk size of 256 leaves as 256, 256 and 88
    // bytes; other messages leave whole.
    const auto pieceSize = message.bytes[0] == 0xf0 && message.chunkSize > 0 ? message.chunkSize : size;
    for (int offset = 0; offset < size; offset += pieceSize)
        device.sendMessageNow (juce::MidiMessage (message.bytes.data() + offset, juce::jmin (pieceSize, size - offset)));
}

void MidiOutputSender::Delivery::deliverNrpn (MidiOutputDevice& device, const juce::uint8* controllers)
{
    for (int i = 0; i < nrpnBytes; i += 3)
        if (wire.isNeeded (controllers, i / 3))
            device.sendMessageNow (juce::MidiMessage (controllers + i, 3));
    // Noted after the loop, so that each controller is checked against the state before this edit.
    wire.sent (controllers);
}

void MidiOutputSender::Delivery::giveUp (const Waiting& message)
{
    ++givenUp;
    done (message, Outcome::givenUp);
}

void MidiOutputSender::Delivery::done (const Waiting& message, Outcome outcome)
{
    // Stored before the signal below, so a thread it wakes finds the fate.
    if (message.ticket != noTicket)
        fates[message.ticket % ticketsKept] = message.ticket * 4 + (juce::uint64) outcome;
    // Room is freed here and not when the queue is read, so the limit in admit() also covers
    // messages waiting for their time.
    unadmit (MidiOutputQueue::recordBytes ((int) message.bytes.size()));
    ++delivered;
    deliveredSignal.signal();
}
