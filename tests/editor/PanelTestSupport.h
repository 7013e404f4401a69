#pragma once

#include "editor/EditorPanel.h"
#include "editor/MainComp.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "model/SettingsBlock.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/common/MessageLoopWait.h"
#include "tests/controls/WidgetTestSupport.h"

#include <functional>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace PanelTestSupport
{
/** Runs the message loop until the condition holds; false when it did not within the time. */
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return runMessagesUntil (condition, timeoutMs);
}

/** The panel stands laid out at its size: the tab bar across it, the scroll bar and the size
    handle along its bottom, and the background its sections draw from rendered at its size. */
inline bool isLaidOut (const EditorPanel& panel)
{
    const int w = panel.getWidth(), h = panel.getHeight();
    const auto& background = panel.owner->midiState.pictures.getPanelBackground();
    const bool stripsPlaced = h <= panel.appBar.getHeight()
                              || (panel.scrollBar.getBounds() == juce::Rectangle<int> (0, h - 14, w - 52, 14)
                                  && panel.sizeHandle.getBounds() == juce::Rectangle<int> (w - 52, h - 14, 52, 14));
    return panel.appBar.getRight() == w && stripsPlaced && background.getWidth() == w && background.getHeight() == h;
}

/** Handles every message posted so far: a marker posted now is handled after all of them. */
inline bool drainPostedMessages()
{
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    return waitUntil ([reached] { return reached->load(); });
}

/** Runs the message loop until the main panel has settled: what its construction and layout
    posted handled, the engine events waiting so far collected, and the parameter panel laid out
    at its size. */
inline bool waitUntilSettled (MainComp& mainPanel)
{
    return drainPostedMessages()
           && waitUntil ([&mainPanel] { mainPanel.collectEvents(); return isLaidOut (*mainPanel.editorPanel); })
           && drainPostedMessages();
}

/** The processor with its engine on the simulated instrument, its settings in a temporary folder
    with the given layout byte and stored panel scale (x 1000), and a parameter panel of its own. */
struct PanelRig
{
    explicit PanelRig (int layoutByte = 0, int storedScale = 1000)
    {
        folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
        processor = std::make_unique<TavrinAudioProcessor>();
        engine().setSettingsByte (SettingsBlock::layoutMode, (juce::uint8) layoutByte);
        engine().setSettingsInt (SettingsBlock::panelScale, storedScale);
    }

    MidiCntrState& engine() { return processor->midiState; }

    EditorPanel& makePanel (int width = 1216, int height = 710)
    {
        // What the main panel has the picture store prepare before it builds the panel.
        engine().pictures.loadKnobStrip();
        engine().pictures.buildEnvelopeBackground();
        panel = std::make_unique<EditorPanel> (processor.get());
        panel->setBounds (0, 0, width, height);
        return *panel;
    }

    GroupClass& section (int id) { return *panel->sections[id]; }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    std::unique_ptr<TavrinAudioProcessor> processor;
    std::unique_ptr<EditorPanel> panel;
};

inline std::vector<int> shownSections (const EditorPanel& panel)
{
    std::vector<int> shown;
    for (int i = 0; i < panel.sections.size(); ++i)
        if (panel.sections[i]->shown && panel.sections[i]->isVisible())
            shown.push_back (i);
    return shown;
}

inline juce::File outputFile (const juce::String& name)
{
    const juce::File folder (TAVRIN_TEST_OUTPUT_DIR);
    folder.createDirectory();
    return folder.getChildFile (name);
}

inline void writePng (const juce::Image& image, const juce::String& name)
{
    auto file = outputFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace PanelTestSupport
