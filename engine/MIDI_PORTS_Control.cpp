#include "engine/MIDI_PORTS_Control.h"
#include "engine/MidiBytes.h"
#include "engine/MidiStatusChannel.h"

MIDI_PORTS_Control::MIDI_PORTS_Control (juce::MidiInputCallback& inputCallback)
    : backend (MidiDeviceBackend::current()), callback (inputCallback)
{
}

MIDI_PORTS_Control::~MIDI_PORTS_Control()
{
    if (inputIndex >= 0)
        closeDevice (true, inputIndex);
    // What still waits goes out before the output closes, as far as the device lets it in the
    // time the sender's stop allows.
    sender.stop();
    if (outputIndex >= 0)
        closeDevice (false, outputIndex);
    // Devices still held by entries close with them.
}

juce::StringArray MIDI_PORTS_Control::namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (auto& info : devices)
        names.add (info.name);
    return names;
}

void MIDI_PORTS_Control::refreshInputNames()  { inputNames = namesOf (backend.getAvailableDevices (true)); }
void MIDI_PORTS_Control::refreshOutputNames() { outputNames = namesOf (backend.getAvailableDevices (false)); }

bool MIDI_PORTS_Control::hasDeviceListChanged (const juce::Array<juce::MidiDeviceInfo>& available, bool isInput) const
{
    auto& entries = isInput ? inputDevices : outputDevices;
    if (available.size() != entries.size())
        return true;

    for (int i = 0; i < available.size(); ++i)
        if (available[i].name != entries[i]->deviceName || available[i].identifier != entries[i]->deviceIdentifier)
            return true;

    return false;
}

void MIDI_PORTS_Control::updateDeviceList (bool isInput)
{
    const auto available = backend.getAvailableDevices (isInput);
    if (! hasDeviceListChanged (available, isInput))
        return;

    auto& entries = entriesFor (isInput);
    juce::ReferenceCountedArray<MidiDeviceListEntry> rebuilt;
    for (auto& info : available)
    {
        MidiDeviceListEntry::Ptr kept;
        for (auto* entry : entries)
            if (entry->deviceName == info.name && entry->deviceIdentifier == info.identifier)
                kept = entry;

        rebuilt.add (kept != nullptr ? kept : MidiDeviceListEntry::Ptr (new MidiDeviceListEntry (info)));
    }

    // Sends must not go on to an output whose device has gone.
    for (auto* entry : entries)
        if (! rebuilt.contains (entry) && entry->openOutput != nullptr && entry->openOutput == activeOutput)
            setActiveOutput (nullptr);

    entries.swapWith (rebuilt);
}

int MIDI_PORTS_Control::findPort (const juce::String& name, bool isInput) const
{
    if (name.length() <= 2)
        return 0;
    return namesOf (backend.getAvailableDevices (isInput)).indexOf (name) + 1;
}

void MIDI_PORTS_Control::openPort (bool isInput, int index)
{
    if (isInput)
        openInputDevice (index);
    else
        openOutputDevice (index);
}

void MIDI_PORTS_Control::openInputDevice (int index)
{
    inputIndex = -1;
    inputOpen = false;
    refreshInputNames();

    auto* entry = inputDevices[index].get();
    if (entry == nullptr)
        return;

    if (entry->openInput != nullptr)
        entry->openInput->stop();
    entry->openInput = backend.openInput (entry->deviceIdentifier, &callback);
    if (entry->openInput == nullptr)
        return;

    entry->openInput->start();
    inputOpen = true;
    inputIndex = index;
}

// The device opened takes the place of the one in use at once, so that what waits goes straight
// to it; the output becomes none only when nothing opens.
void MIDI_PORTS_Control::openOutputDevice (int index)
{
    refreshOutputNames();
    auto* entry = outputDevices[index].get();
    if (entry != nullptr && entry->openOutput != nullptr && entry->openOutput == activeOutput)
    {
        outputOpen = true;  // the device in use, found at another place in the list
        outputIndex = index;
        return;
    }
    std::shared_ptr<MidiOutputDevice> opened;
    if (entry != nullptr)
        opened = backend.openOutput (entry->deviceIdentifier);
    setActiveOutput (opened);

    for (auto* other : outputDevices)
        if (other != entry)
            other->openOutput.reset();
    if (entry != nullptr)
        entry->openOutput = opened;
    if (opened != nullptr && ! outputOpen)
        outputOpenedSinceAudio = true;
    outputOpen = opened != nullptr;
    outputIndex = outputOpen ? index : -1;
}

void MIDI_PORTS_Control::closeDevice (bool isInput, int index)
{
    if (index < 0)
        return;

    if (isInput)
    {
        if (auto* entry = inputDevices[index].get(); entry != nullptr && entry->openInput != nullptr)
        {
            entry->openInput->stop();
            entry->openInput.reset();
        }
        inputOpen = false;
        return;
    }

    if (auto* entry = outputDevices[index].get(); entry != nullptr && entry->openOutput != nullptr)
    {
        if (activeOutput == entry->openOutput)
            setActiveOutput (nullptr);
        entry->openOutput.reset();
    }
    outputOpen = false;
}

bool MIDI_PORTS_Control::isOpen (bool isInput, int position) const
{
    const auto available = backend.getAvailableDevices (isInput);
    const auto* entry = (isInput ? inputDevices : outputDevices)[isInput ? inputIndex : outputIndex].get();
    if (entry == nullptr || ! juce::isPositiveAndBelow (position, available.size())
        || available[position].identifier != entry->deviceIdentifier || available[position].name != entry->deviceName)
        return false;
    return isInput ? inputOpen && entry->openInput != nullptr
                   : outputOpen && entry->openOutput != nullptr && entry->openOutput == activeOutput;
}

void MIDI_PORTS_Control::endSoundingNotes()
{
    sender.endSoundingNotes (ownsAudioSide() ? MidiOutputSender::From::audioThread : MidiOutputSender::From::anyThread);
}

void MIDI_PORTS_Control::setActiveOutput (std::shared_ptr<MidiOutputDevice> device)
{
    activeOutput = device;
    sender.setOutput (std::move (device));
}

// Each event is due at startMs + 1000 * samplePosition / samplesPerSecond.
bool MIDI_PORTS_Control::send (const juce::MidiBuffer& buffer, double startMs, double samplesPerSecond, bool inOrder)
{
    return outputOpen && sender.send (buffer, startMs, 1000.0 / samplesPerSecond, getSysexChunkSize(), inOrder);
}

// From the audio side (host automation of a performance control), in its turn on its timeline.
void MIDI_PORTS_Control::sendMessageNow (const juce::MidiMessage& message)
{
    if (ownsAudioSide())
        sendAtAudioSample (message.getRawData(), message.getRawDataSize(), 0);
    else if (outputOpen)
        sender.send (message.getRawData(), message.getRawDataSize(), MidiOutputQueue::nowMs(), getSysexChunkSize());
}

bool MIDI_PORTS_Control::sendBlockNow (const juce::MidiBuffer& buffer)
{
    // Sample positions count as milliseconds.
    return send (buffer, MidiOutputQueue::nowMs(), 1000.0, false);
}

bool MIDI_PORTS_Control::sendBlockDelayed (const juce::MidiBuffer& buffer, int latencyMs, double sampleRate)
{
    return send (buffer, latencyMs + MidiOutputQueue::nowMs(), sampleRate > 0.0 ? sampleRate : 44100.0, true);
}

// The latency applies to every position alike, and the send joins the delayed ones in order:
// a note-off at the start of a block never overtakes the note-on late in the block before it.
void MIDI_PORTS_Control::sendMessageAtSample (const juce::MidiMessage& message, int samplePosition, int latencyMs, double sampleRate)
{
    if (! outputOpen)
        return;
    const auto dueMs = MidiOutputQueue::nowMs() + latencyMs + 1000.0 * samplePosition / (sampleRate > 0.0 ? sampleRate : 44100.0);
    sender.send (message.getRawData(), message.getRawDataSize(), dueMs, getSysexChunkSize(), true);
}

// A host value keeps its order with the other delayed ones; a panel's edit leaves at once.
std::optional<double> MIDI_PORTS_Control::sendNrpn (const juce::uint8* controllers, bool repeatsParameter, bool hostValue)
{
    if (! outputOpen)
        return std::nullopt;
    const auto nowMs = audioNowMs();
    auto dueMs = nowMs;
    if (hostValue)
    {
        const auto timelineGoesOn = nowMs <= timelineGoesOnUntilMs.load();
        const auto latencyMs = timelineGoesOn ? 0.0 : (double) juce::jmax (0, latencySet != nullptr ? latencySet() : 0);
        dueMs = juce::jmax (nowMs + MidiOutputSender::audioPollMs + latencyMs, audioEndMs.load(), lastAudioDueMs.load());
    }
    if (! sender.sendNrpn (controllers, dueMs, repeatsParameter, hostValue))
        return std::nullopt;
    return dueMs;
}

void MIDI_PORTS_Control::setRenderingOffline (bool offline)
{
    if (offline && ! renderingOffline)
    {
        endSoundingNotes();
        unpublishTimeline();  // the render's blocks take no time
    }
    // The render's blocks took no time: where they left the timeline says nothing of the calls
    // to come, and real-time playing needs the whole latency ahead of it again.
    if (! offline && renderingOffline)
        audioTimeline.startAfresh();
    renderingOffline = offline;
}

bool MIDI_PORTS_Control::isHeldBackOffline (const juce::uint8* data, int size) const noexcept
{
    return renderingOffline && MidiBytes::shapesSound (data, size);
}

void MIDI_PORTS_Control::beginAudioBlock (int numSamples, double sampleRate, int latencyMs)
{
    followOtherThreads();
    const auto nowMs = audioNowMs();
    audioTimeline.beginBlock (nowMs, renderingOffline ? 0 : numSamples, sampleRate, latencyMs);
    if (! renderingOffline)
        publishTimeline (nowMs, 1000.0 * numSamples / (sampleRate > 0.0 ? sampleRate : 44100.0));
    audioLatencyMs = latencyMs;
    inAudioBlock = true;
}

void MIDI_PORTS_Control::startAudioTimelineAfresh()
{
    const EngineLock::ScopedLockType sl (audioSide);
    audioTimeline.startAfresh();
    unpublishTimeline();
}

// Where a host value of another thread falls among the audio side's messages (sendNrpn): where
// the block after the one begun last starts, until the time a pause of the calls would start the
// timeline afresh. A host that calls late plays on from there, the latency it ate not put back:
// a value placed at now plus the latency would put every block after it that much later.
void MIDI_PORTS_Control::publishTimeline (double nowMs, double lengthMs) noexcept
{
    timelineGoesOnUntilMs = nowMs + lengthMs + 0.5 * audioTimeline.getLatencyInEffectMs();
    audioEndMs = audioTimeline.getEndMs();
}

// The latency set again; what was handed out still comes first.
void MIDI_PORTS_Control::unpublishTimeline() noexcept
{
    timelineGoesOnUntilMs = -1.0e300;
}

double MIDI_PORTS_Control::arrivalMsOf (const juce::MidiMessage& received)
{
    constexpr double longestWaitMs = 60000.0;
    const auto stampMs = received.getTimeStamp() * 1000.0;
    const auto ageMs = MidiOutputQueue::nowMs() - stampMs;
    return clockNowMs() - (stampMs > 0.0 && ageMs > 0.0 && ageMs < longestWaitMs ? ageMs : 0.0);
}

double MIDI_PORTS_Control::audioDueAt (int samplePosition)
{
    followOtherThreads();
    return inAudioBlock ? audioTimeline.dueAt (samplePosition)
                        : audioTimeline.dueBeforeNextBlock (audioNowMs(), latencySet != nullptr ? latencySet() : audioLatencyMs);
}

bool MIDI_PORTS_Control::sendAudioAt (const juce::uint8* data, int size, double dueMs)
{
    if (! outputOpen)
        return false;
    probe (data, size, dueMs);
    noteAudioDue (dueMs);
    return sender.send (data, size, dueMs, getSysexChunkSize(), false, MidiOutputSender::From::audioThread);
}

bool MIDI_PORTS_Control::sendAudioNrpn (const juce::uint8* controllers, bool repeatsParameter, double dueMs)
{
    if (! outputOpen)
        return false;
    probe (controllers, MidiOutputSender::nrpnBytes, dueMs);
    noteAudioDue (dueMs);
    return sender.sendNrpn (controllers, dueMs, repeatsParameter, false, MidiOutputSender::From::audioThread);
}

void MIDI_PORTS_Control::endAudioBlock()
{
    inAudioBlock = false;
    sender.audioBlockPlayed();
}

// A message longer than the chunk size leaves in plain slices, in its turn among the others.
MidiOutputSender::Ticket MIDI_PORTS_Control::sendSysex (const juce::MemoryBlock& message)
{
    if (! outputOpen || message.getSize() == 0)
        return MidiOutputSender::noTicket;
    return sender.sendTracked (static_cast<const juce::uint8*> (message.getData()), (int) message.getSize(), getSysexChunkSize());
}

void MIDI_PORTS_Control::sendController (int channel, int controller, int value)
{
    if (channel <= 16)
        sendMessageNow (juce::MidiMessage::controllerEvent (statusChannel (channel), controller & 0x7f, value & 0x7f));
}

void MIDI_PORTS_Control::sendProgramChange (int channel, int program)
{
    if (program <= 127)
        sendMessageNow (juce::MidiMessage::programChange (statusChannel (channel), program & 0x7f));
}

void MIDI_PORTS_Control::sendPitchBend (int channel, int value)
{
    if (channel <= 16)
        sendMessageNow (juce::MidiMessage::pitchWheel (statusChannel (channel), value & 0x3fff));
}

void MIDI_PORTS_Control::sendNoteOn (int channel, int note, int velocity)
{
    if (channel <= 16)
        sendMessageNow (juce::MidiMessage::noteOn (statusChannel (channel), note & 0x7f,
                                                   (juce::uint8) ((velocity & 0x80) != 0 ? 127 : velocity)));
}

void MIDI_PORTS_Control::sendNoteOff (int channel, int note)
{
    if (channel <= 16)
        sendMessageNow (juce::MidiMessage::noteOff (statusChannel (channel), note & 0x7f, (juce::uint8) 0));
}
