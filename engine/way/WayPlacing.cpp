/*
 * Gives each change a due time and a class (plain, edit or selection), and turns it into state and
 * MIDI. place() branches on the record's kind; the host's messages take their time from the
 * timeline and leave through handHost, those of the panel and the instrument through handAtOnce,
 * and both meet in handTo, which raises the order floors. A change to the plug-in's own state goes
 * to the log or the reports before the MIDI it causes is handed over. The floors and `projected`
 * hold what the records placed so far leave, so each record is judged by the earlier ones and must
 * be placed in ticket order, one at a time.
 */
#include "engine/way/WayToTheInstrument.h"
#include "engine/MidiBytes.h"
#include "model/InstrumentSysex.h"
#include "model/ProgramCodec.h"
#include "model/ParameterTable.h"
#include "model/SynthBankSet.h"

// The placer's side of the way: each record, in its turn, handed to the output and the edit state
// log.
namespace
{
using Class = OrderFloors::Class;
using Origin = OrderFloors::Origin;
using Handing = MidiOutputSender::Handing;

template <typename Record>
Record recordAt (const juce::uint8* data) noexcept
{
    // Copied out rather than cast, so the bytes need no particular alignment and the result stays
    // valid after the inbox reuses the room.
    Record record;
    std::memcpy (&record, data, sizeof (Record));
    return record;
}

bool isInstrumentSysex (const juce::uint8* data, int size, juce::uint8 type) noexcept
{
    using namespace ProgramFormat;
    // More than four bytes: the four compared here and at least one after them, so a shorter
    // message is never read past its end.
    return size > 4 && data[0] == sysexStart && data[1] == manufacturerId && data[2] == deviceId && data[3] == type;
}

// What makes the instrument take another edit buffer, and how.
WireReport::Selection selectionOf (const juce::uint8* data, int size) noexcept
{
    // Controller 32 alone counts as the Bank Select; controller 0, its other half in MIDI, gives
    // none.
    if (MidiBytes::isController (data, size, 32))
        return WireReport::Selection::bankSelect;
    if (MidiBytes::isProgramChange (data, size))
        return WireReport::Selection::location;
    return isInstrumentSysex (data, size, ProgramFormat::editBufferDumpType) ? WireReport::Selection::editBufferDump : WireReport::Selection::none;
}

bool asksForDump (const juce::uint8* data, int size) noexcept
{
    // Wider than the request test in classOf: a program request asks for a dump too, but is
    // classed as plain and so waits for no edit.
    return isInstrumentSysex (data, size, InstrumentSysex::editBufferRequestType)
        || isInstrumentSysex (data, size, InstrumentSysex::programRequestType);
}

// Rule 2b counts an edit-buffer request with the selections: it is answered with every edit
// made before it.
Class classOf (const juce::uint8* data, int size) noexcept
{
    return selectionOf (data, size) != WireReport::Selection::none || isInstrumentSysex (data, size, InstrumentSysex::editBufferRequestType)
               ? Class::selection : Class::plain;
}

// A host Bank Select or Program Change that names a location (-1: that part stays as it is).
struct HostSelection
{
    int bank = -1, program = -1;
    bool isSelection() const noexcept { return bank >= 0 || program >= 0; }
};

// A bank or program out of range gives no selection. isForwardable holds such a message back as
// well, so in a block it reaches the listener but not the instrument.
HostSelection hostSelectionOf (const juce::uint8* data, int size) noexcept
{
    if (MidiBytes::isController (data, size, 32) && juce::isPositiveAndBelow ((int) data[2], SynthBankSet::numBanks))
        return { data[2], -1 };
    if (MidiBytes::isProgramChange (data, size) && juce::isPositiveAndBelow ((int) data[1], ProgramFormat::programsPerBank))
        return { -1, data[1] };
    return {};
}

// What of the host's MIDI the instrument gets: not the NRPN controllers and selections, which
// the engine makes itself.
bool isForwardable (const juce::uint8* data, int size) noexcept
{
    // 99 and 98 choose an NRPN, 6 and 38 carry its data, and 32 is the bank. One of the host's let
    // through could fall between the four controllers of nrpnOf and turn its data to another
    // parameter.
    if (size >= 3 && (data[0] & 0xf0) == 0xb0)
        return data[1] != 6 && data[1] != 38 && data[1] != 98 && data[1] != 99 && data[1] != 32;
    return ! MidiBytes::isProgramChange (data, size);
}

// Channels count from 1 here and from 0 in the status byte: type 0xb0 on channel 3 gives 0xb2. A
// channel out of range is brought to the nearest end.
juce::uint8 statusOf (int type, int channel) noexcept { return (juce::uint8) (type | (juce::jlimit (1, 16, channel) - 1)); }

int sliderController (int id) noexcept
{
    // The controllers are not consecutive (the third slider is 17), hence the table. An id outside
    // the three sliders takes the nearest end of it.
    static constexpr int controllers[] = { 14, 15, 17 };
    return controllers[juce::jlimit (0, 2, id - PARAM_SLIDER_1)];
}

}

//==============================================================================
// Placing, in the turn.

void WayToTheInstrument::place (int kind, const juce::uint8* data, Ticket ticket)
{
    switch (kind)
    {
        case Change::block:           placeBlock (data); break;
        case Change::hostValue:       placeHostValue (recordAt<Change::Value> (data), ticket); break;
        case Change::hostSlider:      placeSlider (recordAt<Change::Value> (data)); break;
        case Change::hostProgram:
        {
            const auto selection = recordAt<Change::Selection> (data);
            // The floor is raised before the place is asked for, so that the place already lies
            // after what the panel or the instrument's answers were given.
            timeline.noEarlierThan (floors.floorForHost());
            placeHostSelection (selection.bank, selection.program, timeline.placeBetweenBlocks (selection.takenMs, selection.latencyMs), selection.channel);
            // Cleared last, once the log has had the choice, and also when the choice changed
            // nothing. A newer choice noted meanwhile has another ticket and stays.
            unplaced.placedLocation (ticket);
            break;
        }
        case Change::panelValue:      placePanelValue (recordAt<Change::Value> (data)); break;
        case Change::panelSelection:  placePanelSelection (recordAt<Change::Selection> (data), true); break;
        case Change::panelLocation:   placePanelSelection (recordAt<Change::Selection> (data), false); break;
        case Change::editBuffer:
        {
            // The record's data is the edit buffer itself, with no fixed part before it, so it
            // goes to the log as it stands. The location does not move.
            EditStateLog::Barrier barrier;
            barrier.recordToEditBuffer = true;
            if (! log.addBarrier (barrier, data))
                ++givenUp;
            break;
        }
        case Change::message:
            placeMessage (recordAt<Change::Message> (data), data + sizeof (Change::Message));
            break;
        case Change::deviceSelection: placeDeviceSelection (recordAt<Change::DeviceSelection> (data), ticket); break;
        // Read in place, without a copy: the reference must not be kept past this call, since the
        // room goes back to the adders once the record is taken.
        case Change::deviceRecord:    placeDeviceRecord (*reinterpret_cast<const Change::DeviceRecord*> (data), ticket); break;
        case Change::deviceValue:     placeDeviceValue (recordAt<Change::DeviceValue> (data), ticket); break;
        case Change::rest:            output.handRest(); break;
        case Change::thruHostToOut:   placeThru (recordAt<Change::Switch> (data).on); break;
        case Change::startAfresh:     timeline.startAfresh(); break;
        case Change::hostRenders:     timeline.hostRenders (recordAt<Change::Switch> (data).on); break;
        default:                      jassertfalse; break;
    }
}

void WayToTheInstrument::placeBlock (const juce::uint8* data)
{
    const auto block = recordAt<Change::Block> (data);
    timeline.noEarlierThan (floors.floorForHost());
    if (block.transportStarts)
        timeline.startAfresh();
    // Must come before the events: placeInBlock counts their sample positions within the block
    // begun here.
    timeline.beginBlock (block.takenMs, block.numSamples, block.sampleRate, block.latencyMs, block.offline);
    const auto* position = data + sizeof (Change::Block);
    for (int i = 0; i < block.numEvents; ++i)
    {
        const auto event = recordAt<Change::BlockEvent> (position);
        placeBlockEvent (event, position + sizeof (Change::BlockEvent), block);
        // The step has to match the padding the adder used: a 3-byte event takes its 8-byte head
        // and 8 bytes of room, so the next one begins 16 bytes on.
        position += Change::BlockEvent::bytesFor (event.size);
    }
}

// Rule 1f: while the host renders offline, nothing that plays the instrument reaches it (it
// cannot be recorded faster than real time); the panel still shows the host's notes. Only the
// clock's Stop, which leaves the instrument at rest as the render starts, gets through.
void WayToTheInstrument::placeBlockEvent (const Change::BlockEvent& event, const juce::uint8* bytes, const Change::Block& block)
{
    const int size = event.size;
    // 0xfc is MIDI's Stop. It is let through by its being a clock event, not by its byte alone.
    const bool clockStop = event.isClock && bytes[0] == 0xfc;
    if (block.offline && MidiBytes::shapesSound (bytes, size) && ! clockStop)
    {
        if (! event.isClock)
            listener.hostMessagePlayed (bytes, size);
        return;
    }
    const auto place = timeline.placeInBlock (event.samplePosition);
    if (event.isClock)
    {
        Handing handing;
        // 0xf8 is the timing clock's tick, which comes in a steady stream; Start, Continue and
        // Stop come once and are not marked expendable. Clock events pass whatever the THRU option
        // says, and the listener is not told of them.
        handing.expendable = bytes[0] == 0xf8;
        return handHost (bytes, size, place, Class::plain, -1, handing);
    }
    // Taken before the THRU test, so a selection works with the option off. It is sent on the
    // block's channel, not on the one the event came with.
    if (const auto selection = hostSelectionOf (bytes, size); selection.isSelection())
        return placeHostSelection (selection.bank, selection.program, place, block.channel);
    if (thruHostToOut && isForwardable (bytes, size))
        handHost (bytes, size, place, Class::plain, -1, {});
    // Told whether or not the message was forwarded: the option governs the way to the instrument,
    // not what the panel shows.
    listener.hostMessagePlayed (bytes, size);
}

// The plug-in takes the value (in the edit state log) whether or not an output is open.
void WayToTheInstrument::placeHostValue (const Change::Value& value, Ticket ticket)
{
    // Logged before the unplaced entry is cleared, so that a thread reading the value meanwhile
    // finds it in at least one of the two.
    log.addValue (value.id, (juce::uint8) (value.value & 0xff));
    unplaced.placedValue (value.id, ticket);
    const auto nrpn = nrpnMap.nrpnOfParameter (value.id);
    // A byte without an NRPN is kept by the plug-in but has no message to send.
    if (nrpn == PARAM_NONE)
        return;
    timeline.noEarlierThan (floors.floorForHost());
    const auto bytes = nrpnOf (value.channel, nrpn, value.value);
    Handing handing;
    handing.kind = MidiOutputQueue::Kind::nrpn;
    handing.editByte = value.id;
    handing.value = value.value & 0xff;  // the instrument keeps a byte, as the plug-in does
    handHost (bytes.data(), (int) bytes.size(), timeline.placeBetweenBlocks (value.takenMs, value.latencyMs), Class::edit, nrpn, handing);
}

// A slider's controller: the host's on its timeline; set at once where the panel moves it (the
// message thread's call).
void WayToTheInstrument::placeSlider (const Change::Value& value)
{
    const juce::uint8 bytes[] = { statusOf (0xb0, value.channel), (juce::uint8) sliderController (value.id), (juce::uint8) (value.value & 0x7f) };
    // Plain messages have no floor, so this one is due at takenMs even while edits handed over
    // earlier still wait.
    if (! value.onTimeline)
        return handAtOnce (bytes, 3, value.takenMs, Class::plain, -1, {});
    timeline.noEarlierThan (floors.floorForHost());
    handHost (bytes, 3, timeline.placeBetweenBlocks (value.takenMs, value.latencyMs), Class::plain, -1, {});
}

void WayToTheInstrument::placePanelValue (const Change::Value& value)
{
    // The log takes the value even where nothing is sent. Nothing is cleared in `unplaced`, which
    // holds the host's values alone.
    log.addValue (value.id, (juce::uint8) (value.value & 0xff));
    const auto nrpn = nrpnMap.nrpnOfParameter (value.id);
    if (! value.sends || nrpn == PARAM_NONE)
        return;
    const auto bytes = nrpnOf (value.channel, nrpn, value.value);
    Handing handing;
    handing.kind = MidiOutputQueue::Kind::nrpn;
    handing.editByte = value.id;
    handing.value = value.value & 0xff;
    handAtOnce (bytes.data(), (int) bytes.size(), value.takenMs, Class::edit, nrpn, handing);
}

// A choice naming the location the records placed so far leave selects nothing.
void WayToTheInstrument::placeHostSelection (int bank, int program, const AudioBlockTimeline::Place& place, int channel)
{
    // With {1, 5} projected, a Bank Select of 2 resolves to {2, 5} and loads that slot at once; a
    // Program Change to 7 after it resolves to {2, 7} and loads again, while one to 5 changes
    // nothing.
    const auto to = resolve (bank, program);
    if (to == projected)
        return;
    EditStateLog::Barrier barrier;
    barrier.bank = to.bank;
    barrier.program = to.program;
    barrier.movesLocation = barrier.loadsSlot = true;
    // Without the barrier the plug-in does not take the choice, so nothing is sent and `projected`
    // stays: the instrument must not move to a program the plug-in did not load.
    if (! log.addBarrier (barrier))
    {
        ++givenUp;
        return;
    }
    projected = to;
    // Every message of the selection gets the same place. Equal due times leave in the order
    // handed over, so they keep their sequence.
    handSelection (to, channel, [&] (const juce::uint8* bytes, int size, Handing handing) { handHost (bytes, size, place, Class::selection, -1, handing); });
}

// The panel's choice loads the slot whatever the location was; a location set without a choice
// (sends false) moves the location alone.
void WayToTheInstrument::placePanelSelection (const Change::Selection& selection, bool sends)
{
    const auto to = resolve (selection.bank, selection.program);
    EditStateLog::Barrier barrier;
    barrier.bank = to.bank;
    barrier.program = to.program;
    barrier.movesLocation = true;
    barrier.loadsSlot = sends;
    if (! log.addBarrier (barrier))
    {
        ++givenUp;
        return;
    }
    projected = to;
    // Two different flags: the argument tells a choice from a bare move of the location, the
    // record's own tells whether MIDI goes out. A choice whose record does not send still loads
    // the slot in the plug-in.
    if (sends && selection.sends)
        handSelection (to, selection.channel, [&] (const juce::uint8* bytes, int size, Handing handing)
                       { handAtOnce (bytes, size, selection.takenMs, Class::selection, -1, handing); });
}

// Leaves the log alone. The bytes are examined so that a dump, Bank Select or Program Change among
// the messages waits for earlier edits as a selection does, and the ticket goes along so that a
// refusal can be reported.
void WayToTheInstrument::placeMessage (const Change::Message& message, const juce::uint8* bytes)
{
    Handing handing;
    handing.chunkSize = message.chunkSize;
    handing.ticket = message.ticket;
    handing.selects = selectionOf (bytes, message.size);
    handing.asks = asksForDump (bytes, message.size);
    handAtOnce (bytes, message.size, message.takenMs, classOf (bytes, message.size), -1, handing);
}

void WayToTheInstrument::placeDeviceSelection (const Change::DeviceSelection& selection, Ticket ticket)
{
    const auto to = resolve (selection.bank, selection.program);
    // Both ways out note an outcome for the ticket, so the report that changed nothing is answered
    // too, as not taken.
    if (to == projected && ! selection.evenIfCurrent)
        return noteOutcome (ticket, false);
    EditStateLog::Barrier barrier;
    barrier.bank = to.bank;
    barrier.program = to.program;
    barrier.movesLocation = barrier.loadsSlot = true;
    const auto outcome = reports.takeSelection (barrier, selection.sent);
    // Must be set before sendOwnAgain, which sends `projected`: the new location if the report was
    // taken, otherwise the plug-in's own, unchanged.
    if (outcome.taken)
        projected = to;
    sendOwnAgain (outcome, selection.resending, -1);
    noteOutcome (ticket, outcome.taken);
}

// A dump answers the request that landed last before it arrived, if any: the instrument took its
// edit buffer no sooner than that.
void WayToTheInstrument::placeDeviceRecord (const Change::DeviceRecord& record, Ticket ticket)
{
    const auto requestMs = output.getWireReport().lastRequestLandedMs();
    auto sent = record.sent;
    // Narrows the dating from below. With sinceMs 100, earliestMs 95, a request landed at 110 and
    // arrival at 120, both become 110. A request landed at 130 cannot have caused this dump and
    // leaves the dating as it was.
    if (requestMs <= record.arrivalMs)
        sent = { juce::jmax (sent.sinceMs, requestMs), juce::jmax (sent.earliestMs, requestMs) };
    EditStateLog::Barrier barrier;
    barrier.bank = record.bank;
    barrier.program = record.program;
    barrier.recordToEditBuffer = true;
    // An edit-buffer dump fills the edit buffer only; a program dump also fills its slot and makes
    // it the current location. Its bank and program are used as they stand, without resolve(), so
    // they must name a real location.
    barrier.movesLocation = barrier.recordToSlot = record.isProgramDump;
    const bool taken = reports.takeRecord (barrier, record.record, sent);
    if (taken && record.isProgramDump)
        projected = { record.bank, record.program };
    noteOutcome (ticket, taken);
}

// Passes the byte's id on, so that the value sent again is the one held for this very knob.
void WayToTheInstrument::placeDeviceValue (const Change::DeviceValue& value, Ticket ticket)
{
    const auto outcome = reports.takeValue (value.id, value.value, value.sent);
    sendOwnAgain (outcome, value.resending, value.id);
    noteOutcome (ticket, outcome.taken);
}

// Rule 4d: where the instrument may have taken its report after what of the plug-in's the plug-in
// kept, the plug-in's own goes to the instrument again, after the report: its location, its edit
// buffer as the log leaves it, or the value of the knob's byte.
void WayToTheInstrument::sendOwnAgain (const InstrumentReports::Outcome& outcome, const Change::Resending& resending, int id)
{
    const auto takenMs = nowMs();
    // The location goes first because selecting makes the instrument load the stored program; an
    // edit buffer or value sent before it would be overwritten.
    if (outcome.sendLocation)
        handSelection (projected, resending.channel, [&] (const juce::uint8* bytes, int size, Handing handing)
                       { handAtOnce (bytes, size, takenMs, Class::selection, -1, handing); });
    if (outcome.sendEditBuffer)
        sendEditBufferAgain (takenMs, resending.chunkSize);
    const auto nrpn = nrpnMap.nrpnOfParameter (id);
    if (outcome.sendValue && nrpn != PARAM_NONE)
    {
        // Read after the report was judged, so it is the value the plug-in kept, not the one the
        // instrument reported.
        const int value = listener.editByteHeld (id);
        const auto bytes = nrpnOf (resending.channel, nrpn, value);
        Handing handing;
        handing.kind = MidiOutputQueue::Kind::nrpn;
        handing.editByte = id;
        handing.value = value;
        handAtOnce (bytes.data(), (int) bytes.size(), takenMs, Class::edit, nrpn, handing);
    }
}

void WayToTheInstrument::sendEditBufferAgain (double takenMs, int chunkSize)
{
    // The whole record is gathered byte by byte and sent as a single dump. Being a selection, it
    // waits for every edit and selection already handed over, and later edits wait for it.
    std::array<juce::uint8, ProgramFormat::recordSize> record;
    for (int id = 0; id < ProgramFormat::recordSize; ++id)
        record[(size_t) id] = listener.editByteHeld (id);
    std::array<juce::uint8, ProgramFormat::editBufferDumpSize> dump;
    ProgramCodec::writeEditBufferDump (record.data(), dump.data());
    Handing handing;
    handing.chunkSize = chunkSize;
    handing.selects = WireReport::Selection::editBufferDump;
    handAtOnce (dump.data(), (int) dump.size(), takenMs, Class::selection, -1, handing);
}

// Rule 3: unticking the option ends the host's way to the instrument.
void WayToTheInstrument::placeThru (bool on)
{
    // Only the step from on to off hands over the rest; unticking twice or ticking does not.
    if (thruHostToOut && ! on)
        output.handRest();
    thruHostToOut = on;
}

WayToTheInstrument::Location WayToTheInstrument::resolve (int bank, int program) const noexcept
{
    // A part given as -1 is filled from the location the placed records leave, not from the one in
    // use when the change was made.
    return { bank >= 0 ? bank : projected.bank, program >= 0 ? program : projected.program };
}

//==============================================================================
// Handing over.

void WayToTheInstrument::handHost (const juce::uint8* data, int size, const AudioBlockTimeline::Place& place, OrderFloors::Class kind, int nrpn, Handing handing)
{
    handing.dueMs = place.dueMs;
    // Neither the timeline nor the probe hears of a refused message: they count what was really
    // handed over.
    if (! handTo (data, size, kind, nrpn, Origin::host, handing))
        return;
    timeline.handedOut (place);
    if (auto* p = probe.load())
        p->handedOver (data, size, place.dueMs);
}

// Rules 2a and 2b.
void WayToTheInstrument::handAtOnce (const juce::uint8* data, int size, double takenMs, OrderFloors::Class kind, int nrpn, Handing handing)
{
    // If the host's automation of an NRPN is due at 1012, a panel edit of the same NRPN taken at
    // 1000 is due at 1012 too and leaves after it; an edit of another NRPN keeps 1000, unless a
    // selection is due later.
    handing.dueMs = juce::jmax (takenMs, floors.earliestFor (kind, nrpn));
    handTo (data, size, kind, nrpn, Origin::other, handing);
}

bool WayToTheInstrument::handTo (const juce::uint8* data, int size, OrderFloors::Class kind, int nrpn, OrderFloors::Origin origin, Handing& handing)
{
    // An NRPN is expendable when the last one handed over was for the same byte: of three values
    // for byte 40 in a row, the second and third are. After a refusal the id is -1, so the next
    // NRPN is not expendable.
    if (handing.kind == MidiOutputQueue::Kind::nrpn)
        handing.expendable = handing.editByte == lastNrpnId;
    // Without an output the sender is not called at all, and the message takes the same path as
    // one it refused.
    const bool handed = outputSet.load() && output.hand (data, size, handing);
    if (handing.kind == MidiOutputQueue::Kind::nrpn)
        lastNrpnId = handed ? handing.editByte : -1;
    if (! handed)
    {
        output.refuse (handing.ticket);
        refusedTicket = handing.ticket;
        return false;
    }
    // Reached by accepted messages alone, so one that never leaves does not hold back those after
    // it.
    floors.handedOver (kind, nrpn, origin, handing.dueMs);
    // Lowers unwokenDueMs to the earliest due time without a lock. A failed exchange reloads
    // `due`, and the loop ends when the stored time is no later than this one.
    for (auto due = unwokenDueMs.load(); handing.dueMs < due && ! unwokenDueMs.compare_exchange_weak (due, handing.dueMs);)
    {
    }
    return true;
}

std::array<juce::uint8, MidiOutputSender::nrpnBytes> WayToTheInstrument::nrpnOf (int channel, int nrpn, int value) const noexcept
{
    const auto status = statusOf (0xb0, channel);
    // Limited to 14 bits, then split into two 7-bit halves: NRPN 300 with value 200 gives 99:2,
    // 98:44, 6:1, 38:72. The number goes before the data, because data entry applies to the
    // parameter chosen last.
    const auto data = juce::jlimit (0, 0x3fff, value);
    return { status, 99, (juce::uint8) ((nrpn >> 7) & 0x7f),
             status, 98, (juce::uint8) (nrpn & 0x7f),
             status, 6, (juce::uint8) ((data >> 7) & 0x7f),
             status, 38, (juce::uint8) (data & 0x7f) };
}
