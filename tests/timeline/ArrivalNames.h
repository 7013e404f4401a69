#pragma once

#include "model/NrpnMap.h"
#include "tests/common/SoundingNotes.h"

namespace randomSession
{
// What arrives is named by what it carries, so that it can be matched with what was sent: a note
// by its channel, key and velocity (the host's note-off carries its note-on's velocity), a
// program change by its number, an NRPN by its parameter and value, a pedal, wheel, expression or
// other controller by its channel, controller and value, pressure by its channel (and key) and
// value, an edit-buffer dump or request by its count among those that arrived since the last
// check. The host's notes never repeat a name within a session; program numbers, NRPN values and
// the host's performance values are not repeated by any sender between two checks. A value at
// rest (a pedal up at 0, the bend centred, expression full, no pressure) has no name: the engine
// sends those of its own where the way to the instrument ends.
using ArrivalId = juce::int64;
inline ArrivalId noteOnId (int channel, int key, int velocity) { return (1LL << 40) | (channel << 16) | (key << 8) | velocity; }
inline ArrivalId noteOffId (int channel, int key, int velocity) { return (2LL << 40) | (channel << 16) | (key << 8) | velocity; }
inline ArrivalId programId (int program) { return (3LL << 40) | program; }
inline ArrivalId nrpnId (int parameter, int value) { return (4LL << 40) | ((juce::int64) parameter << 16) | value; }
inline int parameterOfNrpnId (ArrivalId id) { return (int) ((id >> 16) & 0xffffff); }
inline ArrivalId controllerId (int channel, int controller, int value) { return (5LL << 40) | (channel << 16) | (controller << 8) | value; }
inline ArrivalId bendId (int channel, int value) { return (6LL << 40) | (channel << 16) | value; }
inline ArrivalId pressureId (int channel, int value) { return (7LL << 40) | (channel << 16) | value; }
inline ArrivalId keyPressureId (int channel, int key, int value) { return (8LL << 40) | (channel << 16) | (key << 8) | value; }
// The count-th edit-buffer dump or request at an instrument (dumps are counted at each instrument).
inline ArrivalId dumpId (int instrument, int count) { return (9LL << 40) | (instrument << 16) | count; }
inline ArrivalId requestId (int instrument, int count) { return (10LL << 40) | (instrument << 16) | count; }
inline bool isNrpnId (ArrivalId id) { return (id >> 40) == 4; }
inline bool isProgramId (ArrivalId id) { return (id >> 40) == 3; }

// Controllers the host plays that shape the sound but have no rest of their own (brightness,
// resonance): they reach the instrument while the host renders offline.
constexpr int plainControllers[] = { 71, 74 };
inline bool isPlainController (int controller) { return controller == plainControllers[0] || controller == plainControllers[1]; }

// The name of a pedal, wheel, expression or pressure message off rest, or 0.
inline ArrivalId performanceId (const juce::MidiMessage& m)
{
    if (m.isController())
    {
        for (auto controller : PerformanceState::restControllers)
            if (m.getControllerNumber() == controller && m.getControllerValue() != PerformanceState::restValue (controller))
                return controllerId (m.getChannel(), controller, m.getControllerValue());
        return 0;
    }
    if (m.isPitchWheel() && m.getPitchWheelValue() != PerformanceState::bendCentre)
        return bendId (m.getChannel(), m.getPitchWheelValue());
    if (m.isChannelPressure() && m.getChannelPressureValue() != 0)
        return pressureId (m.getChannel(), m.getChannelPressureValue());
    if (m.isAftertouch() && m.getAfterTouchValue() != 0)
        return keyPressureId (m.getChannel(), m.getNoteNumber(), m.getAfterTouchValue());
    return 0;
}

inline bool isMarker (const juce::MidiMessage& m) { return m.isNoteOff() && m.getChannel() == 16 && m.getNoteNumber() == 127; }

// The name of a message the host plays that the rules time (notes, performance messages and other
// controllers), or 0.
inline ArrivalId timedId (const juce::MidiMessage& m)
{
    if (m.isNoteOn())
        return noteOnId (m.getChannel(), m.getNoteNumber(), m.getVelocity());
    if (m.isNoteOff() && m.getVelocity() > 0 && ! isMarker (m))
        return noteOffId (m.getChannel(), m.getNoteNumber(), m.getVelocity());
    if (m.isController() && isPlainController (m.getControllerNumber()))
        return controllerId (m.getChannel(), m.getControllerNumber(), m.getControllerValue());
    return performanceId (m);
}

// Reads what an instrument received as the instrument does, and names each message it can.
class ArrivalReader
{
public:
    explicit ArrivalReader (int instrumentIndex) : instrument (instrumentIndex) {}

    // The name of the message, or 0.
    ArrivalId read (const juce::MidiMessage& m, const NrpnMap& nrpnMap)
    {
        const auto* data = m.getRawData();
        if (m.getRawDataSize() >= 5 && data[0] == 0xf0 && data[1] == 0x01 && data[2] == 0x2c)
            return readSysex (data[3]);
        if (m.getRawDataSize() < 2 || data[0] < 0x80 || data[0] >= 0xf0)
            return 0;
        if (const auto timed = timedId (m); timed != 0)
            return timed;
        if (m.getChannel() != SimulatedInstrument::receiveChannel)
            return 0;
        if (m.isProgramChange())
            return programId (m.getProgramChangeNumber());
        if (! m.isController())
            return 0;
        switch (m.getControllerNumber())
        {
            case 99: nrpnMsb = m.getControllerValue(); break;
            case 98: nrpnLsb = m.getControllerValue(); break;
            case 6: dataMsb = m.getControllerValue(); break;
            case 101: case 100: case 121: nrpnMsb = nrpnLsb = 0x7f; break;
            case 38:
                if (const auto parameter = nrpnMap.parameterOfNrpn (nrpnMsb * 128 + nrpnLsb); parameter != PARAM_NONE)
                    return nrpnId (parameter, dataMsb * 128 + m.getControllerValue());
                break;
            default: break;
        }
        return 0;
    }

    // Counting starts afresh (at a check).
    void newPeriod() { dumps = requests = 0; }

private:
    // The first piece of an edit-buffer dump or request of the instrument's protocol.
    ArrivalId readSysex (juce::uint8 type)
    {
        if (type == editBufferDumpType)
            return dumpId (instrument, dumps++);
        if (type == editBufferRequestType)
            return requestId (instrument, requests++);
        return 0;
    }

    static constexpr juce::uint8 editBufferDumpType = 0x03, editBufferRequestType = 0x06;
    const int instrument;
    int nrpnMsb = 0x7f, nrpnLsb = 0x7f, dataMsb = 0;
    int dumps = 0, requests = 0;
};
}
