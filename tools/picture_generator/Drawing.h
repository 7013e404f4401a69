#pragma once

#include <juce_graphics/juce_graphics.h>

// Shared palette and drawing helpers, so every picture comes out in the same panel style.
namespace Palette
{
    const juce::Colour panelDark   { 0xff17191b };
    const juce::Colour edgeLight   { 0xff4d5257 };
    const juce::Colour edgeDark    { 0xff07080a };
    const juce::Colour metalLight  { 0xffd9dcdf };
    const juce::Colour metalDark   { 0xff8e9397 };
    const juce::Colour symbol      { 0xffc4c9cd };
    const juce::Colour accent      { 0xff457089 };
    const juce::Colour lampRed     { 0xffff3d2e };
    const juce::Colour lampCyan    { 0xff46d2f0 };
    const juce::Colour lampYellow  { 0xffffc933 };
    const juce::Colour keyboardBed { 0xff111214 };
}

namespace Drawing
{
    // Fills r with a vertical gradient from top to bottom.
    void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom, float corner = 0.0f);

    // One-pixel light edge along the top and left, dark edge along the bottom and right.
    void bevel (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour light, juce::Colour dark);

    // A sunken field: dark fill, shadowed top edge, faint highlight below.
    void recess (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour fill);

    // A rectangular lamp lens; level 0 is off, 1 fully lit, values between a partial glow.
    void lamp (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float level);

    // A round LED of the given radius; level as for lamp.
    void roundLed (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float level);

    // A rounded metal scroll thumb with three grip lines the given distance apart.
    void scrollThumb (juce::Graphics& g, juce::Rectangle<float> r, float gripSpacing);

    // Soft drop shadow under an ellipse, built from stacked translucent discs.
    void ellipseShadow (juce::Graphics& g, juce::Rectangle<float> r, float spread, float opacity);

    // A knob disc of the given radius whose pointer stands at angle (radians, clockwise from straight up).
    void knob (juce::Graphics& g, juce::Point<float> centre, float radius, float angle);

    // Outline of text in the generator's own stroke letters (A E H I L N O P R T V 2 and space),
    // so no system font is involved and the output is the same on every machine.
    juce::Path letterPath (const juce::String& text, juce::Rectangle<float> box, float thickness);

    // Hollow capitals: the letters' outline stroked, with a faint fill inside.
    void hollowLettering (juce::Image& target, const juce::String& text, juce::Rectangle<float> box,
                          float thickness, juce::Colour colour);

    // Adds fine brushed-metal grain to every pixel of img (deterministic for a given seed).
    void brushedGrain (juce::Image& img, int seed, float strength);
}
