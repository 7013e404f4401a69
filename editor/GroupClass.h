#pragma once

#include "controls/HlvCont.h"
#include "controls/P_Slider.h"

class TavrinAudioProcessor;

/** One framed section of the parameter panel, identified by its SectionId. This version holds
    only what the main panel shows directly: the SLIDERS section's two latch buttons (controls
    0 and 1) and its two touch strips. Message thread only.
*/
class GroupClass : public juce::Component,
                   public juce::ChangeBroadcaster
{
public:
    static constexpr int SECTION_SLIDERS = 16;

    GroupClass (TavrinAudioProcessor* owner, int sectionIndex);

    TavrinAudioProcessor* owner;
    const int sectionIndex;
    juce::OwnedArray<HlvCont> controls;
    std::unique_ptr<P_Slider> strip1, strip2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupClass)
};
