#pragma once

#include "controls/HlvBut.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The progress box shown while programs arrive from the instrument: a layer over the whole main
    panel with a bar that fills as programs arrive, the location of the program just received
    under it and a CANCEL button (id 999) whose click the owner handles. The owner makes it modal
    and always on top, and deletes it when the transfer ends or is cancelled. Message thread only.
*/
class ProgBar : public juce::Component
{
public:
    static constexpr int cancelButtonId = 999;

    ProgBar (int width, int height);

    /** Shows the index (clamped to 0-100) of the program just received and its location text. */
    void setProgress (int newValue, const juce::String& newText);
    /** Tells why the transfer stopped, in a wider text over the bar, which stays where it got to. */
    void showFailure (const juce::String& message);
    void close();

    int getValue() const                { return value; }
    const juce::String& getText() const { return text; }

    const std::unique_ptr<HlvBut> cancelButton = std::make_unique<HlvBut> ("CANCEL", cancelButtonId);
    const std::unique_ptr<juce::Label> label = std::make_unique<juce::Label> ("-", "-");
    const std::unique_ptr<juce::TextButton> track = std::make_unique<juce::TextButton>();
    const std::unique_ptr<juce::TextButton> fill = std::make_unique<juce::TextButton>();

    void paint (juce::Graphics&) override;

private:
    static constexpr int trackWidth = 384, barHeight = 24;
    static constexpr int boxWidth = 400, boxHeight = 40;

    int value = 0;
    static constexpr int minimum = 0, maximum = 100;
    juce::String text;
    const int boxX;
    const int boxY;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgBar)
};
