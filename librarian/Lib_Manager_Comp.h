#pragma once

#include "controls/WinMovCan.h"

class Lib_Manager_Win;
class TavrinAudioProcessor;

/** The content of the librarian window: its frame with the close strip. This version holds the
    frame alone; the pages come with the full librarian. Message thread only.
*/
class Lib_Manager_Comp : public juce::Component,
                         public juce::ChangeBroadcaster
{
public:
    explicit Lib_Manager_Comp (TavrinAudioProcessor* processor);

    void paint (juce::Graphics& g) override;
    void resized() override;

    TavrinAudioProcessor* const processor;
    Lib_Manager_Win* window = nullptr;  // set by the window that owns this content
    WinMovCan closeStrip { false, false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lib_Manager_Comp)
};
