#pragma once

#include "editor/AppBar.h"
#include "editor/EditorPanel.h"
#include "editor/MainComp.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "librarian/BankComp.h"
#include "librarian/WriteSnd.h"
#include "model/ui/MenuLookAndFeel.h"
#include "tests/common/ScriptedFileDialog.h"
#include "tests/common/ScriptedMenuPresenter.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/common/MessageLoopWait.h"
#include "tests/controls/PictureTestSupport.h"
#include "tests/controls/WidgetTestSupport.h"
#include "tests/editor/PanelTestSupport.h"
#include <gtest/gtest.h>

/** Keeps the last menu shown as well, so that a test can draw it. */
class RecordingMenuPresenter : public ScriptedMenuPresenter
{
public:
    juce::PopupMenu lastMenu;

protected:
    void present (juce::PopupMenu menu, juce::Component* target, ResultCallback onResult) override
    {
        lastMenu = menu;
        ScriptedMenuPresenter::present (std::move (menu), target, std::move (onResult));
    }
};

/** A processor with its main panel, connected to the simulated instrument at the real engine
    threads, with menus and file dialogs answered by the test. The panel is 1190 x 902 (the
    compact editor's full size) and listens to the engine as in an editor. */
class BankPanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.writePortChoice (SimulatedInstrument::defaultPortName, SimulatedInstrument::defaultPortName);
        processor = std::make_unique<TavrinAudioProcessor>();
        engine().aboutShownOnce = true;
        engine().settingsWereReset = false;
        panel = std::make_unique<MainComp> (processor.get());
        panel->setSize (1190, 902);
        ASSERT_TRUE (engine().ports->outputOpen);
        ASSERT_TRUE (pumpUntil ([this] { return engine().instrumentOnline.load(); }));
        instrument.clearReceived();
    }

    void TearDown() override
    {
        panel.reset();
        processor.reset();
    }

    MidiCntrState& engine() { return processor->midiState; }
    BankComp& bankView() { return *panel->bankView; }
    HlvGrid& bankList() { return panel->bankView->programList; }

    /** Runs the message loop until the condition holds; false after the timeout. */
    template <typename Condition>
    static bool pumpUntil (Condition&& condition, int timeoutMs = 10000)
    {
        return runMessagesUntil (condition, timeoutMs);
    }

    /** Handles every message already waiting (change messages, the event drain). */
    static void settle()
    {
        for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
    }

    static void click (juce::Component& component, bool right = false)
    {
        WidgetTestSupport::MouseDriver (component).click (5.0f, 5.0f, right);
    }

    /** Clicks a button that opens a menu, and waits until it is open. */
    bool openMenu (juce::Component& button)
    {
        click (button);
        return pumpUntil ([this] { return menus.isMenuOpen(); });
    }

    /** A row of a list, as the user clicks it (left: select; right: a menu of the slot). */
    static void clickRow (HlvGrid& list, int visibleRow, bool right = false, int x = 100)
    {
        WidgetTestSupport::MouseDriver (list).click ((float) x, (float) (visibleRow * list.rowHeight + 10), right);
    }

    juce::Array<juce::uint8> localProgram (int bank, int slot)
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        return engine().banks[bank].getProgram (slot);
    }

    juce::Array<juce::uint8> editBuffer()
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        return engine().programBank.getEditBuffer();
    }

    static juce::Array<juce::uint8> recordOf (int seed, const juce::String& name = {})
    {
        juce::Array<juce::uint8> record;
        juce::Random random (seed);
        for (int i = 0; i < 1024; ++i)
            record.add ((juce::uint8) random.nextInt (128));
        for (int c = 0; c < 16; ++c)
            record.set (378 + c, (juce::uint8) (c < name.length() ? name[c] : ' '));
        return record;
    }

    /** What the instrument was sent, as system-exclusive byte arrays. */
    std::vector<juce::Array<juce::uint8>> sysexReceived() const
    {
        std::vector<juce::Array<juce::uint8>> messages;
        for (const auto& r : instrument.getReceived())
            if (r.message.isSysEx())
                messages.emplace_back (r.message.getRawData(), r.message.getRawDataSize());
        return messages;
    }

    juce::File scratchFile (const juce::String& name) const
    {
        auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tavrin-bank-tests");
        dir.createDirectory();
        return dir.getChildFile (name);
    }

    /** A panel picture, for a person to look at, taken once the panel has settled. */
    void writePicture (const juce::String& name)
    {
        EXPECT_TRUE (PanelTestSupport::waitUntilSettled (*panel)) << name;
        PictureTestSupport::writeForViewing (WidgetTestSupport::render (*panel), name);
    }

    /** The last menu drawn with the menus' own look, as it appears on screen. */
    void writeMenuPicture (const juce::String& name)
    {
        std::unique_ptr<juce::LookAndFeel> look (makeMenuLookAndFeel());
        std::vector<std::pair<juce::String, std::vector<juce::PopupMenu::Item>>> columns { { {}, {} } };
        for (juce::PopupMenu::MenuItemIterator it (menus.lastMenu); it.next();)
        {
            columns[0].second.push_back (it.getItem());
            if (auto* sub = it.getItem().subMenu.get())
            {
                columns.push_back ({ it.getItem().text, {} });
                for (juce::PopupMenu::MenuItemIterator subItems (*sub); subItems.next();)
                    columns.back().second.push_back (subItems.getItem());
            }
        }

        constexpr int columnWidth = 300, itemHeight = 20;
        size_t rows = 0;
        for (auto& column : columns)
            rows = juce::jmax (rows, column.second.size());
        auto image = PictureTestSupport::canvas (columnWidth * (int) columns.size(), (int) rows * itemHeight + 8);
        juce::Graphics g (image);
        for (size_t c = 0; c < columns.size(); ++c)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin ((int) c * columnWidth, 0);
            const int columnHeight = (int) columns[c].second.size() * itemHeight + 8;
            g.reduceClipRegion (0, 0, columnWidth - 4, columnHeight);  // the background fills the clip
            look->drawPopupMenuBackground (g, columnWidth - 4, columnHeight);
            int y = 4;
            for (auto& item : columns[c].second)
            {
                const int h = item.isSeparator ? 8 : itemHeight;
                look->drawPopupMenuItem (g, { 0, y, columnWidth - 4, h }, item.isSeparator, item.isEnabled, false, item.isTicked,
                                         item.subMenu != nullptr, item.text, {}, nullptr, nullptr);
                y += h;
            }
        }
        PictureTestSupport::writeForViewing (image, name);
    }

    TemporarySettingsFolder folder;
    SimulatedInstrument instrument;
    ScopedMidiDeviceBackend backend { instrument };
    RecordingMenuPresenter menus;
    ScriptedFileDialog files;
    std::unique_ptr<TavrinAudioProcessor> processor;
    std::unique_ptr<MainComp> panel;
};
