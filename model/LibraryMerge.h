#pragma once

#include <juce_core/juce_core.h>

/** Merges two instances' changes to one program library. `base` is the library as both last had
    it (what this instance last read from or wrote to the shared file), `theirs` what the file
    holds now, `ours` what this instance holds now; each is a block of whole records.

    A record is the same record on both sides when its bytes are, or when only its name and
    category differ from a record of the base that the side no longer holds: that is the base
    record renamed or recategorised. So a change keeps its place. A record both sides changed,
    each differently, is kept in both versions; one side's deletion of a record the other
    changed gives way to the change; nothing else either side deleted comes back.

    A record is only deleted by a side that saw it. When `theirs` may lack records that its writer
    never saw (it comes from a damaged file, or from a write over one), what it lacks is no
    deletion: ours is kept. A version it holds otherwise than ours may be the one its writer had
    before our change reached the file: both are kept. A deletion made there may then come back,
    and a record it changed be kept in both versions; no program or change is lost.

    The records follow the other instance's order, with this instance's additions after the
    record they followed here; when this instance reordered its records, its own order is kept
    and the other's additions follow the records they followed there. */
namespace LibraryMerge
{
struct Result
{
    juce::MemoryBlock records;
    juce::Array<int> placeOfOurs;   // for each record of `ours`, its index in `records`, -1 when gone
};

Result merge (const juce::MemoryBlock& base, const juce::MemoryBlock& theirs, const juce::MemoryBlock& ours,
              bool theirsMayLackRecords = false);
}
