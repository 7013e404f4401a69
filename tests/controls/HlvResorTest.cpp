/*
 * These tests check the picture store against pictures decoded straight from the catalogue's data
 * and colours worked out by hand, so that an error in the store cannot hide in the expected
 * values. Each test gets a new store, asks it to load, render or build a picture, then draws onto
 * a blank canvas and reads the pixels back. The knob strip, the panel background and the envelope
 * background stay invalid until they are asked for, so the tests that draw them make that call
 * first. Some tests compare pixel data pointers to tell a shared or kept picture from a new one.
 */
#include "controls/HlvResor.h"
#include "controls/PictureCatalogue.h"
#include "tests/controls/PictureTestSupport.h"

#include <gtest/gtest.h>

using namespace PictureTestSupport;

namespace
{
// Decodes the embedded bytes anew rather than going through PictureCatalogue::fetch, so the result
// cannot carry anything painted into a picture that fetch shares. The name must be in the
// catalogue, because the entry found is dereferenced directly.
juce::Image decodeFresh (const char* name)
{
    const auto* e = PictureCatalogue::find (name);
    return juce::ImageFileFormat::loadFrom (e->data, (size_t) e->dataSize);
}

// What a picture pixel becomes once the panel gradient is painted over it at (x, y).
juce::Colour underGradient (juce::Colour picture, int x, int y)
{
    const auto gradient = HlvResor::makePanelGradient();
    const auto axis = gradient.point2 - gradient.point1;
    const auto offset = juce::Point<float> ((float) x, (float) y) - gradient.point1;
    // Projects the point onto the gradient's axis: the dot product divided by the squared axis
    // length is 0 at point1, 1 at point2 and 0.5 halfway. Points beyond either end are clamped to
    // that end's colour.
    const double proportion = juce::jlimit (0.0, 1.0, (double) ((offset.x * axis.x + offset.y * axis.y)
                                                                / (axis.x * axis.x + axis.y * axis.y)));
    // The picture is made opaque first, so the blend is opaque too and can be compared with an RGB
    // background.
    return picture.withAlpha ((juce::uint8) 255).overlaidWith (gradient.getColourAtPosition (proportion));
}

// Direction (degrees clockwise from straight up) of a drawn knob's pointer: the mean direction
// of the brightest pixels on the cap around the disc's centre.
float drawnPointerAngle (const juce::Image& image, juce::Point<float> centre, float discRadius)
{
    // Keeps to a ring between 0.2 and 0.7 of the radius: the middle says little about direction,
    // and the rim could bring in bright pixels that are not the pointer.
    auto onCap = [&] (int x, int y)
    {
        const float r = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (centre);
        return r > 0.2f * discRadius && r < 0.7f * discRadius;
    };
    float brightest = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (onCap (x, y))
                brightest = juce::jmax (brightest, luminance (image.getPixelAt (x, y)));

    // Adds up the vectors from the centre to every pixel brighter than 80% of the peak. Pixels on
    // both sides of the pointer's midline balance out, leaving its direction.
    juce::Point<float> sum;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (onCap (x, y) && luminance (image.getPixelAt (x, y)) > 0.8f * brightest)
                sum += (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) - centre);
    // Image y grows downwards, so it is negated, and x comes first to measure from straight up: a
    // sum of (0, -1) gives 0 degrees, (1, 0) gives 90 and (-1, -1) gives -45.
    return juce::radiansToDegrees (std::atan2 (sum.x, -sum.y));
}

class HlvResorTest : public ::testing::Test
{
protected:
    HlvResor store;
};
}

TEST_F (HlvResorTest, ConstructionHoldsTheKeysAndTheShadowOnly)
{
    EXPECT_EQ (store.getTopShadow().getBounds(), juce::Rectangle<int> (1440, 78));
    EXPECT_EQ (store.getWhiteKey (false).getBounds(), juce::Rectangle<int> (25, 152));
    EXPECT_EQ (store.getWhiteKey (true).getBounds(), juce::Rectangle<int> (25, 152));
    EXPECT_EQ (store.getBlackKey (false).getBounds(), juce::Rectangle<int> (16, 100));
    EXPECT_EQ (store.getBlackKey (true).getBounds(), juce::Rectangle<int> (16, 100));
    EXPECT_FALSE (store.getKnobStrip().isValid());
    EXPECT_FALSE (store.getEnvelopeBackground().isValid());
    EXPECT_FALSE (store.getPanelBackground().isValid());

    store.loadKnobStrip();
    // Equal pointers mean that the store shares the pixels of the catalogue's picture instead of
    // holding a copy.
    EXPECT_EQ (store.getKnobStrip().getPixelData(), PictureCatalogue::fetch ("KnobStripPicture").getPixelData());
}

TEST_F (HlvResorTest, BackgroundTilesEveryColumnAndRowUnderTheGradient)
{
    const auto tile = decodeFresh ("PanelTilePicture");
    // Width 250 needs three tile columns; width 200 asks for three too, the last one clipped away.
    for (auto size : { juce::Point<int> (250, 150), juce::Point<int> (200, 100), juce::Point<int> (1300, 700) })
    {
        store.renderBackground (size.x, size.y);
        const auto& background = store.getPanelBackground();
        ASSERT_EQ (background.getBounds(), juce::Rectangle<int> (size.x, size.y));
        EXPECT_EQ (background.getFormat(), juce::Image::RGB);

        // The samples lie on both sides of the seam between tiles at 99 and 100, inside later
        // tiles, and on the last column and row, where a missing tile would show.
        for (int x : { 0, 57, 99, 100, 163, 200, 249, size.x - 1 })
            for (int y : { 0, 42, 99, 100, 149, size.y - 1 })
            {
                // The list serves all three sizes, so a sample such as x = 249 is skipped when the
                // background is only 200 wide.
                if (x >= size.x || y >= size.y)
                    continue;
                // Tiles repeat every 100 pixels, so x = 163 shows tile column 63, while the
                // gradient runs over the whole panel and takes the unwrapped position. The small
                // tolerance leaves room for rounding between painted and calculated colours.
                const auto expected = underGradient (tile.getPixelAt (x % 100, y % 100), x, y);
                EXPECT_LE (channelDistance (background.getPixelAt (x, y), expected), 3)
                    << size.x << "x" << size.y << " at " << x << "," << y;
            }
    }
    writeForViewing (store.getPanelBackground(), "panel_background_1300x700");
}

TEST_F (HlvResorTest, EmptyOrUnchangedBackgroundSizesKeepThePreviousBackground)
{
    store.renderBackground (300, 200);
    // An unchanged pointer shows that the picture was neither replaced nor dropped, which
    // comparing colours could not tell for the repeated 300 x 200 size.
    const auto* rendered = store.getPanelBackground().getPixelData();
    for (auto size : { juce::Point<int> (0, 500), juce::Point<int> (500, 0), juce::Point<int> (-1, 10), juce::Point<int> (300, 200) })
    {
        store.renderBackground (size.x, size.y);
        EXPECT_EQ (store.getPanelBackground().getPixelData(), rendered);
    }
}

TEST_F (HlvResorTest, BackgroundPartCopiesItsRectangleAndLeavesTheOutsideUndrawn)
{
    {
        auto target = canvas (100, 60);
        juce::Graphics g (target);
        store.drawBackgroundPart (g, 10, 10, 100, 60);
        EXPECT_TRUE (isClear (target, target.getBounds())) << "nothing rendered yet";
    }

    store.renderBackground (400, 300);
    const auto& background = store.getPanelBackground();
    struct Case { int x, y, w, h; };
    // Against a 400 x 300 background these are a part fully inside, one with its left 30 columns
    // outside, one past the right edge by 50 and the bottom by 20, one with its top 10 rows
    // outside, and two wholly outside, to the left and to the right.
    for (auto c : { Case { 40, 20, 100, 60 }, Case { -30, 0, 100, 60 }, Case { 350, 260, 100, 60 },
                    Case { 0, -10, 100, 60 }, Case { -100, 0, 100, 60 }, Case { 401, 0, 100, 60 } })
    {
        SCOPED_TRACE (juce::String (c.x) + "," + juce::String (c.y));
        auto target = canvas (c.w, c.h);
        {
            juce::Graphics g (target);
            store.drawBackgroundPart (g, c.x, c.y, c.w, c.h);
        }
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                // Target pixel (0, 0) stands for background pixel (c.x, c.y): with c.x = -30,
                // background column 0 appears at target column 30 and the columns before it stay
                // transparent.
                const juce::Point<int> source (c.x + x, c.y + y);
                const auto drawn = target.getPixelAt (x, y);
                if (background.getBounds().contains (source))
                    ASSERT_EQ (drawn, background.getPixelAt (source.x, source.y)) << x << "," << y;
                else
                    ASSERT_EQ (drawn.getAlpha(), 0) << x << "," << y;
            }
    }
}

TEST_F (HlvResorTest, KnobDrawsTheChosenCellAtItsScaledPlaceWithItsShadow)
{
    store.loadKnobStrip();
    // The disc's centre lies 18/56 of the way into a cell drawn 50 pixels wide, about 16.07 pixels
    // at scale 1. The same length serves as the disc's radius below.
    const float discCentre = 18.0f * 50.0f / 56.0f;
    for (float scale : { 1.0f, 1.5f, 0.6f })
    {
        SCOPED_TRACE (scale);
        // Place and size are each cut to whole pixels: at scale 1.5 the knob starts at 22 (from
        // 22.5) and is 75 wide, so everything from column 97 on must stay clear.
        const int x = 15, px = (int) ((float) x * scale), size = (int) (50.0f * scale);
        // Frames 0 to 54 sweep 270 degrees, 5 per frame, with frame 27 pointing straight up.
        for (auto [frame, degrees] : { std::pair<int, float> { 0, -135.0f }, { 27, 0.0f }, { 54, 135.0f } })
        {
            auto target = canvas (120, 80);
            {
                juce::Graphics g (target);
                store.drawKnob (g, x, frame, scale);
            }
            const juce::Point<float> centre ((float) px + discCentre * scale, discCentre * scale);
            EXPECT_NEAR (drawnPointerAngle (target, centre, discCentre * scale), degrees, 8.0f) << "frame " << frame;
            EXPECT_TRUE (isClear (target, { 0, 0, px, 80 }));
            EXPECT_TRUE (isClear (target, { px + size, 0, 120 - px - size, 80 }));
        }
    }

    // At scale 1 the cast shadow lies below-right of the disc, and nowhere above-left.
    auto target = canvas (60, 60);
    {
        juce::Graphics g (target);
        store.drawKnob (g, 0, 27, 1.0f);
    }
    // Both points lie outside the disc of radius 16.07, about 20 and 19 pixels from its centre, so
    // only the shadow can colour them. Here it is black with alpha 0x44.
    EXPECT_EQ (target.getPixelAt (30, 30), juce::Colour (0x44000000));
    EXPECT_EQ (target.getPixelAt (2, 2).getAlpha(), 0);
}

TEST_F (HlvResorTest, KnobFramesOutsideTheStripShowTheNearestEnd)
{
    store.loadKnobStrip();
    auto draw = [this] (int frame)
    {
        auto target = canvas (60, 60);
        juce::Graphics g (target);
        store.drawKnob (g, 0, frame, 1.0f);
        return target;
    };
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (same (draw (56), draw (54)));
    EXPECT_TRUE (same (draw (-3), draw (0)));
    // Neighbouring frames must differ; otherwise the two matches above would prove nothing.
    EXPECT_FALSE (same (draw (53), draw (54)));
}

TEST_F (HlvResorTest, EnvelopeBackgroundIsTheGridDarkenedOnceHoweverOftenItIsBuilt)
{
    store.buildEnvelopeBackground();
    const auto grid = decodeFresh ("EnvelopeGridPicture");
    // A deep copy, because a juce::Image shares its pixels when copied and a later build could
    // then change the reference as well.
    const auto first = store.getEnvelopeBackground().createCopy();
    ASSERT_EQ (first.getBounds(), juce::Rectangle<int> (214, 80));
    for (auto p : { juce::Point<int> (0, 0), { 107, 40 }, { 213, 79 }, { 27, 20 } })
        EXPECT_LE (channelDistance (first.getPixelAt (p.x, p.y), underGradient (grid.getPixelAt (p.x, p.y), p.x, p.y)), 3)
            << p.x << "," << p.y;

    for (int opening = 0; opening < 3; ++opening)
        store.buildEnvelopeBackground();
    // If the gradient were painted into the shared catalogue picture, each build would darken it
    // further. Hence both the built background and the cached grid are compared after four builds.
    const auto cached = PictureCatalogue::fetch ("EnvelopeGridPicture");
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 214; ++x)
        {
            ASSERT_EQ (store.getEnvelopeBackground().getPixelAt (x, y), first.getPixelAt (x, y));
            ASSERT_EQ (cached.getPixelAt (x, y), grid.getPixelAt (x, y));
        }

    auto target = canvas (220, 90);
    {
        juce::Graphics g (target);
        store.drawEnvelopeBackground (g, 0.5f);
    }
    // Half of 214 x 80 is 107 x 40, so (106, 39) is the last pixel covered, and column 107 and row
    // 40 are the first that must be clear.
    EXPECT_EQ (target.getPixelAt (106, 39).getAlpha(), 255);
    EXPECT_TRUE (isClear (target, { 107, 0, 113, 90 }));
    EXPECT_TRUE (isClear (target, { 0, 40, 220, 50 }));

    auto full = canvas (214, 80);
    {
        juce::Graphics g (full);
        store.drawEnvelopeBackground (g, 1.0f);
    }
    EXPECT_EQ (full.getPixelAt (100, 30), first.getPixelAt (100, 30));
    writeForViewing (full, "envelope_background");
}

TEST_F (HlvResorTest, KeysFillTheirScaledRectangle)
{
    struct Case { bool white; float scale; int width, height; };
    // Sizes are cut to whole pixels: 25 x 1.5 = 37.5 gives 37, and 16 x 0.7 = 11.2 gives 11.
    for (auto c : { Case { true, 1.0f, 25, 152 }, Case { true, 1.5f, 37, 228 }, Case { false, 1.0f, 16, 100 }, Case { false, 0.7f, 11, 70 } })
    {
        SCOPED_TRACE (juce::String (c.white ? "white " : "black ") + juce::String (c.scale));
        juce::Image drawn[2];
        for (bool pressed : { false, true })
        {
            auto target = canvas (60, 240);
            {
                juce::Graphics g (target);
                if (c.white)
                    store.drawWhiteKey (g, c.scale, pressed);
                else
                    store.drawBlackKey (g, c.scale, pressed);
            }
            EXPECT_EQ (target.getPixelAt (c.width - 1, c.height / 2).getAlpha(), 255);
            EXPECT_EQ (target.getPixelAt (c.width / 2, 0).getAlpha(), 255);
            EXPECT_TRUE (isClear (target, { c.width, 0, 60 - c.width, 240 }));
            EXPECT_TRUE (isClear (target, { 0, c.height, 60, 240 - c.height }));
            drawn[pressed ? 1 : 0] = target;
        }
        // The pressed and released pictures must differ near the key's lower end, which shows that
        // the flag picks the picture.
        EXPECT_NE (drawn[0].getPixelAt (c.width / 2, c.height - 4), drawn[1].getPixelAt (c.width / 2, c.height - 4));
    }
}
