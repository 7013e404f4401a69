/*
 * The tests feed computer-keyboard presses to the player and check the notes that reach the
 * simulated instrument, the status text, the events posted and the mouse calls passed to
 * listeners. The player asks a replaceable isKeyDown function which keys are held, and the fixture
 * answers from its own list, so no real keyboard is involved. Notes travel through the engine to
 * the instrument, so tests wait for a number of messages before comparing them.
 */
#include "KeyboardTestSupport.h"
#include "controls/KeyPlayClass.h"

using namespace KeyboardTestSupport;

namespace
{
// A player whose "is this key down" answers come from the test.
struct PlayerFixture : ::testing::Test
{
    PlayerFixture()
    {
        player.isKeyDown = [this] (int code) { return heldKeys.contains (code); };
    }

    // The list is updated before the press is reported, so that the player finds the key down if
    // it asks.
    void hold (char letter)
    {
        const int code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) letter);
        heldKeys.addIfNotAlreadyThere (code);
        player.keyPressed (juce::KeyPress (code));
    }

    // keyStateChanged does not say which key moved, so the key must leave the list first for the
    // player to find it released.
    void letGo (char letter)
    {
        heldKeys.removeFirstMatchingValue (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) letter));
        player.keyStateChanged (false);
    }

    // Sends presses without marking the key as held, which suits command keys and the repeats of a
    // key that hold has already put down.
    void tap (char letter, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            player.keyPressed (juce::KeyPress (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) letter)));
    }

    EngineWithInstrument rig;
    KeyPlayClass player { *rig.engine, KeyPlayClass::modeStrip };
    juce::Array<int> heldKeys;
};

// Gives the engine a registered state listener and ignores its commands; the test reads the events
// through takeEvents instead.
struct CommandCatcher : stateListener
{
    void stateCommand (int) override {}
};
}

TEST_F (PlayerFixture, HeldKeyPlaysOnceAndEndsOnRelease)
{
    hold ('z');
    tap ('z', 3);  // key repeat
    EXPECT_EQ (player.statusText, "Play Chn: 1 Key: C3 Vel: 100");
    letGo ('z');

    EXPECT_EQ (describeAll (rig.receivedAfter (2)), juce::StringArray ({ "on 1 36 100", "off 1 36" }));
    EXPECT_EQ (player.noteOnTable[36], 0);
}

TEST_F (PlayerFixture, KeyReleasedAfterOctaveChangeEndsTheNoteItPlayed)
{
    hold ('z');
    tap ('p');
    // The base note is now 48, and the status shows 48 / 12 - 2 = 2. Note names have no such
    // offset, so note 48 itself would be called C4.
    EXPECT_EQ (player.statusText, "Octave 2");
    // The note-off must carry the note that was started, 36, not the 48 that the key would play
    // now.
    letGo ('z');
    hold ('z');
    letGo ('z');

    EXPECT_EQ (describeAll (rig.receivedAfter (4)),
               juce::StringArray ({ "on 1 36 100", "off 1 36", "on 1 48 100", "off 1 48" }));
}

TEST_F (PlayerFixture, VelocityStepsStayAudible)
{
    tap ('u', 20);
    // The lowest step is 5 rather than 0, because a MIDI note-on with velocity 0 counts as a
    // note-off.
    EXPECT_EQ (player.velocity, 5);
    EXPECT_EQ (player.statusText, "Note Velocity: 5");

    hold ('x');
    letGo ('x');
    EXPECT_EQ (describeAll (rig.receivedAfter (2)), juce::StringArray ({ "on 1 38 5", "off 1 38" }));

    tap ('i', 40);
    EXPECT_EQ (player.velocity, 125);
}

TEST_F (PlayerFixture, TopOctaveLeavesNotesAbove127Unplayed)
{
    // More taps than needed: the base note climbs from 36 by octaves and stops at 120.
    tap ('p', 10);
    EXPECT_EQ (player.baseNote, 120);
    EXPECT_EQ (player.statusText, "Octave 8");

    hold ('h');  // note 128
    EXPECT_EQ (player.statusText, "Play Chn: 1 Key: G#10 Vel: 100");
    letGo ('h');
    hold ('g');  // note 126
    letGo ('g');
    // The settled form waits a little longer, so a stray message for note 128 would be caught.
    EXPECT_EQ (rig.receivedSettled (2), juce::StringArray ({ "on 1 126 100", "off 1 126" }));

    tap ('o', 20);
    EXPECT_EQ (player.baseNote, 0);
    EXPECT_EQ (player.statusText, "Octave -2");
}

TEST_F (PlayerFixture, SpaceBarSilencesEveryNote)
{
    hold ('z');
    player.keyPressed (juce::KeyPress (' '));
    EXPECT_EQ (player.statusText, "All Notes OFF");
    letGo ('z');  // already silenced: no second note-off

    // One note-on and a note-off for each of the 128 notes make 129 messages.
    const auto received = describeAll (rig.receivedAfter (129));
    ASSERT_EQ (received.size(), 129);
    EXPECT_EQ (received[0], "on 1 36 100");
    EXPECT_EQ (received[1], "off 1 0");
    EXPECT_EQ (received[128], "off 1 127");
}

TEST_F (PlayerFixture, DestroyingThePlayerEndsItsNotes)
{
    {
        KeyPlayClass other (*rig.engine, KeyPlayClass::modeStrip);
        // The keys never seem released, so the note-offs must come from the destructor.
        other.isKeyDown = [] (int) { return true; };
        other.keyPressed (juce::KeyPress ('C'));
        other.keyPressed (juce::KeyPress ('M'));
    }
    EXPECT_EQ (describeAll (rig.receivedAfter (4)),
               juce::StringArray ({ "on 1 40 100", "on 1 47 100", "off 1 40", "off 1 47" }));
}

TEST_F (PlayerFixture, CommandKeysByMode)
{
    CommandCatcher panel;
    rig.engine->addStateListener (&panel);

    struct Case { int mode; int keyCode; bool consumed; juce::Array<EventCode> posted; };
    // The mode decides about digits: the strip posts an event, the librarian and 102 consume them
    // silently, and 0 lets them pass. F7 to F9 post in the modes tried here.
    const Case cases[] {
        { KeyPlayClass::modeStrip, '1', true, { 0x210002D7 } },
        { KeyPlayClass::modeStrip, '0', true, { 0x210002D6 } },
        { KeyPlayClass::modeLibrarian, '1', true, {} },
        { 102, '9', true, {} },
        { 0, '1', false, {} },
        { 0, juce::KeyPress::F7Key, true, { 0x21000270 } },
        { 101, juce::KeyPress::F8Key, true, { 0x21000271 } },
        { KeyPlayClass::modeStrip, juce::KeyPress::F9Key, true, { 0x2100026F } },
        { KeyPlayClass::modeStrip, juce::KeyPress::leftKey, true, {} },
        { KeyPlayClass::modeStrip, juce::KeyPress::F1Key, false, {} },
        { KeyPlayClass::modeStrip, 'Q', false, {} },
    };

    for (const auto& c : cases)
    {
        KeyPlayClass p (*rig.engine, c.mode);
        EXPECT_EQ (p.keyPressed (juce::KeyPress (c.keyCode)), c.consumed) << c.mode << " " << c.keyCode;
        // Taking the events also empties the engine's list, so each case sees only its own.
        EXPECT_EQ (rig.engine->takeEvents(), c.posted) << c.mode << " " << c.keyCode;
    }
    // The listener is a local variable and the engine outlives it, so it has to be removed before
    // the test returns.
    rig.engine->removeStateListener (&panel);
}

TEST_F (PlayerFixture, MouseEventsReachTheLastAddedListenerFirstInParentCoordinates)
{
    struct Listener : KeyPlayListener
    {
        Listener (juce::StringArray& l, juce::String n) : log (l), name (n) {}
        void keyPlayMouseDown (int x, int y) override { log.add (name + " down " + juce::String (x) + "," + juce::String (y)); }
        void keyPlayMouseDrag (int x, int y) override { log.add (name + " drag " + juce::String (x) + "," + juce::String (y)); }
        void keyPlayMouseUp (int x, int y) override { log.add (name + " up " + juce::String (x) + "," + juce::String (y)); }
        juce::StringArray& log;
        juce::String name;
    };

    juce::StringArray log;
    Listener first (log, "first"), second (log, "second");
    player.setBounds (400, 4, 200, 12);
    player.addListener (&first);
    player.addListener (&second);
    // Adding a listener again neither duplicates it nor moves it to the front, so "second" is
    // still called first.
    player.addListener (&first);  // already there

    press (player, 5, 6);
    drag (player, 7, 8);
    release (player, 9, 10);

    // The player sits at (400, 4), so a press at (5, 6) is reported as (405, 10).
    EXPECT_EQ (log, juce::StringArray ({ "second down 405,10", "first down 405,10",
                                         "second drag 407,12", "first drag 407,12",
                                         "second up 409,14", "first up 409,14" }));
}

TEST (KeyPlayClassText, NoteNames)
{
    EXPECT_EQ (KeyPlayClass::noteName (36), "C3");
    // The octave is the note divided by 12 and the remainder picks the name: 61 = 5 x 12 + 1 gives
    // C#5, and 127 = 10 x 12 + 7 gives G10.
    EXPECT_EQ (KeyPlayClass::noteName (61), "C#5");
    EXPECT_EQ (KeyPlayClass::noteName (0), "C0");
    EXPECT_EQ (KeyPlayClass::noteName (127), "G10");
}
