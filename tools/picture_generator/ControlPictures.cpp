// Pictures of the parameter controls, buttons, lamps and small widgets.
#include "Drawing.h"
#include "PictureList.h"

namespace ControlPictures
{
using juce::Colour;
using juce::Rectangle;

// Knob film strip: 55 cells 58 pixels apart, the disc (36 x 36) in each cell's top-left corner and
// its shadow below-right; the pointer turns from half past seven (cell 0) to half past four (cell 54).
void knobStrip (juce::Image& img)
{
    juce::Graphics g (img);
    const int cells = 55;
    for (int k = 0; k < cells; ++k)
    {
        const float x = 58.0f * (float) k;
        const auto disc = Rectangle<float> (x + 0.4f, 0.4f, 35.2f, 35.2f);
        // A tight contact shadow: the drawing code adds the knob's cast shadow itself.
        Drawing::ellipseShadow (g, disc.translated (1.5f, 2.0f), 1.5f, 0.35f);
        const float angle = juce::degreesToRadians (-135.0f + 270.0f * (float) k / (float) (cells - 1));
        Drawing::knob (g, disc.getCentre(), disc.getWidth() * 0.5f, angle);
    }
}

// Value menu: a sunken dark field, open at its right end where the cap covers it.
void menuBar (juce::Image& img)
{
    juce::Graphics g (img);
    Drawing::recess (g, { 0.0f, 0.0f, 208.0f, 18.0f }, 3.0f, Colour (0xff1b1f23));
}

void menuCap (juce::Image& img)
{
    juce::Graphics g (img);
    Drawing::recess (g, { -8.0f, 0.0f, 22.0f, 18.0f }, 3.0f, Colour (0xff1b1f23));
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (0.0f, 2.0f, 1.0f, 13.0f);
    juce::Path arrow;
    arrow.addTriangle (3.5f, 7.0f, 10.5f, 7.0f, 7.0f, 11.5f);
    g.setColour (Palette::symbol);
    g.fillPath (arrow);
}

void menuHighlight (juce::Image& img)
{
    juce::Graphics g (img);
    Drawing::fillVertical (g, img.getBounds().toFloat(), juce::Colours::white.withAlpha (0.16f),
                           juce::Colours::white.withAlpha (0.04f), 3.0f);
}

// Lamp of toggles and switches: off frame at x 0, lit frame at x 20.
void switchStrip (juce::Image& img)
{
    juce::Graphics g (img);
    Drawing::lamp (g, { 1.0f, 1.0f, 18.0f, 10.0f }, Palette::lampRed, 0.0f);
    Drawing::lamp (g, { 21.0f, 1.0f, 18.0f, 10.0f }, Palette::lampRed, 1.0f);
}

// Bezel around the 32 x 17 wave-shape window at (2, 2).
void shapeFrame (juce::Image& img)
{
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat();
    Drawing::fillVertical (g, r, Colour (0xff54595e), Colour (0xff1d2022), 3.0f);
    Drawing::bevel (g, r, 3.0f, Colour (0xff7a8086), Palette::edgeDark);
    g.setColour (juce::Colours::black);
    g.fillRect (2, 2, 32, 17);
}

// One cycle of each wavetable shape 18-29, with a dimmer copy a little out of phase behind it:
// the "super" shapes stack several detuned oscillators.
static float waveSample (int icon, float phase)
{
    static const float harmonics[12][8] = {
        { 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.3f, 0.0f },       // Tines
        { 1.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },       // Mellow
        { 1.0f, 0.5f, 0.0f, 0.35f, 0.0f, 0.0f, 0.0f, 0.25f },     // Church
        { 1.0f, 0.0f, 0.15f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },      // Muted
        { 1.0f, 0.8f, 0.6f, 0.45f, 0.3f, 0.2f, 0.0f, 0.0f },      // Nasal
        { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },       // Boing (frequency modulated below)
        { 1.0f, 0.0f, 0.0f, 0.0f, 0.6f, 0.4f, 0.0f, 0.0f },       // Gothic
        { 1.0f, 0.0f, 0.7f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f },       // Ahhh
        { 1.0f, 0.5f, 0.33f, 0.25f, 0.2f, 0.17f, 0.14f, 0.12f },  // Shrill
        { 1.0f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },       // Ohhh
        { 1.0f, -0.5f, 0.33f, -0.25f, 0.2f, -0.17f, 0.14f, -0.12f }, // Buzzz
        { 1.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f },       // Meh
    };
    const float w = juce::MathConstants<float>::twoPi * phase;
    if (icon == 5)
        return std::sin (w + 1.8f * std::sin (2.0f * w));
    float sum = 0.0f;
    for (int h = 0; h < 8; ++h)
        sum += harmonics[icon][h] * std::sin ((float) (h + 1) * w);
    return sum;
}

static juce::Path wavePath (int icon, Rectangle<float> box, float phaseShift)
{
    float peak = 0.001f;
    for (int i = 0; i <= 200; ++i)
        peak = juce::jmax (peak, std::abs (waveSample (icon, (float) i / 200.0f)));

    juce::Path p;
    for (int i = 0; i <= 60; ++i)
    {
        const float t = (float) i / 60.0f;
        const float y = box.getCentreY() - waveSample (icon, t + phaseShift) / peak * box.getHeight() * 0.5f;
        const float x = box.getX() + t * box.getWidth();
        if (i == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }
    return p;
}

void shapeIconStrip (juce::Image& img)
{
    juce::Graphics g (img);
    g.fillAll (juce::Colours::black);
    for (int k = 0; k < 12; ++k)
    {
        const auto box = Rectangle<float> (1.0f, 16.0f * (float) k + 2.0f, 28.0f, 11.0f);
        g.setColour (Colour (0xff7d7d7d));
        g.strokePath (wavePath (k, box, 0.09f), juce::PathStrokeType (1.0f));
        g.setColour (Colour (0xffe1e1e1));
        g.strokePath (wavePath (k, box, 0.0f), juce::PathStrokeType (1.6f));
    }
}

// Rate slider: minus box (x 0-17), lit bar (x 18-182), plus box (x 182-199).
static void arrowBox (juce::Graphics& g, Rectangle<float> r, bool plus, bool pressed)
{
    if (pressed)
        Drawing::fillVertical (g, r, Colour (0xff2a2e31), Colour (0xff4a4f54), 2.0f);
    else
        Drawing::fillVertical (g, r, Colour (0xff686e73), Colour (0xff2c2f32), 2.0f);
    Drawing::bevel (g, r, 2.0f, pressed ? Palette::edgeDark : Colour (0xff8a9095), pressed ? Colour (0xff5a5f64) : Palette::edgeDark);

    const auto c = r.getCentre().translated (pressed ? 0.5f : 0.0f, pressed ? 0.5f : 0.0f);
    g.setColour (pressed ? Colour (0xffb6fffd) : Palette::symbol);
    g.fillRect (Rectangle<float> (8.0f, 2.0f).withCentre (c));
    if (plus)
        g.fillRect (Rectangle<float> (2.0f, 8.0f).withCentre (c));
}

static void rateSliderFace (juce::Image& img, bool pressed)
{
    juce::Graphics g (img);
    g.fillAll (Palette::panelDark);
    const auto bar = Rectangle<float> (18.0f, 1.0f, 164.0f, 16.0f);
    Drawing::fillVertical (g, bar, Colour (0xff3d93ab), Colour (0xff15495a));
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.fillRect (bar.withHeight (1.0f));
    arrowBox (g, { 0.5f, 0.5f, 17.0f, 17.0f }, false, pressed);
    arrowBox (g, { 182.5f, 0.5f, 17.0f, 17.0f }, true, pressed);
}

void rateSlider (juce::Image& img)    { rateSliderFace (img, false); }
void rateSliderAlt (juce::Image& img) { rateSliderFace (img, true); }

// Push-button face. Only the upper half is drawn on screen (stretched to the button's height),
// with 2-pixel end caps and a middle that is stretched sideways; the lower half holds the same
// face pressed. Square and opaque: stretched corners would smear.
void buttonFace (juce::Image& img)
{
    juce::Graphics g (img);
    const float half = (float) (img.getHeight() / 2);
    const auto top = Rectangle<float> (0.0f, 0.0f, (float) img.getWidth(), half);
    Drawing::fillVertical (g, top, Colour (0xffe4e6e8), Colour (0xff9a9fa3));
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.fillRect (top.reduced (2.0f, 0.0f).withTrimmedTop (1.0f).withHeight (1.0f));
    g.setColour (Colour (0xff2b2e31));
    g.drawRect (top, 1.0f);

    const auto bottom = top.translated (0.0f, half);
    Drawing::fillVertical (g, bottom, Colour (0xff7e8388), Colour (0xffb7bbbf));
    g.setColour (Colour (0xff2b2e31));
    g.drawRect (bottom, 1.0f);
}

// LED of the LED switch: off at x 0, lit at x 14. The lit LED sits one pixel further right
// because the switch reads the lit frame from x 15.
void ledStrip (juce::Image& img)
{
    juce::Graphics g (img);
    Drawing::roundLed (g, { 6.5f, 4.5f }, 3.3f, Palette::lampRed, 0.0f);
    Drawing::roundLed (g, { 21.5f, 4.5f }, 3.3f, Palette::lampRed, 1.0f);
}

static void lampPicture (juce::Image& img, Colour colour, float level)
{
    juce::Graphics g (img);
    Drawing::lamp (g, img.getBounds().toFloat().reduced (0.5f), colour, level);
}

void checkOff (juce::Image& img)         { lampPicture (img, Palette::lampCyan, 0.0f); }
void checkOn (juce::Image& img)          { lampPicture (img, Palette::lampCyan, 1.0f); }
void checkPressed (juce::Image& img)     { lampPicture (img, Palette::lampCyan, 0.55f); }
void ledYellowOn (juce::Image& img)      { lampPicture (img, Palette::lampYellow, 1.0f); }
void ledYellowDim (juce::Image& img)     { lampPicture (img, Palette::lampYellow, 0.0f); }
void ledYellowPressed (juce::Image& img) { lampPicture (img, Palette::lampYellow, 0.55f); }
void ledRedOn (juce::Image& img)         { lampPicture (img, Palette::lampRed, 1.0f); }
void ledRedDim (juce::Image& img)        { lampPicture (img, Palette::lampRed, 0.0f); }
void ledRedPressed (juce::Image& img)    { lampPicture (img, Palette::lampRed, 0.55f); }

// Scroll bar: the bar draws columns 5-6 (rows 0-13) stretched, as its face and as its thumb,
// so the face is the same in every column.
void scrollBar (juce::Image& img)
{
    juce::Graphics g (img);
    const auto face = Rectangle<float> (0.0f, 0.0f, 153.0f, 14.0f);
    Drawing::fillVertical (g, face, Colour (0xff6b7176), Colour (0xff2b2e31));
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.fillRect (face.withHeight (1.0f));
    g.setColour (Palette::edgeDark);
    g.fillRect (face.withY (13.0f).withHeight (1.0f));
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect (0.0f, 14.0f, 153.0f, 2.0f);
}

// Row plate of the program list (drawn at a quarter opacity, stretched to each row).
void gridPanel (juce::Image& img)
{
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat().reduced (1.0f);
    Drawing::fillVertical (g, r, Colour (0xffa4adb5), Colour (0xff5a6269), 6.0f);
    Drawing::bevel (g, r, 6.0f, Colour (0xffe0e6ea), Colour (0xff1a1d20));
}

void gridThumb (juce::Image& img)
{
    juce::Graphics g (img);
    Drawing::scrollThumb (g, img.getBounds().toFloat().reduced (1.0f), 3.0f);
}

// Program display: a dark LCD window; slot and category on the top line, the name below.
void displayPanel (juce::Image& img)
{
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat();
    Drawing::fillVertical (g, r, Colour (0xff3d4246), Colour (0xff16181a), 4.0f);
    const auto glass = r.reduced (3.0f);
    Drawing::fillVertical (g, glass, Colour (0xff0a1418), Colour (0xff10222a), 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawRoundedRectangle (glass, 3.0f, 1.2f);
    g.setColour (juce::Colour (0x1c8fd8f0));
    g.fillRect (9.0f, 21.0f, 198.0f, 1.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.07f), glass.getY(),
                                                       juce::Colours::transparentWhite, glass.getY() + 12.0f));
    g.fillRoundedRectangle (glass.reduced (1.0f).withHeight (12.0f), 2.0f);
}

// Panel-size handle: a light face for the percentage text, a grip at the right end.
void resizeHandle (juce::Image& img)
{
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat();
    Drawing::fillVertical (g, r, Colour (0xffd5d8db), Colour (0xff9ba0a4), 3.0f);
    g.setColour (Colour (0xff2b2e31));
    g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        const float x = 39.0f + 3.0f * (float) i;
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (x, 3.0f, 1.0f, 8.0f);
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.fillRect (x + 1.0f, 3.0f, 1.0f, 8.0f);
    }
}

// Window-control strip: minimise, full screen and close; normal row at y 0, highlighted row at y 16.
static void windowButton (juce::Graphics& g, Rectangle<float> r, int symbol, bool hover)
{
    const auto face = hover && symbol == 2 ? Colour (0xffb3362c) : (hover ? Colour (0xff4a5056) : Colour (0xff25282b));
    Drawing::fillVertical (g, r, face.brighter (0.2f), face.darker (0.3f), 2.5f);
    g.setColour (hover ? Colour (0xff8a9197) : Colour (0xff43484d));
    g.drawRoundedRectangle (r.reduced (0.5f), 2.5f, 1.0f);

    const auto c = r.getCentre();
    g.setColour (hover ? juce::Colours::white : Palette::symbol);
    if (symbol == 0)
        g.fillRect (Rectangle<float> (7.0f, 1.6f).withCentre (c.translated (0.0f, 2.0f)));
    else if (symbol == 1)
        g.drawRect (Rectangle<float> (7.0f, 6.0f).withCentre (c), 1.3f);
    else
    {
        g.drawLine (c.x - 3.2f, c.y - 3.2f, c.x + 3.2f, c.y + 3.2f, 1.6f);
        g.drawLine (c.x - 3.2f, c.y + 3.2f, c.x + 3.2f, c.y - 3.2f, 1.6f);
    }
}

void windowButtons (juce::Image& img)
{
    juce::Graphics g (img);
    const float lefts[] = { 3.0f, 21.0f, 39.0f };
    for (int row = 0; row < 2; ++row)
        for (int b = 0; b < 3; ++b)
            windowButton (g, { lefts[b], 16.0f * (float) row + 1.0f, 13.0f, 13.0f }, b, row == 1);
}

// Three round window lamps; the hover picture shows their symbols.
static void windowLightsPicture (juce::Image& img, bool symbols)
{
    juce::Graphics g (img);
    const Colour colours[] = { Colour (0xffd9483e), Colour (0xffdcab3c), Colour (0xff5aa64a) };
    for (int i = 0; i < 3; ++i)
    {
        const juce::Point<float> c (8.5f + 18.0f * (float) i, 8.5f);
        Drawing::roundLed (g, c, 6.5f, colours[i], 0.85f);
        if (! symbols)
            continue;
        g.setColour (juce::Colours::black.withAlpha (0.65f));
        if (i == 0)
        {
            g.drawLine (c.x - 2.5f, c.y - 2.5f, c.x + 2.5f, c.y + 2.5f, 1.3f);
            g.drawLine (c.x - 2.5f, c.y + 2.5f, c.x + 2.5f, c.y - 2.5f, 1.3f);
        }
        else
        {
            g.fillRect (Rectangle<float> (6.0f, 1.3f).withCentre (c));
            if (i == 2)
                g.fillRect (Rectangle<float> (1.3f, 6.0f).withCentre (c));
        }
    }
}

void windowLights (juce::Image& img)      { windowLightsPicture (img, false); }
void windowLightsHover (juce::Image& img) { windowLightsPicture (img, true); }
}
