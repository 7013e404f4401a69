#pragma once

#include "engine/EngineLock.h"
#include "engine/output/MidiOutputSender.h"
#include "engine/state/EditStateLog.h"
#include "engine/state/InstrumentReports.h"
#include "engine/timeline/AudioBlockTimeline.h"
#include "engine/way/Change.h"
#include "engine/way/ChangeInbox.h"
#include "engine/way/OrderFloors.h"
#include "engine/way/UnplacedValues.h"
#include "model/NrpnMap.h"
#include <juce_audio_basics/juce_audio_basics.h>

// The way to the instrument: every change that reaches the instrument, or what the plug-in holds
// of it, enters its one ordered inbox (ChangeInbox) on the thread that makes it, and is placed
// from there in that order, one record at a time, by whichever thread holds the placer's turn:
// - what goes to the instrument is handed to the output (MidiOutputSender) with its due time:
//   the host's on its timeline (rule 1, AudioBlockTimeline), everything no sooner than what it
//   must follow (rule 2, OrderFloors);
// - what changes the plug-in's edit buffer or location goes into the edit state log (rule 4,
//   EditStateLog), in the same order, where it waits for the engine's lock; the instrument's own
//   reports are folded in as the instrument took them (InstrumentReports);
// - where the host's way to the instrument ends, a rest mark goes to the output (rule 3).
// Nothing that goes to the instrument waits for the engine's lock.
//
// Nobody waits for the turn: a thread that adds a record takes the turn if it is free and places
// every record that waits, its own among them; otherwise the turn's holder places it before it
// lets go (it looks again after letting go). A thread other than an audio thread then waits until
// its record is placed; an audio thread returns at once, and what it set reads back meanwhile
// from UnplacedValues. No adder ever locks, allocates or makes a system call on an audio thread.
class WayToTheInstrument
{
public:
    // What the way tells the engine as it places.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A message of the host's playing that the panel shows (notes, controllers, bend).
        virtual void hostMessagePlayed (const juce::uint8* data, int size) = 0;
        // The plug-in's edit-buffer byte as it is once what waits in the edit state log is taken.
        // From the placer, on any thread: no lock.
        virtual juce::uint8 editByteHeld (int id) const = 0;
    };

    using Ticket = ChangeInbox::Ticket;

    // For tests: the clock changes are stamped with when they are taken, and a look at each of
    // the host's hand-overs with its due time.
    class Probe
    {
    public:
        virtual ~Probe() = default;
        virtual double nowMs() = 0;
        virtual void handedOver (const juce::uint8* data, int size, double dueMs) = 0;
    };
    void setProbe (Probe* p) noexcept { probe = p; }
    // The clock changes are stamped with when they are taken: MidiOutputQueue::nowMs, or the
    // probe's.
    double nowMs() const noexcept;

    WayToTheInstrument (EditStateLog& log, const NrpnMap& nrpnMap, Listener& listener);
    ~WayToTheInstrument();

    // The host's block: its MIDI events and the clock's, merged by position (a tick before an
    // event at the same sample). From the thread that plays it.
    void takeBlock (const Change::Block& block, const juce::MidiBuffer& midi, const juce::MidiBuffer& clock);
    // The host's changes and the panel's, the instrument's reports, the options: each a record.
    // A host's program choice (hostProgram) names both bank and program.
    void takeValue (Change::Kind kind, const Change::Value& value);
    void takeSelection (Change::Kind kind, const Change::Selection& selection);
    void takeEditBuffer (const juce::uint8* record);
    // A message sent at once (a request, a dump, a note of the on-screen keyboard...); with
    // tracked, the ticket to ask what became of it (noTicket when the output refused it, or it
    // found no room in the inbox).
    MidiOutputSender::Ticket takeMessage (const juce::uint8* data, int size, int chunkSize, bool tracked = false);
    // An instrument's report: true when it was taken (see InstrumentReports). Not from an audio
    // thread: it waits for its placing.
    bool takeDeviceSelection (const Change::DeviceSelection& selection);
    bool takeDeviceRecord (const Change::DeviceRecord& record);
    bool takeDeviceValue (const Change::DeviceValue& value);
    void takeRest();
    void takeThruHostToOut (bool on);
    void takeStartAfresh();
    void takeHostRenders (bool offline);

    // Places every record added so far: an audio thread as far as the turn is free, any other
    // thread waiting for the turn's holder where it must.
    void placeEverythingTaken();
    // The same, waiting for the turn on any thread: for a host call that may block (it takes the
    // engine's lock anyway) and must leave its change placed when it returns.
    void placeEverythingTakenWaiting();

    // The device the output sends to (nullptr: none), in the order of the records placed so far.
    // Not from an audio thread.
    void setOutput (std::shared_ptr<MidiOutputDevice> device);
    bool isOutputSet() const noexcept { return outputSet.load(); }

    // What the host set that is not placed yet: a byte's value, or a program's location.
    template <typename SlotByte>
    std::optional<int> readUnplaced (int id, SlotByte&& slotByte) const noexcept { return unplaced.readBack (id, slotByte); }
    std::optional<int> unplacedLocation() const noexcept { return unplaced.location(); }

    // The location as the records placed so far leave it; set once at start-up.
    void setLocation (int bank, int program) noexcept { projected = { bank, program }; }

    MidiOutputSender& getOutput() noexcept { return output; }
    // Records the inbox had no room for, and messages the output gave up.
    juce::uint64 getGivenUp() const noexcept { return givenUp.load() + output.getMessagesGivenUp(); }

private:
    struct Location
    {
        int bank = 0, program = 0;
        bool operator== (const Location& other) const noexcept { return bank == other.bank && program == other.program; }
    };
    struct Outcome
    {
        std::atomic<Ticket> ticket { 0 };
        std::atomic<bool> taken { false };
    };

    // Counts `messages` given up when the inbox has no room for the record.
    template <typename Write, typename BeforePublishing>
    std::optional<Ticket> add (Change::Kind kind, int size, Write&& write, BeforePublishing&& beforePublishing, bool vital = false, int messages = 1);
    template <typename Write>
    std::optional<Ticket> add (Change::Kind kind, int size, Write&& write, bool vital = false, int messages = 1);
    template <typename Record>
    std::optional<Ticket> addRecord (Change::Kind kind, const Record& record);
    template <typename Record, typename BeforePublishing>
    std::optional<Ticket> addRecord (Change::Kind kind, const Record& record, BeforePublishing&& beforePublishing);
    std::optional<Ticket> lastTicketAdded() const noexcept;
    void placeWaiting (std::optional<Ticket> ticket);
    void placeUntilTaken (std::optional<Ticket> ticket);
    bool placeWhileFree();
    bool reportTaken (std::optional<Ticket> ticket);

    // In the turn.
    void place (int kind, const juce::uint8* data, Ticket ticket);
    void placeBlock (const juce::uint8* data);
    void placeBlockEvent (const Change::BlockEvent& event, const juce::uint8* bytes, const Change::Block& block);
    void placeHostValue (const Change::Value& value, Ticket ticket);
    void placeSlider (const Change::Value& value);
    void placePanelValue (const Change::Value& value);
    void placeHostSelection (int bank, int program, const AudioBlockTimeline::Place& place, int channel);
    void placePanelSelection (const Change::Selection& selection, bool sends);
    void placeMessage (const Change::Message& message, const juce::uint8* bytes);
    void placeDeviceSelection (const Change::DeviceSelection& selection, Ticket ticket);
    void placeDeviceRecord (const Change::DeviceRecord& record, Ticket ticket);
    void placeDeviceValue (const Change::DeviceValue& value, Ticket ticket);
    void placeThru (bool on);
    void sendOwnAgain (const InstrumentReports::Outcome& outcome, const Change::Resending& resending, int id);
    void sendEditBufferAgain (double takenMs, int chunkSize);
    Location resolve (int bank, int program) const noexcept;
    void noteOutcome (Ticket ticket, bool taken) noexcept;

    // Handing over (rule 2 for other origins, the timeline's for the host's).
    void handHost (const juce::uint8* data, int size, const AudioBlockTimeline::Place& place, OrderFloors::Class kind, int nrpn, MidiOutputSender::Handing handing);
    void handAtOnce (const juce::uint8* data, int size, double takenMs, OrderFloors::Class kind, int nrpn, MidiOutputSender::Handing handing);
    bool handTo (const juce::uint8* data, int size, OrderFloors::Class kind, int nrpn, OrderFloors::Origin origin, MidiOutputSender::Handing& handing);
    // Bank Select and Program Change of the location, each through hand (bytes, size, handing).
    template <typename Hand>
    static void handSelection (const Location& location, int channel, Hand&& hand)
    {
        const juce::uint8 status = (juce::uint8) (juce::jlimit (1, 16, channel) - 1);
        const juce::uint8 bankSelect[] = { (juce::uint8) (0xb0 | status), 32, (juce::uint8) (location.bank & 0x7f) };
        const juce::uint8 programChange[] = { (juce::uint8) (0xc0 | status), (juce::uint8) (location.program & 0x7f) };
        MidiOutputSender::Handing handing;
        handing.selects = WireReport::Selection::bankSelect;
        hand (bankSelect, 3, handing);
        handing.selects = WireReport::Selection::location;
        hand (programChange, 2, handing);
    }
    std::array<juce::uint8, MidiOutputSender::nrpnBytes> nrpnOf (int channel, int nrpn, int value) const noexcept;

    EditStateLog& log;
    const NrpnMap& nrpnMap;
    Listener& listener;
    MidiOutputSender output;
    ChangeInbox inbox;
    UnplacedValues unplaced;
    EngineLock turn;
    std::atomic<bool> outputSet { false };
    std::atomic<juce::uint64> givenUp { 0 };
    // The earliest due time handed over since a thread other than an audio thread last woke the
    // output for it (audio threads never wake it).
    std::atomic<double> unwokenDueMs { 1.0e300 };
    Outcome lastReport;
    std::atomic<MidiOutputSender::Ticket> refusedTicket { MidiOutputSender::noTicket };  // the last refused at hand-over
    std::atomic<Probe*> probe { nullptr };

    // The turn's.
    AudioBlockTimeline timeline { MidiOutputSender::audioPollMs };
    OrderFloors floors;
    InstrumentReports reports;
    Location projected;
    bool thruHostToOut = true;
    int lastNrpnId = -1;  // the parameter of the NRPN handed over last

    JUCE_DECLARE_NON_COPYABLE (WayToTheInstrument)
};
