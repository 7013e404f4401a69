#pragma once

#include "engine/ports/MidiDeviceBackend.h"
#include <atomic>
#include <functional>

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

// The port layer under the engine: lists the MIDI devices and opens one input and one output.
// The output device opened (or none) is told to outputChosen, which the engine gives the way to
// the instrument (WayToTheInstrument): everything bound for the instrument goes that way.
//
// Ports are opened and closed on the message thread.
class MIDI_PORTS_Control
{
public:
    // Incoming messages go to the callback (the engine); the output device in use to outputChosen.
    MIDI_PORTS_Control (juce::MidiInputCallback& inputCallback, std::function<void (std::shared_ptr<MidiOutputDevice>)> outputChosen);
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
    // Closes both ports (the input first, so that nothing more arrives).
    void closeAll();
    // The device at this 0-based position of the available devices is the one open.
    bool isOpen (bool isInput, int position) const;

    // When a message from the input arrived, on the output's clock (MidiOutputQueue::nowMs): the
    // input stamps it (seconds on the millisecond counter) when it arrives, however long the
    // callback that takes it waits. A message without a plausible stamp arrived now.
    static double arrivalMsOf (const juce::MidiMessage& received);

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

    MidiDeviceBackend& backend;
    juce::MidiInputCallback& callback;
    std::function<void (std::shared_ptr<MidiOutputDevice>)> outputChosen;
    std::shared_ptr<MidiOutputDevice> activeOutput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDI_PORTS_Control)
};
