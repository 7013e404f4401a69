#pragma once

#include "model/ProgramFormat.h"
#include <array>
#include <atomic>

// What of the plug-in's edits and program selections has reached the instrument, and when. The
// placer counts each one as it hands it to the output; the delivering thread counts each one that
// landed on the instrument (with the time its write returned) or never will (given up). A report
// of the instrument's own (a program chosen there, its edit buffer dumped, a knob turned) tells of
// the instrument as it was when it sent it: what of the plug-in's lands after that holds on top of
// it there, and so must in the plug-in (rule 4, see InstrumentReports).
//
// An edit is an NRPN of an edit-buffer byte; a selection is what makes the instrument take another
// edit buffer: a location's (a Bank Select, or a Program Change: the program there) or an
// edit-buffer dump; a request asks for a dump. Every member is one atomic word written by one
// thread: the placer's counts, the delivering thread's landings.
class WireReport
{
public:
    enum class Selection : juce::uint8 { none, bankSelect, location, editBufferDump };

    // The placer's, as it hands an edit of `byte` with `value`, or a selection, to the output.
    void handedEdit (int byte, int value) noexcept;
    void handedSelection (Selection selection) noexcept;
    void handedRequest() noexcept { requests.handed.fetch_add (1, std::memory_order_relaxed); }

    // The delivering thread's: landed on the instrument at atMs, or not (given up, or left out
    // because the instrument held it already from the NRPN before it): then the time it last
    // landed stays as it was.
    void landedEdit (int byte, bool landed, double atMs) noexcept;
    void landedSelection (Selection selection, bool landed, double atMs) noexcept;
    void landedRequest (bool landed, double atMs) noexcept { land (requests, landed, atMs); }

    // The placer's: whether the last edit of `byte` (the last selection of a location, or of
    // either kind) it handed over lands after sinceMs, or has not landed yet; and the value that
    // edit set.
    bool editLandsAfter (int byte, double sinceMs) const noexcept;
    int lastEditValue (int byte) const noexcept;
    bool locationLandsAfter (double sinceMs) const noexcept { return landsAfter (locations, sinceMs) || landsAfter (banks, sinceMs); }
    // A Program Change of the plug-in's lands after sinceMs, but the Bank Select before it landed
    // by then: a Bank Select the instrument sent may have come between.
    bool locationSplitAround (double sinceMs) const noexcept { return landsAfter (locations, sinceMs) && ! landsAfter (banks, sinceMs); }
    bool selectionLandsAfter (double sinceMs) const noexcept { return locationLandsAfter (sinceMs) || landsAfter (dumps, sinceMs); }
    // When the last request that landed did.
    double lastRequestLandedMs() const noexcept { return requests.lastLandedMs.load (std::memory_order_acquire); }

private:
    struct Track
    {
        std::atomic<juce::uint64> handed { 0 }, landed { 0 };
        std::atomic<double> lastLandedMs { -1.0e300 };
        std::atomic<int> value { 0 };  // the edit's, as handed over last
    };

    static bool landsAfter (const Track& track, double sinceMs) noexcept;
    static void land (Track& track, bool landed, double atMs) noexcept;
    static bool isByte (int byte) noexcept { return byte >= 0 && byte < ProgramFormat::recordSize; }

    Track& trackOf (Selection selection) noexcept
    {
        return selection == Selection::bankSelect ? banks : selection == Selection::location ? locations : dumps;
    }

    std::array<Track, ProgramFormat::recordSize> edits;
    Track banks, locations, dumps, requests;
};

inline void WireReport::handedSelection (Selection selection) noexcept
{
    if (selection != Selection::none)
        trackOf (selection).handed.fetch_add (1, std::memory_order_relaxed);
}

inline void WireReport::landedSelection (Selection selection, bool landed, double atMs) noexcept
{
    if (selection != Selection::none)
        land (trackOf (selection), landed, atMs);
}

inline void WireReport::handedEdit (int byte, int value) noexcept
{
    if (! isByte (byte))
        return;
    edits[(size_t) byte].value.store (value, std::memory_order_relaxed);
    edits[(size_t) byte].handed.fetch_add (1, std::memory_order_relaxed);
}

inline void WireReport::landedEdit (int byte, bool landed, double atMs) noexcept
{
    if (isByte (byte))
        land (edits[(size_t) byte], landed, atMs);
}

inline bool WireReport::editLandsAfter (int byte, double sinceMs) const noexcept
{
    return isByte (byte) && landsAfter (edits[(size_t) byte], sinceMs);
}

inline int WireReport::lastEditValue (int byte) const noexcept
{
    return isByte (byte) ? edits[(size_t) byte].value.load (std::memory_order_relaxed) : 0;
}

// The landing's time is stored before it is counted, so a reader that counts it as landed reads
// its time too.
inline bool WireReport::landsAfter (const Track& track, double sinceMs) noexcept
{
    const auto landed = track.landed.load (std::memory_order_acquire);
    return landed < track.handed.load (std::memory_order_relaxed) || track.lastLandedMs.load (std::memory_order_relaxed) > sinceMs;
}

inline void WireReport::land (Track& track, bool landed, double atMs) noexcept
{
    if (landed)
        track.lastLandedMs.store (atMs, std::memory_order_relaxed);
    track.landed.fetch_add (1, std::memory_order_release);
}
