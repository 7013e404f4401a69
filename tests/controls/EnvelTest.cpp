/*
 * Drives an Envel with simulated mouse events and checks its values, its change codes and its
 * drawing. The fixture computes where the handles lie from the current values, so a test presses
 * there, drags, and reads the values back. Change messages are delivered on demand by a counter
 * whose total keeps running through a test, while the change code tells what the latest change was
 * about. Handle positions are worked out for scale 1, so tests at another scale multiply them
 * first.
 */
#include "controls/Envel.h"
#include "controls/HlvResor.h"
#include "tests/common/MessageLoopWait.h"
#include "tests/controls/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

namespace
{
struct EnvelFixture : public ::testing::Test
{
    EnvelFixture()
    {
        pictures.buildEnvelopeBackground();
        envel.setBounds (0, 0, 214, 80);
    }

    // The handle centres at scale 1 for the current values.
    juce::Point<float> attackPeak() const  { return { 12.0f + unit * (float) envel.getAttack(), 8.0f }; }
    // With attack, decay and sustain all at 30 this is about (39.4, 58.3): 12 plus twice 13.7
    // across, and 72 minus 13.7 down, since a higher sustain lies nearer the top.
    juce::Point<float> sustainStart() const
    {
        return { attackPeak().x + unit * (float) envel.getDecay(), 72.0f - unit * (float) envel.getSustain() };
    }

    // Pixels per value step at scale 1, so a full 127 spans 58 pixels. Drags use a different
    // ratio, 1.5 pixels per unit, so a handle does not stay exactly under the pointer.
    static constexpr float unit = 58.0f / 127.0f;
    HlvResor pictures;
    // Members are built in the order declared: the envelope needs the pictures, and the counter
    // and the mouse driver need the envelope.
    Envel envel { pictures };
    ChangeCounter changes { envel };
    MouseDriver mouse { envel };
};
} // namespace

TEST_F (EnvelFixture, AttackFollowsTheDragAtOneAndAHalfPixelsPerUnit)
{
    struct Case { int pixels, rise; };
    // Pixels divided by 1.5 and rounded to the nearest unit: 1 gives 0.67 and so 1, 2 gives 1.33
    // and so 1, and -3 gives exactly -2.
    for (const auto& c : { Case { 1, 1 }, Case { 2, 1 }, Case { 3, 2 }, Case { 15, 10 }, Case { -3, -2 } })
    {
        envel.setValues (30, 30, 30, 30);
        const auto peak = attackPeak();
        mouse.down (peak.x, peak.y);
        mouse.drag (peak.x + (float) c.pixels, peak.y + 0.5f);
        mouse.up (peak.x + (float) c.pixels, peak.y + 0.5f);
        EXPECT_EQ (envel.getAttack(), 30 + c.rise) << c.pixels << " pixels";
        EXPECT_EQ (envel.getChangeCode(), ENVEL_CHANGED);
    }
}

TEST_F (EnvelFixture, AttackAtItsMaximumSendsNothingFurther)
{
    envel.setValues (127, 0, 0, 0);
    const auto peak = attackPeak();
    mouse.down (peak.x, peak.y);
    EXPECT_EQ (changes.deliver(), 1);
    EXPECT_EQ (envel.getChangeCode(), ENVEL_GRABBED);

    mouse.drag (peak.x + 20, peak.y);
    // The total is still 1, from the press, so the drag added no message.
    EXPECT_EQ (changes.deliver(), 1);
    EXPECT_EQ (envel.getAttack(), 127);
}

TEST_F (EnvelFixture, SustainSegmentMovesDecayAndSustainInOneMessage)
{
    const auto start = sustainStart();
    mouse.down (start.x + 10, start.y);
    changes.deliver();
    // Three pixels left take 2 from the decay of 30, and thirty pixels up add 20 to the sustain of
    // 30. Both arrive in the single message after the one for the press.
    mouse.drag (start.x + 7, start.y - 30);

    EXPECT_EQ (changes.deliver(), 2);
    EXPECT_EQ (envel.getChangeCode(), ENVEL_CHANGED);
    EXPECT_EQ (envel.getSustain(), 50);
    EXPECT_EQ (envel.getDecay(), 28);
    EXPECT_EQ (envel.getAttack(), 30);
    EXPECT_EQ (envel.getRelease(), 30);
}

TEST_F (EnvelFixture, ReleaseEndMovesOnlySideways)
{
    // The sustain segment is drawn 120 units long whatever the values are, and the release of 30
    // follows it. Six pixels left then take off 4 units, while the 12 pixels upwards are ignored.
    const float releaseX = sustainStart().x + unit * 120.0f + unit * 30.0f;
    mouse.down (releaseX, 72);
    mouse.drag (releaseX - 6, 60);
    EXPECT_EQ (envel.getRelease(), 26);
    EXPECT_EQ (envel.getSustain(), 30);
}

TEST_F (EnvelFixture, PressBetweenHandlesGrabsNothingButItsReleaseIsAnnounced)
{
    mouse.down (5, 40);
    mouse.drag (60, 10);
    EXPECT_EQ (changes.deliver(), 0);

    mouse.up (60, 10);
    EXPECT_EQ (changes.deliver(), 0);
    // The release is not announced at once, as the zero just before shows, so the message loop has
    // to run until it arrives or five seconds pass.
    EXPECT_TRUE (runMessagesUntil ([&] { return changes.deliver() > 0; }, 5000));
    EXPECT_EQ (changes.deliver(), 1);
    EXPECT_EQ (envel.getChangeCode(), ENVEL_RELEASED);
}

TEST_F (EnvelFixture, SmallScaleOrRightClickAsksForZoom)
{
    const auto peak = attackPeak();
    mouse.down (peak.x, peak.y, true);
    EXPECT_EQ (envel.getChangeCode(), ENVEL_ZOOM);

    envel.setScale (0.5f);
    mouse.down (peak.x * 0.5f, peak.y * 0.5f);
    mouse.drag (peak.x * 0.5f + 20, peak.y * 0.5f);
    EXPECT_EQ (envel.getChangeCode(), ENVEL_ZOOM);
    // The 20-pixel drag at half scale would have added about 13 units had the press grabbed the
    // handle.
    EXPECT_EQ (envel.getAttack(), 30);
}

TEST_F (EnvelFixture, HandleBoxesScaleWithThePanel)
{
    envel.setScale (2.0f);
    const auto peak = attackPeak() * 2.0f;
    // Strict bounds: 14 pixels either side of the scaled corner at scale 2.
    EXPECT_EQ (envel.hitTestHandle ((int) peak.x + 13, (int) peak.y), Envel::attackPeak);
    // The corner is at x 51.4, so column 64 is 12.6 pixels away and inside, while column 66 is
    // 14.6 away and outside. Vertically it is at 16, so row 30 is exactly 14 away and already
    // outside.
    EXPECT_EQ (envel.hitTestHandle ((int) std::ceil (peak.x + 14), (int) peak.y), Envel::noHandle);
    EXPECT_EQ (envel.hitTestHandle ((int) peak.x, (int) peak.y + 13), Envel::attackPeak);
    EXPECT_EQ (envel.hitTestHandle ((int) peak.x, (int) std::ceil (peak.y + 14)), Envel::noHandle);
}

TEST_F (EnvelFixture, DragAtThePreviousDragsXCountsAsNoSidewaysMove)
{
    const auto peak = attackPeak();
    mouse.down (peak.x, peak.y);
    mouse.drag (peak.x + 6, peak.y);
    mouse.up (peak.x + 6, peak.y);
    ASSERT_EQ (envel.getAttack(), 34);

    const auto newPeak = attackPeak();
    mouse.down (newPeak.x - 3, newPeak.y);
    // Measured from the press this is about 7 pixels, which would add 5 units. The x of the last
    // drag event outlives the release, so an equal x counts as no movement.
    mouse.drag (peak.x + 6, newPeak.y);  // same x as the last drag event
    EXPECT_EQ (envel.getAttack(), 34);
}

TEST_F (EnvelFixture, OutlineFollowsValuesAndScale)
{
    envel.setValues (0, 0, 127, 0);
    auto bounds = envel.getOutline().getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), 12.0f);
    EXPECT_FLOAT_EQ (bounds.getY(), 8.0f);
    // With attack, decay and release at 0, only the fixed sustain length of 120 units gives the
    // outline its width.
    EXPECT_NEAR (bounds.getRight(), 12.0f + unit * 120.0f, 1e-3);

    envel.setScale (2.0f);
    bounds = envel.getOutline().getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), 24.0f);
    EXPECT_FLOAT_EQ (bounds.getBottom(), 144.0f);
}

TEST_F (EnvelFixture, PaintsOpaqueBackgroundAndLighterEnvelope)
{
    envel.setValues (20, 40, 80, 40);
    const auto image = render (envel);
    // The decay ends at about x 39.4 and the sustain level lies at about y 35.5, so this point is
    // just inside the filled shape.
    const auto inside = image.getPixelAt (40, 60);   // under the curve
    const auto outside = image.getPixelAt (200, 10); // above it
    EXPECT_EQ (outside.getAlpha(), 255);
    EXPECT_GT (inside.getBrightness(), outside.getBrightness());
}
