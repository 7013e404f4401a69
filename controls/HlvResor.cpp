#include "controls/HlvResor.h"

#include "controls/PictureCatalogue.h"

namespace
{
const juce::Colour opaque { 0xff000000 };
const juce::Colour knobShadow { 0x44000000 };
constexpr int tileSize = 100;
constexpr int knobCellSize = 56;
constexpr int knobCellStep = 58;
constexpr int envelopeWidth = 214, envelopeHeight = 80;
constexpr int whiteKeyWidth = 25, whiteKeyHeight = 152;
constexpr int blackKeyWidth = 16, blackKeyHeight = 100;

// Draws the whole picture stretched into (0, 0, width x scale, height x scale), fully opaque.
void drawWholeScaled (juce::Graphics& g, const juce::Image& picture, int width, int height, float scale)
{
    g.setColour (opaque);
    g.drawImage (picture, 0, 0, (int) ((float) width * scale), (int) ((float) height * scale), 0, 0, width, height);
}
}

HlvResor::HlvResor()
{
    topShadow = PictureCatalogue::fetch ("TopShadowPicture");
    whiteKeyUp = PictureCatalogue::fetch ("WhiteKeyUpPicture");
    whiteKeyDown = PictureCatalogue::fetch ("WhiteKeyDownPicture");
    blackKeyUp = PictureCatalogue::fetch ("BlackKeyUpPicture");
    blackKeyDown = PictureCatalogue::fetch ("BlackKeyDownPicture");
}

juce::ColourGradient HlvResor::makePanelGradient()
{
    return juce::ColourGradient (juce::Colour (0xbb030403), 40.0f, 232.0f,
                                 juce::Colour (0x1ac3c3c3), 1168.0f, 616.0f, false);
}

void HlvResor::loadKnobStrip()
{
    knobStrip = PictureCatalogue::fetch ("KnobStripPicture");
}

// The envelope editors draw the field darkened by the panel gradient. The gradient is painted
// once into a private copy, so the cached picture stays as decoded and rebuilding gives the
// same result every time.
void HlvResor::buildEnvelopeBackground()
{
    const auto grid = PictureCatalogue::fetch ("EnvelopeGridPicture");
    envelopeBackground = grid.createCopy();
    if (! envelopeBackground.isValid())
        return;

    juce::Graphics g (envelopeBackground);
    g.setGradientFill (makePanelGradient());
    g.fillRect (0, 0, envelopeWidth, envelopeHeight);
}

// Rendered once per panel size: the sections then copy their own rectangle of it instead of
// tiling and blending in every paint.
void HlvResor::renderBackground (int width, int height)
{
    // It depends on the size alone, so a layout at the size it has already needs nothing new:
    // this keeps relayouts and later editors of the same size from rendering it again.
    if (width < 1 || height < 1 || (width == panelBackground.getWidth() && height == panelBackground.getHeight()))
        return;

    const auto tile = PictureCatalogue::fetch ("PanelTilePicture");
    // Cleared, so a tile that failed to decode leaves black rather than stale memory.
    panelBackground = juce::Image (juce::Image::RGB, width, height, true);
    juce::Graphics g (panelBackground);

    g.setColour (opaque);
    for (int column = 0; column <= width / tileSize; ++column)
        for (int row = 0; row <= height / tileSize; ++row)
            g.drawImage (tile, column * tileSize, row * tileSize, tileSize, tileSize, 0, 0, tileSize, tileSize);

    g.setGradientFill (makePanelGradient());
    g.fillRect (0, 0, width, height);
}

// Copies the part (x, y, w, h) of the rendered background to the origin of g. Whatever of the
// part lies outside the background is left undrawn, at its place, on every side.
void HlvResor::drawBackgroundPart (juce::Graphics& g, int x, int y, int w, int h) const
{
    const juce::Rectangle<int> part (x, y, w, h);
    const auto source = part.getIntersection (panelBackground.getBounds());
    if (source.isEmpty())
        return;

    const auto destination = source - part.getPosition();
    g.setColour (opaque);
    g.drawImage (panelBackground, destination.getX(), destination.getY(), source.getWidth(), source.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

// The knob's own shadow is drawn first, 7 pixels right of and below the disc's centre at every
// scale; then cell `frame` of the strip, 56 x 56, scaled to 50 x 50 at scale 1.
void HlvResor::drawKnob (juce::Graphics& g, int x, int frame, float scale) const
{
    const int px = (int) ((float) x * scale);
    g.setColour (knobShadow);
    g.fillEllipse ((float) px + scale + 7.0f, scale + 7.0f, 30.0f * scale, 30.0f * scale);

    // A frame outside the strip would read past its last cell.
    const int cell = juce::jlimit (0, knobFrameCount - 1, frame);
    const int size = (int) (50.0f * scale);
    g.setColour (opaque);
    g.drawImage (knobStrip, px, 0, size, size, cell * knobCellStep, 0, knobCellSize, knobCellSize);
}

void HlvResor::drawEnvelopeBackground (juce::Graphics& g, float scale) const
{
    drawWholeScaled (g, envelopeBackground, envelopeWidth, envelopeHeight, scale);
}

void HlvResor::drawWhiteKey (juce::Graphics& g, float scale, bool pressed) const
{
    drawWholeScaled (g, getWhiteKey (pressed), whiteKeyWidth, whiteKeyHeight, scale);
}

void HlvResor::drawBlackKey (juce::Graphics& g, float scale, bool pressed) const
{
    drawWholeScaled (g, getBlackKey (pressed), blackKeyWidth, blackKeyHeight, scale);
}
