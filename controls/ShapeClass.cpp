#include "controls/ShapeClass.h"

namespace
{
constexpr int pictureWidth = 32, pictureHeight = 17;

// One wave drawn for every wave-table shape: the rows of a 32-pixel plot.
constexpr int waveTableRows[pictureWidth] = { 9, 8, 7, 7, 8, 8, 9, 9, 8, 7, 6, 5, 5, 6, 7, 8,
                                              9, 10, 11, 12, 13, 13, 12, 11, 10, 9, 9, 10, 10, 11, 11, 10 };

void drawLines (juce::Graphics& g, std::initializer_list<juce::Line<float>> lines)
{
    for (const auto& line : lines)
        g.drawLine (line, 2.0f);
}
} // namespace

ShapeClass::ShapeClass (int y)
    : baseY (y),
      shapePicture (juce::Image::ARGB, pictureWidth, pictureHeight, true)
{
    setSize (36, 21);
    shapePicture.clear (shapePicture.getBounds(), juce::Colours::black);
}

void ShapeClass::setShape (int newType, int newValue)
{
    type = newType;
    value = newValue;
    renderShape();
    repaint();
}

void ShapeClass::setValue (int newValue)
{
    value = newValue;
    renderShape();
    repaint();
}

void ShapeClass::setScale (float newScale)
{
    scale = newScale;
    setBounds ((int) (baseX * scale), (int) (baseY * scale), (int) (36 * scale), (int) (21 * scale));
}

void ShapeClass::renderShape()
{
    shapePicture.clear (shapePicture.getBounds(), juce::Colours::black);
    juce::Graphics g (shapePicture);
    g.setColour (juce::Colour (0xffe1e1e1));

    if (type == 0)
        drawLines (g, { { 0, 8, 32, 8 } });
    else if (type == 1 || type == 2)
        drawSaw (g);
    else if (type == 3)
        drawPulse (g);
    else if (type == 4)
        drawTriangle (g);
    else if (type >= 5 && type <= 17)
        drawWaveTable (g);
    else if (type >= 18 && type <= 29)
        drawIcon (g);
    else if (type >= 30 && type <= 32)
        drawSlope (g);
}

void ShapeClass::drawSaw (juce::Graphics& g) const
{
    const float m = (float) value * 0.25f;
    drawLines (g, { { 0, 17, m, 0 }, { m, 0, m, 17 }, { m, 17, 32, 0 }, { 32, 0, 32, 17 } });
}

void ShapeClass::drawPulse (juce::Graphics& g) const
{
    const float b = (float) value * 0.2519685f;
    drawLines (g, { { 0, 0, 0, 8 }, { 0, 0, b, 0 }, { b, 0, b, 17 }, { b, 17, 32, 17 }, { 32, 8, 32, 17 } });
}

void ShapeClass::drawTriangle (juce::Graphics& g) const
{
    const float b = (float) value * 0.2519685f;
    const float h = b * 0.5f;
    const float e = (float) (int) ((32.0f - b) * 0.5f + b);
    drawLines (g, { { 0, 8, h, 0 }, { h, 0, b, 8 }, { b, 8, e, 17 }, { e, 17, 32, 8 } });
}

void ShapeClass::drawWaveTable (juce::Graphics& g) const
{
    // The modulation lifts the first half and lowers the second.
    const double d = value * 0.01;
    for (int x = 0; x < pictureWidth; ++x)
    {
        const int y = (int) (x < 16 ? waveTableRows[x] - d : waveTableRows[x] + d);
        g.fillRect (x, y, 1, 1);
        g.fillRect (x, y + 1, 1, 1);
    }
}

void ShapeClass::drawIcon (juce::Graphics& g) const
{
    const int k = type - 18;
    g.setColour (juce::Colours::black);
    g.drawImage (iconStrip, 2, 2, 30, 15, 0, 16 * k, 30, 15);
}

void ShapeClass::drawSlope (juce::Graphics& g) const
{
    const float b = (float) value;
    float leftY = 9.0f - b * 0.0625f, rightY = 9.0f + b * 0.0625f;
    if (b > 64.0f)
    {
        const float k = (b - 64.0f) * 0.125f;
        leftY = 5.0f + k;
        rightY = 13.0f - k;
    }

    juce::Path slope;
    slope.startNewSubPath (0, 16);
    slope.lineTo (0, leftY);
    slope.lineTo (31, rightY);
    slope.lineTo (31, 16);
    slope.closeSubPath();
    g.fillPath (slope);
}

void ShapeClass::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.drawImage (framePicture, 0, 0, (int) (36 * scale), (int) (21 * scale), 0, 0, 36, 21);
    // The offset stays unscaled; only the size follows the scale.
    g.drawImage (shapePicture, 2, 2, (int) (32 * scale), (int) (17 * scale), 0, 0, 32, 17);
}
