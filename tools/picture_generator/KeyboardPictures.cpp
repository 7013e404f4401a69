// Pictures of the keyboard strip: piano keys, wheels, touch strips, X/Y pad and small parts.
#include "Drawing.h"
#include "PictureList.h"

namespace KeyboardPictures
{
using juce::Colour;
using juce::Rectangle;

static juce::Path keyOutline (Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, corner, false, false, true, true);
    return p;
}

// Ivory key; a pressed key is tinted cool, shows a shorter front lip and a deeper shadow from
// the panel above.
static void whiteKey (juce::Image& img, bool pressed)
{
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat();
    const auto outline = keyOutline (r, 3.0f);
    g.setGradientFill (juce::ColourGradient::vertical (pressed ? Colour (0xffb9c3ca) : Colour (0xffe6e6e1), 0.0f,
                                                       pressed ? Colour (0xffd3dce2) : Colour (0xfffbfbf8), r.getBottom()));
    g.fillPath (outline);

    const float lipTop = pressed ? 148.0f : 143.0f;
    g.saveState();
    g.reduceClipRegion (outline);
    Drawing::fillVertical (g, r.withTop (lipTop), Colour (0xffd9d9d4), Colour (0xffa9aaa6));
    g.setColour (Colour (0xff9a9b97));
    g.fillRect (0.0f, lipTop, r.getWidth(), 1.0f);
    const float shadow = pressed ? 18.0f : 9.0f;
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (pressed ? 0.6f : 0.45f), 0.0f,
                                                       juce::Colours::transparentBlack, shadow));
    g.fillRect (r.withHeight (shadow));
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.fillRect (0.0f, 0.0f, 1.0f, lipTop);
    g.setColour (Colour (0xff5d6063));
    g.fillRect (r.getRight() - 1.0f, 0.0f, 1.0f, r.getHeight());
    g.restoreState();
}

static void blackKey (juce::Image& img, bool pressed)
{
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat();
    const auto outline = keyOutline (r, 2.0f);
    g.setColour (pressed ? Colour (0xff25292d) : Colour (0xff0e0f10));
    g.fillPath (outline);

    g.saveState();
    g.reduceClipRegion (outline);
    const float front = pressed ? 93.0f : 86.0f;
    g.setGradientFill (juce::ColourGradient::horizontal (Colour (0xff45494d), 0.0f, Colour (0x0045494d), 3.0f));
    g.fillRect (r.withBottom (front));
    g.setGradientFill (juce::ColourGradient::horizontal (Colour (0x00303336), r.getRight() - 3.0f, Colour (0xff303336), r.getRight()));
    g.fillRect (r.withBottom (front));
    g.setColour (juce::Colours::white.withAlpha (pressed ? 0.06f : 0.11f));
    g.fillRoundedRectangle (4.0f, 6.0f, 3.0f, front - 14.0f, 1.5f);
    Drawing::fillVertical (g, r.withTop (front), Colour (0xff585c60), Colour (0xff1b1d1f));
    g.setColour (juce::Colours::black);
    g.fillRect (0.0f, front, r.getWidth(), 1.0f);
    g.restoreState();
}

void whiteKeyUp (juce::Image& img)   { whiteKey (img, false); }
void whiteKeyDown (juce::Image& img) { whiteKey (img, true); }
void blackKeyUp (juce::Image& img)   { blackKey (img, false); }
void blackKeyDown (juce::Image& img) { blackKey (img, true); }

// Touch strip: a dark ribbon with the sockets of its two lamp columns (pressure at x 6,
// position at x 21, nine rows), over which the strip draws its lit lamps.
void touchStrip (juce::Image& img)
{
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat();
    Drawing::fillVertical (g, r, Colour (0xff24282b), Colour (0xff141618), 4.0f);
    Drawing::bevel (g, r, 4.0f, Palette::edgeLight, Palette::edgeDark);

    const int rows[] = { 113, 100, 87, 74, 61, 48, 35, 22, 9 };
    for (int column : { 6, 21 })
        for (int y : rows)
        {
            const auto socket = Rectangle<float> ((float) column, (float) y, 8.0f, 8.0f);
            g.setColour (Palette::edgeDark);
            g.fillRect (socket.expanded (1.0f));
            Drawing::fillVertical (g, socket, Colour (0xff0c0d0e), Colour (0xff25292c));
        }
}

// X/Y pad: an 88-pixel square field with a faint grid under the cross-hair.
void pad (juce::Image& img)
{
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat();
    Drawing::fillVertical (g, r, Colour (0xff22272a), Colour (0xff111315), 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    for (int i = 1; i < 8; ++i)
    {
        const float p = 1.0f + 11.0f * (float) i;
        g.fillRect (p, 2.0f, 1.0f, 86.0f);
        g.fillRect (2.0f, p, 86.0f, 1.0f);
    }
    Drawing::bevel (g, r, 3.0f, Palette::edgeDark, Palette::edgeLight);
}

// Wheel film strip: 35 frames 54 pixels apart. Each frame keeps its outer columns in the
// strip's background colour, because the wheel reads 55 pixels from each frame start.
static void wheelFrameAt (juce::Graphics& g, float x0, float rotation)
{
    const float top = 3.0f, bottom = 197.0f, left = x0 + 6.0f, width = 40.0f;
    const float cy = (top + bottom) * 0.5f, radius = (bottom - top) * 0.5f;

    g.setColour (Palette::edgeDark);
    g.fillRect (left - 2.0f, top - 2.0f, width + 4.0f, bottom - top + 4.0f);

    for (int y = (int) top; y < (int) bottom; ++y)
    {
        const float s = juce::jlimit (-1.0f, 1.0f, (cy - ((float) y + 0.5f)) / radius);
        const float light = std::sqrt (1.0f - s * s) * (0.8f + 0.2f * s);
        g.setColour (Colour (0xff3a3e42).withMultipliedBrightness (0.25f + 0.85f * light));
        g.fillRect (left, (float) y, width, 1.0f);
    }

    // Grip ridges every 12 degrees, turning with the wheel, and the white position mark.
    for (int i = -8; i <= 8; ++i)
    {
        const float a = rotation + juce::degreesToRadians (12.0f * (float) i + 6.0f);
        if (std::abs (a) > juce::degreesToRadians (84.0f))
            continue;
        const float y = cy - radius * std::sin (a);
        const float depth = std::cos (a);
        g.setColour (juce::Colours::black.withAlpha (0.7f * depth));
        g.fillRect (left, y, width, 1.6f * depth + 0.4f);
        g.setColour (juce::Colours::white.withAlpha (0.12f * depth));
        g.fillRect (left, y - 1.0f, width, 1.0f);
    }
    const float markY = cy - radius * std::sin (rotation);
    const float markHeight = 6.0f * std::cos (rotation);
    g.setColour (Colour (0xffe8e8e6));
    g.fillRect (left + 2.0f, markY - markHeight * 0.5f, width - 4.0f, markHeight);

    g.setGradientFill (juce::ColourGradient::horizontal (juce::Colours::black.withAlpha (0.5f), left,
                                                         juce::Colours::transparentBlack, left + 9.0f));
    g.fillRect (left, top, 9.0f, bottom - top);
    g.setGradientFill (juce::ColourGradient::horizontal (juce::Colours::transparentBlack, left + width - 9.0f,
                                                         juce::Colours::black.withAlpha (0.55f), left + width));
    g.fillRect (left + width - 9.0f, top, 9.0f, bottom - top);
}

void wheelStrip (juce::Image& img)
{
    juce::Graphics g (img);
    g.fillAll (Palette::keyboardBed);
    for (int k = 0; k < 35; ++k)
        wheelFrameAt (g, 54.0f * (float) k, juce::degreesToRadians (3.0f * (float) (k - 17)));
}

// Frame around a wheel: the wheel covers x 2-60, y 3-203 of it; the rim shows around the
// wheel and the drop shadow to its right.
void wheelFrame (juce::Image& img)
{
    juce::Graphics g (img);
    g.setGradientFill (juce::ColourGradient::horizontal (juce::Colours::black.withAlpha (0.6f), 62.0f,
                                                         juce::Colours::transparentBlack, 80.0f));
    g.fillRoundedRectangle (60.0f, 8.0f, 21.0f, 196.0f, 6.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff5a6065), 0.0f, 0.0f, Colour (0xff0a0b0c), 62.0f, 206.0f, false));
    g.drawRoundedRectangle (1.0f, 1.0f, 61.0f, 204.0f, 4.0f, 2.0f);
}

// Top band of the keyboard strip; stretched sideways, so it only varies from top to bottom.
void keyboardHeader (juce::Image& img)
{
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat();
    Drawing::fillVertical (g, r, Colour (0xff363a3e), Colour (0xff1a1c1f));
    g.setColour (Colour (0xff5e6368));
    g.fillRect (r.withHeight (1.0f));
    g.setColour (Palette::edgeDark);
    g.fillRect (r.withTop (r.getBottom() - 1.0f));
}

void velocityBox (juce::Image& img)
{
    juce::Graphics g (img);
    Drawing::recess (g, img.getBounds().toFloat(), 2.0f, Colour (0xff10181c));
}

// Miniature keyboard of the whole note range, 25 pixels an octave.
void octaveKeyboard (juce::Image& img)
{
    juce::Graphics g (img);
    g.fillAll (juce::Colours::black);
    const float white = 25.0f / 7.0f;
    for (int i = 0; (float) i * white < (float) img.getWidth(); ++i)
        Drawing::fillVertical (g, { (float) i * white, 0.0f, white - 0.7f, 17.0f }, Colour (0xffbfc3c6), Colour (0xffe8eaeb), 1.0f);

    const int blackAfterWhite[] = { 1, 2, 4, 5, 6 };
    for (int octave = 0; (float) octave * 25.0f < (float) img.getWidth(); ++octave)
        for (int w : blackAfterWhite)
            Drawing::fillVertical (g, { 25.0f * (float) octave + (float) w * white - 1.2f, 0.0f, 2.4f, 10.0f },
                                   Colour (0xff2c2f32), Colour (0xff0c0d0e));

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.45f), 0.0f,
                                                       juce::Colours::transparentBlack, 4.0f));
    g.fillRect (0, 0, img.getWidth(), 4);
}
}
