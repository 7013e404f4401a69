#pragma once

#include "engine/MidiDeviceBackend.h"
#include "engine/MidiOutputQueue.h"
#include <array>
#include <memory>
#include <thread>

// The one way out to the instrument. Callers hand over timestamped messages; a thread of its
// own delivers them through the output device's sendMessageNow when they are due, in time order
// (equal times in the order handed over), long system-exclusive messages in pieces.
//
// Two ways in, each a queue with one producer:
// - the audio thread's: it never locks, never allocates and never wakes the delivering thread
//   (a wake-up is a system call, and the woken thread may take the audio thread's processor).
//   While the host has the audio prepared, the delivering thread looks for its messages every
//   audioPollMs instead, which is shorter than one three-byte message takes on the wire.
// - every other thread's, whose producers take turns under a lock the audio thread never takes,
//   and wake the delivering thread when they hand over something due before it looks again.
//   Their NRPNs are due after the latest program selection and the latest NRPN of the same
//   parameter handed over (the host's wait for their time, from any thread), and their selections
//   (program changes, edit-buffer dumps and requests) after every edit in flight: an edit made
//   after the host chose a program lands on it, a value made after the host's automated one
//   replaces it, and a program chosen after the host's automation replaces what it set, on the
//   instrument as in the plug-in. Automation of another parameter never delays an edit. What the
//   audio side hands over afterwards is due after them (earliestForAudioSide).
//
// The output is bounded, so a device that stops taking messages (unplugged, a hung driver)
// never makes a caller wait: when the messages held pass a limit, a hand-over is refused at once
// and counted as given up. The limits give up the least harmful first:
// - timing clock and NRPN values that repeat the parameter their producer sent last, once half
//   the room is taken: the clock resumes with the next tick, and the next value of that
//   parameter goes out whole;
// - every other message once only the room kept for note-offs is left;
// - a note-off (or note-on of velocity 0) of a note that sounds, and All Notes Off on a channel
//   where one sounds, never: the room kept holds one for every note of every channel, and a
//   note whose note-on was given up does not sound.
// A block is handed over whole or not at all.
//
// An NRPN is handed over whole, as its four controllers; on the way out the delivering thread
// leaves out the selection and data MSB that the instrument already holds from the NRPN before
// it on the wire, and the whole NRPN when it repeats that one's value, so that producers on
// different threads never need to agree on what the instrument last received (NrpnWireState).
//
// The delivering thread knows which notes sound through the device it sends to, and where the
// messages that left put each channel's pedals (sustain, sostenuto, soft) and wheels (pitch bend,
// mod wheel). Where that way changes or ends (another device, none, the sender stopping,
// endSoundingNotes), it leaves the instrument at rest there: each sounding note its note-off,
// each pedal down lifted, each wheel off rest put back, then All Notes Off on each channel that
// had a note, at once, between two messages, whatever else is in flight.
class MidiOutputSender
{
public:
    static constexpr int capacityBytes = 1 << 20;
    static constexpr int noteOffRoomBytes = 1 << 16;
    // The longest stop() waits for the delivering thread, and the time it has to deliver what
    // still waits beside the note-offs it owes.
    static constexpr int stopTimeoutMs = 40;
    // How often the delivering thread looks for the audio thread's messages while the host has
    // the audio prepared or blocks come, how long after the last block it goes on doing so, and
    // how often it looks otherwise.
    static constexpr int audioPollMs = 1;
    static constexpr int audioIdleMs = 1000;
    static constexpr int idleLookMs = 10;
    static constexpr int nrpnBytes = 12;

    // The thread a message comes from: the audio thread's queue has room for one producer.
    enum class From { anyThread, audioThread };

    // Names one message handed over with sendTracked; noTicket when it was given up at once.
    using Ticket = juce::uint64;
    static constexpr Ticket noTicket = 0;
    enum class Outcome { pending, delivered, givenUp };

    MidiOutputSender();
    ~MidiOutputSender();

    // Sends go nowhere while no output is set; the device stays alive while a delivery uses it.
    // The notes that sound through a device replaced or closed are ended there before anything
    // goes to the next; what waits goes to the next one, a note-on with the note-off behind it.
    // Choosing none gives up what was handed over before and waits to play the instrument, even
    // when a device (the same or another) is set again before the delivering thread takes the
    // change: the notes' ends and pedals up that follow it are not handed over meanwhile. So a
    // change from one device to another never passes through none.
    // Setting the device in use again changes nothing. Never waits for a device.
    void setOutput (std::shared_ptr<MidiOutputDevice> device);

    // Leaves the instrument at rest through the current output, from the delivering thread: a
    // note-on not yet left is given up, and so is whatever of the audio side's, handed over before
    // the call, would play the instrument (notes, pedals, wheels, pressure); then the instrument
    // is put at rest as above. What the audio side hands over after the call is kept. Any thread;
    // never waits for a device. From the audio thread
    // (From::audioThread) it makes no system call: the delivering thread then finds the request
    // within audioPollMs while the audio runs, within idleLookMs otherwise.
    void endSoundingNotes (From from = From::anyThread);

    // The instrument's values changed at the instrument itself (an edit or a program chosen
    // there): the next NRPN goes out whole. Any thread.
    void instrumentEdited() noexcept;

    // The audio side hands nothing over due before this: another thread's edit or selection,
    // placed after what the audio side had in flight, is not overtaken by what the audio side
    // hands over after it, in the instrument as in the plug-in. Audio thread; no lock.
    double earliestForAudioSide() const noexcept;

    // Ends the delivering thread, which first delivers what waits for as long as stopTimeoutMs
    // allows (note-ons aside), then ends the notes that sound through its device, however slow.
    // Returns within stopTimeoutMs even while the device blocks the thread: the thread then
    // finishes on its own and touches nothing but what it owns with this object, and the module
    // stays loaded for it (ModulePin). Otherwise it returns once the thread has ended, so that
    // none of the module's code runs on it any more.
    void stop();

    // Hands one message over, due at dueMs on MidiOutputQueue::nowMs; a system-exclusive message
    // longer than chunkSize leaves in pieces of chunkSize bytes. Or, from a thread other than the
    // audio thread, a whole block, each event due at startMs + msPerSample x its position. Sends
    // inOrder from other threads are never due before one sent inOrder earlier (a block moves
    // later as a whole); the audio thread orders its own. Never allocates; never waits from the
    // audio thread; false when the message was given up.
    bool send (const juce::uint8* data, int size, double dueMs, int chunkSize, bool inOrder = false, From from = From::anyThread);
    bool send (const juce::MidiBuffer& block, double startMs, double msPerSample, int chunkSize, bool inOrder);
    // An NRPN: controllers 99, 98, 6 and 38, nrpnBytes bytes on one channel. repeatsParameter: the
    // producer's last NRPN was of the same parameter (its value may be given up first).
    bool sendNrpn (const juce::uint8* controllers, double dueMs, bool repeatsParameter, bool inOrder, From from = From::anyThread);

    // The audio thread, once a block: the delivering thread keeps looking for its messages.
    void audioBlockPlayed() noexcept;
    // Audio is about to start or has stopped (not from the audio thread).
    void audioStarting();
    void audioStopped() noexcept;

    // Sends one message now, as send does, and returns the ticket to ask what became of it.
    Ticket sendTracked (const juce::uint8* data, int size, int chunkSize);
    // Waits at most timeoutMs for the message to leave through a device (delivered) or to be
    // given up (also when no output took it); pending when neither happened in time. The fate of
    // the last ticketsKept tickets is kept: an older ticket counts as given up.
    Outcome waitFor (Ticket ticket, int timeoutMs);
    static constexpr int ticketsKept = 64;

    // Waits until everything handed over so far has left (or found no output to leave by);
    // false when that takes longer than timeoutMs.
    bool waitUntilDelivered (int timeoutMs);

    // Messages given up since construction.
    juce::uint64 getMessagesGivenUp() const noexcept;

private:
    class Delivery;
    enum class Importance { expendable, ordinary, vital };

    bool hand (From from, const juce::uint8* data, int size, const MidiOutputQueue::Header& header, Importance importance, bool inOrder);
    bool handBlock (const juce::MidiBuffer& block, double startMs, double msPerSample, int chunkSize, bool inOrder);
    void handedOver (const juce::uint8* data, int size, double dueMs, From from);
    Importance importanceOf (const juce::uint8* data, int size) const noexcept;
    Importance importanceOf (const juce::MidiBuffer& block) const noexcept;
    static int limitFor (Importance importance) noexcept;
    void followNotes (const juce::uint8* data, int size) noexcept;
    bool soundsOn (int channelIndex) const noexcept;

    std::shared_ptr<Delivery> delivery;  // shared with the delivering thread
    std::thread thread;
    // The notes handed over and not yet ended, by channel x 128 + key.
    std::array<std::atomic<bool>, 16 * 128> sounding {};

    JUCE_DECLARE_NON_COPYABLE (MidiOutputSender)
};
