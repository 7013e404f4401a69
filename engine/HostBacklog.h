#pragma once

#include <juce_core/juce_core.h>

// What the host sent after a program selection the engine could not take at once (another
// thread held the engine's lock), kept in the host's order until it can: MIDI events, automated
// edit-buffer bytes and further selections. Played back in that order, the automation after a
// program change lands on the new program, in the plug-in and on the instrument alike.
//
// Audio thread only; the storage is reserved at construction, so adding never allocates. An
// addition that does not fit is refused: the caller then acts on it at once, out of turn,
// rather than lose it.
class HostBacklog
{
public:
    enum class Kind : juce::uint8 { midi, edit, selection };

    struct Entry
    {
        Kind kind;
        int first, second;  // edit: parameter, value; selection: bank, program (-1: as it is)
        const juce::uint8* data;
        int size;           // midi: the event's bytes
    };

    // Some seconds of a busy host's MIDI and automation.
    static constexpr int capacityBytes = 1 << 20;

    HostBacklog();

    bool isEmpty() const noexcept { return used == 0; }
    bool addMidi (const juce::uint8* data, int size) noexcept { return add ({ Kind::midi, 0, 0, data, size }); }
    bool addEdit (int parameter, int value) noexcept { return add ({ Kind::edit, parameter, value, nullptr, 0 }); }
    bool addSelection (int bank, int program) noexcept { return add ({ Kind::selection, bank, program, nullptr, 0 }); }

    // Calls play (entry) for every entry in order, then empties the backlog. What play adds
    // meanwhile is refused.
    template <typename Play>
    void playAll (Play&& play)
    {
        playing = true;
        for (int position = 0; position < used;)
            position = playAt (position, play);
        used = 0;
        playing = false;
    }

private:
    struct Header
    {
        Kind kind;
        int first, second, size;
    };

    bool add (const Entry& entry) noexcept;

    template <typename Play>
    int playAt (int position, Play& play)
    {
        Header header;
        std::memcpy (&header, storage + position, sizeof (Header));
        play (Entry { header.kind, header.first, header.second, storage + position + (int) sizeof (Header), header.size });
        return position + (int) sizeof (Header) + header.size;
    }

    juce::HeapBlock<juce::uint8> storage;
    int used = 0;
    bool playing = false;

    JUCE_DECLARE_NON_COPYABLE (HostBacklog)
};
