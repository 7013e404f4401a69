/*
 * Shows a processor's editor in a desktop window that owns it, and pumps the message queue for a
 * caller that runs no dispatch loop of its own.
 */
#include "EditorWindow.h"

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

EditorWindow::EditorWindow (juce::AudioProcessor& plugin)
    : juce::DocumentWindow (plugin.getName(), juce::Colours::darkgrey, juce::DocumentWindow::closeButton)
{
    if (auto* editor = plugin.createEditorIfNeeded())
    {
        // The window takes ownership and sizes itself to the editor.
        setContentOwned (editor, true);
        setResizable (editor->isResizable(), false);
    }
    setTopLeftPosition (40, 40);
    setVisible (true);
}

EditorWindow::~EditorWindow()
{
    // Deletes the editor now, so the processor must still be alive.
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

void pumpMessagesFor (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    // Sleeps only when the queue is empty, so a backlog is handled without delay and idle waiting
    // doesn't spin.
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
