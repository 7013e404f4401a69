#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A desktop window that shows a hosted plug-in's editor, as a host's plug-in window does.
// Delete it before the plug-in instance.
class EditorWindow : public juce::DocumentWindow
{
public:
    explicit EditorWindow (juce::AudioProcessor& plugin);
    ~EditorWindow() override;

    juce::AudioProcessorEditor* getEditor() const;
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorWindow)
};

// Handles the host's waiting messages (timers, repaints, an editor's event drain) for about `ms`.
void pumpMessagesFor (int ms);
