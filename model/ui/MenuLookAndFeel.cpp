/*
 * Creates a look-and-feel on the heap and changes only its popup-menu colours, leaving the rest at
 * JUCE's defaults.
 */
#include "model/ui/MenuLookAndFeel.h"

juce::LookAndFeel_V2* makeMenuLookAndFeel()
{
    auto* lookAndFeel = new juce::LookAndFeel_V2();
    // Colours are written as ARGB; the leading ff makes each fully opaque.
    lookAndFeel->setColour (juce::PopupMenu::backgroundColourId,            juce::Colour (0xff000000));
    lookAndFeel->setColour (juce::PopupMenu::textColourId,                  juce::Colour (0xffffffff));
    lookAndFeel->setColour (juce::PopupMenu::headerTextColourId,            juce::Colour (0xffffffff));
    lookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff808080));
    lookAndFeel->setColour (juce::PopupMenu::highlightedTextColourId,       juce::Colour (0xffffffff));
    return lookAndFeel;
}
