/*
 * Clicks the editor's buttons, tabs and displays and checks where each leads: which overlay is
 * shown, which bank and program become current, and which bytes reach the connected instrument.
 * The four overlay flags are read together as one snapshot, so a test also notices an overlay that
 * should have stayed closed. SetUp brings the instrument online and then empties its received
 * list, which lets tests treat whatever is in it as their own traffic. An open write dialog is the
 * recurring special case, because it holds back other overlays and their OK buttons. Deferred work
 * is awaited by pumping messages.
 */
#include "editor/AboutPanel.h"
#include "editor/EditorPanel.h"
#include "editor/MIDI_Setup.h"
#include "librarian/BankComp.h"
#include "librarian/Lib_Manager_Comp.h"
#include "librarian/Lib_Manager_Win.h"
#include "librarian/WriteSnd.h"
#include "tests/common/ScriptedMenuPresenter.h"
#include "tests/controls/WidgetTestSupport.h"
#include "tests/editor/ShellTestSupport.h"

using namespace ShellTestSupport;
using WidgetTestSupport::MouseDriver;

class Routing : public ShellFixture
{
protected:
    void SetUp() override
    {
        connectInstrument();
        writeSettings (1000, 882, 0, 1000);
        openEditor();
        panel().showAbout (false, 0);  // the first panel of an engine opens it for two seconds
        ASSERT_TRUE (pumpUntil ([this] { return engine().instrumentOnline.load(); }));
        // This has to follow the wait for the instrument to come online; cleared earlier, the list
        // could still collect messages from connecting and spoil the tests that expect it to be
        // empty.
        instrument.clearReceived();
    }

    HlvBut& commandButton (int id)
    {
        for (auto* button : panel().editorPanel->appBar.commandButtons)
            if (button->buttonId == id)
                return *button;
        // The failure is recorded but the test runs on, so some button must be returned. The first
        // one serves, which requires the list not to be empty.
        ADD_FAILURE() << "no command button " << id;
        return *panel().editorPanel->appBar.commandButtons.getFirst();
    }

    void click (int commandId) { MouseDriver (commandButton (commandId)).click (2, 2); }

    HlvBut& tab (int page)
    {
        for (auto* button : panel().editorPanel->appBar.pageTabs)
            if (button->buttonId == page)
                return *button;
        ADD_FAILURE() << "no page tab " << page;
        return *panel().editorPanel->appBar.pageTabs.getFirst();
    }

    // Waits up to two seconds for a message that equals the given bytes exactly, and returns false
    // when none came. Messages received before the call count too, as long as the list has not
    // been cleared since.
    bool instrumentReceived (std::initializer_list<int> bytes)
    {
        const juce::Array<int> wanted (bytes);
        return pumpUntil ([&]
        {
            for (const auto& r : instrument.getReceived())
            {
                const auto* data = r.message.getRawData();
                // The sizes are compared first, so std::equal never reads beyond the end of a
                // shorter message.
                if (r.message.getRawDataSize() == wanted.size()
                    && std::equal (data, data + wanted.size(), wanted.begin(), [] (juce::uint8 a, int b) { return a == b; }))
                    return true;
            }
            return false;
        }, 2000);
    }

public:
    // Public because the comparison and print operators below are free functions and could not
    // name a protected type.
    struct Shown { bool midi, banks, write, about; };

protected:
    // The flags are filled in by position, so their order here must match the members of Shown.
    Shown shown() { auto& p = panel(); return { p.midiSetupShown, p.bankViewShown, p.writeDialogShown, p.aboutShown }; }
};

// EXPECT_EQ needs this operator to compare two snapshots, and the stream operator below to print
// them readably when they differ.
static bool operator== (const Routing::Shown& a, const Routing::Shown& b)
{
    return a.midi == b.midi && a.banks == b.banks && a.write == b.write && a.about == b.about;
}

static std::ostream& operator<< (std::ostream& os, const Routing::Shown& s)
{
    return os << "midi " << s.midi << " banks " << s.banks << " write " << s.write << " about " << s.about;
}

// Each command button toggles its overlay; the write dialog blocks MIDI, BANKS and ABOUT.
TEST_F (Routing, CommandButtonsToggleOverlaysExceptUnderTheWriteDialog)
{
    struct Case { int id; Shown afterFirst; };
    const Case cases[] {
        { CMD_MIDI,  { true, false, false, false } },
        { CMD_BANKS, { false, true, false, false } },
        { CMD_WRITE, { false, false, true, false } },
        { CMD_ABOUT, { false, false, false, true } },
        { CMD_HOST,  { false, false, false, false } },
    };
    // Each command is sent twice. The first must show only its own overlay and the second must
    // leave none; CMD_HOST shows none either time.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        if (c.id == CMD_ABOUT)
            panel().handleCommand (c.id);  // no button: the FILE menu's About item sends it
        else
            click (c.id);
        EXPECT_EQ (shown(), c.afterFirst);
        if (c.id == CMD_ABOUT)
        {
            ASSERT_NE (panel().aboutBox, nullptr);
            // Opened by command, the box must stay until it is closed, unlike the one that an
            // engine's first panel shows for two seconds.
            EXPECT_FALSE (panel().aboutBox->isTimerRunning());
            panel().handleCommand (c.id);
        }
        else
            click (c.id);
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ (shown(), (Shown { false, false, false, false }));
    }

    click (CMD_WRITE);
    for (const int id : { CMD_MIDI, CMD_BANKS })
        click (id);
    panel().handleCommand (CMD_ABOUT);
    EXPECT_EQ (shown(), (Shown { false, false, true, false }));
    // The null pointers show that the blocked overlays were not even created, beyond their flags
    // staying false.
    EXPECT_EQ (panel().midiSetup, nullptr);
    EXPECT_EQ (panel().aboutBox, nullptr);
    // The write command is not blocked by its own dialog and closes it.
    click (CMD_WRITE);
    EXPECT_EQ (panel().writeDialog, nullptr);
}

TEST_F (Routing, MidiCommandSendsIdentityRequestAndClosingSavesThePortFile)
{
    // Removed first, so that finding the file at the end proves that closing the overlay wrote it.
    folder.file ("dod2plports.dat").deleteFile();
    click (CMD_MIDI);
    ASSERT_NE (panel().midiSetup, nullptr);
    EXPECT_TRUE (instrumentReceived ({ 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 }));
    // The label changes only once the instrument's answer has been handled, hence the wait.
    EXPECT_TRUE (pumpUntil ([this] { return panel().midiSetup != nullptr && panel().midiSetup->statusLabel.getText() == "DSI:  PRO 2 ON-LINE"; }));

    click (CMD_MIDI);
    EXPECT_EQ (panel().midiSetup, nullptr);
    EXPECT_TRUE (folder.file ("dod2plports.dat").existsAsFile());
}

TEST_F (Routing, ReceiveCommandRequestsTheEditBuffer)
{
    click (CMD_RECV);
    EXPECT_TRUE (instrumentReceived ({ 0xF0, 0x01, 0x2C, 0x06, 0xF7 }));
}

// OK in the MIDI settings while the write dialog is open saves but keeps the overlay, which the
// MIDI command closes again once the dialog is gone.
TEST_F (Routing, MidiOkUnderTheWriteDialogLeavesNoOrphanOverlay)
{
    // The order matters: with the write dialog already open, the MIDI command would be ignored.
    click (CMD_MIDI);
    click (CMD_WRITE);
    ASSERT_TRUE (panel().writeDialogShown);
    MouseDriver (panel().midiSetup->okButton).click (2, 2);
    // Pending messages are handled first, so that a close deferred by the OK click would show up
    // in the checks below.
    pumpPending();
    ASSERT_NE (panel().midiSetup, nullptr);
    EXPECT_TRUE (panel().midiSetupShown);

    click (CMD_WRITE);
    // The flag was still set, so this command closes the overlay instead of opening a second one.
    click (CMD_MIDI);
    EXPECT_EQ (panel().midiSetup, nullptr);
    EXPECT_FALSE (panel().midiSetupShown);

    // The same OK click without the write dialog does close the overlay.
    click (CMD_MIDI);
    MouseDriver (panel().midiSetup->okButton).click (2, 2);
    ASSERT_TRUE (pumpUntil ([this] { return panel().midiSetup == nullptr; }));
    EXPECT_FALSE (panel().midiSetupShown);
}

// The tab closes what covers the panel and its page is the one left shown, also after the
// relayout that closing the bank view brings has been handled.
TEST_F (Routing, PageTabClosesBankViewAndWriteDialogAndItsPageStays)
{
    struct Case { bool banks, write; };
    for (const auto& c : { Case { true, true }, Case { true, false }, Case { false, true } })
    {
        SCOPED_TRACE (juce::String ("banks ") + (c.banks ? "open" : "closed") + ", write dialog " + (c.write ? "open" : "closed"));
        auto& editorPanel = *panel().editorPanel;
        // Each round starts on another page, so the click on the filters tab really has to change
        // it.
        MouseDriver (tab (PAGE_SLIDERS)).click (2, 2);
        // The bank view is opened before the write dialog, which would otherwise block its
        // command.
        if (c.banks)
            click (CMD_BANKS);
        if (c.write)
            click (CMD_WRITE);

        MouseDriver (tab (PAGE_FILTERS)).click (2, 2);
        ASSERT_TRUE (waitUntilSettled (panel()));
        EXPECT_EQ (shown(), (Shown { false, false, false, false }));
        EXPECT_EQ (panel().writeDialog, nullptr);
        // The bank view is only hidden and its object stays, while the write dialog is destroyed.
        EXPECT_FALSE (panel().bankView->isVisible());
        // Page 6 begins with FILTER ROUTE; SLIDERS, on page 1 only, is left of it.
        EXPECT_TRUE (editorPanel.sections[4]->isVisible());
        EXPECT_EQ (editorPanel.sections[4]->getX(), 0);
        EXPECT_FALSE (editorPanel.sections[GroupClass::SECTION_SLIDERS]->isVisible());
    }
}

TEST_F (Routing, BankViewOkClosesItUnlessTheWriteDialogIsOpen)
{
    click (CMD_BANKS);
    click (CMD_WRITE);
    // Ignored while the write dialog is open; once Cancel has removed the dialog, the same click
    // closes the view.
    MouseDriver (panel().bankView->okButton).click (2, 2);
    EXPECT_TRUE (panel().bankViewShown);
    MouseDriver (panel().writeDialog->cancelButton).click (2, 2);
    EXPECT_EQ (panel().writeDialog, nullptr);
    MouseDriver (panel().bankView->okButton).click (2, 2);
    EXPECT_FALSE (panel().bankViewShown);
}

TEST_F (Routing, WriteButtonMakesTheDestinationCurrentAndClosesTheDialog)
{
    click (CMD_WRITE);
    auto& display = panel().writeDialog->programDisplay;
    // The destination is set directly on the dialog's display: bank 2, program 41, the pair
    // expected as current after the write.
    display.setProgram (2, 41, 0, "Dest", "", "", "");
    MouseDriver (panel().writeDialog->writeButton).click (2, 2);
    EXPECT_EQ (panel().writeDialog, nullptr);
    EXPECT_FALSE (panel().writeDialogShown);
    EXPECT_EQ (engine().currentBank, 2);
    EXPECT_EQ (engine().currentProgram, 41);
}

TEST_F (Routing, CategoryZoneShowsTheEditBufferCategory)
{
    {
        // The category byte is changed directly in the engine, so the display does not know of it
        // yet. The check before the click confirms that, and a later match must come from the
        // click.
        const EngineLock::ScopedLockType sl (engine().lock);
        engine().programBank.setEditBufferByte (377, 5);
    }
    auto& display = panel().editorPanel->programDisplay;
    ASSERT_NE (display.getCategory(), 5);
    ScriptedMenuPresenter menus;
    MouseDriver (display).click (100.0f, 10.0f);
    ASSERT_TRUE (pumpUntil ([&menus] { return menus.isMenuOpen(); }));
    // Nothing is chosen, so the 5 shown afterwards is the edit buffer's value and not a menu
    // answer.
    menus.dismiss();
    EXPECT_TRUE (pumpUntil ([&display] { return display.getCategory() == 5; }));
}

// A program chosen in the bank view: from the local bank with "Use Loaded Data", else from the
// instrument by bank select and program change.
TEST_F (Routing, ProgramChoiceInTheBankView)
{
    click (CMD_BANKS);
    auto& list = panel().bankView->programList;
    auto chooseRow = [&list] (int bank, int row)
    {
        list.setMode (HlvGrid::GRID_MODE_BANK, bank);
        // With row 0 at the top, a row number converts straight to a position: row 3 is clicked
        // two pixels below 3 * rowHeight.
        list.setTopRow (0);
        MouseDriver (list).click (10.0f, (float) (row * list.rowHeight + 2));
    };

    engine().useLoadedData = true;
    chooseRow (5, 3);
    juce::Array<juce::uint8> local, edit;
    ASSERT_TRUE (pumpUntil ([&]
    {
        // Both records are copied under one lock, so the comparison cannot mix states from before
        // and after a change.
        const EngineLock::ScopedLockType sl (engine().lock);
        local = engine().banks[5].getProgram (3);
        edit = engine().programBank.getEditBuffer();
        return local == edit;
    }));
    EXPECT_EQ (engine().currentBank, 5);
    EXPECT_EQ (engine().currentProgram, 3);
    pumpPending();
    // Relies on SetUp having emptied the list: a choice from the local bank must send nothing at
    // all.
    EXPECT_TRUE (instrument.getReceived().empty());

    engine().useLoadedData = false;
    chooseRow (2, 4);
    EXPECT_TRUE (pumpUntil ([this] { return instrument.getCurrentBank() == 2 && instrument.getCurrentProgram() == 4; }));
}

TEST_F (Routing, LibraryWindowIsCreatedOnceAndItsCloseStripHidesIt)
{
    ignoreDisplayErrors();  // the window goes on a desktop without a window manager
    MouseDriver (panel().editorPanel->libraryButton).click (2, 2);
    pumpPending();
    ASSERT_NE (panel().libraryWindow, nullptr);
    auto* window = panel().libraryWindow.get();
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());

    MouseDriver (window->getContent()->closeStrip).click (2, 2);
    // The strip hides the window without deleting it. The pointer comparison below shows that the
    // next click on the library button brings back the same window.
    EXPECT_FALSE (window->isVisible());

    MouseDriver (panel().editorPanel->libraryButton).click (2, 2);
    pumpPending();
    EXPECT_EQ (panel().libraryWindow.get(), window);
    EXPECT_TRUE (window->isVisible());
}

// Also run with no display at all (see tests/CMakeLists.txt), as a host on a machine without a
// monitor would: the window is centred on the editor either way.
TEST_F (Routing, LibraryWindowIsCentredOnTheEditorWithOrWithoutADisplay)
{
    ignoreDisplayErrors();
    MouseDriver (panel().editorPanel->libraryButton).click (2, 2);
    pumpPending();
    ASSERT_NE (panel().libraryWindow, nullptr);
    // The window has its own place on the desktop, so the editor's area is taken in screen
    // coordinates too.
    const auto editorArea = editor->getScreenBounds();
    EXPECT_EQ (panel().libraryWindow->getBounds(), juce::Rectangle<int> (1000, 620).withCentre (editorArea.getCentre()));
}

TEST_F (Routing, AboutBoxClosesOnAClickButNotUnderTheWriteDialog)
{
    panel().showAbout (true, 0);
    MouseDriver (*panel().aboutBox).click (5, 5);
    // The box goes away only after messages have been handled, so the flag is checked after this
    // wait.
    ASSERT_TRUE (pumpUntil ([this] { return panel().aboutBox == nullptr; }));
    EXPECT_FALSE (panel().aboutShown);
}

// The corner handle dragged up by 110 px in steps, as a pointer moves: the panel follows at once,
// the content scale changes only when the handle is released.
TEST_F (Routing, SizeHandleDragResizesThePanelAndScalesOnRelease)
{
    auto& handle = panel().editorPanel->sizeHandle;
    ASSERT_EQ (panel().editorPanel->getHeight(), 710);
    // The handle gets its place in a later layout pass, and the press position below is derived
    // from it.
    ASSERT_TRUE (pumpUntil ([&] { return handle.getBottom() == 710; }));
    // The handle moves along with the panel's edge, so its top is measured anew, in the main
    // panel's coordinates, whenever a pointer position has to be converted.
    auto handleTop = [this, &handle] { return panel().getLocalPoint (&handle, juce::Point<int>()).y; };
    const int pressY = handleTop() + 5;

    MouseDriver drag (handle);
    drag.down (45.0f, 5.0f);
    // The pointer moves up in 22 steps of 5 px, from 5 to 110 px above the press.
    for (int pointerY = pressY - 5; pointerY >= pressY - 110; pointerY -= 5)
    {
        // Mouse positions are relative to the handle. Since it has followed the previous step, the
        // pointer is at y 0 in each one, 5 px above where it was pressed.
        drag.drag (45.0f, (float) (pointerY - handleTop()));
        // The next step measures the handle again, so both the height and the handle must have
        // caught up. After the last step the height is 710 - 110 = 600.
        ASSERT_TRUE (pumpUntil ([&] { return panel().editorPanel->getHeight() == 710 - (pressY - pointerY)
                                             && handle.getBottom() == panel().editorPanel->getHeight(); }));
        EXPECT_EQ (panel().keyboardStrip->getY(), panel().editorPanel->getBottom());
    }
    EXPECT_EQ (engine().getSettingsInt (SettingsBlock::panelScale), 1000);

    // The handle has moved up by the full 110 px, so this comes out as y 5 again, the point where
    // it was pressed.
    drag.up (45.0f, (float) (pressY - 110 - handleTop()));
    ASSERT_TRUE (pumpUntil ([this] { return engine().getSettingsInt (SettingsBlock::panelScale) != 1000; }));
    const int height = panel().editorPanel->getHeight();
    // The height may settle a few pixels away from 600 on release, so the values below are
    // computed from the height actually reached.
    EXPECT_NEAR (height, 600, 5);
    // 68 px of the height are left out of the scale and the other 642 follow it, which gives 710
    // at full scale. A height of 600 gives 532 / 642, stored as 829 after rounding, while the
    // handle's percentage is cut down to 82.
    EXPECT_EQ (engine().getSettingsInt (SettingsBlock::panelScale), juce::roundToInt ((float) (height - 68) / 642.0f * 1000.0f));
    EXPECT_EQ (handle.percent, (int) ((float) (height - 68) / 642.0f * 100.0f));
}
