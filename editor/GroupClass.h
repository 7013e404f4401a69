#pragma once

#include "controls/Envel.h"
#include "controls/HlvCont.h"
#include "controls/P_Pad.h"
#include "controls/P_Slider.h"
#include "controls/ShapeClass.h"

class TavrinAudioProcessor;
struct SectionContents;

/** One framed section of the parameter panel, identified by its SectionId (0-27). It builds its
    controls once from its rows (SectionRows.h), places and scales them, shows the values the
    panel routes to it (and their wave-shape icon or envelope editor), turns envelope drags into
    parameter changes and asks the panel to zoom it with its change message. Message thread only.
*/
class GroupClass : public juce::Component,
                   public juce::ChangeListener,
                   public juce::ChangeBroadcaster,
                   public HlvContListener,
                   public juce::Timer
{
public:
    static constexpr int SECTION_SLIDERS = 16;
    static constexpr int SECTION_SEQUENCER_MODS = 22;

    GroupClass (TavrinAudioProcessor* owner, int sectionIndex);
    ~GroupClass() override;

    static juce::String getSectionTitle (int sectionIndex);

    void setBasePosition (int x, int y, int width, int height);
    void setScale (float newScale);
    void setControlValue (HlvCont* control, int value);
    /** The first control of this section that shows parameterId, or nullptr. */
    HlvCont* findControl (int parameterId) const;

    void paintTitleBar (juce::Graphics&, int width, const juce::String& title) const;
    void paintSequencerModsTitle (juce::Graphics&) const;

    void hlvContClicked (int id) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    TavrinAudioProcessor* const owner;
    bool zoomRequested = false;
    int changeCode = 0;
    int baseX = 0, baseY = 0, baseHeight = 0, baseWidth = 0;
    const int sectionIndex;
    std::unique_ptr<Envel> envelope;
    std::unique_ptr<P_Slider> strip1, strip2;
    std::unique_ptr<P_Pad> pad;
    float scale = 1.0f;
    bool shown = false;
    juce::OwnedArray<ShapeClass> shapeIcons;
    juce::OwnedArray<HlvCont> controls;
    const float minClickScale = MIN_CLICK_SCALE;

private:
    void buildControls (const SectionContents&);
    void buildSpecials (const SectionContents&);
    void applyBounds();
    void showOnShapeIcon (int parameterId, int value);
    void showOnEnvelope (int parameterId, int value);
    void sendEnvelopeToKnobs();
    int barHeight() const;

    int envelopeX = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupClass)
};
