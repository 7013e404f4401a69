/*
 * Takes MIDI messages from the audio thread and from other threads, decides whether there is room
 * for each, and places them in one of two queues that a separate thread empties towards the
 * device. A hand-over first has its importance judged, then claims its bytes, then is queued, and
 * only then updates the record of sounding notes and the count of messages handed over. That
 * record feeds back into the judgement, since it decides whether a later note-off may use the
 * reserved room. The queues, counters and signals live in a Delivery object that the thread
 * co-owns, so they outlast this object if a device holds the thread up.
 */
#include "engine/MidiOutputSender.h"
#include "engine/MidiBytes.h"
#include "engine/MidiOutputDelivery.h"
#include "engine/ModulePin.h"
#include <system_error>

MidiOutputSender::MidiOutputSender() : delivery (std::make_shared<Delivery>())
{
    try
    {
        // The lambda holds its own shared_ptr, not `this`, so a thread detached in stop() still
        // has a live Delivery after the sender is gone.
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
    // Rounded up so that a fraction of a millisecond left is still waited for, and floored at 0
    // because a negative timeout makes a JUCE event wait for ever.
    const bool finished = delivery->finished.wait (juce::jmax (0, (int) std::ceil (endMs - MidiOutputQueue::nowMs())));
    // Not joinable when the launch failed, or when stop() already ran and the destructor calls it
    // again.
    if (! thread.joinable())
        return;
    if (finished)
    {
        thread.join();
        return;
    }
    // Pinned before the detach: once detached, nothing else here ties the thread's life to the
    // module's.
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
    // An empty message is refused before importanceOf and followNotes look at its bytes, and it
    // does not count as given up.
    if (size <= 0)
        return false;
    return hand (from, data, size, { dueMs, size, (juce::int16) chunkSize, MidiOutputQueue::Kind::plain }, importanceOf (data, size), inOrder);
}

bool MidiOutputSender::sendNrpn (const juce::uint8* controllers, double dueMs, bool repeatsParameter, bool inOrder, From from)
{
    return hand (from, controllers, nrpnBytes, { dueMs, nrpnBytes, 0, MidiOutputQueue::Kind::nrpn },
                 repeatsParameter ? Importance::expendable : Importance::ordinary, inOrder);
}

bool MidiOutputSender::send (const juce::MidiBuffer& block, double startMs, double msPerSample, int chunkSize, bool inOrder)
{
    if (block.isEmpty())
        return true;
    if (! handBlock (block, startMs, msPerSample, chunkSize, inOrder))
    {
        // handBlock refuses without counting, so the events are counted here, each as one message,
        // while hand() counts its own refusals.
        delivery->givenUp += (juce::uint64) block.getNumEvents();
        return false;
    }
    return true;
}

bool MidiOutputSender::hand (From from, const juce::uint8* data, int size, const MidiOutputQueue::Header& header, Importance importance, bool inOrder)
{
    auto& d = *delivery;
    // Room is claimed before either queue is touched, so a refusal leaves nothing to undo.
    if (! d.admit (MidiOutputQueue::recordBytes (size), limitFor (importance)))
    {
        ++d.givenUp;
        return false;
    }

    // If the claim fails, the audio thread's message goes by the shared queue below. The push and
    // the note of the edit both stay between claim and release.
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
        // Only other threads' messages are placed against edits in flight. The audio thread's are
        // merely noted, further down, with the due time they finally got.
        if (from != From::audioThread)
            shifted.dueMs = d.placeOtherEdit (header, data, size, shifted.dueMs);
        if (inOrder)
            d.keepInOrderAfter (shifted.dueMs);  // what placing an edit moved later stays ahead of the next
        d.sharedQueue.push (data, size, shifted);
        ++d.sharedPushed;
        if (from == From::audioThread)
            d.noteAudioEdit (header, data, size, shifted.dueMs);
    }
    // Passed as anyThread even for an audio thread's message: it now waits in the shared queue, so
    // the delivering thread is woken for it.
    handedOver (data, size, shifted.dueMs, From::anyThread);
    return true;
}

bool MidiOutputSender::handBlock (const juce::MidiBuffer& block, double startMs, double msPerSample, int chunkSize, bool inOrder)
{
    auto& d = *delivery;
    // Summed over the block so that one admission covers it whole, and no event can be refused
    // after others were queued.
    int bytes = 0;
    for (const auto event : block)
        bytes += MidiOutputQueue::recordBytes (event.numBytes);
    if (! d.admit (bytes, limitFor (importanceOf (block))))
        return false;

    auto firstDueMs = startMs + msPerSample * block.getFirstEventTime();
    {
        const std::lock_guard<std::mutex> sl (d.sharedLock);
        // One shift for all events keeps their spacing: with startMs 1000 and 0.02 ms per sample,
        // events at samples 50 and 150 are due at 1001 and 1003, and a shift of 4 makes that 1005
        // and 1007.
        const auto shift = inOrder ? d.orderShift (firstDueMs, startMs + msPerSample * block.getLastEventTime()) : 0.0;
        for (const auto event : block)
            d.sharedQueue.push (event.data, event.numBytes, { startMs + shift + msPerSample * event.samplePosition, 0, (juce::int16) chunkSize, MidiOutputQueue::Kind::plain });
        d.sharedPushed += (juce::uint64) block.getNumEvents();
        firstDueMs += shift;
    }

    for (const auto event : block)
        followNotes (event.data, event.numBytes);
    d.handedOver += (juce::uint64) block.getNumEvents();
    d.wakeFor (firstDueMs);
    return true;
}

void MidiOutputSender::handedOver (const juce::uint8* data, int size, double dueMs, From from)
{
    // Reached only once a message is queued, so a refused note-on never marks its note as
    // sounding.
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
    // Drawn before the hand-over because it travels in the header. A refused message uses its
    // number up, and the caller gets noTicket.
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
        // The fate is read before the time is checked, so a timeout of 0 still gets one true
        // answer.
        const auto outcome = delivery->fateOf (ticket);
        const auto remainingMs = endMs - MidiOutputQueue::nowMs();
        if (outcome != Outcome::pending || remainingMs <= 0.0)
            return outcome;
        // With 12.3 ms left this waits at most 5 ms, with 0.4 ms left 1 ms.
        delivery->deliveredSignal.wait (juce::jlimit (1, 5, (int) std::ceil (remainingMs)));  // short: other waiters share the signal
    }
}

bool MidiOutputSender::waitUntilDelivered (int timeoutMs)
{
    // Fixed at the start, so messages handed over during the wait do not prolong it.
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
    // A channel's notes are 128 neighbours: channel index 2 covers entries 256 to 383.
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
    // Starts at the lowest value. The maximum relies on Importance being declared from least to
    // most important, so its order must stay.
    auto importance = Importance::expendable;
    for (const auto event : block)
        importance = juce::jmax (importance, importanceOf (event.data, event.numBytes));
    return importance;
}

int MidiOutputSender::limitFor (Importance importance) noexcept
{
    switch (importance)
    {
        // Of 1048576 bytes, expendable messages may fill 524288 and ordinary ones 983040. The last
        // 65536 are left to vital ones.
        case Importance::expendable: return capacityBytes / 2;
        case Importance::ordinary:   return capacityBytes - noteOffRoomBytes;
        case Importance::vital:      break;
    }
    return capacityBytes;
}
