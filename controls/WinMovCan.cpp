/*
 * Maps mouse positions in a strip of window buttons to codes, highlights the button under the
 * mouse and reports clicks to listeners. The two constructor flags choose the layout, and the
 * handlers and paint branch on it. In the three-button strip a press stores its code, and the
 * release reports only if it ends on the same button.
 */
#include "controls/WinMovCan.h"

WinMovCan::WinMovCan (bool three, bool maximise)
    : threeButtons (three), withMaximise (maximise)
{
    setSize (isCloseStrip() ? 17 : 54, 30);
}

void WinMovCan::addListener (winToolListener* listener)
{
    listeners.add (listener);
}

void WinMovCan::notifyListeners (int code)
{
    // A listener may delete the strip during this call, so mouseUp touches no member after it.
    listeners.callFrom (*this, [this, code] (winToolListener& l) { l.winToolClicked (this, code); });
}

int WinMovCan::zoneCode (int x) const
{
    if (isCloseStrip())
        return WINMOV_CLOSE;
    if (x < leftZoneEnd)
        return WINMOV_MINIMISE;
    // With three buttons, x 0-19 is minimise, 20-37 full screen and 38 upwards close.
    return x <= rightZoneStart ? WINMOV_FULLSCREEN : WINMOV_CLOSE;
}

bool WinMovCan::isHighlighted (int code) const
{
    // The codes are consecutive from WINMOV_MINIMISE, so 120, 121 and 122 become indices 0, 1 and
    // 2; other codes count as not highlighted.
    const int index = code - WINMOV_MINIMISE;
    return index >= 0 && index < 3 && hover[index];
}

void WinMovCan::highlight (int code)
{
    // Saves a repaint for each mouse move within the same button.
    if (isHighlighted (code))
        return;

    for (int i = 0; i < 3; ++i)
        hover[i] = i == code - WINMOV_MINIMISE;
    repaint();
}

void WinMovCan::mouseMove (const juce::MouseEvent& e)
{
    if (isThreeButtonStrip() || isCloseStrip())
        highlight (zoneCode (e.x));
}

void WinMovCan::mouseExit (const juce::MouseEvent&)
{
    hover[0] = hover[1] = hover[2] = false;
    repaint();
}

void WinMovCan::mouseDown (const juce::MouseEvent& e)
{
    if (isThreeButtonStrip() || isCloseStrip())
        pressCode = zoneCode (e.x);
}

void WinMovCan::mouseUp (const juce::MouseEvent& e)
{
    if (isCloseStrip())
    {
        // The lone close button closes on every release, wherever it ends.
        notifyListeners (WINMOV_CLOSE);
        return;
    }

    // The release must be inside the strip, because zoneCode gives a code for x values outside it
    // too.
    if (! isThreeButtonStrip() || e.x < 0 || e.x > getWidth() || e.y < 0 || e.y > getHeight())
        return;

    if (const int releaseCode = zoneCode (e.x); releaseCode == pressCode)
        notifyListeners (releaseCode);
}

void WinMovCan::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);

    if (isCloseStrip())
    {
        g.drawImage (buttonsPicture, 0, 0, 17, 15, 36, 0, 17, 15);
        return;
    }

    if (! isThreeButtonStrip())
        return;

    g.drawImage (buttonsPicture, 0, 0, 54, 15, 0, 0, 54, 15);

    // The highlighted row, one button wide; its last row lies past the picture and is clipped.
    struct Zone { int x, width; };
    constexpr Zone zones[3] = { { 0, 20 }, { 20, 15 }, { 37, 17 } };
    for (int i = 0; i < 3; ++i)
        if (hover[i])
            g.drawImage (buttonsPicture, zones[i].x, 0, zones[i].width, 16,
                         zones[i].x, 16, zones[i].width, 16);
}
