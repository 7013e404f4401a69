/*
 * Draws a button from one picture and answers whether its caption fits. Painting goes from the
 * face to the end caps, then the hover and press shades, then the caption, so the shades never
 * darken the text. The fit test uses the same font, box and justification as painting, so they
 * must change together.
 */
#include "controls/ButtonFace.h"
#include "controls/CaptionText.h"

LazyPicture ButtonFace::forHeight (int height)
{
    if (height < 17)
        return LazyPicture ("ButtonFace16Picture");
    if (height <= 18)
        return LazyPicture ("ButtonFace18Picture");
    if (height <= 20)
        return LazyPicture ("ButtonFace20Picture");
    return LazyPicture ("ButtonFace22Picture");
}

void ButtonFace::paint (juce::Graphics& g, int w, int h, const juce::String& caption, bool hover, bool pressed) const
{
    // Only the upper half of the picture is used, stretched to the button's height.
    const int half = picture.get().getHeight() / 2;
    // The cast drops the fraction: with faceHeight 18, a height of 23 gives 2.5 and so 2.
    const int dy = (int) ((float) (h - faceHeight) * 0.5f);

    g.setColour (juce::Colours::black);
    if (w < 100)
    {
        // Columns are copied one to one here, so the left cap comes along and just the right one
        // is still to be laid over.
        g.drawImage (picture, 0, dy, w, h, 0, 0, w, half);
    }
    else
    {
        // Columns 2 to 11 are stretched over the full width, so the caps must be drawn after this.
        g.drawImage (picture, 0, dy, w, h, 2, 0, 10, half);
        g.drawImage (picture, 0, dy, 2, h, 0, 0, 2, half);
    }
    g.drawImage (picture, w - 2, dy, 2, h, 98, 0, 2, half);

    if (hover)
        g.fillAll (juce::Colour (0x11000000));
    if (pressed)
        g.fillAll (juce::Colour (0x22000000));

    g.setFont (font());
    g.setColour (pressed ? pressedTextColour : textColour);
    CaptionText::draw (g, caption, { 0, 0, w, h }, juce::Justification::centred);
}

bool ButtonFace::fits (const juce::String& caption, int width, int height) const
{
    return CaptionText::fits (font(), caption, { 0, 0, width, height }, juce::Justification::centred);
}

float ButtonFace::captionWidth (const juce::String& caption) const
{
    return font().getStringWidthFloat (caption);
}

juce::Font ButtonFace::font() const
{
    return juce::Font ("Arial", fontSize, juce::Font::plain);
}
