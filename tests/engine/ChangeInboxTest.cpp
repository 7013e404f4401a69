#include "engine/way/ChangeInbox.h"
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// The inbox every change enters: records come out whole and in the order they were added, from any
// number of adding threads, across the end of the storage, and what finds no room is refused.
namespace
{
struct Record
{
    int producer, sequence, size;
};

std::vector<Record> takeAll (ChangeInbox& inbox)
{
    std::vector<Record> taken;
    // A record holds its sequence and its size, then bytes that follow from them; the room it is
    // given may be longer.
    inbox.takePublished ([&] (int kind, const juce::uint8* data, int room, ChangeInbox::Ticket)
    {
        Record r { kind, 0, 0 };
        std::memcpy (&r.sequence, data, sizeof (int));
        std::memcpy (&r.size, data + sizeof (int), sizeof (int));
        EXPECT_LE (r.size, room);
        for (int i = 2 * (int) sizeof (int); i < r.size; ++i)
            EXPECT_EQ (data[i], (juce::uint8) (r.sequence + i)) << "a record came out torn";
        taken.push_back (r);
    });
    return taken;
}

bool add (ChangeInbox& inbox, int producer, int sequence, int size, bool vital = false)
{
    return inbox.add (producer, size, [&] (juce::uint8* data)
    {
        std::memcpy (data, &sequence, sizeof (int));
        std::memcpy (data + sizeof (int), &size, sizeof (int));
        for (int i = 2 * (int) sizeof (int); i < size; ++i)
            data[i] = (juce::uint8) (sequence + i);
    }, vital).has_value();
}
}

// Four threads add records of varied sizes, many laps of the storage, while one takes them: each
// producer's records come out complete and in its order, and none is lost.
TEST (ChangeInbox, RecordsOfManyAddersComeOutWholeAndInTheirOrder)
{
    ChangeInbox inbox;
    constexpr int producers = 4, perProducer = 60000;
    std::vector<std::thread> adders;
    for (int p = 0; p < producers; ++p)
        adders.emplace_back ([&inbox, p]
        {
            for (int s = 0; s < perProducer; ++s)
                while (! add (inbox, p, s, 8 + (s * 7 + p) % 300))
                    std::this_thread::yield();
        });

    std::vector<int> next (producers, 0);
    int taken = 0;
    while (taken < producers * perProducer)
        for (const auto& r : takeAll (inbox))
        {
            ASSERT_EQ (r.sequence, next[(size_t) r.producer]++) << "producer " << r.producer << " out of order";
            ++taken;
        }
    for (auto& a : adders)
        a.join();
    EXPECT_FALSE (inbox.hasPublished());
}

// Tickets grow with the order of adding, and a record is taken only once every record before it
// is: the taker stops at one not yet published.
TEST (ChangeInbox, TicketsFollowTheOrderOfAdding)
{
    ChangeInbox inbox;
    std::vector<ChangeInbox::Ticket> tickets;
    for (int i = 0; i < 5; ++i)
        tickets.push_back (*inbox.add (0, 8, [] (juce::uint8*) {}));
    EXPECT_TRUE (std::is_sorted (tickets.begin(), tickets.end()));
    std::vector<ChangeInbox::Ticket> taken;
    inbox.takePublished ([&] (int, const juce::uint8*, int, ChangeInbox::Ticket ticket) { taken.push_back (ticket); });
    EXPECT_EQ (taken, tickets);
    EXPECT_GT (inbox.takenUpTo(), tickets.back());
}

// With nobody taking, ordinary records stop where only the room kept for vital ones is left;
// vital ones (what ends notes) go on into it.
TEST (ChangeInbox, AFullInboxRefusesButKeepsRoomForVitalRecords)
{
    ChangeInbox inbox;
    int ordinary = 0;
    while (add (inbox, 0, ordinary, 1000))
        ++ordinary;
    EXPECT_GT (ordinary, 1000);
    int vital = 0;
    while (add (inbox, 1, vital, 1000, true))
        ++vital;
    EXPECT_GT (vital, 10) << "no room was kept for what ends notes";
    EXPECT_EQ ((int) takeAll (inbox).size(), ordinary + vital);
    EXPECT_TRUE (add (inbox, 0, 0, 1000)) << "the room taken was not given back";
}
