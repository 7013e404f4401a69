#pragma once

#include "librarian/Lib_Manager_Comp.h"

/** The librarian's own top-level window, without title bar or buttons of its own; it owns its
    content. Message thread only.
*/
class Lib_Manager_Win : public juce::DocumentWindow
{
public:
    explicit Lib_Manager_Win (TavrinAudioProcessor* processor);
    ~Lib_Manager_Win() override;

    Lib_Manager_Comp* getContent() const { return content; }

    void paint (juce::Graphics&) override {}
    void resized() override {}

private:
    Lib_Manager_Comp* content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lib_Manager_Win)
};
