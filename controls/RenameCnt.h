#pragma once

#include "controls/HlvBut.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The rename box: a one-line editor for a program name with OK and Cancel buttons. It has no
    logic of its own: the owner listens to the two buttons and reads the editor's text.
    Message thread only.
*/
class RenameCnt : public juce::Component
{
public:
    static constexpr int maxNameLength = 16;

    RenameCnt (int x, int y, const juce::String& text);
    ~RenameCnt() override;

    /** The characters a program name can hold and the box lets the user type. */
    static juce::String getAllowedCharacters();

    HlvBut* const okButton;
    HlvBut* const cancelButton;
    juce::TextEditor* const editor;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenameCnt)
};
