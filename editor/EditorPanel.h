#pragma once

#include "controls/CorButton.h"
#include "controls/HorScrollClass.h"
#include "controls/LCD_Comp.h"
#include "editor/AppBar.h"
#include "editor/AppSetBarBut.h"
#include "editor/GroupClass.h"
#include "editor/GroupImg.h"

class TavrinAudioProcessor;

/** The upper part of the editor: the view of the current program. Its 28 sections lie on one
    page strip (SectionLayout.h), of which one page is shown at a time, all drawn at one panel
    scale of at most 1.0. It carries the tab bar, the library button and the program display
    along its top, a scroll bar and size handle along its bottom, and the overlays of a zoomed
    section. It only shows values: its controls talk to the processor themselves.
    Message thread only.
*/
class EditorPanel : public juce::Component,
                    public juce::ChangeListener,
                    public juce::ChangeBroadcaster,
                    public hlvbutChangeListener
{
public:
    static constexpr int numSections = 28;

    explicit EditorPanel (TavrinAudioProcessor* owner);
    ~EditorPanel() override;

    void selectPage (int page);
    void refreshAll();
    void updateParameter (int parameterId, int value, bool resetShown);
    void setScale (float scale);
    void zoomGroup (GroupClass* section);
    void unzoom();

    void hlvButClicked (HlvBut* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::Rectangle<int> logoBounds() const;

    TavrinAudioProcessor* const owner;
    AppSetBarBut libraryButton;
    AppBar appBar;
    juce::ComponentAnimator animator;
    juce::Image logoImage;
    LCD_Comp programDisplay;
    juce::OwnedArray<GroupClass> sections;
    HorScrollClass scrollBar;
    CorButton sizeHandle;
    bool zoomed = false;
    GroupImg zoomPlaceholder { 0 };
    GroupImg zoomMaskLeft { 0x77000000 }, zoomMaskRight { 0x77000000 };
    GroupImg zoomMaskTop { 0x77000000 }, zoomMaskBottom { 0x77000000 };
    GroupImg zoomTargetShade { 0x77000000 };

private:
    static int scrollPositionOfPage (int page);
    static bool isForcedOnPage (int sectionId, int page);
    int barHeight() const;
    float storedScale() const;
    int visibleReach() const;
    void showChannel();
    void placeMasks (juce::Rectangle<int> target);
    void renderBackground();

    int shownPage = PAGE_SLIDERS;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorPanel)
};
