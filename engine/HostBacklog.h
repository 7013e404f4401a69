#pragma once

#include <juce_core/juce_core.h>
#include <array>

// What the host sent after a program selection the engine could not take at once (another
// thread held the engine's lock), kept in the host's order until it can: MIDI events, the MIDI
// clock of its transport, automated edit-buffer bytes and further selections, each with the time
// it is due at (fixed when the host sent it). Played back in that order, the automation after a program change lands on the new
// program, in the plug-in and on the instrument alike, and every message keeps its time.
//
// Audio thread only; the storage is reserved at construction, so adding never allocates. When
// the room runs short, what cannot wait is given up whole, never played out of turn, in the
// output's order (MidiOutputSender): an edit that repeats the parameter of the edit before it
// once half the room is taken; everything else once only the room kept for note-offs is left;
// a note-off of a note that sounds never, the room kept holding one for every note of every
// channel. A note-on given up takes its note-off with it. A selection or an edit given up here
// still counts as the host's latest choice: the engine makes it after what waits.
class HostBacklog
{
public:
    enum class Kind : juce::uint8 { midi, clock, edit, selection };

    struct Entry
    {
        Kind kind;
        int first, second;  // edit: parameter, value; selection: bank, program (-1: as it is)
        double dueMs;
        const juce::uint8* data;
        int size;           // midi: the event's bytes
    };

    static constexpr int capacityBytes = 1 << 20;

    HostBacklog();

    bool isEmpty() const noexcept { return used == 0; }
    double getFirstDueMs() const noexcept { return firstDueMs; }
    // False when the entry was given up.
    bool addMidi (const juce::uint8* data, int size, double dueMs) noexcept;
    bool addClock (const juce::uint8* data, int size, double dueMs) noexcept { return add ({ Kind::clock, 0, 0, dueMs, data, size }, ordinaryLimit); }
    bool addEdit (int parameter, int value, double dueMs) noexcept;
    bool addSelection (int bank, int program, double dueMs) noexcept { return add ({ Kind::selection, bank, program, dueMs, nullptr, 0 }, ordinaryLimit); }
    // A host note played at once, not through the backlog: its note-off may come here.
    void followPlayedNote (const juce::uint8* data, int size) noexcept;
    // The host's playing stopped reaching the instrument (bypass, an offline render): what would
    // play it once the wait is over (MidiBytes::shapesSound) is dropped, and no note counts as
    // sounding any longer. Selections, edits, the host's other MIDI and a clock's Stop keep waiting.
    void endNotes() noexcept;
    juce::uint64 getGivenUp() const noexcept { return givenUp; }

    // Keeps only the entries keep (entry) holds true for, in their order.
    template <typename Keep>
    void keepOnly (Keep&& keep) noexcept
    {
        int kept = 0;
        for (int position = 0; position < used;)
        {
            Header header;
            std::memcpy (&header, storage + position, sizeof (Header));
            const auto bytes = recordBytes (header.size);
            if (keep (Entry { header.kind, header.first, header.second, header.dueMs, storage + position + (int) sizeof (Header), header.size }))
            {
                if (kept == 0)
                    firstDueMs = header.dueMs;
                std::memmove (storage + kept, storage + position, (size_t) bytes);
                kept += bytes;
            }
            position += bytes;
        }
        used = kept;
        lastEditParameter = -1;
    }

    // Calls play (entry) for every entry in order, then empties the backlog. What play adds
    // meanwhile is refused.
    template <typename Play>
    void playAll (Play&& play)
    {
        playing = true;
        for (int position = 0; position < used;)
            position = playAt (position, play);
        used = 0;
        lastEditParameter = -1;
        playing = false;
    }

private:
    struct Header
    {
        Kind kind;
        int first, second, size;
        double dueMs;
    };

    static constexpr int recordBytes (int size) noexcept { return (int) sizeof (Header) + size; }
    static constexpr int noteOffRoomBytes = 16 * 128 * ((int) sizeof (Header) + 3);
    static constexpr int ordinaryLimit = capacityBytes - noteOffRoomBytes;

    bool add (const Entry& entry, int limitBytes) noexcept;

    template <typename Play>
    int playAt (int position, Play& play)
    {
        Header header;
        std::memcpy (&header, storage + position, sizeof (Header));
        play (Entry { header.kind, header.first, header.second, header.dueMs, storage + position + (int) sizeof (Header), header.size });
        return position + recordBytes (header.size);
    }

    juce::HeapBlock<juce::uint8> storage;
    int used = 0;
    double firstDueMs = 0.0;
    bool playing = false;
    int lastEditParameter = -1;
    juce::uint64 givenUp = 0;
    // By channel x 128 + key: the note's on was played or waits here, and its off has not come;
    // the note's on was given up, and its off has not come.
    std::array<bool, 16 * 128> sounding {}, onGivenUp {};

    JUCE_DECLARE_NON_COPYABLE (HostBacklog)
};
