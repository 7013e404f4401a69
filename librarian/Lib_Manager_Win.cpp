/*
 * Wraps a Lib_Manager_Comp, takes its size and gives it the window pointer that its strip drags
 * need.
 */
#include "librarian/Lib_Manager_Win.h"

Lib_Manager_Win::Lib_Manager_Win (TavrinAudioProcessor* processor)
    : juce::DocumentWindow ({}, juce::Colour (0xff000000), 0, true)
{
    setTitleBarHeight (0);
    content = new Lib_Manager_Comp (processor);
    setContentOwned (content, true);
    content->window = this;
}

Lib_Manager_Win::~Lib_Manager_Win()
{
    clearContentComponent();
}
