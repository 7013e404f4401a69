#include "EditorWindow.h"

EditorWindow::EditorWindow (juce::AudioProcessor& plugin)
    : juce::DocumentWindow (plugin.getName(), juce::Colours::darkgrey, juce::DocumentWindow::closeButton)
{
    if (auto* editor = plugin.createEditorIfNeeded())
    {
        setContentOwned (editor, true);
        setResizable (editor->isResizable(), false);
    }
    setTopLeftPosition (40, 40);
    setVisible (true);
}

EditorWindow::~EditorWindow()
{
    clearContentComponent();
}

juce::AudioProcessorEditor* EditorWindow::getEditor() const
{
    return dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent());
}

void EditorWindow::closeButtonPressed()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
}
