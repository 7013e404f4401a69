#include "editor/EditorPanel.h"
#include "engine/TavrinAudioProcessor.h"
#include "model/ParDes.h"

EditorPanel::EditorPanel (TavrinAudioProcessor* processor)
    : owner (processor),
      libraryButton (&processor->midiState),
      appBar (processor->midiState.getTabBarHeight(), &processor->midiState)
{
    auto& engine = owner->midiState;
    addAndMakeVisible (scrollBar);
    addAndMakeVisible (sizeHandle);

    appBar.setBounds (247, 0, engine.getEditorWidthSetting() - 247, barHeight());
    appBar.channelLabel.setText ("Channel: " + juce::String (engine.midiChannel.load()));
    addAndMakeVisible (appBar);

    libraryButton.setBounds (4, 4, 36, 36);
    addAndMakeVisible (libraryButton);
    programDisplay.setTopLeftPosition (44, 2);
    addAndMakeVisible (programDisplay);

    for (auto* tab : appBar.pageTabs)
        tab->addListener (this);

    setOpaque (true);
    for (int section = 0; section < numSections; ++section)
        addChildComponent (sections.add (new GroupClass (owner, section)));

    setSize (1216, engine.getEditorHeightSetting() + 18);
}

EditorPanel::~EditorPanel()
{
    stopTimer();
}

int EditorPanel::barHeight() const { return owner->midiState.getTabBarHeight(); }

void EditorPanel::selectPage (int) {}

void EditorPanel::refreshAll()
{
    auto& engine = owner->midiState;
    const juce::ScopedLock sl (engine.lock);
    const auto& buffer = engine.programBank;
    const int category = buffer.getEditBufferCategory();
    programDisplay.setProgram (engine.currentBank, engine.currentProgram, category, buffer.getEditBufferName(),
                               ParDes::getCategoryName (category), buffer.getEditBufferSeqLengthTag(),
                               buffer.getEditBufferArpOnTag());
}

void EditorPanel::updateParameter (int, int, bool) {}

void EditorPanel::setScale (float scale)
{
    owner->midiState.setPanelScaleSetting (scale);
}

void EditorPanel::unzoom() {}

void EditorPanel::hlvButClicked (HlvBut*) {}

void EditorPanel::changeListenerCallback (juce::ChangeBroadcaster*) {}

void EditorPanel::timerCallback() { stopTimer(); }

void EditorPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff141414));
}

void EditorPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    appBar.setBounds (appBar.getX(), appBar.getY(), w - appBar.getX(), barHeight());
    const bool hasRoom = h > barHeight();
    scrollBar.setBounds (0, h - 14, w - 52, 14);
    sizeHandle.setBounds (w - 52, h - 14, 52, 14);
    scrollBar.setVisible (hasRoom);
    sizeHandle.setVisible (hasRoom);
    sizeHandle.originX = w;
    sizeHandle.originY = h;
}
