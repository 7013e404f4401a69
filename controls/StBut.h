#pragma once

#include "controls/FaceButton.h"

/** A 100 x 18 state button of the librarian's category list. It looks like an HlvBut and
    announces a release inside it with its change message. Message thread only.
*/
class StBut : public FaceButton,
              public juce::ChangeBroadcaster
{
public:
    using FaceButton::FaceButton;

    void setup();
    void setPosition (int x, int y);

private:
    static constexpr int width = 100, height = 18;

    void released() override { sendChangeMessage(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StBut)
};
