#pragma once

#include "tests/common/SoundingNotes.h"
#include "tests/timeline/ArrivalNames.h"
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace randomSession
{
// What the host plays: notes on the channels used, pedals, wheels, expression, pressure and other
// controllers, at random places in its blocks, each with a name its arrival is found by (no note
// repeats its name in a session; no other value repeats between two checks). It follows what it
// sent as an instrument would, and which of its notes may still sound on the instrument.
class HostPlaying
{
public:
    static constexpr int channelsUsed[] = { 1, 2 };

    struct Note
    {
        int channel, key, velocity;
        bool reachable;  // played through an open way, and the way not closed since
        int epoch;       // the way's, when it was played
        int port;
    };

    using TimedEvents = std::vector<std::pair<int, juce::MidiMessage>>;

    explicit HostPlaying (std::mt19937& sessionRandom) : random (sessionRandom) {}

    // A block's events at random samples: note-offs of held notes, a new note (at sample 0 when
    // asked), performance messages and controllers. passes: the notes reach the instrument.
    TimedEvents eventsForBlock (int blockSize, bool passes, int epoch, int port, bool noteAtZero);
    // The transport stops: the note-offs of every held note, and maybe the sustain pedal up.
    TimedEvents endingEvents();

    // A message the host sent, followed as the instrument follows it.
    void sent (const juce::MidiMessage& m);
    // The way to the instrument closed: no note played so far may sound again.
    void wayClosed();
    // Values may be used again.
    void newPeriod() { valuesUsed.clear(); }

    const PerformanceState& state() const { return hostState; }
    // The note played last at channel x 128 + key may sound on the instrument.
    bool mayStillSound (int channelKey) const;
    // Every note played through an open way on this port and epoch, by its note-on's name.
    std::vector<std::pair<ArrivalId, Note>> notesReaching (int port, int epoch) const;
    bool isReachableNote (ArrivalId noteOn) const;

private:
    std::optional<Note> newNote (bool passes, int epoch, int port);
    void addPerformance (TimedEvents& events, int blockSize);
    int performanceValue (int channel, int kind, int low, int high, int rest);
    int pick (int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int> (0, n - 1) (random); }
    bool chance (double p) { return std::uniform_real_distribution<double> (0.0, 1.0) (random) < p; }

    static constexpr int bendKind = 128, pressureKind = 129, keyPressureKind = 130;

    std::mt19937& random;
    PerformanceState hostState;
    std::map<int, Note> heldNotes;             // by channel x 128 + key
    std::map<ArrivalId, Note> notesByName;     // every note played
    std::map<int, ArrivalId> noteAtKey;        // the note played last at channel x 128 + key
    std::map<int, std::set<int>> valuesUsed;   // by channel x 1024 + kind
    int nextNoteId = 0;
};
}
