/*
 * Plays the on-screen keyboard through its mouse overlay or by pressing single keys, and compares
 * the notes that reach the instrument. The overlay turns a position into a key, and the key turns
 * the click height into a velocity and the engine's octave into a note number. Layout, hit areas
 * and drawing are checked on the pad itself. Held keys stay down until a mouse-up on the overlay,
 * a glide to another key or the pad's destruction ends them.
 */
#include "KeyboardTestSupport.h"
#include "controls/PianoPad.h"

using namespace KeyboardTestSupport;

namespace
{
// The pad is declared after the rig, so it is destroyed first, while the engine it uses still
// exists. The pointer lets a test destroy it earlier.
struct PianoFixture : ::testing::Test
{
    PianoFixture() { pad->setScale (1.0f); }

    void click (float x, float y)
    {
        press (pad->overlay, x, y);
        release (pad->overlay, x, y);
    }

    EngineWithInstrument rig;
    std::unique_ptr<PianoPad> pad = std::make_unique<PianoPad> (*rig.engine);
};
}

TEST_F (PianoFixture, LayoutAtScaleOneAndHalf)
{
    EXPECT_EQ (pad->getBounds(), juce::Rectangle<int> (232, 20, 950, 151));
    EXPECT_EQ (pad->keys[1]->getBounds(), juce::Rectangle<int> (15, 0, 16, 100));   // C#
    EXPECT_EQ (pad->keys[64]->getBounds(), juce::Rectangle<int> (925, 0, 25, 152)); // top E
    EXPECT_FLOAT_EQ (pad->keys[2]->hitLeft, 33.0f);                               // D after C#
    EXPECT_EQ (pad->overlay.getBounds(), juce::Rectangle<int> (0, 0, 950, 152));

    pad->setScale (0.5f);
    // White keys are cut to whole pixels before they are laid out: 25 at half scale is 12, and 38
    // of them make 456, not 475.
    EXPECT_EQ (pad->getBounds(), juce::Rectangle<int> (116, 10, 12 * 38, 75));
    // Seven white keys of 12 pixels make 84, and the C# offset of 15 halves to 7.
    EXPECT_EQ (pad->keys[13]->getBounds(), juce::Rectangle<int> (84 + 7, 0, 8, 50)); // C# of the second octave
    EXPECT_EQ (pad->keys[0]->scale, 0.5f);
}

TEST_F (PianoFixture, HitTest)
{
    // D's hit area starts at 33, two pixels after C# ends, so x 31 and 32 still belong to C#. A
    // point left of the keyboard gives -1, but one beyond its right end gives the top key.
    struct Case { int x, y, key; };
    const Case cases[] {
        { 20, 50, 1 },    // on C#
        { 31, 50, 1 },    // 1 pixel right of C#'s right edge still plays C#
        { 32, 50, 1 },
        { 33, 50, 2 },    // 3 pixels right: D
        { 20, 120, 0 },   // below the band the same x is C
        { 14, 50, 0 },
        { 50, 99, 3 },    // D#
        { 45, 100, 2 },   // below the band: D
        { 50, 100, 4 },   // E starts at 50
        { 949, 140, 64 },
        { -5, 120, -1 },
        { 2000, 120, 64 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pad->overlay.getKeyAt (c.x, c.y), c.key) << c.x << "," << c.y;
}

TEST_F (PianoFixture, NotesFollowTheKeyOctave)
{
    rig.engine->keyOctave = 2;
    click (5, 120);     // key 0
    click (940, 120);   // key 64
    rig.engine->keyOctave = 6;
    // The note is the key index plus 12 times the octave: 64 + 72 = 136 exceeds 127, so the key is
    // not even marked as down.
    click (940, 120);   // note 136: nothing
    EXPECT_FALSE (pad->keys[64]->down);
    click (5, 120);     // note 72

    EXPECT_EQ (rig.receivedSettled (6), juce::StringArray ({ "on 1 24 100", "off 1 24", "on 1 88 100", "off 1 88", "on 1 72 100", "off 1 72" }));
}

TEST_F (PianoFixture, VelocityFromClickHeightWhenTheEngineVelocityIsLow)
{
    rig.engine->keyVelocity = 5;
    struct Case { int key; int y; int velocity; };
    // White keys count from y 52: at y 100 the result is 48 * 127 / 100, cut to 60. Black keys
    // count from the top, so y 50 gives 63. The engine velocity of 5 is the floor, and -1 marks a
    // position below the key.
    const Case cases[] {
        { 0, 0, 5 }, { 0, 52, 5 }, { 0, 100, 60 }, { 0, 152, 127 },
        { 1, 50, 63 }, { 1, 100, 127 }, { 1, 101, 127 }, { 1, 0, 5 },
        { 0, 153, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pad->keys[c.key]->velocityForPosition (c.y), c.velocity) << c.key << " " << c.y;

    pad->keys[0]->pressKey (200);  // below the keys: ignored
    EXPECT_FALSE (pad->keys[0]->down);
    pad->keys[0]->pressKey (152);
    EXPECT_EQ (pad->keys[0]->lastVelocity, 127);

    rig.engine->keyVelocity = 100;
    pad->keys[2]->pressKey (0);
    EXPECT_EQ (pad->keys[2]->lastVelocity, 100);
    // Mouse-up also ends keys that were pressed directly, not through the overlay.
    pad->overlay.mouseUp (mouseEvent (pad->overlay, 0, 0, {}));
    EXPECT_EQ (pad->keys[0]->lastVelocity, 0);

    EXPECT_EQ (rig.receivedSettled (4), juce::StringArray ({ "on 1 24 127", "on 1 26 100", "off 1 24", "off 1 26" }));
}

TEST_F (PianoFixture, ClickHeightIsReadAtScaleOneWhateverTheScale)
{
    pad->setScale (0.5f);
    rig.engine->keyVelocity = 0;
    press (pad->overlay, 3, 75);   // near the bottom of a half-size white key: 150 at scale 1
    // y 75 becomes 150, and (150 - 52) * 127 / 100 is cut to 124.
    EXPECT_EQ (pad->keys[0]->lastVelocity, 124);
}

TEST_F (PianoFixture, PressingAHeldKeySendsNothingAndMouseUpReleasesAllInIndexOrder)
{
    pad->keys[4]->pressKey (0);
    pad->keys[4]->pressKey (0);
    press (pad->overlay, 20, 50);   // C#
    release (pad->overlay, 20, 50);
    EXPECT_FALSE (pad->keys[1]->down);
    EXPECT_FALSE (pad->keys[4]->down);

    // Key 4 was pressed first, yet key 1 ends first because the release goes by index.
    EXPECT_EQ (rig.receivedSettled (4), juce::StringArray ({ "on 1 28 100", "on 1 25 100", "off 1 25", "off 1 28" }));
}

TEST_F (PianoFixture, GlideReleasesTheGlideKeyBeforePressingTheNext)
{
    press (pad->overlay, 5, 120);   // C, held until mouse-up
    drag (pad->overlay, 30, 120);   // D becomes the glide key
    drag (pad->overlay, 55, 120);   // E: D released
    drag (pad->overlay, 56, 120);   // E pressed
    release (pad->overlay, 56, 120);

    EXPECT_EQ (rig.receivedSettled (6), juce::StringArray ({ "on 1 24 100", "on 1 26 100", "off 1 26", "on 1 28 100", "off 1 24", "off 1 28" }));
}

TEST_F (PianoFixture, OctaveChangeWhileHeldEndsTheNoteThatSounds)
{
    press (pad->overlay, 5, 120);
    rig.engine->keyOctave = 4;
    release (pad->overlay, 5, 120);
    // Key 0 would be note 48 in octave 4. The note-off still carries 24, the note that was
    // started.
    EXPECT_EQ (describeAll (rig.receivedAfter (2)), juce::StringArray ({ "on 1 24 100", "off 1 24" }));
}

TEST_F (PianoFixture, DestroyingThePadEndsHeldNotes)
{
    press (pad->overlay, 5, 120);
    pad->keys[7]->pressKey (10);
    // Destroying the pad must send the note-offs itself, since no mouse-up will follow.
    pad.reset();
    EXPECT_EQ (describeAll (rig.receivedAfter (4)),
               juce::StringArray ({ "on 1 24 100", "on 1 31 100", "off 1 24", "off 1 31" }));
}

TEST_F (PianoFixture, KeysDrawTheirPictureForTheirState)
{
    const auto up = snapshot (*pad);
    pad->keys[0]->pressKey (0);
    pad->keys[1]->pressKey (0);
    const auto down = snapshot (*pad);

    // The pressed keys change; a key that was not touched does not.
    EXPECT_NE (up.getPixelAt (12, 140), down.getPixelAt (12, 140));
    EXPECT_NE (up.getPixelAt (22, 60), down.getPixelAt (22, 60));
    // x 62 lies on E, which spans 50 to 74 and was not pressed.
    EXPECT_EQ (up.getPixelAt (62, 140), down.getPixelAt (62, 140));
    EXPECT_TRUE (pad->keys[0]->drawnDown);
}
