#pragma once

#include "controls/ClickListeners.h"
#include "controls/HlvContKind.h"
#include "controls/HlvContListener.h"
#include "controls/LazyPicture.h"
#include <juce_gui_basics/juce_gui_basics.h>

class CableListener;
class HlvResor;
class TavrinAudioProcessor;

/** The widget behind almost every editable parameter: a value menu, lamp toggle, knob,
    three-position switch or push-button toggle, chosen by its kind at setup.

    A control never changes its own shown value. A gesture asks for a value through the
    processor's CableListener; the value comes back through showValue once the processor has
    taken it. Message thread only.
*/
class HlvCont : public juce::Component
{
public:
    /** Reports to the processor and draws with its engine's picture store. */
    explicit HlvCont (TavrinAudioProcessor& owner);
    HlvCont (CableListener& cable, HlvResor& pictures);

    void setup (int parameterId, const juce::String& caption, int x, int y, int w, int h,
                int minimum, int maximum, int kind, int displayType);
    void setScale (float newScale);

    /** Shows a value and its text; a value equal to the shown one changes nothing. */
    void showValue (int value, const juce::String& text);
    /** Makes the next showValue store and repaint whatever value it gets. */
    void forgetShownValue() { shownValue = -1; }

    /** Asks the processor for a value (clamped to the range); the shown value is not sent again. */
    void setValue (int value, bool endGestureNow);
    void toggleValue();

    void addListener (HlvContListener* listener);

    int getParameterId() const            { return parameterId; }
    int getDisplayType() const            { return displayType; }
    int getKind() const                   { return kind; }
    int getShownValue() const             { return shownValue; }
    const juce::String& getValueText() const { return valueText; }
    int getKnobFrame() const              { return knobFrame; }
    int getSliderPosition() const         { return sliderPosition; }
    const juce::String& getCaption() const { return caption; }

    // Where and how the caption is drawn.
    juce::Font captionFont() const;
    juce::Rectangle<int> captionBox() const;
    juce::Justification captionJustification() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    static constexpr int sliderHalf = 31;

    void notifyListeners();
    void pressSwitch3 (int x);
    void openValueMenu();
    int computeKnobFrame (int value) const;
    int scaled (float length) const { return (int) (length * scale); }

    void paintMenu (juce::Graphics&);
    void paintToggle (juce::Graphics&);
    void paintKnob (juce::Graphics&);
    void paintSwitch3 (juce::Graphics&);
    void paintButton (juce::Graphics&);
    void drawLamp (juce::Graphics&, bool on, int x, int y);
    void drawGlow (juce::Graphics&, int x, int y, int w, int h);
    void drawCaption (juce::Graphics&);
    void drawText (juce::Graphics&, const juce::String&, float fontHeight, juce::Colour,
                   juce::Rectangle<int> area, juce::Justification);

    CableListener& cable;
    HlvResor& pictures;
    ClickListeners<HlvContListener> listeners;
    int displayType = 0;
    int shownValue = -1;
    int parameterId = 0;
    int minimum = 0, maximum = 0;
    juce::String caption;
    juce::Rectangle<float> baseBounds;
    LazyPicture menuBar { "MenuBarPicture" }, menuCap { "MenuCapPicture" }, switchStrip { "SwitchStripPicture" };
    int dragStartValue = 0;
    int width = 0, height = 0;
    int kind = -1;
    juce::String valueText;
    bool dragging = false;
    bool menuArmed = false;
    int knobFrame = 0;
    int pressY = 0, pressX = 0;
    int sliderPosition = 0;
    int rangeOrStep = 0;  // knob: maximum - minimum; slider: value per pixel
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HlvCont)
};
