#pragma once

#include "controls/CorButton.h"
#include "controls/HorScrollClass.h"
#include "controls/LCD_Comp.h"
#include "editor/AppBar.h"
#include "editor/AppSetBarBut.h"
#include "editor/GroupClass.h"

class TavrinAudioProcessor;

/** The upper part of the editor: the view of the current program, with the tab bar, the library
    button and the program display along its top and a scroll bar and size handle along its
    bottom. This version holds the panel's frame and the sections' places; the sections' contents,
    paging and zoom come with the full panel. Message thread only.
*/
class EditorPanel : public juce::Component,
                    public juce::ChangeListener,
                    public juce::ChangeBroadcaster,
                    public hlvbutChangeListener,
                    public juce::Timer
{
public:
    static constexpr int numSections = 28;

    explicit EditorPanel (TavrinAudioProcessor* owner);
    ~EditorPanel() override;

    void selectPage (int page);
    void refreshAll();
    void updateParameter (int parameterId, int value, bool resetShown);
    void setScale (float scale);
    void unzoom();

    void hlvButClicked (HlvBut* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    TavrinAudioProcessor* const owner;
    AppSetBarBut libraryButton;
    AppBar appBar;
    LCD_Comp programDisplay;
    juce::OwnedArray<GroupClass> sections;
    HorScrollClass scrollBar;
    CorButton sizeHandle;

private:
    int barHeight() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorPanel)
};
