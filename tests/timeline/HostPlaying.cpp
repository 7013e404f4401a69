/*
 * Makes up random MIDI for a host's blocks and keeps account of the notes played. The event makers
 * only propose: what is held or sounding changes when a message is given to sent, so each event
 * played has to be passed there before the next block is made. A new note is entered under its
 * note-on's name when made, and sent, wayClosed and the queries at the end look it up by that
 * name.
 */
#include "tests/timeline/HostPlaying.h"

namespace randomSession
{
HostPlaying::TimedEvents HostPlaying::eventsForBlock (int blockSize, bool passes, int epoch, int port, bool noteAtZero)
{
    TimedEvents events;
    // Held notes stay in the map here; sent removes them once their note-off has gone out.
    for (auto& [index, held] : heldNotes)
        if (chance (0.3))
            events.push_back ({ pick (blockSize), juce::MidiMessage::noteOff (held.channel, held.key, (juce::uint8) held.velocity) });
    // Asking for a note at zero skips the chance but is no guarantee, since newNote may find none.
    if (chance (0.6) || noteAtZero)
        if (const auto n = newNote (passes, epoch, port))
            events.push_back ({ noteAtZero ? 0 : pick (blockSize), juce::MidiMessage::noteOn (n->channel, n->key, (juce::uint8) n->velocity) });
    addPerformance (events, blockSize);
    // The events stand in the order they were made, not sorted by sample.
    return events;
}

// Pedals, wheels, expression, pressure and other controllers, each now and then.
void HostPlaying::addPerformance (TimedEvents& events, int blockSize)
{
    const auto add = [&] (double probability, int kind, int low, int high, int rest, auto make)
    {
        const auto channel = channelsUsed[pick (2)];
        // The value is drawn only once the chance has come up, because drawing one uses it up for
        // this period.
        if (chance (probability))
            if (const auto value = performanceValue (channel, kind, low, high, rest); value >= 0)
                events.push_back ({ pick (blockSize), make (channel, value) });
    };
    const auto controller = [] (int number) { return [number] (int channel, int value) { return juce::MidiMessage::controllerEvent (channel, number, value); }; };
    const auto pedal = [&] (double probability, int number)
    {
        // Down draws from 64 to 127, so the rest value 0 is out of range and never returned; up
        // draws from 0 to 63 and may return it.
        const bool down = chance (0.5);
        add (probability, number, down ? 64 : 0, down ? 127 : 63, 0, controller (number));
    };
    pedal (0.12, PerformanceState::sustain);
    pedal (0.05, PerformanceState::portamento);
    pedal (0.05, PerformanceState::sostenuto);
    pedal (0.05, PerformanceState::soft);
    add (0.15, bendKind, 0, 16383, PerformanceState::bendCentre, [] (int channel, int value) { return juce::MidiMessage::pitchWheel (channel, value); });
    add (0.12, PerformanceState::modWheel, 0, 127, 0, controller (PerformanceState::modWheel));
    add (0.1, PerformanceState::expression, 0, 127, 127, controller (PerformanceState::expression));
    add (0.1, pressureKind, 0, 127, 0, [] (int channel, int value) { return juce::MidiMessage::channelPressureChange (channel, value); });
    const auto key = 36 + pick (48);
    add (0.1, keyPressureKind + key, 0, 127, 0, [key] (int channel, int value) { return juce::MidiMessage::aftertouchChange (channel, key, value); });
    const auto plain = plainControllers[pick (2)];
    // A rest of -1 lies outside the range, so these controllers have no value that may repeat.
    add (0.1, plain, 0, 127, -1, controller (plain));
}

HostPlaying::TimedEvents HostPlaying::endingEvents()
{
    TimedEvents events;
    for (auto& [index, held] : heldNotes)
        events.push_back ({ 0, juce::MidiMessage::noteOff (held.channel, held.key, (juce::uint8) held.velocity) });
    if (chance (0.5))
        for (auto channel : channelsUsed)
            events.push_back ({ 0, juce::MidiMessage::controllerEvent (channel, PerformanceState::sustain, 0) });
    return events;
}

// A note on a key the host does not sound on that channel, with a name not played before.
std::optional<HostPlaying::Note> HostPlaying::newNote (bool passes, int epoch, int port)
{
    for (int tries = 0; tries < 8; ++tries)
    {
        const int id = nextNoteId++;
        // The id runs through the 48 keys before the velocity rises: id 50 gives key 38 and
        // velocity 2. Velocity stays within 1 to 127, as a note-on with velocity 0 counts as a
        // note-off.
        const Note n { channelsUsed[pick (4) == 0 ? 1 : 0], 36 + id % 48, 1 + (id / 48) % 127, passes, epoch, port };
        const auto name = noteOnId (n.channel, n.key, n.velocity);
        if (hostState.sounding().count (n.channel * 128 + n.key) == 0 && notesByName.count (name) == 0)
        {
            notesByName[name] = n;
            return n;
        }
    }
    return std::nullopt;
}

// A value off rest not sent before in this check's time on the channel for this kind of message
// (a controller number, or one of the kinds above), or now and then the value at rest; -1 when
// none is found.
int HostPlaying::performanceValue (int channel, int kind, int low, int high, int rest)
{
    if (rest >= low && rest <= high && chance (0.25))
        return rest;
    // Kinds stay below 1024 (key pressure reaches 130 + 83 = 213), so channels never share a set.
    auto& used = valuesUsed[channel * 1024 + kind];
    for (int tries = 0; tries < 20; ++tries)
        if (const int value = low + pick (high - low + 1); value != rest && used.insert (value).second)
            return value;
    return -1;
}

void HostPlaying::sent (const juce::MidiMessage& m)
{
    const auto channelKey = m.getChannel() * 128 + m.getNoteNumber();
    if (m.isNoteOn())
    {
        const auto name = noteOnId (m.getChannel(), m.getNoteNumber(), m.getVelocity());
        // The name must already be entered by newNote; an unknown one would add a zeroed,
        // unreachable note.
        heldNotes[channelKey] = notesByName[name];
        noteAtKey[channelKey] = name;
    }
    else if (m.isNoteOff())
    {
        // The entry in noteAtKey stays, so mayStillSound can hold true after the note-off.
        heldNotes.erase (channelKey);
    }
    hostState.apply (m);
}

void HostPlaying::wayClosed()
{
    for (auto& [name, n] : notesByName)
        n.reachable = false;
}

bool HostPlaying::mayStillSound (int channelKey) const
{
    const auto at = noteAtKey.find (channelKey);
    // Going through the name finds the note as wayClosed left it, which the copy in heldNotes
    // would not show.
    return at != noteAtKey.end() && isReachableNote (at->second);
}

bool HostPlaying::isReachableNote (ArrivalId noteOn) const
{
    const auto found = notesByName.find (noteOn);
    return found != notesByName.end() && found->second.reachable;
}

std::vector<std::pair<ArrivalId, HostPlaying::Note>> HostPlaying::notesReaching (int port, int epoch) const
{
    std::vector<std::pair<ArrivalId, Note>> notes;
    // The result follows the order of the names, not the order of playing.
    for (auto& [name, n] : notesByName)
        if (n.reachable && n.epoch == epoch && n.port == port)
            notes.push_back ({ name, n });
    return notes;
}
}
