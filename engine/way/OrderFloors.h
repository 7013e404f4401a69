#pragma once

#include <juce_core/juce_core.h>
#include <array>

// Rule 2 (order): nothing is due before what the plug-in took earlier that it could change or be
// changed by. The host's messages keep their own order on the timeline (rule 1); a message of
// another origin (the panel, the instrument's requests and answers, a bank send) is due at once,
// unless it must wait for what was handed over before it:
// 2a. an edit (an NRPN) after the latest edit of the same parameter and after the latest
//     selection: a value made after the host's automated one replaces it, and an edit made after
//     a program was chosen lands on that program, on the instrument as in the plug-in;
// 2b. a selection (Bank Select, Program Change, an edit-buffer dump or request) after every edit
//     and selection: a program chosen after the host's automation replaces what it set, and an
//     edit-buffer request is answered with every edit made before it;
// 2c. the host's messages after the edits and selections of the other origins: what the host
//     plays after the panel chose a program plays on that program (a floor on the timeline).
// Automation of another parameter never delays an edit. Equal due times leave in the order handed
// over, which is the order taken.
//
// The placer's only (one thread at a time, see WayToTheInstrument).
class OrderFloors
{
public:
    enum class Class { plain, edit, selection };
    enum class Origin { host, other };

    // 2a, 2b: the earliest a message of another origin, of this class (an edit's NRPN number), may
    // be due. (The host's keep these by their timeline, which floorForHost bounds.)
    double earliestFor (Class kind, int nrpn) const noexcept
    {
        switch (kind)
        {
            case Class::edit:      return juce::jmax (editDueMs[index (nrpn)], selectionDueMs);
            case Class::selection: return juce::jmax (anyEditDueMs, selectionDueMs);
            case Class::plain:     break;
        }
        return never;
    }

    // A message handed over, due at dueMs.
    void handedOver (Class kind, int nrpn, Origin origin, double dueMs) noexcept
    {
        if (kind == Class::plain)
            return;
        if (kind == Class::edit)
            editDueMs[index (nrpn)] = juce::jmax (editDueMs[index (nrpn)], dueMs);
        else
            selectionDueMs = juce::jmax (selectionDueMs, dueMs);
        anyEditDueMs = juce::jmax (anyEditDueMs, dueMs);
        if (origin == Origin::other)
            otherOriginDueMs = juce::jmax (otherOriginDueMs, dueMs);
    }

    // 2c: the floor of the host's timeline.
    double floorForHost() const noexcept { return otherOriginDueMs; }

private:
    static constexpr double never = -1.0e300;
    static size_t index (int nrpn) noexcept { return (size_t) (nrpn & 0x3fff); }

    std::array<double, 1 << 14> editDueMs = [] { std::array<double, 1 << 14> a; a.fill (never); return a; }();
    double selectionDueMs = never, anyEditDueMs = never, otherOriginDueMs = never;
};
