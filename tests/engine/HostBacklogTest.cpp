#include "engine/HostBacklog.h"
#include <gtest/gtest.h>

namespace
{
const juce::uint8 heldOn[] = { 0x90, 60, 100 }, heldOff[] = { 0x80, 60, 0 }, otherKeyOn[] = { 0x91, 61, 100 }, otherKeyOff[] = { 0x91, 61, 0 };
const juce::uint8 volume[] = { 0xb0, 7, 100 };

struct Played
{
    HostBacklog::Kind kind;
    int first;
    double dueMs;
    std::vector<juce::uint8> bytes;
};

std::vector<Played> playAll (HostBacklog& backlog)
{
    std::vector<Played> played;
    backlog.playAll ([&] (const HostBacklog::Entry& e) { played.push_back ({ e.kind, e.first, e.dueMs, { e.data, e.data + e.size } }); });
    return played;
}

// Fills the backlog with controllers until one is given up.
int fillWithControllers (HostBacklog& backlog)
{
    int added = 0;
    while (backlog.addMidi (volume, 3, 100.0 + added))
        ++added;
    return added;
}
}

// Entries play in the order added, each with the due time it was given.
TEST (HostBacklog, PlaysInOrderWithTheirDueTimes)
{
    HostBacklog backlog;
    EXPECT_TRUE (backlog.addSelection (1, 5, 10.0));
    EXPECT_TRUE (backlog.addEdit (18, 77, 20.0));
    EXPECT_TRUE (backlog.addMidi (heldOn, 3, 20.0));
    EXPECT_TRUE (backlog.addMidi (heldOff, 3, 66.0));
    EXPECT_DOUBLE_EQ (backlog.getFirstDueMs(), 10.0);

    const auto played = playAll (backlog);
    ASSERT_EQ (played.size(), 4u);
    EXPECT_EQ (played[0].kind, HostBacklog::Kind::selection);
    EXPECT_EQ (played[1].kind, HostBacklog::Kind::edit);
    EXPECT_EQ (played[1].first, 18);
    EXPECT_EQ (played[2].bytes, std::vector<juce::uint8> (heldOn, heldOn + 3));
    EXPECT_DOUBLE_EQ (played[3].dueMs, 66.0);
    EXPECT_TRUE (backlog.isEmpty());
}

// Out of room: what cannot wait is given up whole, never kept out of turn, in the output's order.
TEST (HostBacklog, GivesUpInTheOutputsOrder)
{
    HostBacklog backlog;
    // An edit that repeats the parameter of the edit before it goes first, once half is taken.
    int value = 0;
    while (backlog.addEdit (18, value++, 0.0)) {}
    EXPECT_TRUE (backlog.addEdit (18, value, 0.0)) << "the value after one given up waits as a fresh one";
    EXPECT_FALSE (backlog.addEdit (18, value + 1, 0.0));
    EXPECT_TRUE (backlog.addEdit (19, 3, 0.0)) << "an edit of another parameter still waits";

    // A note that sounds keeps its note-off beyond the room of everything else; a note-on given
    // up takes its note-off with it.
    ASSERT_TRUE (backlog.addMidi (heldOn, 3, 0.0));
    fillWithControllers (backlog);
    const auto givenUp = backlog.getGivenUp();
    EXPECT_FALSE (backlog.addMidi (otherKeyOn, 3, 0.0));
    EXPECT_FALSE (backlog.addSelection (2, 3, 0.0));
    EXPECT_FALSE (backlog.addEdit (20, 3, 0.0));
    EXPECT_TRUE (backlog.addMidi (heldOff, 3, 0.0));
    EXPECT_FALSE (backlog.addMidi (otherKeyOff, 3, 0.0));
    EXPECT_FALSE (backlog.addMidi (heldOff, 3, 0.0)) << "a note-off of a note that no longer sounds";
    EXPECT_EQ (backlog.getGivenUp(), givenUp + 5);

    // A note played at once before the backlog filled is known to sound as well.
    HostBacklog other;
    other.followPlayedNote (otherKeyOn, 3);
    ASSERT_TRUE (other.addSelection (1, 1, 0.0));
    fillWithControllers (other);
    EXPECT_TRUE (other.addMidi (otherKeyOff, 3, 0.0));

    // A note-on given up, and room again after playing: its note-off is still given up.
    HostBacklog third;
    fillWithControllers (third);
    EXPECT_FALSE (third.addMidi (heldOn, 3, 0.0));
    playAll (third);
    EXPECT_FALSE (third.addMidi (heldOff, 3, 0.0));
    EXPECT_TRUE (third.addMidi (heldOn, 3, 0.0));
}
