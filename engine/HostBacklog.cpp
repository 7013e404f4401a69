/*
 * Queues MIDI messages and parameter edits with their due times, as records packed one after
 * another in a buffer allocated once. Each kind of entry has its own byte limit, and one that does
 * not fit is counted and dropped. Two flags per note tie a note-off to what became of its note-on.
 */
#include "engine/HostBacklog.h"
#include "engine/MidiBytes.h"

HostBacklog::HostBacklog() : storage ((size_t) capacityBytes)
{
    // Every page is touched now, so that the audio thread meets no page fault on its first pass.
    auto* bytes = static_cast<volatile juce::uint8*> (storage.get());
    // The pointer is volatile so that these writes are not optimised away.
    for (int i = 0; i < capacityBytes; i += 1024)
        bytes[i] = 0;
}

void HostBacklog::followPlayedNote (const juce::uint8* data, int size) noexcept
{
    if (MidiBytes::isNoteOn (data, size) || MidiBytes::isNoteOff (data, size))
        sounding[MidiBytes::noteIndex (data)] = MidiBytes::isNoteOn (data, size);
}

void HostBacklog::endNotes() noexcept
{
    keepOnly ([] (const Entry& entry)
    {
        // Of the clock entries, only a Stop (0xfc) stays.
        if (entry.kind == Kind::clock)
            return entry.size > 0 && entry.data[0] == 0xfc;
        return entry.kind != Kind::midi || ! MidiBytes::shapesSound (entry.data, entry.size);
    });
    sounding.fill (false);
    onGivenUp.fill (false);
}

bool HostBacklog::addMidi (const juce::uint8* data, int size, double dueMs) noexcept
{
    const Entry entry { Kind::midi, 0, 0, dueMs, data, size };
    if (MidiBytes::isNoteOff (data, size))
    {
        const auto note = MidiBytes::noteIndex (data);
        // The exchange clears the mark, so one dropped note-on takes only one note-off with it.
        if (std::exchange (onGivenUp[note], false))
        {
            ++givenUp;
            return false;
        }
        // The note-off of a sounding note may fill the buffer to its last byte.
        const auto kept = add (entry, sounding[note] ? capacityBytes : ordinaryLimit);
        sounding[note] = false;
        return kept;
    }
    const auto kept = add (entry, ordinaryLimit);
    if (MidiBytes::isNoteOn (data, size))
    {
        sounding[MidiBytes::noteIndex (data)] = kept;
        onGivenUp[MidiBytes::noteIndex (data)] = ! kept;
    }
    return kept;
}

bool HostBacklog::addEdit (int parameter, int value, double dueMs) noexcept
{
    // Repeated edits of one parameter may fill only half the buffer; a refusal resets the
    // parameter to -1, so the next edit gets the ordinary limit.
    const auto limit = parameter == lastEditParameter ? capacityBytes / 2 : ordinaryLimit;
    const auto kept = add ({ Kind::edit, parameter, value, dueMs, nullptr, 0 }, limit);
    lastEditParameter = kept ? parameter : -1;
    return kept;
}

bool HostBacklog::add (const Entry& entry, int limitBytes) noexcept
{
    const auto size = juce::jmax (0, entry.size);
    // Tested before anything is written, so a refusal leaves the queued records untouched.
    if (playing || used + recordBytes (size) > limitBytes)
    {
        ++givenUp;
        return false;
    }
    if (used == 0)
        firstDueMs = entry.dueMs;
    const Header header { entry.kind, entry.first, entry.second, size, entry.dueMs };
    std::memcpy (storage + used, &header, sizeof (Header));
    if (size > 0)
        std::memcpy (storage + used + (int) sizeof (Header), entry.data, (size_t) size);
    used += recordBytes (size);
    return true;
}
