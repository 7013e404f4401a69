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

    /** The characters a program name can hold and the box lets the user type. */
    static juce::String getAllowedCharacters();

    const std::unique_ptr<HlvBut> okButton = std::make_unique<HlvBut> ("OK", HLVBUT_OK_ID);
    const std::unique_ptr<HlvBut> cancelButton = std::make_unique<HlvBut> ("Cancel", HLVBUT_CANCEL_ID);
    const std::unique_ptr<juce::TextEditor> editor = std::make_unique<juce::TextEditor>();

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenameCnt)
};
