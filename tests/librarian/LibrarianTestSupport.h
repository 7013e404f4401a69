/*
 * Gives librarian tests a processor that works on a temporary folder and a simulated instrument,
 * with helpers to make records, press buttons and reach the program bank under the engine's lock.
 * A typical test builds records, writes them as a library file, stores the edits so that nothing
 * is unstored, and then drives a page.
 */
#pragma once

#include "engine/host/TavrinAudioProcessor.h"
#include "librarian/LibBut.h"
#include "model/DSI_Program.h"
#include "model/ProgramLibrary.h"
#include "model/ui/FileDialogPresenter.h"
#include "tests/common/ScriptedFileDialog.h"
#include "tests/common/ScopedFileSizeLimit.h"
#include "tests/common/ScriptedMenuPresenter.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/controls/WidgetTestSupport.h"
#include <gtest/gtest.h>

/** A processor in a temporary settings folder, with menus and file dialogs answered by the test. */
class LibrarianFixture : public ::testing::Test
{
public:
    // The body runs after all members are built, so the processor starts with the folder, the
    // backend and the scripted dialogs in place.
    LibrarianFixture() { processor = std::make_unique<TavrinAudioProcessor>(); }

    // Bytes not set here are zero. The tag tells records of equal name and category apart; only
    // its low 8 bits are kept, so 256 counts as 0.
    static juce::MemoryBlock makeRecord (int category, const juce::String& name, int tag = 0)
    {
        juce::MemoryBlock record ((size_t) ProgramFormat::recordSize, true);
        auto* bytes = static_cast<juce::uint8*> (record.getData());
        bytes[ProgramFormat::categoryByte] = (juce::uint8) category;
        DSI_Program::writeName (name, bytes + ProgramFormat::nameOffset);
        bytes[10] = (juce::uint8) tag;
        return record;
    }

protected:
    MidiCntrState& engine() { return processor->midiState; }

    static juce::Array<juce::uint8> bytesOf (const juce::MemoryBlock& block)
    {
        return { static_cast<const juce::uint8*> (block.getData()), (int) block.getSize() };
    }

    // Returns a copy made under the lock, which stays valid when the engine goes on changing its
    // own.
    juce::Array<juce::uint8> editBuffer()
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        return engine().programBank.getEditBuffer();
    }

    juce::Array<juce::uint8> slot (int s)
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        return engine().programBank.getProgram (s);
    }

    // Stores the edit buffer into the current slot, so a selection loses nothing unstored.
    void storeEdits()
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        // A negative host program stands for no slot, so jmax turns it into slot 0.
        engine().programBank.storeEditBuffer (juce::jmax (0, engine().hostProgram.load()));
    }

    void setEditBuffer (const juce::MemoryBlock& record)
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        engine().programBank.setEditBuffer (bytesOf (record));
    }

    // The point is fixed, so the component has to be larger than 10 pixels each way to be hit.
    static void press (juce::Component& button, bool right = false)
    {
        WidgetTestSupport::MouseDriver (button).click (10, 10, right);
    }

    juce::File tempFile (const juce::String& name) { return folder.file (name); }

    void writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    // A file that is missing or cannot be read gives an empty block, just as an empty file does.
    static juce::MemoryBlock readFile (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    // Members are destroyed in reverse order: the processor, last in this list, goes first, while
    // the folder and the instrument it uses still exist.
    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    ScriptedMenuPresenter menus;
    ScriptedFileDialog files;
    std::unique_ptr<TavrinAudioProcessor> processor;
};

// A library file holding the records, in order.
inline juce::MemoryBlock imageOf (std::initializer_list<juce::MemoryBlock> records)
{
    // Nothing separates the records, so a block of any other length than a record's would shift
    // those after it.
    juce::MemoryBlock all;
    for (auto& r : records)
        all.append (r.getData(), r.getSize());
    return LibraryImage::build (all);
}

