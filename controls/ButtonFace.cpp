#include "controls/ButtonFace.h"
#include "TavrinData.h"

juce::Image ButtonFace::forHeight (int height)
{
    if (height < 17)
        return juce::ImageCache::getFromMemory (TavrinData::ButtonFace16Picture_png, TavrinData::ButtonFace16Picture_pngSize);
    if (height <= 18)
        return juce::ImageCache::getFromMemory (TavrinData::ButtonFace18Picture_png, TavrinData::ButtonFace18Picture_pngSize);
    if (height <= 20)
        return juce::ImageCache::getFromMemory (TavrinData::ButtonFace20Picture_png, TavrinData::ButtonFace20Picture_pngSize);
    return juce::ImageCache::getFromMemory (TavrinData::ButtonFace22Picture_png, TavrinData::ButtonFace22Picture_pngSize);
}

void ButtonFace::paint (juce::Graphics& g, int w, int h, const juce::String& caption, bool hover, bool pressed) const
{
    // Only the upper half of the picture is used, stretched to the button's height.
    const int half = picture.getHeight() / 2;
    const int dy = (int) ((float) (h - faceHeight) * 0.5f);

    g.setColour (juce::Colours::black);
    if (w < 100)
    {
        g.drawImage (picture, 0, dy, w, h, 0, 0, w, half);
    }
    else
    {
        g.drawImage (picture, 0, dy, w, h, 2, 0, 10, half);
        g.drawImage (picture, 0, dy, 2, h, 0, 0, 2, half);
    }
    g.drawImage (picture, w - 2, dy, 2, h, 98, 0, 2, half);

    if (hover)
        g.fillAll (juce::Colour (0x11000000));
    if (pressed)
        g.fillAll (juce::Colour (0x22000000));

    g.setFont (juce::Font ("Arial", fontSize, juce::Font::plain));
    g.setColour (pressed ? pressedTextColour : textColour);
    g.drawText (caption, 0, 0, w, h, juce::Justification::centred, false);
}
