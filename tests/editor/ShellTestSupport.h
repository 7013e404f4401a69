#pragma once

#include "editor/MainComp.h"
#include "editor/TavrinAudioProcessorEditor.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/common/DisplayErrors.h"
#include "tests/common/MessageLoopWait.h"
#include "tests/editor/PanelTestSupport.h"
#include <gtest/gtest.h>
#include <functional>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace ShellTestSupport
{
/** Runs the message loop until the condition holds; false when the timeout passed first. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return runMessagesUntil (condition, timeoutMs);
}

/** Handles every message already waiting, timers and change messages included. */
inline void pumpPending()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

using PanelTestSupport::waitUntilSettled;

/** Writes a picture into the test-output folder, replacing an older one. */
inline void writePicture (const juce::String& name, const juce::Image& image)
{
    const auto file = juce::File (TAVRIN_TEST_OUTPUT_DIR).getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** A processor in a temporary settings folder with the simulated instrument as its MIDI devices,
    and the editor the host would open on it. */
class ShellFixture : public ::testing::Test
{
protected:
    void connectInstrument()
    {
        folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
    }

    // A settings file of full length, so the engine does not count as reset.
    void writeSettings (int width, int height, int layoutByte, int panelScaleTimes1000)
    {
        juce::MemoryBlock block (400, true);
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        auto put = [bytes] (int at, int value)
        {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = (juce::uint8) ((juce::uint32) value >> (24 - 8 * i));
        };
        put (SettingsBlock::editorWidth, width);
        put (SettingsBlock::editorHeight, height);
        put (SettingsBlock::panelScale, panelScaleTimes1000);
        bytes[SettingsBlock::layoutMode] = (juce::uint8) layoutByte;
        folder.write ("dod2plugst.dat", block);
    }

    TavrinAudioProcessor& startProcessor()
    {
        processor = std::make_unique<TavrinAudioProcessor>();
        return *processor;
    }

    TavrinAudioProcessorEditor& openEditor()
    {
        if (processor == nullptr)
            startProcessor();
        editor = std::make_unique<TavrinAudioProcessorEditor> (*processor);
        return *editor;
    }

    void closeEditor() { editor.reset(); }

    // A fresh processor that reads the given settings (the old one writes its own at shut-down).
    TavrinAudioProcessorEditor& reopenWith (int width, int height, int layoutByte, int panelScaleTimes1000)
    {
        editor.reset();
        processor.reset();
        writeSettings (width, height, layoutByte, panelScaleTimes1000);
        return openEditor();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    MidiCntrState& engine() { return processor->midiState; }
    MainComp& panel() { return editor->getMainPanel(); }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    std::unique_ptr<TavrinAudioProcessor> processor;
    std::unique_ptr<TavrinAudioProcessorEditor> editor;
};
}
