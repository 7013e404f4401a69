#include "editor/GroupClass.h"
#include "engine/TavrinAudioProcessor.h"

GroupClass::GroupClass (TavrinAudioProcessor* processor, int section)
    : owner (processor), sectionIndex (section)
{
    if (sectionIndex != SECTION_SLIDERS)
        return;

    for (int parameterId : { PARAM_SLIDER_LATCH_1, PARAM_SLIDER_LATCH_2 })
    {
        auto* latch = controls.add (new HlvCont (*owner));
        latch->setup (parameterId, "Latch", parameterId == PARAM_SLIDER_LATCH_1 ? 14 : 70, 38, 40, 32, 0, 1, HLVCONT_BUTTON, 0);
        addAndMakeVisible (latch);
    }

    auto& engine = owner->midiState;
    strip1 = std::make_unique<P_Slider> (engine, 1);
    strip2 = std::make_unique<P_Slider> (engine, 2);
    strip1->setBounds (16, 60, 36, 130);
    strip2->setBounds (72, 60, 36, 130);
    addAndMakeVisible (*strip1);
    addAndMakeVisible (*strip2);
    setSize (130, 317);
}
