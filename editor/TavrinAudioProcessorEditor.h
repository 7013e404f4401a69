#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MainComp;
class MidiCntrState;
class TavrinAudioProcessor;

/** The plug-in window: a black background filled by the main panel, a corner resizer bound to
    the current layout's size limits, and the tooltip window. It opens at the size stored in the
    settings block; the main panel stores the size again at every resize.
*/
class TavrinAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::ChangeListener
{
public:
    explicit TavrinAudioProcessorEditor (TavrinAudioProcessor& processor);
    ~TavrinAudioProcessorEditor() override;

    // The size an editor opens at: the stored size when both values are at least 100, else each
    // value as the engine validates it against the display area and the layout.
    static juce::Point<int> chooseInitialSize (const MidiCntrState& engine);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    MainComp& getMainPanel() const { return *mainPanel; }
    const juce::ComponentBoundsConstrainer& getSizeLimits() const { return sizeLimits; }

private:
    void applySizeLimits();

    TavrinAudioProcessor& tavrinProcessor;
    juce::ComponentBoundsConstrainer sizeLimits;
    juce::TooltipWindow tooltipWindow;
    std::unique_ptr<MainComp> mainPanel;
    std::unique_ptr<juce::ResizableCornerComponent> cornerResizer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinAudioProcessorEditor)
};
