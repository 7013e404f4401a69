/*
 * Keeps, for each of 16 channels, a record of what the messages sent through one output have set
 * going, and uses it to silence the instrument with few messages. Each message that leaves goes
 * through follow, which updates the record and sends nothing. putAtRest then walks the record,
 * sends what undoes it and resets the record itself, so the messages it sends need not come back
 * through follow. A second call straight after the first therefore finds nothing to send.
 */
#include "engine/output/InstrumentPlayState.h"
#include "engine/MidiBytes.h"

namespace
{
// These must equal the defaults in Channel: follow resets a channel to those defaults, and
// restControls compares against these. Data bytes 0 and 64 give 0 | (64 << 7) = 8192, the centre.
constexpr int bendCentre = 8192, expressionFull = 127;
constexpr int resetAllControllers = 121, allNotesOff = 123;
}

void InstrumentPlayState::follow (const juce::uint8* data, int size) noexcept
{
    if (size >= 1 && (data[0] == 0xfa || data[0] == 0xfb || data[0] == 0xfc))
        clockRuns = data[0] != 0xfc;  // Start, Continue, Stop
    if (size < 2 || data[0] < 0x80 || data[0] >= 0xf0)
        return;
    auto& channel = channels[(size_t) (data[0] & 0x0f)];
    const auto key = (size_t) (data[1] & 0x7f);
    // A key has one bit, so a repeated note-on still needs a single note-off. Channel pressure has
    // two bytes and is handled before the size check, which guards the reads of data[2] below it.
    if (MidiBytes::isNoteOn (data, size) || MidiBytes::isNoteOff (data, size))
        channel.notes[key] = MidiBytes::isNoteOn (data, size);
    else if ((data[0] & 0xf0) == 0xd0)
        channel.pressure = data[1];
    else if (size < 3)
        return;
    else if ((data[0] & 0xf0) == 0xa0)
        channel.keyPressure[key] = data[2] != 0;
    else if ((data[0] & 0xf0) == 0xe0)
        channel.pitchBend = data[1] | (data[2] << 7);
    else if ((data[0] & 0xf0) == 0xb0)
        followController (channel, data[1], data[2]);
}

void InstrumentPlayState::followController (Channel& channel, int controller, int value) noexcept
{
    if (controller == resetAllControllers)
    {
        // The reset message moves controllers only, so the sounding notes are carried over and
        // still get their note-offs later.
        const auto notes = channel.notes;
        channel = {};
        channel.notes = notes;
    }
    else if (controller == allNotesOff)
        channel.notes.reset();
    else if (controller == MidiBytes::modWheelController)
        channel.modWheel = value;
    else if (controller == MidiBytes::expressionController)
        channel.expression = value;
    for (size_t p = 0; p < channel.pedals.size(); ++p)
        if (controller == MidiBytes::pedalControllers[p])
            channel.pedals[p] = value;
}

void InstrumentPlayState::putAtRest (const std::function<void (const juce::MidiMessage&)>& send, bool stopClock)
{
    // Remembers where notes sounded, because the note bits are cleared before the All Notes Off
    // pass at the end needs them.
    std::array<bool, 16> sounded {};
    for (int c = 0; c < (int) channels.size(); ++c)
    {
        auto& channel = channels[(size_t) c];
        sounded[(size_t) c] = channel.notes.any();
        for (int key = 0; key < 128; ++key)
            if (channel.notes[(size_t) key])
                send (juce::MidiMessage::noteOff (c + 1, key, (juce::uint8) 0));
        channel.notes.reset();
    }
    for (int c = 0; c < (int) channels.size(); ++c)
        restControls (channels[(size_t) c], c + 1, send);
    for (int c = 0; c < (int) channels.size(); ++c)
        if (sounded[(size_t) c])
            send (juce::MidiMessage::allNotesOff (c + 1));
    // Without stopClock the exchange is not evaluated, so clockRuns stays set and a later call can
    // still send the Stop.
    if (stopClock && std::exchange (clockRuns, false))
        send (juce::MidiMessage::midiStop());
}

// The pedals come up first, so that no note they hold sounds on while the rest follows.
void InstrumentPlayState::restControls (Channel& channel, int midiChannel, const std::function<void (const juce::MidiMessage&)>& send)
{
    // Each exchange reads the value and records rest in one step: a pedal at 40 gets a 0 now and
    // nothing at the next call.
    for (size_t p = 0; p < channel.pedals.size(); ++p)
        if (std::exchange (channel.pedals[p], 0) != 0)
            send (juce::MidiMessage::controllerEvent (midiChannel, MidiBytes::pedalControllers[p], 0));
    if (std::exchange (channel.modWheel, 0) != 0)
        send (juce::MidiMessage::controllerEvent (midiChannel, MidiBytes::modWheelController, 0));
    if (std::exchange (channel.pitchBend, bendCentre) != bendCentre)
        send (juce::MidiMessage::pitchWheel (midiChannel, bendCentre));
    if (std::exchange (channel.expression, expressionFull) != expressionFull)
        send (juce::MidiMessage::controllerEvent (midiChannel, MidiBytes::expressionController, expressionFull));
    if (std::exchange (channel.pressure, 0) != 0)
        send (juce::MidiMessage::channelPressureChange (midiChannel, 0));
    for (int key = 0; key < 128; ++key)
        if (channel.keyPressure[(size_t) key])
            send (juce::MidiMessage::aftertouchChange (midiChannel, key, 0));
    channel.keyPressure.reset();
}
