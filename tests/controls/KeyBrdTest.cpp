/*
 * The tests exercise the keyboard strip with its child controls, attached to an engine whose MIDI
 * ports are a simulated instrument. Mouse events go straight to the strip or to a child, and the
 * results are read from bounds, public fields, engine values, change messages or the MIDI
 * received. Change messages are asynchronous, so they have to be dispatched before they are
 * counted.
 */
#include "KeyboardTestSupport.h"
#include "controls/KeyBrd.h"

using namespace KeyboardTestSupport;

namespace
{
struct StripFixture : ::testing::Test
{
    StripFixture()
    {
        strip->setLayout (1.0f, 0, 300, 1190, 172);
        strip->addChangeListener (&changes);
    }

    // Delivers what is pending at once, then returns the total since the fixture was built, not
    // the number since the last call.
    int deliveredChanges()
    {
        strip->dispatchPendingMessages();
        return changes.count;
    }

    void setLayoutByte (int value) { rig.engine->setSettingsByte (SettingsBlock::layoutMode, (juce::uint8) value); }

    EngineWithInstrument rig;
    // The strip refers to the engine, so it is declared after the rig and destroyed before it. The
    // pointer lets a test destroy or replace the strip midway.
    std::unique_ptr<KeyBrd> strip = std::make_unique<KeyBrd> (*rig.engine);
    DeliveredChangeCounter changes;
};
}

TEST_F (StripFixture, LayoutPlacesTheChildren)
{
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 300, 1190, 172));
    EXPECT_EQ (strip->pitchWheel.getBounds(), juce::Rectangle<int> (110, 45, 31, 112));
    EXPECT_EQ (strip->modWheel.getBounds(), juce::Rectangle<int> (170, 45, 31, 112));
    EXPECT_EQ (strip->velocityIndicator.getBounds(), juce::Rectangle<int> (35, 38, 70, 120));
    EXPECT_EQ (strip->pianoPad.getBounds(), juce::Rectangle<int> (232, 20, 950, 151));
    EXPECT_EQ (strip->octaveSelector.getBounds(), juce::Rectangle<int> (38, 25, 188, 11));
    EXPECT_EQ (strip->keyPlayer.getBounds(), juce::Rectangle<int> (400, 4, 200, 12));

    // Below scale 0.7 the status band keeps its least height of 14 and the rest lies under it:
    // 4 lower at 0.5, the strip 4 higher.
    strip->setLayout (0.5f, 0, 100, 1190, 172);
    // The height is 172 x 0.5 = 86 plus the 4 extra pixels of the band. The pitch wheel's top
    // follows the same rule: 45 x 0.5 is cut to 22, plus 4 gives 26.
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 100, 595, 90));
    EXPECT_EQ (strip->pitchWheel.getBounds(), juce::Rectangle<int> (55, 26, 15, 56));
    EXPECT_EQ (strip->pianoPad.getBounds().getY(), 14);
    EXPECT_EQ (strip->keyPlayer.getBounds(), juce::Rectangle<int> (400, 4, 200, 12));  // never rescaled

    // A scale above 1 widens the strip but keeps the previous scale for everything else.
    strip->setLayout (1.2f, 0, 100, 1000, 172);
    EXPECT_EQ (strip->scale, 0.5f);
    // The width uses the new scale, 1000 x 1.2 = 1200, while the height still comes from 0.5.
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 100, 1200, 90));
    EXPECT_EQ (strip->pianoPad.scale, 0.5f);
}

TEST_F (StripFixture, PressInTheTopBandSlidesAndBroadcastsOnRelease)
{
    press (*strip, 100, 10);
    release (*strip, 100, 10);
    EXPECT_EQ (deliveredChanges(), 1);

    press (*strip, 100, 30);   // below the band: no slide
    release (*strip, 100, 30);
    EXPECT_EQ (deliveredChanges(), 1);

    press (*strip, 100, 10);
    drag (*strip, 100, -40);
    // The pointer moved from 10 to -40, so the top moves up by 50 from 300.
    EXPECT_EQ (strip->getY(), 250);
    EXPECT_EQ (strip->getHeight(), 172);
}

TEST_F (StripFixture, DragIntoTheRightEndEndsTheSlideForGood)
{
    press (*strip, 100, 10);
    drag (*strip, 1150, 0);
    // Coming back from the right end must not take up the slide again, and the release must not
    // broadcast.
    drag (*strip, 100, -40);
    release (*strip, 100, -40);
    EXPECT_EQ (strip->getY(), 300);
    EXPECT_EQ (deliveredChanges(), 0);
}

TEST_F (StripFixture, SlideLimitsByLayout)
{
    const int lowest = rig.engine->getEditorHeightSetting() + 18;
    struct Case { int layout; int dragY; int expectedTop; };
    // Layouts 0 and 1 stop the strip at tops of 54 and 24. Layout 2 lets it go the full way: 300 -
    // 1000 = -700.
    const Case cases[] {
        { 0, -1000, 54 }, { 1, -1000, 24 }, { 2, -1000, -700 }, { 0, 5000, lowest },
    };
    for (const auto& c : cases)
    {
        setLayoutByte (c.layout);
        // Puts the strip back at 300, since the previous case left it at its limit.
        strip->setTopLeftPosition (0, 300);
        press (*strip, 100, 0);
        drag (*strip, 100, c.dragY);
        EXPECT_EQ (strip->getY(), c.expectedTop) << c.layout << " " << c.dragY;
    }
}

TEST_F (StripFixture, KeyPlayerStatusLineIsAHandle)
{
    setLayoutByte (0);
    press (strip->keyPlayer, 10, 5);   // at (410, 9) in the strip
    drag (strip->keyPlayer, 2000, -31); // no right-end test for the player
    // The pointer rose from 5 to -31, which is 36 pixels: 300 - 36 = 264.
    EXPECT_EQ (strip->getY(), 264);
    release (strip->keyPlayer, 2000, -31);
    EXPECT_EQ (deliveredChanges(), 1);
}

TEST_F (StripFixture, StatusText)
{
    EXPECT_EQ (strip->statusText, "OFF-LINE");
    strip->setStatusText ("ON-LINE");
    EXPECT_EQ (strip->statusText, "ON-LINE");
}

TEST_F (StripFixture, VelocityIndicatorSetsTheEngineVelocity)
{
    auto& indicator = strip->velocityIndicator;
    EXPECT_EQ (indicator.velocity, 100);

    press (indicator, 50, 50);   // right of the bar: not armed
    drag (indicator, 50, 0);
    EXPECT_EQ (indicator.velocity, 100);

    press (indicator, 10, 50);
    struct Case { int y, velocity; };
    // Velocity is 127 - y limited to 0..127, so y = 122 gives 5 and y = 27 gives 100. The single
    // press above arms all these drags.
    for (const auto& c : { Case { 122, 5 }, Case { 500, 0 }, Case { 0, 127 }, Case { -40, 127 }, Case { 27, 100 } })
    {
        drag (indicator, 10, (float) c.y);
        EXPECT_EQ (indicator.velocity, c.velocity) << c.y;
        EXPECT_EQ (rig.engine->keyVelocity, c.velocity) << c.y;
    }
}

TEST_F (StripFixture, OctaveSelectorSetsTheEngineOctave)
{
    auto& selector = strip->octaveSelector;
    EXPECT_EQ (selector.lowNote, 24);   // the engine starts at octave 2

    struct Case { int x, lowNote; };
    // Presses choose whole octaves, and both ends hold: the low note stays within 0 and 72, which
    // is engine octave 6.
    for (const auto& c : { Case { 60, 24 }, Case { 80, 36 }, Case { 29, 0 }, Case { 0, 0 }, Case { 188, 72 }, Case { 189, 72 } })
    {
        press (selector, (float) c.x, 5);
        EXPECT_EQ (selector.lowNote, c.lowNote) << c.x;
        EXPECT_EQ (rig.engine->keyOctave, c.lowNote / 12) << c.x;
    }

    // Set behind the selector's back, so that any write by the ignored press or the drag after it
    // would show.
    rig.engine->keyOctave = 3;
    press (selector, -1, 5);   // outside: ignored
    drag (selector, 500, 5);
    EXPECT_EQ (rig.engine->keyOctave, 3);
}

TEST (OctaveKeyClassTest, NotesAndPositions)
{
    EXPECT_EQ (OctaveKeyClass::noteFromX (-10.0f), 0);
    EXPECT_EQ (OctaveKeyClass::noteFromX (25.0f), 11);
    // An octave is 26 pixels wide, so x = 26 starts note 12. Going back, note 89 is seven octaves
    // and 5 notes: 182 pixels plus 4.
    EXPECT_EQ (OctaveKeyClass::noteFromX (26.0f), 12);
    EXPECT_EQ (OctaveKeyClass::noteFromX (4.0f), 2);
    EXPECT_EQ (OctaveKeyClass::xFromNote (0), 0);
    EXPECT_EQ (OctaveKeyClass::xFromNote (25), 54);
    EXPECT_EQ (OctaveKeyClass::xFromNote (89), 186);
}

TEST_F (StripFixture, NewStripShowsWhatTheEngineKept)
{
    rig.engine->keyOctave = 4;
    strip->velocityIndicator.setVelocity (70);
    // The new strip is built while the old one still exists, so it reads the engine before the old
    // one's destructor runs.
    strip = std::make_unique<KeyBrd> (*rig.engine);
    EXPECT_EQ (strip->octaveSelector.lowNote, 48);
    EXPECT_EQ (strip->velocityIndicator.velocity, 70);
    EXPECT_EQ (strip->pitchWheel.value, 64.0f);
    EXPECT_EQ (strip->modWheel.value, 0.0f);
}

TEST_F (StripFixture, DestroyingTheStripEndsEveryNote)
{
    press (strip->pianoPad.overlay, 5, 120);
    // The player believes Z is still held, so the note can end only through the strip's
    // destruction.
    strip->keyPlayer.isKeyDown = [] (int) { return true; };
    strip->keyPlayer.keyPressed (juce::KeyPress ('Z'));
    strip.reset();

    auto received = describeAll (rig.receivedAfter (4));
    // Sorting leaves the order of the messages out of the comparison.
    received.sort (false);
    EXPECT_EQ (received, juce::StringArray ({ "off 1 24", "off 1 36", "on 1 24 100", "on 1 36 100" }));
}
