#pragma once

#include "controls/ClickListeners.h"
#include "controls/FaceButton.h"
#include "controls/hlvbutChangeListener.h"

// Button ids used by several panels.
constexpr int HLVBUT_OK_ID = 1111;
constexpr int HLVBUT_CANCEL_ID = 1113;

/** The push button of the panels. A release inside the button calls every listener, the last
    added first. Message thread only.
*/
class HlvBut : public FaceButton
{
public:
    using FaceButton::FaceButton;

    /** Picks the face for the height; sets the bounds only when applyBounds is true. */
    void setup (int x, int y, int width, int height, bool applyBounds);
    void setPosition (int x, int y);
    void addListener (hlvbutChangeListener* listener);

private:
    void released() override;

    ClickListeners<hlvbutChangeListener> listeners;
    int baseWidth = 0, baseHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HlvBut)
};
