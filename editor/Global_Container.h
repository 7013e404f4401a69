#pragma once

#include "editor/GlbCont.h"
#include "editor/Global_Listener.h"

/** The window of the instrument's global settings inside the MIDI settings overlay: a title, a
    close box and one row per global parameter. The close box only reports GLOBALS_CLOSE to the
    listeners; the overlay deletes the window later, never from inside this mouse handler.
    Message thread only; the listener list has its own lock.
*/
class Global_Container : public juce::Component
{
public:
    explicit Global_Container (MidiCntrState& engine);

    void addListener (Global_Listener* listener);
    void removeListener (Global_Listener* listener);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    GlbCont* getRow (int index) const { return rows[index]; }

private:
    void renderBackground (juce::Graphics&);
    bool isInCloseBox (juce::Point<int> p) const;

    juce::CriticalSection listenerLock;
    juce::Array<Global_Listener*> listeners;
    MidiCntrState& engine;
    juce::OwnedArray<GlbCont> rows;
    juce::Image closePicture;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Global_Container)
};
