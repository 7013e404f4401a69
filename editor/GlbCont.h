#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MidiCntrState;

/** One row of the global-settings window: a knob, a switch or a value bar with a menu, editing
    byte `index` of the engine's global block. The value is never kept here: every drawing and
    edit reads the byte. A new value is written into the byte and sent to the instrument as
    NRPN 1024 + index. Message thread only.
*/
class GlbCont : public juce::Component
{
public:
    explicit GlbCont (MidiCntrState& engine);

    // Kind, range and bounds from the global parameter table.
    void configure (int newIndex);

    // Clamps into 0-maximum; a value equal to the byte sends nothing.
    void setValue (int value);
    void toggleValue();
    void showValueMenu();
    int getValue() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    int index = 0, maximum = 1, kind = 0;

private:
    void paintMenuRow (juce::Graphics&, int value);
    void paintToggleRow (juce::Graphics&, int value);
    void paintKnobRow (juce::Graphics&, int value);

    MidiCntrState& engine;
    juce::Image valueBar, arrow, switchStrip;
    int knobFrame = 0;
    bool dragging = false, menuArmed = false;
    juce::Point<int> pressPoint;
    int valueAtPress = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlbCont)
};
