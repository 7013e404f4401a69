/*
 * Keeps the lists of MIDI devices and opens and closes the one input and one output in use.
 * updateDeviceList builds the entry lists from the backend, and openPort and closeDevice then pick
 * entries from them by position, so a list has to be brought up to date before a position in it
 * means anything. Opened devices live in their entries. The output in use is also held in
 * activeOutput, and setActiveOutput passes each change of it on through outputChosen.
 */
#include "engine/ports/MIDI_PORTS_Control.h"
#include "engine/output/MidiOutputQueue.h"

// The backend is picked once, here: one plugged in later is not seen, and the one picked must
// outlive this object.
MIDI_PORTS_Control::MIDI_PORTS_Control (juce::MidiInputCallback& inputCallback, std::function<void (std::shared_ptr<MidiOutputDevice>)> chosen)
    : backend (MidiDeviceBackend::current()), callback (inputCallback), outputChosen (std::move (chosen))
{
}

// Devices still held by entries close with them.
MIDI_PORTS_Control::~MIDI_PORTS_Control() = default;

void MIDI_PORTS_Control::closeAll()
{
    if (inputIndex >= 0)
        closeDevice (true, inputIndex);
    if (outputIndex >= 0)
        closeDevice (false, outputIndex);
}

juce::StringArray MIDI_PORTS_Control::namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (auto& info : devices)
        names.add (info.name);
    return names;
}

// The names come from a fresh query, not from the entry lists, so the two can differ until
// updateDeviceList runs.
void MIDI_PORTS_Control::refreshInputNames()  { inputNames = namesOf (backend.getAvailableDevices (true)); }
void MIDI_PORTS_Control::refreshOutputNames() { outputNames = namesOf (backend.getAvailableDevices (false)); }

// Order counts too: the same devices in another order are a change, because ports are opened by
// position.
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
        // An entry with the same name and identifier is carried over as the same object, so a
        // device that is open stays open while the list around it changes.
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

    // The old entries leave with `rebuilt` at the end of the method; one that was not carried over
    // and has no other reference closes its device then.
    entries.swapWith (rebuilt);
}

int MIDI_PORTS_Control::findPort (const juce::String& name, bool isInput) const
{
    if (name.length() <= 2)
        return 0;
    // indexOf gives -1 for an unknown name, which becomes 0; the third device gives 2 + 1 = 3. Of
    // devices with equal names the first is found.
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
    // Cleared before anything can fail, so that each early return below leaves the input marked as
    // closed.
    inputIndex = -1;
    inputOpen = false;
    refreshInputNames();

    // The array gives null for a position outside it, -1 included.
    auto* entry = inputDevices[index].get();
    if (entry == nullptr)
        return;

    // Stopped first, so that the old and the new device never deliver to the callback at the same
    // time.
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
    // Called even when `opened` is null: a position outside the list or a failed open takes the
    // output away. It comes before the old devices are let go below, so outputChosen has the new
    // one by then.
    setActiveOutput (opened);

    for (auto* other : outputDevices)
        if (other != entry)
            other->openOutput.reset();
    if (entry != nullptr)
        entry->openOutput = opened;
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
            // stop() waits for a delivery in progress, so the callback is no longer running for
            // this device when it is destroyed.
            entry->openInput->stop();
            entry->openInput.reset();
        }
        inputOpen = false;
        return;
    }

    if (auto* entry = outputDevices[index].get(); entry != nullptr && entry->openOutput != nullptr)
    {
        // outputChosen hears of the loss before the entry drops its reference. The indexes keep
        // their values after a close; the open flags tell the state.
        if (activeOutput == entry->openOutput)
            setActiveOutput (nullptr);
        entry->openOutput.reset();
    }
    outputOpen = false;
}

bool MIDI_PORTS_Control::isOpen (bool isInput, int position) const
{
    // The position refers to the devices available now, which may differ from the entry list, so
    // the two are matched by identifier and name instead of by index.
    const auto available = backend.getAvailableDevices (isInput);
    const auto* entry = (isInput ? inputDevices : outputDevices)[isInput ? inputIndex : outputIndex].get();
    if (entry == nullptr || ! juce::isPositiveAndBelow (position, available.size())
        || available[position].identifier != entry->deviceIdentifier || available[position].name != entry->deviceName)
        return false;
    return isInput ? inputOpen && entry->openInput != nullptr
                   : outputOpen && entry->openOutput != nullptr && entry->openOutput == activeOutput;
}

void MIDI_PORTS_Control::setActiveOutput (std::shared_ptr<MidiOutputDevice> device)
{
    activeOutput = device;
    // outputChosen must hold a function: calling an empty std::function throws.
    outputChosen (std::move (device));
}

double MIDI_PORTS_Control::arrivalMsOf (const juce::MidiMessage& received)
{
    constexpr double longestWaitMs = 60000.0;
    const auto nowMs = MidiOutputQueue::nowMs();
    const auto stampMs = received.getTimeStamp() * 1000.0;
    const auto ageMs = nowMs - stampMs;
    // With now at 5000 ms, a stamp of 4.98 s is 20 ms old and gives 4980. A stamp of zero, one in
    // the future or one a minute old or more gives 5000.
    return nowMs - (stampMs > 0.0 && ageMs > 0.0 && ageMs < longestWaitMs ? ageMs : 0.0);
}
