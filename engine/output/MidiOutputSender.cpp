/*
 * Takes in messages on the placing thread and passes them to a delivering thread through the
 * shared Delivery. A message first has to win room under a limit set by its importance; only then
 * is it noted in the wire report and the note tables and pushed to the queue. The note tables
 * belong to the placer alone and carry no lock, so hand() and handRest() must not overlap. Callers
 * learn a message's fate by ticket, or wait on running counts. Stopping joins the thread, or
 * leaves it to end by itself once time is up.
 */
#include "engine/output/MidiOutputSender.h"
#include "engine/MidiBytes.h"
#include "engine/output/MidiOutputDelivery.h"
#include "engine/output/ModulePin.h"
#include <system_error>

MidiOutputSender::MidiOutputSender() : delivery (std::make_shared<Delivery>())
{
    try
    {
        // The lambda holds its own shared_ptr, so the Delivery outlives this object if stop() has
        // to detach the thread.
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
    // Clamped to 0 because a negative timeout makes a WaitableEvent wait forever; rounded up so
    // that 39.2 ms left waits 40, not 39.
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

bool MidiOutputSender::hand (const juce::uint8* data, int size, const Handing& handing)
{
    if (size <= 0)
        return false;
    auto& d = *delivery;
    // The note-off test comes first, so a note-off that goes with its refused note-on takes no
    // room. A refusal does not settle the ticket in handing: that is what refuse() is for.
    if (givesUpWithItsNoteOn (data, size) || ! d.admit (MidiOutputQueue::recordBytes (size), limitFor (importanceOf (data, size, handing.expendable))))
    {
        if (MidiBytes::isNoteOn (data, size))  // an earlier note-on of the key may still sound: its note-off must go
            onGivenUp[MidiBytes::noteIndex (data)] = ! sounding[MidiBytes::noteIndex (data)];
        ++d.givenUp;
        return false;
    }
    // The report hears of the message before the push, since the delivering thread may take it as
    // soon as it is queued.
    if (handing.editByte >= 0)
        d.wireReport.handedEdit (handing.editByte, handing.value);
    d.wireReport.handedSelection (handing.selects);
    if (handing.asks)
        d.wireReport.handedRequest();
    followNotes (data, size);
    MidiOutputQueue::Header header { handing.dueMs, size, (juce::int16) handing.chunkSize, handing.kind, handing.ticket };
    header.editByte = (juce::int16) handing.editByte;
    header.selects = handing.selects;
    header.asks = handing.asks;
    d.push (data, size, header);
    return true;
}

bool MidiOutputSender::givesUpWithItsNoteOn (const juce::uint8* data, int size) noexcept
{
    // The exchange clears the flag, so one refused note-on swallows one note-off. If key 60 on
    // channel index 0 is refused while silent, entry 60 is set; its note-off is given up here, and
    // a second one is judged by the limits.
    return MidiBytes::isNoteOff (data, size) && std::exchange (onGivenUp[MidiBytes::noteIndex (data)], false);
}

void MidiOutputSender::handRest()
{
    auto& d = *delivery;
    if (! d.admit (MidiOutputQueue::recordBytes (0), Delivery::restMarkLimitBytes))
        return;
    // The tables start afresh behind the mark: a late note-off ranks as ordinary and is no longer
    // swallowed.
    sounding.fill (false);
    onGivenUp.fill (false);
    MidiOutputQueue::Header header;
    header.kind = MidiOutputQueue::Kind::rest;
    d.push (nullptr, 0, header);
}

void MidiOutputSender::setOutput (std::shared_ptr<MidiOutputDevice> device)
{
    delivery->setOutput (device);
    // The previous device (now in `device`) is released here.
}

void MidiOutputSender::wakeFor (double dueMs) { delivery->wakeFor (dueMs); }
void MidiOutputSender::instrumentEdited() noexcept { delivery->noteInstrumentEdited(); }
void MidiOutputSender::audioBlockPlayed() noexcept { delivery->audioBlockPlayed(); }
void MidiOutputSender::audioStarting() { delivery->audioStarting(); }
void MidiOutputSender::audioStopped() noexcept { delivery->audioStopped(); }
const WireReport& MidiOutputSender::getWireReport() const noexcept { return delivery->wireReport; }
// Incremented before it is returned, so the first ticket is 1 and differs from noTicket.
MidiOutputSender::Ticket MidiOutputSender::newTicket() noexcept { return ++delivery->lastTicket; }
void MidiOutputSender::refuse (Ticket ticket) noexcept { delivery->refuse (ticket); }

MidiOutputSender::Outcome MidiOutputSender::waitFor (Ticket ticket, int timeoutMs)
{
    if (ticket == noTicket)
        return Outcome::givenUp;
    const auto endMs = MidiOutputQueue::nowMs() + timeoutMs;
    for (;;)
    {
        // Read before the deadline is tested, so a timeout of 0 still gives a fate already known,
        // as does one settled during the last sleep.
        const auto outcome = delivery->fateOf (ticket);
        const auto remainingMs = endMs - MidiOutputQueue::nowMs();
        if (outcome != Outcome::pending || remainingMs <= 0.0)
            return outcome;
        delivery->deliveredSignal.wait (juce::jlimit (1, 5, (int) std::ceil (remainingMs)));  // short: other waiters share the signal
    }
}

bool MidiOutputSender::waitUntilDelivered (int timeoutMs)
{
    // Fixed at entry, so messages handed over during the wait do not prolong it.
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
MidiOutputSender::Importance MidiOutputSender::importanceOf (const juce::uint8* data, int size, bool expendable) const noexcept
{
    if (MidiBytes::isNoteOff (data, size))
        return sounding[MidiBytes::noteIndex (data)] ? Importance::vital : Importance::ordinary;
    if (MidiBytes::isController (data, size, 123))
        return soundsOn (data[0] & 0x0f) ? Importance::vital : Importance::ordinary;
    // Tested after the note endings, so the expendable flag cannot lower the rank of a note-off or
    // All Notes Off.
    if (expendable || data[0] == 0xf8)
        return Importance::expendable;
    return Importance::ordinary;
}

bool MidiOutputSender::soundsOn (int channelIndex) const noexcept
{
    for (int key = 0; key < 128; ++key)
        if (sounding[(size_t) (channelIndex * 128 + key)])
            return true;
    return false;
}

void MidiOutputSender::followNotes (const juce::uint8* data, int size) noexcept
{
    if (MidiBytes::isNoteOn (data, size) || MidiBytes::isNoteOff (data, size))
    {
        sounding[MidiBytes::noteIndex (data)] = MidiBytes::isNoteOn (data, size);
        // An accepted note-on clears the mark of an earlier refused one; otherwise its own
        // note-off would be given up and the note would hang.
        onGivenUp[MidiBytes::noteIndex (data)] = false;
    }
    else if (MidiBytes::isController (data, size, 123))
        for (int key = 0; key < 128; ++key)
            sounding[(size_t) ((data[0] & 0x0f) * 128 + key)] = false;
}

int MidiOutputSender::limitFor (Importance importance) noexcept
{
    // In bytes held, record headers included: 524288 for expendable, 983040 for ordinary and
    // 1048576 for vital messages.
    switch (importance)
    {
        case Importance::expendable: return capacityBytes / 2;
        case Importance::ordinary:   return capacityBytes - noteOffRoomBytes;
        case Importance::vital:      break;
    }
    return capacityBytes;
}
