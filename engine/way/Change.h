#pragma once

#include "engine/output/MidiOutputSender.h"
#include "engine/state/InstrumentSendTimes.h"
#include "model/ProgramFormat.h"
#include <juce_core/juce_core.h>

// The records of the ChangeInbox: every change that reaches the instrument or what the plug-in
// holds of it, as the thread that made it wrote it down. Each is plain data, copied into the
// inbox as it stands; a block and a message carry their MIDI bytes after their fixed part.
namespace Change
{
enum Kind : int
{
    block,           // the host's block: its clock and MIDI, on the timeline
    hostValue,       // the host's value of an edit-buffer byte: NRPN on the timeline
    hostSlider,      // the host's value of a slider: its controller, on the timeline or at once
    hostProgram,     // the host's choice of a program location: Bank Select and Program Change
    panelValue,      // the panel's value of an edit-buffer byte: NRPN at once (or none)
    panelSelection,  // the panel's choice of a location: Bank Select and Program Change at once
    panelLocation,   // the panel makes a slot the current location, sending nothing
    editBuffer,      // the edit buffer replaced by a record, sending nothing
    message,         // a message of the panel's or of a request, at once (a ticket tells its fate)
    deviceSelection, // the instrument chose a location
    deviceRecord,    // the instrument sent its edit buffer or a program of its memory
    deviceValue,     // a knob turned on the instrument
    rest,            // the host's way to the instrument ends: the instrument is left at rest
    thruHostToOut,   // "THRU: Host -> MIDI Out Port" ticked or not
    startAfresh,     // the timeline starts afresh (the host prepares to play)
    hostRenders      // the host says it renders offline, or plays in real time again
};

// The fixed part of a block; its events follow, each a BlockEvent and its bytes, padded to 8.
struct Block
{
    double takenMs;
    double sampleRate;
    int numSamples, latencyMs, channel, numEvents;
    bool offline, transportStarts;
};

struct BlockEvent
{
    static constexpr int longestEvent = 0xffff;
    int samplePosition;
    juce::uint16 size;
    bool isClock;
    static int bytesFor (int size) noexcept { return (int) sizeof (BlockEvent) + (size + 7) / 8 * 8; }
};

struct Value
{
    double takenMs;
    int id, value, latencyMs, channel;
    bool onTimeline, sends;
};

struct Selection
{
    double takenMs;
    int bank, program;  // -1: that part stays as it is
    int latencyMs, channel;
    bool sends;
};

struct EditBuffer
{
    juce::uint8 record[ProgramFormat::recordSize];
};

// Its bytes follow.
struct Message
{
    double takenMs;
    MidiOutputSender::Ticket ticket;
    int size, chunkSize;
};

// How the plug-in sends its own again where a report of the instrument's may have crossed it.
struct Resending
{
    int channel, chunkSize;
};

struct DeviceSelection
{
    InstrumentSendTimes::Dating sent;
    Resending resending;
    int bank, program;       // -1: that part stays as it is
    bool evenIfCurrent;      // a Bank Select reloads the program in use too
};

struct DeviceRecord
{
    InstrumentSendTimes::Dating sent;  // sinceMs: when its first byte left the instrument
    double arrivalMs;
    int bank, program;
    bool isProgramDump;
    juce::uint8 record[ProgramFormat::recordSize];
};

struct DeviceValue
{
    InstrumentSendTimes::Dating sent;
    Resending resending;
    int id, value;
};

struct Switch
{
    bool on;
};
}
