#pragma once

#include "librarian/LibButListener.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The push button of the librarian window: a caption, an id and a help text. A press with any
    mouse button acts at once; listeners are told, the last added first. This version reports
    presses and hovering; its face comes with the full button. Message thread only.
*/
class LibBut : public juce::Component
{
public:
    LibBut (const juce::String& text, int id, float fontHeight);

    void addListener (LibButListener* listener);
    void placeAt (int x, int y);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    juce::Array<LibButListener*> listeners;
    juce::CriticalSection listenerLock;
    juce::String helpText;
    juce::String text;
    int id;
    float fontHeight;
    juce::Image bodyPicture, capPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibBut)
};
