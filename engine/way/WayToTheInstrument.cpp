#include "engine/way/WayToTheInstrument.h"
#include "engine/MidiBytes.h"
#include "engine/host/AudioThreads.h"

namespace
{
constexpr double noDue = 1.0e300;  // nothing handed over that the output was not woken for
}

// The adders' side of the way: records into the inbox, and the turn that places them.

WayToTheInstrument::WayToTheInstrument (EditStateLog& l, const NrpnMap& map, Listener& li)
    : log (l), nrpnMap (map), listener (li), reports (output.getWireReport(), l)
{
}

WayToTheInstrument::~WayToTheInstrument() = default;

double WayToTheInstrument::nowMs() const noexcept
{
    auto* p = probe.load();
    return p != nullptr ? p->nowMs() : MidiOutputQueue::nowMs();
}

//==============================================================================
// Adding records.

template <typename Write, typename BeforePublishing>
std::optional<WayToTheInstrument::Ticket> WayToTheInstrument::add (Change::Kind kind, int size, Write&& write, BeforePublishing&& beforePublishing, bool vital, int messages)
{
    auto ticket = inbox.add ((int) kind, size, write, beforePublishing, vital);
    if (! ticket.has_value())
        givenUp += (juce::uint64) messages;
    return ticket;
}

template <typename Write>
std::optional<WayToTheInstrument::Ticket> WayToTheInstrument::add (Change::Kind kind, int size, Write&& write, bool vital, int messages)
{
    return add (kind, size, write, [] (Ticket) {}, vital, messages);
}

template <typename Record, typename BeforePublishing>
std::optional<WayToTheInstrument::Ticket> WayToTheInstrument::addRecord (Change::Kind kind, const Record& record, BeforePublishing&& beforePublishing)
{
    return add (kind, (int) sizeof (Record), [&record] (juce::uint8* destination) { std::memcpy (destination, &record, sizeof (Record)); }, beforePublishing);
}

template <typename Record>
std::optional<WayToTheInstrument::Ticket> WayToTheInstrument::addRecord (Change::Kind kind, const Record& record)
{
    return addRecord (kind, record, [] (Ticket) {});
}

// A block that ends a note is vital: the inbox keeps room for it. An event longer than a block's
// event can tell (a host's system-exclusive message of 64 kB or more) is left out.
void WayToTheInstrument::takeBlock (const Change::Block& block, const juce::MidiBuffer& midi, const juce::MidiBuffer& clock)
{
    const auto fits = [] (const juce::MidiMessageMetadata& event) { return event.numBytes <= Change::BlockEvent::longestEvent; };
    int size = (int) sizeof (Change::Block), numEvents = 0;
    bool endsNotes = false;
    for (const auto* buffer : { &midi, &clock })
        for (const auto event : *buffer)
            if (fits (event))
            {
                size += Change::BlockEvent::bytesFor (event.numBytes);
                ++numEvents;
                endsNotes = endsNotes || MidiBytes::isNoteOff (event.data, event.numBytes) || MidiBytes::isController (event.data, event.numBytes, 123);
            }

    placeWaiting (add (Change::block, size, [&] (juce::uint8* destination)
    {
        auto header = block;
        header.numEvents = numEvents;
        std::memcpy (destination, &header, sizeof (header));
        destination += sizeof (header);
        const auto write = [&] (const juce::MidiMessageMetadata& event, bool isClock)
        {
            if (! fits (event))
                return;
            const Change::BlockEvent written { event.samplePosition, (juce::uint16) event.numBytes, isClock };
            std::memcpy (destination, &written, sizeof (written));
            std::memcpy (destination + sizeof (written), event.data, (size_t) event.numBytes);
            destination += Change::BlockEvent::bytesFor (event.numBytes);
        };
        auto tick = clock.begin();
        for (const auto event : midi)
        {
            for (; tick != clock.end() && (*tick).samplePosition <= event.samplePosition; ++tick)
                write (*tick, true);
            write (event, false);
        }
        for (; tick != clock.end(); ++tick)
            write (*tick, true);
    }, endsNotes, numEvents));
}

// The host's value and program choice read back as set from the moment they are in the inbox:
// noted before the record is published, as whichever thread finds the turn free may place it,
// and clear the note, before this call goes on.
void WayToTheInstrument::takeValue (Change::Kind kind, const Change::Value& value)
{
    placeWaiting (addRecord (kind, value, [&] (Ticket ticket)
    {
        if (kind == Change::hostValue)
            unplaced.noteValue (value.id, value.value, ticket);
    }));
}

void WayToTheInstrument::takeSelection (Change::Kind kind, const Change::Selection& selection)
{
    placeWaiting (addRecord (kind, selection, [&] (Ticket ticket)
    {
        if (kind == Change::hostProgram)
            unplaced.noteLocation (selection.bank * ProgramFormat::programsPerBank + selection.program, ticket);
    }));
}

void WayToTheInstrument::takeEditBuffer (const juce::uint8* record)
{
    placeWaiting (add (Change::editBuffer, (int) sizeof (Change::EditBuffer),
                       [record] (juce::uint8* destination) { std::memcpy (destination, record, sizeof (Change::EditBuffer)); }));
}

MidiOutputSender::Ticket WayToTheInstrument::takeMessage (const juce::uint8* data, int size, int chunkSize, bool tracked)
{
    if (size <= 0)
        return MidiOutputSender::noTicket;
    const Change::Message message { nowMs(), tracked ? output.newTicket() : MidiOutputSender::noTicket, size, chunkSize };
    const bool endsNotes = MidiBytes::isNoteOff (data, size) || MidiBytes::isController (data, size, 123);
    const auto ticket = add (Change::message, (int) sizeof (message) + size, [&] (juce::uint8* destination)
    {
        std::memcpy (destination, &message, sizeof (message));
        std::memcpy (destination + sizeof (message), data, (size_t) size);
    }, endsNotes);
    placeWaiting (ticket);
    const bool refused = tracked && ! AudioThreads::isAudioThread() && refusedTicket.load() == message.ticket;
    return ticket.has_value() && ! refused ? message.ticket : MidiOutputSender::noTicket;
}

bool WayToTheInstrument::takeDeviceSelection (const Change::DeviceSelection& selection)
{
    return reportTaken (addRecord (Change::deviceSelection, selection));
}

bool WayToTheInstrument::takeDeviceRecord (const Change::DeviceRecord& record)
{
    return reportTaken (addRecord (Change::deviceRecord, record));
}

bool WayToTheInstrument::takeDeviceValue (const Change::DeviceValue& value)
{
    return reportTaken (addRecord (Change::deviceValue, value));
}

void WayToTheInstrument::takeRest()
{
    placeWaiting (add (Change::rest, 0, [] (juce::uint8*) {}, true));
}

void WayToTheInstrument::takeThruHostToOut (bool on)
{
    placeWaiting (add (Change::thruHostToOut, (int) sizeof (Change::Switch),
                       [on] (juce::uint8* destination) { const Change::Switch change { on }; std::memcpy (destination, &change, sizeof (change)); }, ! on));
}

void WayToTheInstrument::takeStartAfresh()
{
    placeWaiting (add (Change::startAfresh, 0, [] (juce::uint8*) {}));
}

void WayToTheInstrument::takeHostRenders (bool offline)
{
    placeWaiting (add (Change::hostRenders, (int) sizeof (Change::Switch),
                       [offline] (juce::uint8* destination) { const Change::Switch change { offline }; std::memcpy (destination, &change, sizeof (change)); }));
}

void WayToTheInstrument::placeEverythingTaken()
{
    placeWaiting (lastTicketAdded());
}

std::optional<WayToTheInstrument::Ticket> WayToTheInstrument::lastTicketAdded() const noexcept
{
    const auto end = inbox.addedUpTo();
    return end > 0 ? std::optional<Ticket> (end - 1) : std::nullopt;
}

bool WayToTheInstrument::reportTaken (std::optional<Ticket> ticket)
{
    jassert (! AudioThreads::isAudioThread());
    placeWaiting (ticket);
    return ticket.has_value() && lastReport.ticket.load() == *ticket + 1 && lastReport.taken.load();
}

void WayToTheInstrument::noteOutcome (Ticket ticket, bool taken) noexcept
{
    lastReport.taken = taken;
    lastReport.ticket = ticket + 1;
}

void WayToTheInstrument::setOutput (std::shared_ptr<MidiOutputDevice> device)
{
    {
        const EngineLock::ScopedLockType sl (turn);
        inbox.takePublished ([this] (int kind, const juce::uint8* data, int, Ticket ticket) { place (kind, data, ticket); });
        outputSet = device != nullptr;
        output.setOutput (std::move (device));
    }
    placeWaiting (std::nullopt);
}

//==============================================================================
// The turn: whoever finds it free places every record that waits. A thread that finds it taken
// leaves its record to the holder, who looks again after letting go; the fences make sure that
// either the holder sees the record or the adder sees the turn free.
bool WayToTheInstrument::placeWhileFree()
{
    bool placed = false;
    std::atomic_thread_fence (std::memory_order_seq_cst);
    while (inbox.hasPublished() && turn.tryEnter())
    {
        inbox.takePublished ([this] (int kind, const juce::uint8* data, int, Ticket ticket) { place (kind, data, ticket); });
        turn.exit();
        std::atomic_thread_fence (std::memory_order_seq_cst);
        placed = true;
    }
    return placed;
}

// An audio thread never waits (nor wakes the output: a system call); any other thread waits until
// its record is placed, then wakes the output for what was handed over meanwhile.
void WayToTheInstrument::placeWaiting (std::optional<Ticket> ticket)
{
    if (AudioThreads::isAudioThread())
    {
        placeWhileFree();
        return;
    }
    placeUntilTaken (ticket);
    if (const auto dueMs = unwokenDueMs.exchange (noDue); dueMs < noDue)
        output.wakeFor (dueMs);
}

void WayToTheInstrument::placeUntilTaken (std::optional<Ticket> ticket)
{
    for (int attempt = 0; ; ++attempt)
    {
        placeWhileFree();
        if (! ticket.has_value() || inbox.takenUpTo() > *ticket)
            break;
        EngineLock::pause (attempt);
    }
}

// Audio threads never wake the output: it finds what they handed over at its next poll.
void WayToTheInstrument::placeEverythingTakenWaiting()
{
    if (AudioThreads::isAudioThread())
        return placeUntilTaken (lastTicketAdded());
    placeWaiting (lastTicketAdded());
}

