/*
 * Checks which small wave picture the widget renders for a type and value, mostly by reading
 * single pixels. The type picks the drawing: a flat line, a pulse, a shared wave table plot, an
 * icon copied from a strip or a noise slope; types outside 0 to 32 stay black. Most tests take a
 * detached copy of the rendered picture through one helper, and the last one paints the whole
 * widget with its frame.
 */
#include "controls/ShapeClass.h"
#include "tests/controls/WidgetTestSupport.h"
#include "TavrinData.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour lineColour (0xffe1e1e1);

// Compares whole colours, so a pixel has to be opaque black; a transparent one makes the result
// false.
bool isBlack (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != juce::Colours::black)
                return false;
    return true;
}

// Walks the size of the first image only, so both must be equally large, as pictures from this
// widget are.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The copy is needed because juce::Image objects share their pixels, and a result kept for
// comparison must not change with a later render.
juce::Image shapeOf (int type, int value)
{
    ShapeClass shape (40);
    shape.setShape (type, value);
    return shape.getShapePicture().createCopy();
}

bool isLit (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getBrightness() > 0.5f;
}
} // namespace

TEST (ShapeClass, StartsBlackAndScalesFromItsFixedColumn)
{
    ShapeClass shape (40);
    EXPECT_TRUE (isBlack (shape.getShapePicture()));
    EXPECT_EQ (shape.getShapePicture().getWidth(), 32);
    EXPECT_EQ (shape.getShapePicture().getHeight(), 17);

    shape.setScale (1.5f);
    // At scale 1.5 the constructor's 40 becomes y 60, the fixed column 214 becomes x 321, and the
    // 36 by 21 size becomes 54 by 31, with 31.5 cut down.
    EXPECT_EQ (shape.getBounds(), juce::Rectangle<int> (321, 60, 54, 31));
}

TEST (ShapeClass, OffDrawsTheSameFlatLineForAnyValue)
{
    const auto flat = shapeOf (0, 0);
    EXPECT_TRUE (samePixels (flat, shapeOf (0, 127)));
    EXPECT_TRUE (isLit (flat, 16, 8));
    EXPECT_FALSE (isLit (flat, 16, 3));
}

TEST (ShapeClass, PulseWidthFollowsTheValue)
{
    const auto narrow = shapeOf (3, 0);
    EXPECT_TRUE (isLit (narrow, 0, 12));   // vertical edge at x 0, top to bottom
    EXPECT_TRUE (isLit (narrow, 16, 16));  // low level from there on
    EXPECT_FALSE (isLit (narrow, 16, 0));

    const auto wide = shapeOf (3, 127);
    EXPECT_TRUE (isLit (wide, 16, 0));     // high level over the whole width
    EXPECT_FALSE (isLit (wide, 16, 16));
}

TEST (ShapeClass, WaveTableShapesShareOnePlot)
{
    EXPECT_TRUE (samePixels (shapeOf (5, 60), shapeOf (17, 60)));
    EXPECT_FALSE (samePixels (shapeOf (5, 0), shapeOf (5, 120)));

    // Value 0 plots row 9 at x 0; 101-127 lift the first half by two pixels.
    EXPECT_TRUE (isLit (shapeOf (5, 0), 0, 9));
    EXPECT_TRUE (isLit (shapeOf (5, 110), 0, 7));
    EXPECT_FALSE (isLit (shapeOf (5, 110), 0, 10));
}

TEST (ShapeClass, NoiseSlopeTiltsWithTheValue)
{
    const auto level = shapeOf (30, 0);
    EXPECT_TRUE (isLit (level, 2, 10));
    EXPECT_FALSE (isLit (level, 2, 7));

    const auto falling = shapeOf (32, 64);  // from 5 at the left down to 13 at the right
    // y grows downwards, so (1, 6) lies just under the left end of the line and is lit, while (30,
    // 11) is still above its right end and stays dark.
    EXPECT_TRUE (isLit (falling, 1, 6));
    EXPECT_FALSE (isLit (falling, 30, 11));
}

TEST (ShapeClass, IconShapesCopyTheirIconFromTheStrip)
{
    const auto strip = juce::ImageCache::getFromMemory (TavrinData::ShapeIconStripPicture_png,
                                                        TavrinData::ShapeIconStripPicture_pngSize);
    for (int type : { 18, 29 })
    {
        // Types 18 and 29 are icons 0 and 11, read from strip rows 0 and 176 and placed two pixels
        // in from the left and top. The strip's colours must arrive unblended but opaque, hence
        // the alpha of 255 in the comparison. The first mismatch ends the test instead of
        // reporting hundreds of pixels.
        const int k = type - 18;
        const auto shape = shapeOf (type, 50);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ (shape.getPixelAt (x + 2, y + 2), strip.getPixelAt (x, 16 * k + y).withAlpha ((juce::uint8) 255))
                    << type << " at " << x << "," << y;
    }
}

TEST (ShapeClass, TypesOutsideTheListStayBlack)
{
    EXPECT_TRUE (isBlack (shapeOf (33, 50)));
    EXPECT_TRUE (isBlack (shapeOf (-1, 50)));
}

TEST (ShapeClass, SetTypeAloneDoesNotRender)
{
    ShapeClass shape (40);
    shape.setShape (0, 0);
    const auto before = shape.getShapePicture().createCopy();
    shape.setType (3);
    EXPECT_TRUE (samePixels (before, shape.getShapePicture()));
    // The value is 0 as before, so the changed picture can only come from the type set earlier:
    // setValue renders even when the value stays the same.
    shape.setValue (0);
    EXPECT_FALSE (samePixels (before, shape.getShapePicture()));
}

TEST (ShapeClass, PaintsFrameAndShapeAtEveryScale)
{
    for (float scale : { 0.5f, 1.0f, 2.0f })
    {
        ShapeClass shape (40);
        shape.setScale (scale);
        shape.setShape (0, 0);
        const auto image = WidgetTestSupport::render (shape);
        EXPECT_EQ (image.getWidth(), (int) (36 * scale));
        // The shape's offset stays (2, 2); its flat line covers rows 7-8 of 17, scaled.
        float brightest = 0.0f;
        // Scaling can spread the line over neighbouring rows, so the brightest pixel in the range
        // counts. At scale 0.5 the rows are 5 to 6, at scale 2 they are 16 to 20.
        for (int y = 2 + (int) (7 * scale); y <= 2 + (int) (9 * scale); ++y)
            brightest = juce::jmax (brightest, image.getPixelAt (2 + (int) (16 * scale), y).getBrightness());
        EXPECT_GT (brightest, 0.4f) << scale;
        EXPECT_LT (image.getPixelAt (2 + (int) (16 * scale), 2 + (int) (3 * scale)).getBrightness(), 0.1f) << scale;
    }
}
