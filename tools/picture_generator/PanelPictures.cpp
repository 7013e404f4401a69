// Pictures of the panels: background tile, envelope field, logos, about box, lists, librarian buttons.
#include "Drawing.h"
#include "PictureList.h"

namespace PanelPictures
{
using juce::Colour;
using juce::Rectangle;

// Seamless 100 x 100 tile of dark anodised metal: soft blotches made only of waves that repeat
// every 100 pixels, plus brushed grain that has no correlation across the tile's edges.
void panelTile (juce::Image& img)
{
    {
        // The inner block ends this pixel access before brushedGrain works on the same image.
        juce::Image::BitmapData pixels (img, juce::Image::BitmapData::writeOnly);
        const float twoPi = juce::MathConstants<float>::twoPi;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
            {
                const float u = (float) x / 100.0f, v = (float) y / 100.0f;
                // Each wave multiplies u and v by whole numbers, so it completes whole cycles over
                // 100 pixels and meets itself at the tile's edges; a factor such as 1.5 would
                // leave a visible seam. The added phases only shift the blotches. The weights sum
                // to 1, which keeps blotch within -1 to 1.
                const float blotch = 0.5f * std::cos (twoPi * (u + 2.0f * v) + 0.7f)
                                   + 0.3f * std::cos (twoPi * (3.0f * u - v) + 2.1f)
                                   + 0.2f * std::cos (twoPi * (2.0f * u + 3.0f * v) + 4.0f);
                // With blotch between -1 and 1, level runs from 71 to 77, so the blue channel
                // reaches at most 83 and the 8-bit sums cannot wrap.
                const auto level = (juce::uint8) juce::roundToInt (74.0f + 3.0f * blotch);
                pixels.setPixelColour (x, y, Colour (level, (juce::uint8) (level + 3), (juce::uint8) (level + 6)));
            }
    }
    // The seed is fixed so that a later --check run draws the same grain again.
    Drawing::brushedGrain (img, 1, 0.10f);
}

// Envelope field: bright enough that the grid still shows once the panel gradient darkens it.
void envelopeGrid (juce::Image& img)
{
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat();
    Drawing::fillVertical (g, r, Colour (0xff3b444c), Colour (0xff2c333a));

    g.setColour (Colour (0xffb4c2cf));
    for (int i = 1; i < 8; ++i)
    {
        // Seven dotted lines split a width of 213 into eighths: i = 1 gives 26.6, rounded to x 27,
        // and i = 7 gives 186.4, rounded to 186. Both loops use the fixed field size 213 x 79 and
        // do not follow the size of img.
        const int x = juce::roundToInt (213.0f * (float) i / 8.0f);
        for (int y = 2; y < 79; y += 3)
            g.fillRect (x, y, 1, 1);
    }
    for (int j = 1; j < 4; ++j)
    {
        const int y = juce::roundToInt (79.0f * (float) j / 4.0f);
        for (int x = 2; x < 213; x += 3)
            g.fillRect (x, y, 1, 1);
    }
    g.setColour (Colour (0xff75818c));
    // The border comes last: in a 213-pixel-wide picture it covers the final dot of each
    // horizontal line, which falls on column 212.
    g.drawRect (r, 1.0f);
}

void topShadow (juce::Image& img)
{
    juce::Graphics g (img);
    for (int y = 0; y < img.getHeight(); ++y)
    {
        // Fade runs from 1 on the first row to 0 on the last, and squaring it makes the shadow
        // drop quickly at first: halfway down the alpha is 0.25. The height must be at least 2,
        // because height - 1 is the divisor.
        const float fade = 1.0f - (float) y / (float) (img.getHeight() - 1);
        g.setColour (juce::Colours::black.withAlpha (fade * fade));
        g.fillRect (0, y, img.getWidth(), 1);
    }
}

// The instrument's name in white outlined capitals on transparent.
void instrumentLogo (juce::Image& img)
{
    // The text may use only the characters listed at Drawing::letterPath.
    Drawing::hollowLettering (img, "PRO 2", { 8.0f, 6.0f, 448.0f, 72.0f }, 13.0f, juce::Colours::white);
}

// The same box places the letters and spans the gradient, so the shading runs from light to dark
// over the letter height at any size. The gradient stays set as the fill of g, so callers choose a
// colour again before drawing anything else.
static void metalLettering (juce::Graphics& g, const juce::String& text, Rectangle<float> box, float thickness)
{
    const auto path = Drawing::letterPath (text, box, thickness);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xffeef1f3), box.getY(), Colour (0xff8a9196), box.getBottom()));
    g.fillPath (path);
}

// Maker's emblem and name, on transparent; its top rows stay empty where it overlaps the about picture.
void makerLogo (juce::Image& img)
{
    juce::Graphics g (img);
    const juce::Point<float> c (72.0f, 92.0f);
    juce::Path hexagon;
    // The start angle of 30 degrees puts corners at the far left and right and leaves flat edges
    // at top and bottom.
    hexagon.addPolygon (c, 6, 40.0f, juce::MathConstants<float>::pi / 6.0f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xffeef1f3), 52.0f, Colour (0xff7d848a), 132.0f));
    g.strokePath (hexagon, juce::PathStrokeType (5.0f, juce::PathStrokeType::mitered));

    juce::Path wave;
    // Forty segments trace one sine period, from x 50 to x 94. The sine is subtracted because y
    // grows downwards, so the wave rises first, reaching y 80 at i = 10.
    for (int i = 0; i <= 40; ++i)
    {
        const float t = (float) i / 40.0f;
        const juce::Point<float> p (c.x - 22.0f + 44.0f * t, c.y - 12.0f * std::sin (juce::MathConstants<float>::twoPi * t));
        if (i == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }
    g.strokePath (wave, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    metalLettering (g, "HALVANE", { 132.0f, 70.0f, 236.0f, 44.0f }, 7.0f);
    g.setColour (Palette::accent);
    g.fillRect (132.0f, 124.0f, 236.0f, 2.0f);
}

// About box: a panel plate with the title; the version line is written at (50, 100, 200, 30)
// and the maker's logo covers the bottom rows from y 280.
void about (juce::Image& img)
{
    juce::Graphics g (img);
    // The inset of 1 leaves room for the outer half of the 2-pixel outline, which is centred on
    // the edge of r.
    const auto r = img.getBounds().toFloat().reduced (1.0f);
    Drawing::fillVertical (g, r, Colour (0xff2a2f33), Colour (0xff121416), 12.0f);
    g.setColour (Palette::accent);
    g.drawRoundedRectangle (r, 12.0f, 2.0f);

    metalLettering (g, "PRO 2", { 50.0f, 28.0f, 78.0f, 16.0f }, 3.0f);
    Drawing::hollowLettering (img, "TAVRIN", { 50.0f, 52.0f, 300.0f, 44.0f }, 9.0f, juce::Colours::white);
    g.setColour (Palette::accent);
    g.fillRect (50.0f, 140.0f, 367.0f, 2.0f);

    for (int i = 0; i < 5; ++i)
    {
        // Knob centres stand at x 86, 160, 234, 308 and 382, with pointers at -100, -50, 0, 50 and
        // 100 degrees. The shadow is drawn before its knob so that the disc covers it, and only
        // the middle lamp is lit.
        const juce::Point<float> c (86.0f + 74.0f * (float) i, 190.0f);
        const auto disc = Rectangle<float> (36.0f, 36.0f).withCentre (c);
        Drawing::ellipseShadow (g, disc.translated (2.0f, 3.0f), 3.0f, 0.55f);
        Drawing::knob (g, c, 18.0f, juce::degreesToRadians (-100.0f + 50.0f * (float) i));
        Drawing::lamp (g, Rectangle<float> (18.0f, 10.0f).withCentre (c.translated (0.0f, 40.0f)), Palette::lampRed, i == 2 ? 1.0f : 0.0f);
    }
}

void closeButton (juce::Image& img)
{
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat().reduced (1.0f);
    Drawing::fillVertical (g, r, Colour (0xff454b50), Colour (0xff1a1c1f), 14.0f);
    g.setColour (Colour (0xff7a8288));
    g.drawEllipse (r.reduced (0.75f), 1.5f);
    g.setColour (Colour (0xffe3e7ea));
    // The cross is centred on (15, 15), which is the middle of a 30 x 30 picture.
    g.drawLine (9.0f, 9.0f, 21.0f, 21.0f, 3.0f);
    g.drawLine (9.0f, 21.0f, 21.0f, 9.0f, 3.0f);
}

void listLine (juce::Image& img)
{
    juce::Graphics g (img);
    g.setColour (Palette::edgeDark);
    g.fillRect (0, 0, img.getWidth(), 1);
    g.setColour (Colour (0xff3a3e42));
    g.fillRect (0, 1, img.getWidth(), 1);
    g.setColour (Colour (0xff1e2124));
    g.fillRect (0, 2, img.getWidth(), 1);
}

void listTrack (juce::Image& img)
{
    juce::Graphics g (img);
    Drawing::recess (g, img.getBounds().toFloat().reduced (2.0f, 0.0f), 6.0f, Colour (0xff1b1e21));
}

void listBackground (juce::Image& img)
{
    {
        // This Graphics ends with its block before the grain is applied, and a second one draws
        // the bevel afterwards so that its edge lines stay free of grain.
        juce::Graphics g (img);
        const auto r = img.getBounds().toFloat();
        Drawing::fillVertical (g, r, Colour (0xff25292c), Colour (0xff181a1c));
    }
    Drawing::brushedGrain (img, 2, 0.06f);
    juce::Graphics g (img);
    Drawing::bevel (g, img.getBounds().toFloat(), 0.0f, Palette::edgeDark, Palette::edgeLight);
}

void listThumb (juce::Image& img)
{
    juce::Graphics g (img);
    Drawing::scrollThumb (g, img.getBounds().toFloat().reduced (1.0f), 4.0f);
}

// Librarian button, drawn at half size: a flat face with a one-pixel bevel at picture scale.
struct LibFace { Colour face, left, top; };
static const LibFace plainFace { Colour (29, 29, 29), Colour (51, 51, 51), Colour (39, 39, 39) };
static const LibFace litFace   { Colour (31, 66, 84), Colour (82, 136, 162), Colour (58, 104, 128) };

// Order matters at the corners: the left edge overwrites the top line's first pixel, and the
// bottom line overwrites the left edge's last one. There is no right edge, as the end piece starts
// in the same face colour.
static void libButtonBody (juce::Image& img, const LibFace& f)
{
    juce::Graphics g (img);
    g.fillAll (f.face);
    g.setColour (f.top);
    g.fillRect (0, 0, img.getWidth(), 1);
    g.setColour (f.left);
    g.fillRect (0, 0, 1, img.getHeight());
    g.setColour (Colour (3, 3, 3));
    g.fillRect (0, img.getHeight() - 1, img.getWidth(), 1);
}

// The top line stops two pixels short, and the black columns drawn last close the right side over
// the bottom line too.
static void libButtonEnd (juce::Image& img, const LibFace& f)
{
    juce::Graphics g (img);
    g.setGradientFill (juce::ColourGradient::horizontal (f.face, 0.0f, juce::Colours::black, (float) img.getWidth()));
    g.fillAll();
    g.setColour (f.top);
    g.fillRect (0, 0, img.getWidth() - 2, 1);
    g.setColour (Colour (3, 3, 3));
    g.fillRect (0, img.getHeight() - 1, img.getWidth(), 1);
    g.setColour (juce::Colours::black);
    g.fillRect (img.getWidth() - 2, 0, 2, img.getHeight());
}

// The one-argument overloads match PictureRecipe's paint pointer and pass a palette to the static
// ones. Plain and lit share all geometry and differ only in colours.
void libButtonBody (juce::Image& img)    { libButtonBody (img, plainFace); }
void libButtonEnd (juce::Image& img)     { libButtonEnd (img, plainFace); }
void libButtonBodyLit (juce::Image& img) { libButtonBody (img, litFace); }
void libButtonEndLit (juce::Image& img)  { libButtonEnd (img, litFace); }

void glowOverlay (juce::Image& img)
{
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat();
    // The radial gradient reaches full transparency at half the picture's height from the centre,
    // so in a wide picture the ellipse's outer sides add nothing.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.3f), r.getCentreX(), r.getCentreY(),
                                             juce::Colours::transparentWhite, r.getCentreX(), r.getY(), true));
    g.fillEllipse (r);
}
}
