#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A new look-and-feel with the popup-menu colours (white on black, grey highlight). Every popup
    menu of the plug-in takes its own; the caller owns it and releases it when the menu has
    returned. */
juce::LookAndFeel_V2* makeMenuLookAndFeel();
