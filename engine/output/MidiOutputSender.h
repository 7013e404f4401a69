#pragma once

#include "engine/output/MidiOutputQueue.h"
#include "engine/output/WireReport.h"
#include "engine/ports/MidiDeviceBackend.h"
#include <array>
#include <memory>
#include <thread>

// The one way out to the instrument. Messages are handed over with the time each is due, by one
// thread at a time: the one placing messages on the way to the instrument (WayToTheInstrument),
// which decides every due time, so this class keeps no order of its own beyond "by due time,
// equal times in the order handed over". A thread of its own delivers them through the output
// device's sendMessageNow when they are due, long system-exclusive messages in pieces.
//
// A hand-over never allocates, never locks and never waits; from an audio thread it never wakes
// the delivering thread either (a wake-up is a system call): while the host has the audio
// prepared, the delivering thread looks for new messages every audioPollMs, which is shorter than
// one three-byte message takes on the wire. Another thread that hands something over wakes it
// afterwards (wakeFor), outside the placer's turn.
//
// The output is bounded, so a device that stops taking messages (unplugged, a hung driver)
// never makes a caller wait: when the messages held pass a limit, a hand-over is refused at once
// and counted as given up. The limits give up the least harmful first:
// - timing clock and NRPN values that repeat the parameter handed over just before, once half
//   the room is taken: the clock resumes with the next tick, and the next value of that
//   parameter goes out whole;
// - every other message once only the room kept for note-offs is left;
// - a note-off (or note-on of velocity 0) of a note that sounds, and All Notes Off on a channel
//   where one sounds, never: the room kept holds one for every note of every channel, and a
//   note whose note-on was given up does not sound. Its note-off is given up with it, so that a
//   note goes whole or not at all.
//
// An NRPN is handed over whole, as its four controllers; on the way out the delivering thread
// leaves out the selection and data MSB that the instrument already holds from the NRPN before it
// on the wire, and the whole NRPN when it repeats that one's value (NrpnWireState).
//
// The delivering thread knows what plays through the device it sends to (InstrumentPlayState).
// Where that way ends or changes (a rest mark, another device, none, the sender stopping), it
// leaves the instrument at rest there, between two messages, whatever else is in flight (rule 3).
// It reports every edit and selection that lands (WireReport).
class MidiOutputSender
{
public:
    static constexpr int capacityBytes = 1 << 20;
    static constexpr int noteOffRoomBytes = 1 << 16;
    // The longest stop() waits for the delivering thread, and the time it has to deliver what
    // still waits beside the note-offs it owes.
    static constexpr int stopTimeoutMs = 40;
    // How often the delivering thread looks for new messages while the host has the audio
    // prepared or blocks come, how long after the last block it goes on doing so, and how often
    // it looks otherwise.
    static constexpr int audioPollMs = 1;
    static constexpr int audioIdleMs = 1000;
    static constexpr int idleLookMs = 10;
    static constexpr int nrpnBytes = 12;

    // Names one message handed over with a ticket; noTicket when it was given up at once.
    using Ticket = juce::uint64;
    static constexpr Ticket noTicket = 0;
    enum class Outcome { pending, delivered, givenUp };

    // What a hand-over is besides its bytes.
    struct Handing
    {
        double dueMs = 0.0;
        MidiOutputQueue::Kind kind = MidiOutputQueue::Kind::plain;
        int chunkSize = 0;           // longest piece a system-exclusive message leaves in
        bool expendable = false;     // may be given up first (see above)
        int editByte = -1;           // the edit-buffer byte an NRPN sets, for the WireReport
        int value = 0;               // ... and the value it sets
        WireReport::Selection selects = WireReport::Selection::none;  // for the WireReport
        bool asks = false;           // a request, for the WireReport
        Ticket ticket = noTicket;    // from newTicket(), to ask what became of it
    };

    MidiOutputSender();
    ~MidiOutputSender();

    // The placer's, one thread at a time. False when the message was given up.
    bool hand (const juce::uint8* data, int size, const Handing& handing);
    // The instrument is left at rest here, from the delivering thread: a note-on not yet left is
    // given up, and so is whatever handed over before the mark would play the instrument (notes,
    // pedals, wheels, pressure); then the instrument is put at rest. What is handed over after
    // the mark is kept. Never refused.
    void handRest();
    // Sends go nowhere while no output is set; the device stays alive while a delivery uses it.
    // The notes that sound through a device replaced or closed are ended there before anything
    // goes to the next; what waits goes to the next one, a note-on with the note-off behind it.
    // Choosing none gives up what was handed over before and would play the instrument, even when
    // a device (the same or another) is set again before the delivering thread takes the change.
    // So a change from one device to another never passes through none. Setting the device in use
    // again changes nothing. Never waits for a device. In the placer's turn, so that "before" is
    // exact.
    void setOutput (std::shared_ptr<MidiOutputDevice> device);
    // After the placer's turn, from a thread other than an audio thread: wakes the delivering
    // thread when it would otherwise look for what is due at dueMs too late.
    void wakeFor (double dueMs);

    // The instrument's values changed at the instrument itself (an edit or a program chosen
    // there): the next NRPN goes out whole. Any thread.
    void instrumentEdited() noexcept;

    // Ends the delivering thread, which first delivers what waits for as long as stopTimeoutMs
    // allows (note-ons aside), then ends the notes that sound through its device, however slow.
    // Returns within stopTimeoutMs even while the device blocks the thread: the thread then
    // finishes on its own and touches nothing but what it owns with this object, and the module
    // stays loaded for it (ModulePin). Otherwise it returns once the thread has ended, so that
    // none of the module's code runs on it any more.
    void stop();

    // The audio thread, once a block: the delivering thread keeps looking for new messages.
    void audioBlockPlayed() noexcept;
    // Audio is about to start or has stopped (not from the audio thread).
    void audioStarting();
    void audioStopped() noexcept;

    Ticket newTicket() noexcept;
    // The ticket's message was never handed over: it counts as given up.
    void refuse (Ticket ticket) noexcept;
    // Waits at most timeoutMs for the ticket's message to leave through a device (delivered) or
    // to be given up (also when no output took it); pending when neither happened in time. The
    // fate of the last ticketsKept tickets is kept: an older ticket counts as given up.
    Outcome waitFor (Ticket ticket, int timeoutMs);
    static constexpr int ticketsKept = 64;

    // Waits until everything handed over so far has left (or found no output to leave by);
    // false when that takes longer than timeoutMs.
    bool waitUntilDelivered (int timeoutMs);

    // Messages given up since construction.
    juce::uint64 getMessagesGivenUp() const noexcept;

    const WireReport& getWireReport() const noexcept;

private:
    class Delivery;
    enum class Importance { expendable, ordinary, vital };

    Importance importanceOf (const juce::uint8* data, int size, bool expendable) const noexcept;
    static int limitFor (Importance importance) noexcept;
    void followNotes (const juce::uint8* data, int size) noexcept;
    bool soundsOn (int channelIndex) const noexcept;

    std::shared_ptr<Delivery> delivery;  // shared with the delivering thread
    std::thread thread;
    // By channel x 128 + key: the notes handed over and not yet ended, and those whose note-on was
    // given up and whose note-off has not come. The placer's.
    std::array<bool, 16 * 128> sounding {}, onGivenUp {};
    bool givesUpWithItsNoteOn (const juce::uint8* data, int size) noexcept;

    JUCE_DECLARE_NON_COPYABLE (MidiOutputSender)
};
