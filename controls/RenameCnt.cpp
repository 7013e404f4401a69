#include "controls/RenameCnt.h"

RenameCnt::RenameCnt (int x, int y, const juce::String& text)
{
    addAndMakeVisible (*okButton);
    okButton->setup (130, 26, 50, 18, true);
    addAndMakeVisible (*cancelButton);
    cancelButton->setup (0, 26, 50, 18, true);

    addAndMakeVisible (*editor);
    editor->setMultiLine (false);
    editor->setReturnKeyStartsNewLine (false);
    editor->setReadOnly (false);
    editor->setScrollbarsShown (false);
    editor->setCaretVisible (true);
    editor->setPopupMenuEnabled (true);
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x40ffffff));
    editor->setFont (juce::Font ("Arial", "Regular", 14.0f));
    editor->setBounds (0, 0, 180, 24);
    editor->setText (text, true);
    editor->setSelectAllWhenFocused (true);
    // Typed and pasted text alike: a name byte holds printable ASCII only, and 16 of them.
    editor->setInputRestrictions (maxNameLength, getAllowedCharacters());

    setBounds (x, y, 180, 50);
}

juce::String RenameCnt::getAllowedCharacters()
{
    juce::String allowed;
    for (juce::juce_wchar c = 32; c < 127; ++c)
        allowed += juce::String::charToString (c);
    return allowed;
}

void RenameCnt::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff221414));
}
