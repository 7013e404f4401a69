#include "controls/KeyOverlay.h"
#include "controls/PianoKey.h"

int KeyOverlay::getKeyAt (int x, int y) const
{
    if (keyCount < 2)
        return -1;

    const bool inBlackKeyBand = y < keys[1]->getHeight();
    int result = inBlackKeyBand ? 0 : -1;

    // In the band every key owns the pixels from its hit edge on (a black key also owns the
    // 2 pixels to its right); below it only the white keys count.
    for (int i = 0; i < keyCount; ++i)
    {
        const auto* key = keys[i];
        if (inBlackKeyBand ? key->hitLeft <= (float) x
                           : (key->isBlack == 0 && key->getX() <= x))
            result = i;
    }
    return result;
}

PianoKey* KeyOverlay::keyAt (const juce::MouseEvent& e) const
{
    const int index = getKeyAt (e.x, e.y);
    return juce::isPositiveAndBelow (index, keyCount) ? keys[index] : nullptr;
}

// The velocity rule reads heights at scale 1, so the click height is brought back to it.
int KeyOverlay::unscaledY (const juce::MouseEvent& e) const
{
    const float scale = keyCount > 0 ? keys[0]->scale : 1.0f;
    return scale > 0.0f ? (int) ((float) e.y / scale) : e.y;
}

void KeyOverlay::mouseDown (const juce::MouseEvent& e)
{
    if (auto* key = keyAt (e))
        key->pressKey (unscaledY (e));
}

// Gliding: a drag event over a key other than the glide key presses that key when no key is
// gliding, otherwise it releases the glide key, so the next drag event presses the new one.
// Mouse-up releases whatever is still down.
void KeyOverlay::mouseDrag (const juce::MouseEvent& e)
{
    const int index = getKeyAt (e.x, e.y);
    if (! juce::isPositiveAndBelow (index, keyCount) || index == glideKey)
        return;

    if (glideKey == -1)
    {
        glideKey = index;
        keys[index]->pressKey (unscaledY (e));
    }
    else
    {
        if (juce::isPositiveAndBelow (glideKey, keyCount))
            keys[glideKey]->releaseKey();
        glideKey = -1;
    }
}

void KeyOverlay::mouseUp (const juce::MouseEvent&)
{
    for (int i = 0; i < keyCount; ++i)
        keys[i]->releaseKey();
}
