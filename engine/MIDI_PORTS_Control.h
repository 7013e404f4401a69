#pragma once

#include "engine/AudioBlockTimeline.h"
#include "engine/EngineLock.h"
#include "engine/MidiDeviceBackend.h"
#include "engine/MidiOutputSender.h"
#include <atomic>
#include <functional>
#include <optional>

// One available MIDI device and, while it is open, the device itself. Shared by reference count.
class MidiDeviceListEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiDeviceListEntry>;

    explicit MidiDeviceListEntry (const juce::MidiDeviceInfo& info)
        : deviceName (info.name), deviceIdentifier (info.identifier) {}

    juce::String deviceName, deviceIdentifier;
    std::unique_ptr<MidiInputDevice> openInput;
    std::shared_ptr<MidiOutputDevice> openOutput;  // a send in progress keeps its own reference
};

// The port layer under the engine: lists the MIDI devices, opens one input and one output, and
// sends everything bound for the instrument through its MidiOutputSender, timed.
//
// Ports are opened and closed on the message thread; sends come from the message, audio and
// MIDI input threads. A send only hands the message to the sender, so it never allocates, never
// waits on a device and never loses a message to a port change of another thread; what the
// sender gives up while the device does not keep up is counted (getMessagesGivenUp).
class MIDI_PORTS_Control
{
public:
    // Incoming messages go to the callback (the engine).
    explicit MIDI_PORTS_Control (juce::MidiInputCallback& inputCallback);
    ~MIDI_PORTS_Control();

    void refreshInputNames();
    void refreshOutputNames();
    bool hasDeviceListChanged (const juce::Array<juce::MidiDeviceInfo>& available, bool isInput) const;
    void updateDeviceList (bool isInput);

    // 1-based position of the available device named exactly `name` (more than 2 characters);
    // 0 when there is none.
    int findPort (const juce::String& name, bool isInput) const;

    // Opens the device at the 0-based position of the entry list; sends go to the output opened
    // last. A position outside the list leaves the port closed.
    void openPort (bool isInput, int index);
    void closeDevice (bool isInput, int index);
    // The device at this 0-based position of the available devices is the one open.
    bool isOpen (bool isInput, int position) const;

    // Leaves the instrument at rest through the open output (MidiOutputSender::endSoundingNotes):
    // its notes ended, its pedals up and its wheels centred. Any thread; never waits.
    void endSoundingNotes();
    // The instrument changed its values itself: what the output knows it holds ends.
    void instrumentEdited() noexcept { sender.instrumentEdited(); }

    // Blocks leave whole or not at all: false when the output gave the block up (see
    // MidiOutputSender). Delayed blocks and messages at a sample are sent in the order given.
    // Not from the audio thread, whose sends are below.
    bool sendBlockNow (const juce::MidiBuffer& buffer);
    bool sendBlockDelayed (const juce::MidiBuffer& buffer, int latencyMs, double sampleRate);
    void sendMessageAtSample (const juce::MidiMessage& message, int samplePosition, int latencyMs, double sampleRate);
    // An NRPN (MidiOutputSender::sendNrpn) from a thread other than the audio thread's: a panel's
    // edit leaves at once; the host's value (hostValue) is due where the audio side's timeline
    // stands now (with the block after the last one begun), so that it lands where the host's
    // playing is now and no block has to wait for it. Gives the due time it was handed over with
    // (the output may keep it later still), or nothing when it was not.
    std::optional<double> sendNrpn (const juce::uint8* controllers, bool repeatsParameter, bool hostValue);
    // The output's clock, which due times are on.
    double clockNowMs() { return audioNowMs(); }
    // When a message from the input arrived, on that clock: the input stamps it (seconds on the
    // millisecond counter) when it arrives, however long the callback that takes it waits. A
    // message without a plausible stamp arrived now.
    double arrivalMsOf (const juce::MidiMessage& received);

    // The audio side's state (the timeline below, and the engine's host backlog and NRPN cache of
    // the audio side) is one thread's at a time. A block holds it while it plays; automation on an
    // audio thread (AudioThreads) takes it when it is free. Automation on one worker while a block
    // plays on another (a VST2 host may do that) finds it taken and goes the other threads' way,
    // without waiting; only such automation, for a few hand-overs, ever keeps a block waiting.
    EngineLock audioSide;
    bool ownsAudioSide() const noexcept { return audioSide.isHeldByCurrentThread(); }

    // The audio side's sends, with audioSide held: one timeline for all of them
    // (AudioBlockTimeline), handed over without a lock, a wake-up or an allocation. Positions are
    // samples of the block begun last; between blocks, a send is due with the next block's start.
    // Channel messages sent "now" by the audio side take this way too.
    void beginAudioBlock (int numSamples, double sampleRate, int latencyMs);
    // The host's transport starts, or the host prepares to play: the next block lies at the
    // latency set, however far a change of it had come (AudioBlockTimeline). Any thread.
    void startAudioTimelineAfresh();
    // When a message at samplePosition is due, fixed now: a message that must wait (behind a
    // host program selection) keeps it.
    double audioDueAt (int samplePosition);
    bool sendAtAudioSample (const juce::uint8* data, int size, int samplePosition) { return sendAudioAt (data, size, audioDueAt (samplePosition)); }
    bool sendAudioAt (const juce::uint8* data, int size, double dueMs);
    bool sendAudioNrpn (const juce::uint8* controllers, bool repeatsParameter, double dueMs);
    void endAudioBlock();
    // The latency set now (the engine's, for the sample rate in use), which the audio side's
    // messages between blocks are due with; unset, the one the last block was given.
    std::function<int()> latencySet;
    // Before each block: whether the host renders it offline. The instrument cannot be recorded
    // faster than real time, so while the host renders, the audio side sends it nothing that
    // plays it (MidiBytes::shapesSound: notes, pedals, wheels, pressure, clock), the instrument is
    // left at rest when the render starts (endSoundingNotes), and an offline block takes no
    // time on the timeline: what it sends (automation, program selections) is due as it is
    // handed over, and real-time playing afterwards waits behind none of it.
    void setRenderingOffline (bool offline);
    // A message of the host's that the instrument does not get while the host renders offline.
    bool isHeldBackOffline (const juce::uint8* data, int size) const noexcept;

    // Messages that waited with due times from audioDueAt, played in their order: startWaitingRun
    // with the first one's due time, then waitingDue gives each its due time now, and
    // endWaitingRun puts the blocks after them (AudioBlockTimeline).
    void startWaitingRun (double firstDueMs)
    {
        followOtherThreads();
        audioTimeline.startWaitingRun (audioNowMs(), firstDueMs);
    }
    double waitingDue (double dueMs) { return audioTimeline.dueOfWaiting (dueMs); }
    void endWaitingRun() { audioTimeline.endWaitingRun(); }

    // For tests: the port layer's clock (the audio side's, and the one other threads' host values
    // are placed by), and a look at each of the audio side's hand-overs with its due time.
    class AudioSendProbe
    {
    public:
        virtual ~AudioSendProbe() = default;
        virtual double nowMs() = 0;
        virtual void handedOver (const juce::uint8* data, int size, double dueMs) = 0;
    };
    void setAudioSendProbe (AudioSendProbe* probe) noexcept { audioProbe = probe; }

    // Around the audio thread's run (not from it): the output looks for its sends meanwhile.
    void audioStarting() { sender.audioStarting(); }
    void audioStopped()
    {
        sender.audioStopped();
        unpublishTimeline();
    }

    // Returns the ticket to ask what became of the message; noTicket when it was not handed over.
    MidiOutputSender::Ticket sendSysex (const juce::MemoryBlock& message);
    // Waits (at most timeoutMs) until everything sent so far has left for the instrument.
    bool waitUntilSent (int timeoutMs) { return sender.waitUntilDelivered (timeoutMs); }
    // Waits (at most timeoutMs) until the message of the ticket has left or was given up.
    MidiOutputSender::Outcome waitUntilSent (MidiOutputSender::Ticket ticket, int timeoutMs) { return sender.waitFor (ticket, timeoutMs); }
    // Messages the output has given up since the ports were created.
    juce::uint64 getMessagesGivenUp() const noexcept { return sender.getMessagesGivenUp(); }
    void sendController (int channel, int controller, int value);
    void sendProgramChange (int channel, int program);
    void sendPitchBend (int channel, int value);
    void sendNoteOn (int channel, int note, int velocity);
    void sendNoteOff (int channel, int note);

    // Longest system-exclusive message sent whole, and the chunk size of longer ones.
    int getSysexChunkSize() const noexcept { return sysexSizeOption.load() == 0 ? 256 : 6000; }

    int outputIndex = -1;
    int inputIndex = -1;
    juce::ReferenceCountedArray<MidiDeviceListEntry> inputDevices, outputDevices;
    juce::StringArray inputNames, outputNames;
    std::atomic<bool> inputOpen { false }, outputOpen { false };
    std::atomic<int> sysexSizeOption { 0 };

private:
    static juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices);
    juce::ReferenceCountedArray<MidiDeviceListEntry>& entriesFor (bool isInput) { return isInput ? inputDevices : outputDevices; }
    void openInputDevice (int index);
    void openOutputDevice (int index);
    void setActiveOutput (std::shared_ptr<MidiOutputDevice> device);
    bool send (const juce::MidiBuffer& buffer, double startMs, double samplesPerSecond, bool inOrder);
    void sendMessageNow (const juce::MidiMessage& message);

    MidiDeviceBackend& backend;
    juce::MidiInputCallback& callback;

    std::shared_ptr<MidiOutputDevice> activeOutput;  // message thread; the sender holds its own
    MidiOutputSender sender;

    AudioBlockTimeline audioTimeline { MidiOutputSender::audioPollMs };  // under audioSide, as the four below
    int audioLatencyMs = 0;
    // For other threads' host values: where the block after the last one begun follows it, and
    // until when the audio side, calling on, would continue from there (afterwards, or while
    // unpublished, the latency set places them).
    std::atomic<double> timelineGoesOnUntilMs { -1.0e300 }, audioEndMs { -1.0e300 };
    // The latest due time of what the audio side handed over, in a block or between blocks: a
    // host value of another thread comes after it.
    std::atomic<double> lastAudioDueMs { -1.0e300 };
    void noteAudioDue (double dueMs) noexcept { if (dueMs > lastAudioDueMs.load (std::memory_order_relaxed)) lastAudioDueMs = dueMs; }
    void publishTimeline (double nowMs, double lengthMs) noexcept;
    void unpublishTimeline() noexcept;
    bool inAudioBlock = false, renderingOffline = false;
    // Read by every thread that places a message or reads the clock (the input thread too).
    std::atomic<AudioSendProbe*> audioProbe { nullptr };
    double audioNowMs()
    {
        const auto p = audioProbe.load();
        return p != nullptr ? p->nowMs() : MidiOutputQueue::nowMs();
    }
    // What the audio side hands over next comes after what other threads placed after its own;
    // what it gave due times while no output was open reached none and holds nothing back, while
    // what the sender may still hold keeps its place before it.
    void followOtherThreads() noexcept
    {
        if (outputOpenedSinceAudio.exchange (false))
            audioTimeline.forgetHandedOutAfter (lastAudioDueMs.load());
        audioTimeline.noEarlierThan (sender.earliestForAudioSide());
    }
    std::atomic<bool> outputOpenedSinceAudio { false };  // an output opened where none was
    void probe (const juce::uint8* data, int size, double dueMs)
    {
        if (const auto p = audioProbe.load(); p != nullptr)
            p->handedOver (data, size, dueMs);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDI_PORTS_Control)
};
