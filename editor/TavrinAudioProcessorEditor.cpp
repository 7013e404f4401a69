/*
 * Fills the plug-in window with the main panel and holds its size within limits read from the
 * engine. The constructor builds panel and resizer before it sets a size; afterwards a change
 * message from the panel has the limits read again.
 */
#include "editor/TavrinAudioProcessorEditor.h"
#include "editor/MainComp.h"
#include "engine/host/TavrinAudioProcessor.h"

TavrinAudioProcessorEditor::TavrinAudioProcessorEditor (TavrinAudioProcessor& p)
    : juce::AudioProcessorEditor (p), tavrinProcessor (p)
{
    mainPanel = std::make_unique<MainComp> (&tavrinProcessor);
    addAndMakeVisible (*mainPanel);
    mainPanel->addChangeListener (this);

    cornerResizer = std::make_unique<juce::ResizableCornerComponent> (this, &sizeLimits);
    // Added after the panel, so it lies above it in the corner they share.
    addAndMakeVisible (*cornerResizer);
    applySizeLimits();

    // Hosts that resize the window themselves keep to the same limits.
    setResizable (true, false);
    setConstrainer (&sizeLimits);

    const auto size = chooseInitialSize (tavrinProcessor.midiState);
    // Runs resized(), which dereferences both the panel and the resizer, so they must exist by
    // now.
    setSize (size.x, size.y);
    tavrinProcessor.addChangeListener (this);
}

TavrinAudioProcessorEditor::~TavrinAudioProcessorEditor()
{
    tavrinProcessor.removeChangeListener (this);
    // The base class outlives sizeLimits, a member here, so its pointer is cleared first.
    setConstrainer (nullptr);
    cornerResizer.reset();
    mainPanel.reset();
}

juce::Point<int> TavrinAudioProcessorEditor::chooseInitialSize (const MidiCntrState& engine)
{
    const int width = engine.getSettingsInt (SettingsBlock::editorWidth);
    const int height = engine.getSettingsInt (SettingsBlock::editorHeight);
    if (width >= 100 && height >= 100)
        return { width, height };
    // A stored 640 x 90 ends here: one value below 100 discards both.
    return { engine.getEditorWidthSetting(), engine.getEditorHeightSetting() };
}

void TavrinAudioProcessorEditor::applySizeLimits()
{
    const auto& engine = tavrinProcessor.midiState;
    sizeLimits.setSizeLimits (engine.getMinEditorWidth(), engine.getMinEditorHeight(),
                              engine.getMaxEditorWidth(), engine.getMaxEditorHeight());
}

void TavrinAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void TavrinAudioProcessorEditor::resized()
{
    mainPanel->setSize (getWidth(), getHeight());
    cornerResizer->setBounds (getWidth() - 16, getHeight() - 16, 16, 16);
}

void TavrinAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The processor's messages arrive here too and leave the limits alone.
    if (source == mainPanel.get())
        applySizeLimits();
}
