#include "model/LibraryMerge.h"
#include "model/ProgramFormat.h"
#include "model/ProgramLibrary.h"
#include <map>
#include <vector>

namespace LibraryMerge
{
namespace
{
using Bytes = const juce::uint8*;

Bytes recordAt (const juce::MemoryBlock& block, int n)
{
    return static_cast<Bytes> (block.getData()) + (size_t) n * RecordBlock::recordSize;
}

// The bytes a rename or a new category leaves alone: all but the category and the name field.
bool sameProgram (Bytes a, Bytes b)
{
    using namespace ProgramFormat;
    constexpr auto labelEnd = (size_t) nameOffset + fullNameLength;
    return std::memcmp (a, b, (size_t) categoryByte) == 0
        && std::memcmp (a + labelEnd, b + labelEnd, (size_t) recordSize - labelEnd) == 0;
}

// One side's records against the base's.
struct Side
{
    Side (const juce::MemoryBlock& baseBlock, const juce::MemoryBlock& sideBlock)
        : base (baseBlock), block (sideBlock),
          baseOf ((size_t) RecordBlock::countRecords (sideBlock), -1),
          recordOf ((size_t) RecordBlock::countRecords (baseBlock), -1)
    {
        pair ([] (Bytes a, Bytes b) { return RecordBlock::recordsEqual (a, b); });
        pair (sameProgram);
    }

    int size() const { return (int) baseOf.size(); }
    Bytes record (int n) const { return recordAt (block, n); }
    bool holds (int b) const { return recordOf[(size_t) b] >= 0; }
    bool changed (int b) const
    {
        return holds (b) && ! RecordBlock::recordsEqual (record (recordOf[(size_t) b]), recordAt (base, b));
    }

    // Its records that the base holds are no longer in the base's order.
    bool reordered() const
    {
        int last = -1;
        for (auto b : baseOf)
            if (b >= 0)
            {
                if (b < last)
                    return true;
                last = b;
            }
        return false;
    }

    const juce::MemoryBlock& base;
    const juce::MemoryBlock& block;
    std::vector<int> baseOf;     // per record: the base record it is, -1 for one added
    std::vector<int> recordOf;   // per base record: this side's record for it, -1 when deleted

private:
    template <typename Match>
    void pair (Match matches)
    {
        for (int i = 0; i < size(); ++i)
            for (int b = 0; b < (int) recordOf.size() && baseOf[(size_t) i] < 0; ++b)
                if (recordOf[(size_t) b] < 0 && matches (record (i), recordAt (base, b)))
                {
                    baseOf[(size_t) i] = b;
                    recordOf[(size_t) b] = i;
                }
    }
};

class Merger
{
public:
    Merger (const juce::MemoryBlock& base, const juce::MemoryBlock& theirs, const juce::MemoryBlock& ours,
            bool theirsMayLackRecords)
        : their (base, theirs), our (base, ours), theirDeletionsCount (! theirsMayLackRecords)
    {
        result.placeOfOurs.insertMultiple (0, -1, our.size());
    }

    Result run()
    {
        const bool followOurs = our.reordered();
        const auto& spine = followOurs ? our : their;
        const auto& other = followOurs ? their : our;

        // The other side's records that the spine lacks go after the nearest record before them
        // that the spine has, or first.
        std::map<int, std::vector<int>> followers;   // by the spine's base record; -1 first
        for (int j = 0, anchor = -1; j < other.size(); ++j)
        {
            const auto b = other.baseOf[(size_t) j];
            if (b >= 0 && spine.holds (b))
                anchor = b;
            else if (b >= 0 || ! RecordBlock::containsRecord (spine.block, other.record (j)))
                followers[anchor].push_back (j);
        }

        const auto emitFollowers = [&] (int anchor)
        {
            for (auto j : followers[anchor])
                emitRecordOf (other, j);
        };
        emitFollowers (-1);
        for (int s = 0; s < spine.size(); ++s)
        {
            emitRecordOf (spine, s);
            if (const auto b = spine.baseOf[(size_t) s]; b >= 0)
                emitFollowers (b);
        }
        findMovedCopies();
        return std::move (result);
    }

private:
    void emitRecordOf (const Side& side, int n)
    {
        const auto b = side.baseOf[(size_t) n];
        if (b >= 0)
            emitBaseRecord (b);
        else
            emit (side.record (n), &side == &our ? n : -1);
    }

    // The versions of a base record that stay.
    void emitBaseRecord (int b)
    {
        const auto ti = their.recordOf[(size_t) b], oi = our.recordOf[(size_t) b];
        const bool theirsChanged = their.changed (b), oursChanged = our.changed (b);
        const bool keepTheirs = ti >= 0 && (theirsChanged || (oi >= 0 && ! oursChanged));
        const bool unseenThere = ti < 0 && ! theirDeletionsCount;   // lacking there, but not deleted
        // A writer that never saw our change may hold the version from before it.
        const bool maybeOlderThere = theirsChanged && ! theirDeletionsCount;
        const bool keepOurs = oi >= 0 && (oursChanged || unseenThere || maybeOlderThere)
                              && ! (theirsChanged && RecordBlock::recordsEqual (their.record (ti), our.record (oi)));
        if (keepTheirs)
            emit (their.record (ti), oi);   // ours, unchanged or changed the same way, is this one
        if (keepOurs)
            emit (our.record (oi), oi);
    }

    void emit (Bytes record, int ourIndex)
    {
        if (ourIndex >= 0)
            result.placeOfOurs.set (ourIndex, RecordBlock::countRecords (result.records));
        result.records.append (record, (size_t) RecordBlock::recordSize);
    }

    // A record added on both sides is kept once: ours is the copy the other side added.
    void findMovedCopies()
    {
        for (int i = 0; i < our.size(); ++i)
            if (result.placeOfOurs[i] < 0 && our.baseOf[(size_t) i] < 0)
                result.placeOfOurs.set (i, RecordBlock::findRecord (result.records, our.record (i)));
    }

    Side their, our;
    const bool theirDeletionsCount;
    Result result;
};
}

Result merge (const juce::MemoryBlock& base, const juce::MemoryBlock& theirs, const juce::MemoryBlock& ours,
              bool theirsMayLackRecords)
{
    return Merger (base, theirs, ours, theirsMayLackRecords).run();
}
}
