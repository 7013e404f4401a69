/*
 * Checks the catalogue of embedded pictures against its own entries, the PNG files in the source
 * tree and the way the controls cut the pictures up. Most tests decode an entry's bytes directly
 * and measure pixels: brightness, coverage, pointer direction or equality along a stretch. Two
 * tests go through fetch instead, where the shared DecodedPictures store decides how long a
 * decoded copy is reused. The last test draws the pictures onto one sheet and writes it out for
 * viewing.
 */
#include "controls/DecodedPictures.h"
#include "controls/PictureCatalogue.h"
#include "tests/controls/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace PictureTestSupport;

namespace
{
// Throws for an unknown name, so a mistyped name ends the test with a message instead of a null
// dereference. The reference points to the entry that find returned, not to a copy.
const PictureEntry& entry (const char* name)
{
    const auto* found = PictureCatalogue::find (name);
    if (found == nullptr)
        throw std::runtime_error (std::string ("not in the catalogue: ") + name);
    return *found;
}

// Decodes straight from the entry's bytes without going through fetch, so that tests using it do
// not depend on what the shared store holds.
juce::Image decode (const PictureEntry& e)
{
    return juce::ImageFileFormat::loadFrom (e.data, (size_t) e.dataSize);
}

juce::Image decode (const char* name)
{
    return decode (entry (name));
}

// Averages brightness over the area, weighted by alpha, so a transparent pixel counts as black.
// The area must not be empty, because the sum is divided by its size, and it must be given in
// whole-picture coordinates.
float meanLuminance (const juce::Image& image, juce::Rectangle<int> area)
{
    float sum = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            sum += luminance (c) * c.getFloatAlpha();
        }
    return sum / (float) (area.getWidth() * area.getHeight());
}

// Direction (degrees clockwise from straight up) of the bright pointer on a knob cell's cap:
// the mean direction of the near-white pixels around the disc's centre.
float pointerAngle (const juce::Image& strip, int cell)
{
    // 58 is the distance between cell starts, so cell 2 begins at x 116. It has to agree with the
    // strip's frame step.
    const int cellX = 58 * cell;
    juce::Point<float> sum;
    for (int y = 5; y < 32; ++y)
        for (int x = 5; x < 32; ++x)
        {
            // Half a pixel is added to measure from the pixel's middle, relative to the disc
            // centre at (18, 18).
            const juce::Point<float> offset ((float) x + 0.5f - 18.0f, (float) y + 0.5f - 18.0f);
            const float r = offset.getDistanceFromOrigin();
            // The ring between radius 3 and 12 leaves out the centre, where a direction means
            // little, and the rim. Dividing by r gives each accepted pixel the same weight
            // whatever its distance.
            if (r > 3.0f && r < 12.0f && luminance (strip.getPixelAt (cellX + x, y)) > 200.0f)
                sum += offset / r;
        }
    // Image y grows downwards, so it is negated, and x comes first to measure from straight up: a
    // pointer to the right gives 90 and one to the left -90. If no pixel was bright enough, the
    // zero sum gives 180.
    return juce::radiansToDegrees (std::atan2 (sum.x, -sum.y));
}

}

TEST (PictureCatalogue, EveryPictureDecodesAtItsSizeWithItsFramesInside)
{
    for (const auto& e : PictureCatalogue::entries())
    {
        SCOPED_TRACE (e.name);
        const auto image = decode (e);
        // An undecodable picture has no meaningful size or frames, so the test stops here.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), e.width);
        EXPECT_EQ (image.getHeight(), e.height);

        // The last frame is looked up at frameCount - 1 further down, which needs at least one
        // frame.
        ASSERT_GE (e.frameCount, 1);
        for (int k = 0; k < e.frameCount; ++k)
            EXPECT_TRUE (image.getBounds().contains (e.frameBounds (k))) << "frame " << k;

        // No room is left for a further frame: the count is the picture's whole strip.
        const auto last = e.frameBounds (e.frameCount - 1);
        // The space after the last frame must be smaller than one step. With a step of 20, a
        // remainder of 20 or more would mean that the count is too low.
        if (e.layout == FrameLayout::sideBySide)
        {
            EXPECT_LT (e.width - last.getRight(), e.frameStep);
        }
        else if (e.layout == FrameLayout::stacked)
        {
            EXPECT_LT (e.height - last.getBottom(), e.frameStep);
        }
        else
        {
            // A picture with neither strip layout must be covered completely by its last frame.
            EXPECT_EQ (last, image.getBounds());
        }
    }
}

TEST (PictureCatalogue, NamesMatchTheCommittedFilesOneToOne)
{
    // Inserting into a set reports a repeated name through the second member of its result, which
    // would otherwise vanish silently in the comparison below.
    std::set<juce::String> names;
    for (const auto& e : PictureCatalogue::entries())
        EXPECT_TRUE (names.insert (e.name).second) << "listed twice: " << e.name;

    std::set<juce::String> files;
    const auto folder = juce::File (TAVRIN_SOURCE_DIR).getChildFile ("resources/pictures");
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.png"))
        files.insert (file.getFileNameWithoutExtension());

    // Comparing whole sets catches both an entry without a file and a file without an entry.
    EXPECT_EQ (names, files);
}

TEST (PictureCatalogue, FetchDecodesOncePerPictureAndGivesNothingForUnknownNames)
{
    // Holding the store keeps it alive between the two fetches. Without a holder the first decoded
    // copy could be gone before the second call.
    const juce::SharedResourcePointer<DecodedPictures> store;  // as every engine holds it
    const auto first = PictureCatalogue::fetch ("KnobStripPicture");
    const auto second = PictureCatalogue::fetch ("KnobStripPicture");
    ASSERT_TRUE (first.isValid());
    // The pixel data pointers are compared, not the pixels, which proves that both images share
    // one decoded copy.
    EXPECT_EQ (first.getPixelData(), second.getPixelData());

    EXPECT_EQ (PictureCatalogue::find ("NoSuchPicture"), nullptr);
    EXPECT_FALSE (PictureCatalogue::fetch ("NoSuchPicture").isValid());
    EXPECT_FALSE (PictureCatalogue::fetch ("").isValid());
}

// The store keeps one decoded copy of each picture while it has a holder and lets all go with
// its last holder; a widget's own copy stays valid.
TEST (PictureCatalogue, DecodedPicturesLiveAsLongAsTheirHolders)
{
    // Declared outside the block so that the image outlives the holder.
    juce::Image kept;
    {
        const juce::SharedResourcePointer<DecodedPictures> holder;
        kept = PictureCatalogue::fetch ("PadPicture");
        // The second fetch shows that a picture already decoded is not listed again.
        PictureCatalogue::fetch ("PadPicture");
        EXPECT_EQ (holder->getDecodedNames(), juce::StringArray ("PadPicture"));
    }
    // The first store went with its last holder, so this pointer creates a new one that has
    // decoded nothing yet.
    const juce::SharedResourcePointer<DecodedPictures> later;
    EXPECT_TRUE (later->getDecodedNames().isEmpty());
    EXPECT_EQ (kept.getWidth(), 90);
    // The kept image still occupies its memory, so a fresh decode cannot land at the same address
    // and the two pointers must differ.
    EXPECT_NE (PictureCatalogue::fetch ("PadPicture").getPixelData(), kept.getPixelData());
}

TEST (PictureCatalogue, KnobPointerTurnsFromHalfPastSevenToHalfPastFour)
{
    const auto strip = decode ("KnobStripPicture");
    // The pointer sweeps 270 degrees in 54 steps of 5 degrees, so cell 27 stands at -135 + 27 * 5
    // = 0.
    EXPECT_NEAR (pointerAngle (strip, 0), -135.0f, 4.0f);
    EXPECT_NEAR (pointerAngle (strip, 27), 0.0f, 4.0f);
    EXPECT_NEAR (pointerAngle (strip, 54), 135.0f, 4.0f);

    // Neighbouring cells are compared as well: a step must lie between 2 and 8 degrees, so the
    // pointer can neither stall nor turn back within the strip.
    for (int cell = 1; cell < entry ("KnobStripPicture").frameCount; ++cell)
        EXPECT_NEAR (pointerAngle (strip, cell) - pointerAngle (strip, cell - 1), 5.0f, 3.0f) << "cell " << cell;
}

TEST (PictureCatalogue, KnobDiscSitsInEachCellsTopLeftAndTheGapsStayClear)
{
    const auto& e = entry ("KnobStripPicture");
    const auto strip = decode (e);
    for (int k = 0; k < e.frameCount; ++k)
    {
        SCOPED_TRACE (k);
        const auto cell = e.frameBounds (k);
        // (18, 18) is the disc's centre and x 2 lies near its left edge. Both must be opaque.
        EXPECT_EQ (strip.getPixelAt (cell.getX() + 18, 18).getAlpha(), 255);
        EXPECT_EQ (strip.getPixelAt (cell.getX() + 2, 18).getAlpha(), 255);
        // Two 12 pixel squares are tested, in the cell's top right and bottom left, to show that
        // the disc does not reach there.
        EXPECT_TRUE (isClear (strip, { cell.getX() + 44, 0, 12, 12 }));
        EXPECT_TRUE (isClear (strip, { cell.getX(), 44, 12, 12 }));
        // The last cell has no following gap to test.
        if (k + 1 < e.frameCount)
        {
            EXPECT_TRUE (isClear (strip, { cell.getRight(), 0, e.frameStep - e.frameWidth, 56 }));
        }
    }
}

TEST (PictureCatalogue, TwoStateStripsShowTheLitStateInTheSecondFrame)
{
    const auto switches = decode ("SwitchStripPicture");
    // The lit switch must be at least 1.8 times as bright as the unlit one, measured over the top
    // 12 rows.
    EXPECT_GT (meanLuminance (switches, { 20, 0, 20, 12 }), 1.8f * meanLuminance (switches, { 0, 0, 20, 12 }));

    // The LED switch reads its lit frame from x 15: the LED must sit where the unlit one does.
    const auto leds = decode ("LedStripPicture");
    // The lit area is one pixel narrower than the unlit one, so positions are compared through the
    // centre of the covered pixels and not through the edges.
    const juce::Rectangle<int> off (0, 0, 14, 9), lit (15, 0, 13, 9);
    EXPECT_GT (meanLuminance (leds, lit), 1.8f * meanLuminance (leds, off));
    // Finds the mean x weighted by alpha and measured from the area's own left edge, which makes
    // the two frames comparable. The area must contain some visible pixel, or the division is by
    // zero.
    auto centreOfCover = [&leds] (juce::Rectangle<int> area)
    {
        float sum = 0.0f, weighted = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const float a = leds.getPixelAt (x, y).getFloatAlpha();
                sum += a;
                weighted += a * (float) (x - area.getX());
            }
        return weighted / sum;
    };
    EXPECT_NEAR (centreOfCover (lit), centreOfCover (off), 0.5f);

    const auto windowButtons = decode ("WindowButtonsPicture");
    // Row 15 separates the two states: the first takes rows 0 to 14 and the second rows 16 to 29.
    EXPECT_TRUE (isClear (windowButtons, { 0, 15, 54, 1 }));
    // The button zones leave out columns 35 and 36, between the second and third button.
    for (auto zone : { juce::Rectangle<int> (0, 0, 20, 15), { 20, 0, 15, 15 }, { 37, 0, 17, 15 } })
    {
        EXPECT_FALSE (isClear (windowButtons, zone));
        EXPECT_FALSE (isClear (windowButtons, zone.translated (0, 16).withHeight (14)));
    }
}

TEST (PictureCatalogue, ShapeIconsAreSeparatedByBlackRows)
{
    const auto& e = entry ("ShapeIconStripPicture");
    const auto strip = decode (e);
    for (int k = 0; k < e.frameCount; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_GT (meanLuminance (strip, e.frameBounds (k)), 10.0f);
        // Walks the rows between this icon and the next. The limit to the picture's height matters
        // for the last icon, whose step may run past the end.
        for (int y = e.frameBounds (k).getBottom(); y < juce::jmin (e.height, (k + 1) * e.frameStep); ++y)
            EXPECT_EQ (meanLuminance (strip, { 0, y, e.width, 1 }), 0.0f) << "row " << y;
    }
}

TEST (PictureCatalogue, WheelMarkRisesFrameByFrameAndNoFrameSeesItsNeighbour)
{
    const auto& e = entry ("WheelStripPicture");
    const auto strip = decode (e);
    const auto background = strip.getPixelAt (0, 0);
    // Starting at the height, one more than the largest row, lets the first frame pass whatever
    // row its mark is on.
    int previousMark = e.height;
    for (int k = 0; k < e.frameCount; ++k)
    {
        SCOPED_TRACE (k);
        const int x = e.frameBounds (k).getX();
        int mark = 0;
        // Searches column 26 for the brightest row. The strict comparison keeps the upper one of
        // two equally bright rows.
        for (int y = 1; y < e.height; ++y)
            if (luminance (strip.getPixelAt (x + 26, y)) > luminance (strip.getPixelAt (x + 26, mark)))
                mark = y;
        // Rows count from the top, so a smaller row means that the mark has risen.
        EXPECT_LT (mark, previousMark);
        previousMark = mark;

        // The wheel reads 55 columns from each frame start: the edges are plain background.
        for (int column : { 0, 1, 52, 53 })
        {
            // Columns beyond the right end of the strip are skipped, since a frame start plus 53
            // can exceed its width.
            if (x + column >= e.width)
                continue;
            for (int y = 0; y < e.height; ++y)
                ASSERT_EQ (strip.getPixelAt (x + column, y), background) << "column " << column << " row " << y;
        }
    }
}

TEST (PictureCatalogue, StretchedPicturesAreUniformAlongTheirStretch)
{
    // Button faces: the middle (columns 2-11 of the upper half) is stretched sideways.
    for (auto name : { "ButtonFace16Picture", "ButtonFace18Picture", "ButtonFace20Picture", "ButtonFace22Picture" })
    {
        const auto face = decode (name);
        // Columns 3 to 11 must repeat column 2 row by row, so stretching them sideways shows no
        // pattern. The rows may differ from each other.
        for (int y = 0; y < face.getHeight() / 2; ++y)
            for (int x = 3; x < 12; ++x)
                EXPECT_EQ (face.getPixelAt (x, y), face.getPixelAt (2, y)) << name << " " << x << "," << y;
    }

    // The keyboard header spans the strip's width; the scroll bar stretches columns 5-6.
    const auto header = decode ("KeyboardHeaderPicture");
    for (int y = 0; y < header.getHeight(); ++y)
        for (int x = 1; x < header.getWidth(); ++x)
            ASSERT_EQ (header.getPixelAt (x, y), header.getPixelAt (0, y)) << x << "," << y;
    const auto bar = decode ("ScrollBarPicture");
    for (int y = 0; y < 14; ++y)
    {
        EXPECT_EQ (bar.getPixelAt (5, y), bar.getPixelAt (6, y));
        EXPECT_EQ (bar.getPixelAt (5, y).getAlpha(), 255);
    }
}

TEST (PictureCatalogue, BackgroundPicturesAreOpaqueAndTheTileIsSeamless)
{
    for (auto name : { "PanelTilePicture", "EnvelopeGridPicture", "DisplayPanelPicture", "WheelStripPicture",
                       "KeyboardHeaderPicture", "OctaveKeyboardPicture", "ShapeIconStripPicture",
                       "RateSliderPicture", "RateSliderAltPicture", "ListBackgroundPicture",
                       "ButtonFace16Picture", "ButtonFace18Picture", "ButtonFace20Picture", "ButtonFace22Picture" })
    {
        const auto image = decode (name);
        // The result is collected in a flag, which gives one failure per picture instead of one
        // per pixel.
        bool opaque = true;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                opaque = opaque && image.getPixelAt (x, y).getAlpha() == 255;
        EXPECT_TRUE (opaque) << name;
    }

    // Across the tile's wrap-around edges the pixels differ no more than between inner neighbours.
    const auto tile = decode ("PanelTilePicture");
    // Returns the mean brightness difference between two columns over the tile's 100 rows. The row
    // version below does the same for two rows.
    auto columnStep = [&tile] (int a, int b)
    {
        float sum = 0.0f;
        for (int y = 0; y < 100; ++y)
            sum += std::abs (luminance (tile.getPixelAt (a, y)) - luminance (tile.getPixelAt (b, y)));
        return sum / 100.0f;
    };
    auto rowStep = [&tile] (int a, int b)
    {
        float sum = 0.0f;
        for (int x = 0; x < 100; ++x)
            sum += std::abs (luminance (tile.getPixelAt (x, a)) - luminance (tile.getPixelAt (x, b)));
        return sum / 100.0f;
    };
    // Columns 99 and 0 meet when the tile repeats, and 49 and 50 serve as the inner reference. If
    // those differ by 1.0 on average, the seam must stay below 2.0. The added 0.5 keeps a nearly
    // flat tile from failing on a tiny difference.
    EXPECT_LT (columnStep (99, 0), 1.5f * columnStep (49, 50) + 0.5f);
    EXPECT_LT (rowStep (99, 0), 1.5f * rowStep (49, 50) + 0.5f);
}

// Every picture on one sheet, each over a mid-grey cell with its name, for a person to look at.
TEST (PictureCatalogue, ContactSheetOfAllPictures)
{
    const int columns = 4, cellWidth = 480, labelHeight = 16, gap = 8;
    juce::Array<juce::Image> images;
    for (const auto& e : PictureCatalogue::entries())
    {
        auto image = decode (e);
        // Clipping to 480 pixels keeps a long strip inside its column.
        if (image.getWidth() > cellWidth)   // long strips: their first frames only
            image = image.getClippedImage ({ 0, 0, cellWidth, image.getHeight() });
        images.add (image);
    }

    // A row is as tall as its tallest picture plus the label and the gap. The heights are needed
    // first, because the sheet is created at its final size.
    juce::Array<int> rowHeights;
    for (int i = 0; i < images.size(); i += columns)
    {
        int tallest = 0;
        // The last row may hold fewer than four pictures, so the index is limited to the count.
        for (int j = i; j < juce::jmin (i + columns, images.size()); ++j)
            tallest = juce::jmax (tallest, images[j].getHeight());
        rowHeights.add (tallest + labelHeight + gap);
    }
    int sheetHeight = gap;
    for (auto h : rowHeights)
        sheetHeight += h;

    auto sheet = canvas (columns * (cellWidth + gap) + gap, sheetHeight);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff5a5e62));
    g.setFont (juce::Font ("Arial", 12.0f, juce::Font::plain));
    int y = gap;
    for (int i = 0; i < images.size(); ++i)
    {
        const int x = gap + (i % columns) * (cellWidth + gap);
        g.setColour (juce::Colours::white);
        // The images were added in catalogue order, so the same index finds the matching name.
        g.drawText (PictureCatalogue::entries()[(size_t) i].name, x, y, cellWidth, labelHeight, juce::Justification::left);
        g.setColour (juce::Colour (0xff808488));
        g.fillRect (x, y + labelHeight, images[i].getWidth(), images[i].getHeight());
        g.setColour (juce::Colours::black);
        g.drawImageAt (images[i], x, y + labelHeight);
        // y moves down after the fourth picture of a row, by that row's own height.
        if (i % columns == columns - 1)
            y += rowHeights[i / columns];
    }
    writeForViewing (sheet, "pictures_contact_sheet");
    // Only the file's existence is checked. The look of the sheet is left to the viewer.
    EXPECT_TRUE (juce::File (TAVRIN_TEST_OUTPUT_DIR).getChildFile ("pictures_contact_sheet.png").existsAsFile());
}
