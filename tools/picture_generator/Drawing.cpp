/*
 * Paints the shared building blocks of the control pictures: shaded faces, lamps, knobs, scroll
 * thumbs, lettering and brushed grain. Shapes are layered from back to front, so the order of the
 * drawing calls decides what stays visible. Functions that take a Graphics leave their last colour
 * or gradient set in it, so a caller must choose its own before drawing on. Lettering passes
 * through stages: letters become centre lines on a small grid, these are scaled into a box, and
 * only then stroked to their thickness. The result is either returned as a path or turned into
 * masks and blended onto an image.
 */
#include "Drawing.h"

namespace Drawing
{
void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom, float corner)
{
    // The gradient spans exactly the height of r, so the same colours look steeper on a low shape
    // than on a tall one.
    g.setGradientFill (juce::ColourGradient::vertical (top, r.getY(), bottom, r.getBottom()));
    if (corner > 0.0f)
        g.fillRoundedRectangle (r, corner);
    else
        g.fillRect (r);
}

// Draws a one-pixel edge that fades from light at the top left to dark at the bottom right.
// Passing the darker colour as light makes the face look pushed in.
void bevel (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour light, juce::Colour dark)
{
    g.setGradientFill (juce::ColourGradient (light, r.getX(), r.getY(), dark, r.getRight(), r.getBottom(), false));
    // The stroke is centred on its path, so moving the path in by half a pixel keeps the whole
    // line inside r.
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}

void recess (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour fill)
{
    // This faint white shape is covered again except for its bottom pixel row, which remains as a
    // lit lower lip.
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.fillRoundedRectangle (r, corner);
    const auto inner = r.withTrimmedBottom (1.0f);
    // The darker end is at the top, as if the upper edge cast a shadow into the hollow.
    fillVertical (g, inner, fill.darker (0.6f), fill, corner);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawRoundedRectangle (inner.reduced (0.5f), corner, 1.0f);
}

// Level runs from 0 (off) to 1 (fully lit) and drives the body colour, the glow and the strength
// of the reflection together; values between give a half-lit lamp.
void lamp (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float level)
{
    g.setColour (Palette::edgeDark);
    g.fillRoundedRectangle (r, 2.5f);
    const auto lens = r.reduced (1.5f);
    const auto dim = colour.darker (2.2f).withMultipliedSaturation (0.7f);
    const auto body = dim.interpolatedWith (colour, level);
    // The gradient is radial, from the middle of the lens out to its top-left corner, so the
    // corners are darkest.
    juce::ColourGradient glow (body.brighter (0.35f * level + 0.1f), lens.getCentreX(), lens.getCentreY(),
                               body.darker (0.5f), lens.getX(), lens.getY(), true);
    g.setGradientFill (glow);
    g.fillRoundedRectangle (lens, 1.5f);
    g.setColour (juce::Colours::white.withAlpha (0.10f + 0.25f * level));
    // Reflection on the upper 40 % of the lens. An 18 x 10 lamp has a 15 x 7 lens, and its
    // reflection is 13 x 1.8.
    g.fillRoundedRectangle (lens.withHeight (lens.getHeight() * 0.4f).reduced (1.0f, 0.5f), 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (lens, 1.5f, 0.8f);
}

void roundLed (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float level)
{
    // The rim shows 0.8 pixels all round the lens: radius 3.3 gives a lens 6.6 wide and a rim 8.2
    // wide.
    const auto rim = juce::Rectangle<float> (radius * 2.0f + 1.6f, radius * 2.0f + 1.6f).withCentre (centre);
    g.setColour (Palette::edgeDark);
    g.fillEllipse (rim);
    const auto lens = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    const auto body = colour.darker (2.2f).interpolatedWith (colour, level);
    // The bright point sits 30 % of the radius up and to the left of the centre, which makes the
    // lens look domed.
    g.setGradientFill (juce::ColourGradient (body.brighter (0.6f * level + 0.15f), centre.x - radius * 0.3f, centre.y - radius * 0.3f,
                                             body.darker (0.4f), lens.getRight(), lens.getBottom(), true));
    g.fillEllipse (lens);
}

void scrollThumb (juce::Graphics& g, juce::Rectangle<float> r, float gripSpacing)
{
    // At 45 % of the width the corner radius stays below half the width on a narrow thumb; from
    // about 13.3 pixels upwards the limit of 6 applies.
    const float corner = juce::jmin (6.0f, r.getWidth() * 0.45f);
    fillVertical (g, r, Palette::metalLight, Palette::metalDark, corner);
    g.setColour (juce::Colour (0xff2b2e31));
    g.drawRoundedRectangle (r, corner, 1.0f);
    for (int i = -1; i <= 1; ++i)
    {
        // Rounding down puts each one-pixel line on a whole row, so it stays sharp. With the
        // centre at 20.5 and a spacing of 3 the rows are 17, 20 and 23.
        const float y = std::floor (r.getCentreY() + gripSpacing * (float) i);
        const auto grip = juce::Rectangle<float> (r.getX() + 3.0f, y, r.getWidth() - 6.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRect (grip);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        // The light line directly below the dark one makes the pair read as a groove.
        g.fillRect (grip.translated (0.0f, 1.0f));
    }
}

// Imitates a blur by stacking ever larger translucent ellipses: the middle lies under all six, the
// outermost edge under one. The last is expanded by 5/6 of spread.
void ellipseShadow (juce::Graphics& g, juce::Rectangle<float> r, float spread, float opacity)
{
    const int layers = 6;
    for (int i = 0; i < layers; ++i)
    {
        // Opacity is a nominal strength, not the final alpha. At 0.35 each layer has about 0.093,
        // and six of them add up to about 0.44 in the middle.
        g.setColour (juce::Colours::black.withAlpha (opacity / (float) layers * 1.6f));
        g.fillEllipse (r.expanded (spread * (float) i / (float) layers));
    }
}

static juce::Point<float> onCircle (juce::Point<float> c, float r, float angle)
{
    // Angles are in radians, clockwise from the top: 0 gives the point above the centre, a quarter
    // turn the point to its right.
    return { c.x + r * std::sin (angle), c.y - r * std::cos (angle) };
}

void knob (juce::Graphics& g, juce::Point<float> c, float radius, float angle)
{
    const auto disc = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c);

    // Skirt: brushed aluminium ring lit from the top left, with grip ridges that turn with the knob.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6c7277), disc.getX(), disc.getY(),
                                             juce::Colour (0xff1a1c1e), disc.getRight(), disc.getBottom(), false));
    g.fillEllipse (disc);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    for (int i = 0; i < 30; ++i)
    {
        // The ridges are 12 degrees apart and the first lies at the pointer's angle, so the tick
        // drawn later covers it.
        const float a = angle + juce::MathConstants<float>::twoPi * (float) i / 30.0f;
        g.drawLine (juce::Line<float> (onCircle (c, radius * 0.80f, a), onCircle (c, radius * 0.97f, a)), 0.9f);
    }

    // Cap: dark satin top with a soft highlight towards the light.
    const float capRadius = radius * 0.74f;
    const auto cap = juce::Rectangle<float> (capRadius * 2.0f, capRadius * 2.0f).withCentre (c);
    // The centre of this radial gradient is shifted up and left to agree with the light on the
    // skirt.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4f54), c.x - capRadius * 0.45f, c.y - capRadius * 0.55f,
                                             juce::Colour (0xff151719), cap.getRight(), cap.getBottom(), true));
    g.fillEllipse (cap);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawEllipse (cap, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawEllipse (cap.reduced (1.0f), 0.8f);

    // Pointer line on the cap and a tick on the skirt.
    g.setColour (juce::Colour (0xfff4f4f2));
    // Lengths and widths follow the radius. For a radius of 17.6 the pointer runs from about 3.9
    // to 12 pixels from the centre and is about 2.3 wide.
    g.drawLine (juce::Line<float> (onCircle (c, capRadius * 0.30f, angle), onCircle (c, capRadius * 0.92f, angle)), radius * 0.13f);
    g.drawLine (juce::Line<float> (onCircle (c, radius * 0.80f, angle), onCircle (c, radius * 0.98f, angle)), radius * 0.09f);
}

// Stroke letters on a grid 4 units wide and 6 high (y downwards). Curves are polylines.
static juce::Path arcPoints (float cx, float cy, float rx, float ry, float fromDeg, float toDeg)
{
    // Angles are in degrees, clockwise from the top as in onCircle(), but with separate radii for
    // x and y.
    juce::Path p;
    const int steps = 24;
    // Both ends are included, giving 25 points, so an arc ends exactly where an adjoining stroke
    // can begin.
    for (int i = 0; i <= steps; ++i)
    {
        const float a = juce::degreesToRadians (fromDeg + (toDeg - fromDeg) * (float) i / (float) steps);
        const juce::Point<float> pt (cx + rx * std::sin (a), cy - ry * std::cos (a));
        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }
    return p;
}

// Each call adds a separate sub-path, so a letter can be put together from several strokes that
// are not connected.
static void polyline (juce::Path& p, std::initializer_list<juce::Point<float>> points)
{
    bool first = true;
    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }
}

// Only the characters listed here have a shape. Another one, lower case included, yields an empty
// path but still takes up its letterWidth().
static juce::Path letterSkeleton (juce::juce_wchar c)
{
    juce::Path p;
    switch (c)
    {
        case 'A': polyline (p, { { 0, 6 }, { 2, 0 }, { 4, 6 } }); polyline (p, { { 0.75f, 3.9f }, { 3.25f, 3.9f } }); break;
        case 'E': polyline (p, { { 4, 0 }, { 0, 0 }, { 0, 6 }, { 4, 6 } }); polyline (p, { { 0, 3 }, { 3.2f, 3 } }); break;
        case 'H': polyline (p, { { 0, 0 }, { 0, 6 } }); polyline (p, { { 4, 0 }, { 4, 6 } }); polyline (p, { { 0, 3 }, { 4, 3 } }); break;
        case 'I': polyline (p, { { 0, 0 }, { 0, 6 } }); break;
        case 'L': polyline (p, { { 0, 0 }, { 0, 6 }, { 4, 6 } }); break;
        case 'N': polyline (p, { { 0, 6 }, { 0, 0 }, { 4, 6 }, { 4, 0 } }); break;
        case 'T': polyline (p, { { 0, 0 }, { 4, 0 } }); polyline (p, { { 2, 0 }, { 2, 6 } }); break;
        case 'V': polyline (p, { { 0, 0 }, { 2, 6 }, { 4, 0 } }); break;
        case 'O':
        {
            auto o = arcPoints (2, 3, 2, 3, 0, 360);
            // Closing the ring gives it a join at the top instead of two stroke ends.
            o.closeSubPath();
            p.addPath (o);
            break;
        }
        case 'P':
        case 'R':
        {
            polyline (p, { { 0, 6 }, { 0, 0 }, { 2.4f, 0 } });
            // The half circle runs from (2.4, 0) to (2.4, 3.2) and reaches x = 4 halfway, so it
            // meets the strokes before and after it and fills the letter's full width.
            auto bowl = arcPoints (2.4f, 1.6f, 1.6f, 1.6f, 0, 180);
            p.addPath (bowl);
            polyline (p, { { 2.4f, 3.2f }, { 0, 3.2f } });
            if (c == 'R')
                polyline (p, { { 2.2f, 3.2f }, { 4, 6 } });
            break;
        }
        case '2':
        {
            auto top = arcPoints (2, 1.9f, 2, 1.9f, -80, 125);
            p.addPath (top);
            // The first point repeats the end of the arc, about (3.64, 2.99). Centre, radii and
            // the 125 degrees must change in both places together.
            polyline (p, { { 2 + 2 * std::sin (juce::degreesToRadians (125.0f)), 1.9f - 1.9f * std::cos (juce::degreesToRadians (125.0f)) },
                           { 0, 6 }, { 4, 6 } });
            break;
        }
        default: break;
    }
    return p;
}

static float letterWidth (juce::juce_wchar c)
{
    return c == ' ' ? 1.2f : (c == 'I' ? 0.0f : 4.0f);
}

// Stretches the text to fill the box, with independent scales for x and y. The box must be larger
// than thickness both ways, and the text must add up to more than zero units.
static juce::Path letterSkeletons (const juce::String& text, juce::Rectangle<float> box, float thickness)
{
    const float gap = 1.8f;
    float units = 0.0f;
    for (auto c : text)
        units += letterWidth (c) + gap;
    // The gap counted after the last letter is taken off again: "HI" is 4 + 1.8 + 0 = 5.8 units
    // wide.
    units -= gap;

    const float sx = (box.getWidth() - thickness) / units;
    const float sy = (box.getHeight() - thickness) / 6.0f;
    juce::Path skeleton;
    float x = 0.0f;
    for (auto c : text)
    {
        skeleton.addPath (letterSkeleton (c), juce::AffineTransform::scale (sx, sy)
                                                  .translated (box.getX() + thickness * 0.5f + x * sx, box.getY() + thickness * 0.5f));
        x += letterWidth (c) + gap;
    }
    return skeleton;
}

static juce::Path strokeOf (const juce::Path& skeleton, float thickness)
{
    juce::Path outline;
    // Stroking comes after scaling, so lines are equally thick in both directions however the
    // letters are stretched. Square ends reach half the thickness further and close the corners
    // where separate strokes meet.
    juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::square)
        .createStrokedPath (outline, skeleton);
    return outline;
}

juce::Path letterPath (const juce::String& text, juce::Rectangle<float> box, float thickness)
{
    return strokeOf (letterSkeletons (text, box, thickness), thickness);
}

// Coverage of a path as a one-channel mask of the given size.
static juce::Image maskOf (const juce::Path& path, int width, int height)
{
    // The mask starts out cleared and holds alpha only, so opaque white stores the path's
    // coverage, including its soft edges. Parts of the path outside the given size are cut off.
    juce::Image mask (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (mask);
    g.setColour (juce::Colours::white);
    g.fillPath (path);
    return mask;
}

void hollowLettering (juce::Image& target, const juce::String& text, juce::Rectangle<float> box,
                      float thickness, juce::Colour colour)
{
    // The outline is the ring between a wider and the real stroke of the letters, so strokes
    // that cross or join show no seams inside the letters.
    const float line = juce::jmax (1.5f, thickness * 0.18f);
    // Both strokes use this one skeleton, so the outline is equally wide on either side. It lies
    // outside the real stroke and therefore reaches past the box by the width of line.
    const auto skeleton = letterSkeletons (text, box, thickness);
    const int w = target.getWidth(), h = target.getHeight();
    const auto outer = maskOf (strokeOf (skeleton, thickness + 2.0f * line), w, h);
    const auto inner = maskOf (strokeOf (skeleton, thickness), w, h);

    juce::Image lettering (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        // The inner block ends the pixel access before the finished image is drawn.
        const juce::Image::BitmapData outerPixels (outer, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData innerPixels (inner, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData pixels (lettering, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const float a = outerPixels.getPixelColour (x, y).getFloatAlpha();
                const float b = innerPixels.getPixelColour (x, y).getFloatAlpha();
                // With outer coverage a and inner coverage b, the outline (1, 0) gets full
                // strength, the inside (1, 1) a tint of 0.14, and a half-covered inner edge (1,
                // 0.5) gets 0.57.
                pixels.setPixelColour (x, y, colour.withMultipliedAlpha (a * (1.0f - b) + b * 0.14f));
            }
    }
    juce::Graphics g (target);
    // Drawing the separate image blends the lettering over the target instead of replacing its
    // pixels.
    g.drawImageAt (lettering, 0, 0);
}

void brushedGrain (juce::Image& img, int seed, float strength)
{
    // The seed fixes the sequence, so the same seed and image size repeat the same grain.
    juce::Random random (seed);
    juce::Image::BitmapData pixels (img, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < img.getHeight(); ++y)
    {
        // One offset shared by the whole row makes the horizontal brush lines; the smaller offset
        // per pixel below breaks them up. With strength 0.1 these are at most 0.05 and 0.03 either
        // way.
        const float streak = (random.nextFloat() - 0.5f) * strength;
        for (int x = 0; x < img.getWidth(); ++x)
        {
            const float grain = streak + (random.nextFloat() - 0.5f) * strength * 0.6f;
            const auto c = pixels.getPixelColour (x, y);
            // Fully transparent pixels stay untouched. Their random number has already been drawn,
            // so the grain elsewhere does not depend on where the image is transparent.
            if (c.getAlpha() == 0)
                continue;
            // The sign picks the direction, because both calls expect an amount that is not
            // negative.
            pixels.setPixelColour (x, y, grain >= 0.0f ? c.brighter (grain) : c.darker (-grain));
        }
    }
}
}
