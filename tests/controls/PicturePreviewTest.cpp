// Scenes that put the pictures together the way the panels draw them, written to
// TAVRIN_TEST_OUTPUT_DIR for a person to judge whether they look right side by side.
#include "controls/HlvResor.h"
#include "controls/PictureCatalogue.h"
#include "tests/controls/PictureTestSupport.h"

#include <gtest/gtest.h>

using namespace PictureTestSupport;

namespace
{
juce::Image picture (const char* name)
{
    return PictureCatalogue::fetch (name);
}

// JUCE blends an image with the opacity of the current colour, so a solid colour is set first.
// Without it a picture drawn after a translucent fill would come out faint. Scenes that want a
// see-through picture set their own colour and call drawImage directly. The colour stays black
// afterwards.
void drawOpaque (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> destination, juce::Rectangle<int> source)
{
    g.setColour (juce::Colours::black);
    g.drawImage (image, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

void drawWhole (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> destination)
{
    drawOpaque (g, image, destination, image.getBounds());
}

// Changes the context's colour and font and does not put them back, so callers set their colour
// again before the next fill or line. Text too long for its area is shortened with an ellipsis.
void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, float height, juce::Colour colour,
           juce::Justification justification = juce::Justification::centred)
{
    g.setColour (colour);
    g.setFont (juce::Font ("Arial", height, juce::Font::plain));
    g.drawText (s, area, justification, true);
}

// The piano keys as the pad lays them out at scale 1: 38 white keys, black keys by octave offset.
void drawPianoKeys (juce::Graphics& g, const HlvResor& store, juce::Point<int> origin, std::initializer_list<int> pressed)
{
    // An entry of 25 marks a white key; any other entry is the x offset of a black key inside its
    // octave. A black key therefore can't be given an offset of exactly 25, or it would be drawn
    // as white.
    const int blackOffsets[12] = { 25, 15, 25, 44, 25, 25, 90, 25, 116, 25, 142, 25 };
    auto isDown = [&] (int key) { return std::find (pressed.begin(), pressed.end(), key) != pressed.end(); };
    int whiteIndex = 0;
    // White keys go first because the black ones overlap them. The index advances only on white
    // keys, 25 pixels each: key 24 is the fifteenth white key, index 14, so it starts at 350.
    for (int key = 0; key < 65; ++key)
        if (blackOffsets[key % 12] == 25)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (origin.translated (25 * whiteIndex++, 0));
            store.drawWhiteKey (g, 1.0f, isDown (key));
        }
    // An octave is seven white keys, 7 * 25 = 175 pixels. Key 27 is in octave 2 with offset 44, so
    // it lands at 2 * 175 + 44 = 394 from the origin.
    for (int key = 0; key < 65; ++key)
        if (blackOffsets[key % 12] != 25)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (origin.translated (key / 12 * 175 + blackOffsets[key % 12], 0));
            store.drawBlackKey (g, 1.0f, isDown (key));
        }
}
}

// Draws the strip from back to front: background, header, wheels, velocity box, octave picture,
// then the keys. The four pressed keys are two white ones (24 and 31) and two black ones (27 and
// 37), so both kinds are seen down as well as up.
TEST (PicturePreview, KeyboardStrip)
{
    HlvResor store;
    auto strip = canvas (1200, 172);
    juce::Graphics g (strip);
    g.fillAll (juce::Colour (0xff111214));
    drawOpaque (g, picture ("KeyboardHeaderPicture"), { 0, 0, 1200, 20 }, { 0, 0, 100, 20 });
    text (g, "ON-LINE", { 20, 0, 200, 20 }, 12.0f, juce::Colour (0xfff0e5e5), juce::Justification::centredLeft);

    const auto frame = picture ("WheelFramePicture");
    const auto wheels = picture ("WheelStripPicture");
    // Each pair is a wheel's x and its frame number in the strip. Frames start 54 pixels apart, so
    // frame 17 is read from x 918, and its 55 by 200 pixels are shrunk to 31 by 112.
    for (auto [x, wheelFrame] : { std::pair<int, int> { 110, 17 }, { 170, 8 } })
    {
        drawWhole (g, frame, { x - 1, 43, 43, 116 });
        drawOpaque (g, wheels, { x, 45, 31, 112 }, { 54 * wheelFrame, 0, 55, 200 });
    }

    drawOpaque (g, picture ("VelocityBoxPicture"), { 35 + 26, 38 + 16, 27, 13 }, { 0, 0, 27, 13 });
    text (g, "100", { 35 + 26, 38 + 16, 25, 13 }, 11.0f, juce::Colour (0xff76bdd2));
    text (g, "Note Velocity", { 35, 38, 80, 13 }, 10.0f, juce::Colours::white, juce::Justification::centredLeft);
    drawOpaque (g, picture ("OctaveKeyboardPicture"), { 38, 26, 188, 12 }, { 0, 0, 269, 18 });

    drawPianoKeys (g, store, { 232, 20 }, { 24, 27, 31, 37 });
    writeForViewing (strip, "preview_keyboard_strip");

    // The wheel frame is transparent where the wheel sits, so the wheel shows through it.
    EXPECT_TRUE (isClear (frame, { 4, 6, 54, 194 }));
}

TEST (PicturePreview, ParameterPanelSection)
{
    HlvResor store;
    // The knob strip, envelope background and panel background are prepared before anything is
    // drawn from the store. The background is rendered at the size of the canvas, so one
    // drawBackgroundPart call covers the scene.
    store.loadKnobStrip();
    store.buildEnvelopeBackground();
    store.renderBackground (1000, 420);

    auto panel = canvas (1000, 420);
    juce::Graphics g (panel);
    store.drawBackgroundPart (g, 0, 0, 1000, 420);
    g.setColour (juce::Colour (0xbbffffff));
    g.drawImage (picture ("InstrumentLogoPicture"), 762, 6, 232, 42, 0, 0, 464, 84);

    const char* captions[] = { "Cutoff", "Resonance", "Env. Amount", "Attack", "Decay", "Sustain", "Release" };
    for (int i = 0; i < 7; ++i)
    {
        // setOrigin is relative to the current origin, so the state has to be restored after each
        // knob. Otherwise the shifts would add up and the second knob would start at 20 + 88 = 108
        // instead of 88.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (20 + 68 * i, 60);
        store.drawKnob (g, 65 / 2 - 15, 9 * i, 1.0f);
        // The number and the caption are both centred in 65-pixel squares, and the squares start
        // at y 9 and y 22. That puts the caption 13 pixels below the number.
        text (g, juce::String (20 * i), { 0, 9, 65, 65 }, 11.0f, juce::Colours::white);
        text (g, captions[i], { 0, 22, 65, 65 }, 12.0f, juce::Colours::white);
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (520, 50);
        store.drawEnvelopeBackground (g, 1.0f);
    }

    const auto lamps = picture ("SwitchStripPicture");
    // Only the middle switch uses the second lamp picture, at source x 20. Its tint is laid over
    // the lamp afterwards, at 0x33 of 255 or a fifth opacity, so the lamp stays visible beneath
    // it.
    for (int i = 0; i < 3; ++i)
    {
        const int x = 20 + 110 * i;
        drawOpaque (g, lamps, { x + 4, 170, 20, 12 }, { i == 1 ? 20 : 0, 0, 20, 12 });
        if (i == 1)
        {
            g.setColour (juce::Colour (0x33814141));
            g.fillRect (x, 166, 28, 20);
        }
        text (g, "Sync", { x + 32, 166, 80, 20 }, 12.0f, juce::Colours::white, juce::Justification::centredLeft);
    }

    // A 108-wide value menu: the bar is drawn 200 wide and clipped by the control.
    g.saveState();
    g.reduceClipRegion (360, 160, 108, 40);
    drawWhole (g, picture ("MenuBarPicture"), { 360, 166, 200, 18 });
    // The cap ends exactly at the clip edge, 454 + 14 = 468, and is drawn after the bar to cover
    // the place where it is cut off. The clip must be lifted again below, or the rest of the scene
    // would vanish outside this small area.
    drawWhole (g, picture ("MenuCapPicture"), { 360 + 108 - 14, 166, 14, 18 });
    text (g, "Sawtooth", { 360, 166, 108, 18 }, 12.0f, juce::Colour (0xffb6fffd));
    g.restoreState();

    drawWhole (g, picture ("ShapeFramePicture"), { 600, 166, 36, 21 });
    // Icons are 15 rows high but start 16 rows apart, so the fifth one begins at row 64. The
    // two-pixel inset inside the frame matches where ShapeClass places its picture.
    drawOpaque (g, picture ("ShapeIconStripPicture"), { 602, 168, 30, 15 }, { 0, 16 * 4, 30, 15 });

    drawWhole (g, picture ("DisplayPanelPicture"), { 44, 230, 216, 46 });
    text (g, "U1 P 12", { 44 + 9, 234, 104, 14 }, 14.0f, juce::Colour (0xffdddddd), juce::Justification::left);
    text (g, "Glass Harmonics", { 44 + 9, 256, 170, 12 }, 16.0f, juce::Colour (0xffdddddd), juce::Justification::left);
    text (g, "Keys", { 44 + 76, 235, 130, 13 }, 12.0f, juce::Colour (0xffdddddd), juce::Justification::right);
    text (g, "S-16", { 44 + 156, 256, 30, 12 }, 12.0f, juce::Colour (0xffffc2a6));
    text (g, "(A)", { 44 + 190, 256, 20, 12 }, 12.0f, juce::Colour (0xffff5e5e));

    const auto face = picture ("ButtonFace18Picture");
    for (int i = 0; i < 3; ++i)
    {
        // The face is stretched from 9 rows to 18. Its left 70 columns fill the button, then
        // columns 98 and 99 replace the last two pixels, so the button keeps the picture's right
        // edge although it is narrower than the picture. For the first button that edge is at x
        // 368.
        const juce::Rectangle<int> button (300 + 80 * i, 240, 70, 18);
        drawOpaque (g, face, button, { 0, 0, 70, 9 });
        drawOpaque (g, face, button.withX (button.getRight() - 2).withWidth (2), { 98, 0, 2, 9 });
        text (g, i == 0 ? "WRITE" : i == 1 ? "COMPARE" : "LIBRARY", button, 12.0f, juce::Colours::black);
    }

    drawOpaque (g, picture ("ResizeHandlePicture"), { 948, 406, 50, 14 }, { 0, 0, 50, 14 });
    text (g, "100%", { 948, 406, 38, 14 }, 12.0f, juce::Colours::black);
    drawOpaque (g, picture ("WindowButtonsPicture"), { 940, 60, 54, 15 }, { 0, 0, 54, 15 });
    // Replaces just the last button of the strip with its picture from the second row: 940 + 37 =
    // 977, and 977 + 17 meets the strip's right end at 994.
    drawOpaque (g, picture ("WindowButtonsPicture"), { 977, 60, 17, 16 }, { 37, 16, 17, 16 });

    const auto touch = picture ("TouchStripPicture");
    for (int i = 0; i < 2; ++i)
    {
        const int x = 560 + 56 * i;
        drawWhole (g, touch, { x, 250, 36, 130 });
        // Row offsets run from the bottom up, 13 pixels apart, so a larger k is a higher cell. The
        // right column fills five cells on the first strip and six on the second; the left column
        // fills three on both.
        const int rows[] = { 113, 100, 87, 74, 61, 48, 35, 22, 9 };
        for (int k = 0; k < 9; ++k)
        {
            if (k < 5 + i)
            {
                g.setColour (juce::Colour (0xff800000));
                g.fillRect (x + 21, 250 + rows[k], 8, 8);
            }
            if (k < 3)
            {
                g.setColour (juce::Colour (0xffa3a3a3));
                g.fillRect (x + 6, 250 + rows[k], 8, 8);
            }
        }
    }
    drawWhole (g, picture ("PadPicture"), { 700, 270, 90, 90 });
    g.setColour (juce::Colour (0xffc8c8c8));
    g.drawLine (701.0f, 300.0f, 789.0f, 300.0f, 1.0f);
    g.drawLine (750.0f, 271.0f, 750.0f, 359.0f, 1.0f);

    writeForViewing (panel, "preview_parameter_panel");

    // The envelope field is darkened, yet its grid still shows above the field.
    const auto& envelope = store.getEnvelopeBackground();
    // The start values lie outside what the samples can improve on: luminance is at most 255, so
    // the first pixel always replaces 1000. The brightest pixel of grid column 107 must then beat
    // the darkest pixel of column 110 by more than 12.
    float gridPixel = 0.0f, fieldPixel = 1000.0f;
    for (int y = 2; y < 79; ++y)
    {
        gridPixel = juce::jmax (gridPixel, luminance (envelope.getPixelAt (107, y)));
        fieldPixel = juce::jmin (fieldPixel, luminance (envelope.getPixelAt (110, y)));
    }
    EXPECT_GT (gridPixel, fieldPixel + 12.0f);
}

TEST (PicturePreview, AboutBoxLibrarianAndLists)
{
    HlvResor store;
    store.renderBackground (1000, 700);
    auto scene = canvas (1000, 700);
    juce::Graphics g (scene);
    store.drawBackgroundPart (g, 0, 0, 1000, 700);
    // Blends black at 0xaa, two thirds opacity, over the finished background, so it must come
    // before the pictures that should stay bright.
    g.fillAll (juce::Colour (0xaa000000));

    // Integer division gives (250, 86): centred across, with a third of the spare height above.
    // The about picture ends at 86 + 295 = 381 and the logo starts at 86 + 280 = 366, so they
    // share 15 rows, the rows checked at the end of this test.
    const juce::Point<int> box ((1000 - 500) / 2, (700 - 440) / 3);
    drawWhole (g, picture ("AboutPicture"), { box.x, box.y, 467, 295 });
    drawWhole (g, picture ("MakerLogoPicture"), { box.x + 34, box.y + 280, 389, 162 });
    text (g, "Version 2.3.0    - March 12, 2022", { box.x + 50, box.y + 100, 200, 30 }, 15.0f, juce::Colours::white,
          juce::Justification::centredLeft);

    // Program list rows, the grid's scroll thumb and the library list's thumb.
    g.setColour (juce::Colour (0xff141414));
    g.fillRect (20, 20, 200, 400);
    for (int i = 0; i < 8; ++i)
    {
        // Set again for every row because text() leaves its own opaque colour behind. With it the
        // row picture would be drawn solid instead of at a quarter opacity.
        g.setColour (juce::Colour (0x40000000));
        g.drawImage (picture ("GridPanelPicture"), 20, 20 + 46 * i, 200 - 32 - 15, 46, 0, 0, 240, 62);
        text (g, "U1 P " + juce::String (i + 1) + "   Program " + juce::String (i + 1), { 28, 20 + 46 * i, 150, 46 }, 14.0f,
              juce::Colour (0xffdddddd), juce::Justification::centredLeft);
    }
    g.setColour (juce::Colour (0xcc000000));
    g.drawImage (picture ("GridThumbPicture"), 20 + 200 - 32 + 1, 60, 32, 31, 0, 0, 18, 31);
    drawWhole (g, picture ("ListThumbPicture"), { 240, 80, 25, 43 });

    // Librarian buttons, plain and lit, drawn at half size.
    for (int i = 0; i < 2; ++i)
    {
        const juce::Rectangle<int> button (800, 440 + 34 * i, 120, 24);
        drawWhole (g, picture (i == 0 ? "LibButtonBodyPicture" : "LibButtonBodyLitPicture"), button.withWidth (100));
        drawWhole (g, picture (i == 0 ? "LibButtonEndPicture" : "LibButtonEndLitPicture"), button.withX (button.getRight() - 5).withWidth (5));
        text (g, i == 0 ? "IMPORT" : "RENAME", button, 12.0f, juce::Colours::white);
    }

    // Global settings window corner with its close box.
    g.setColour (juce::Colour (0xdd000000));
    g.fillRoundedRectangle (20.0f, 450.0f, 300.0f, 200.0f, 10.0f);
    g.setColour (juce::Colour (0xdd457089));
    g.drawRoundedRectangle (20.0f, 450.0f, 300.0f, 200.0f, 10.0f, 3.0f);
    // Placed 10 pixels in from the window's top and right edges: the box spans x 295 to 310, and
    // the window ends at 320.
    drawWhole (g, picture ("CloseButtonPicture"), { 20 + 300 - 25, 460, 15, 15 });
    text (g, "Global Settings:", { 34, 454, 200, 30 }, 12.0f, juce::Colours::white, juce::Justification::centredLeft);

    writeForViewing (scene, "preview_about_and_lists");

    // The maker's logo leaves the about picture's last rows visible where the two overlap.
    EXPECT_TRUE (isClear (picture ("MakerLogoPicture"), { 0, 0, 389, 15 }));
}
