/*
 * Routes the main panel's events: change broadcasts, button clicks and window-strip codes arrive
 * in three callbacks, are matched to their sender by address, and end in an engine call or in
 * opening or closing a panel. The flags midiSetupShown, bankViewShown, writeDialogShown and
 * aboutShown, and the engine's connectionCheck, say what is open and are tested before the
 * matching pointer is followed. The write dialog takes precedence: while it is open, several
 * commands that would open or close other panels are ignored. Engine data read under engine.lock
 * is copied out and used after the lock is released.
 */
#include "editor/MainComp.h"
#include "editor/AboutPanel.h"
#include "editor/AppBar.h"
#include "editor/EditorPanel.h"
#include "editor/MIDI_Setup.h"
#include "editor/MIDI_scan.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "librarian/BankComp.h"
#include "librarian/Lib_Manager_Win.h"
#include "librarian/WriteSnd.h"
#include "model/ParDes.h"

namespace
{
constexpr int libraryWidth = 1000, libraryHeight = 620;

// The connection check: three passes of three identity requests, one every 300 ms, in a box
// centred across the panel's upper part.
constexpr int checkPasses = 3, checkRequestsPerPass = 3, checkPeriodMs = 300;
constexpr int checkBoxWidth = 520, checkBoxHeight = 100;

// A panel of 1200 by 800 gives x = (1200 - 520) / 2 = 340 and y = (800 - 100) / 3 = 233. A panel
// 400 wide gets a box 400 wide at x = 0; on a very low panel y would turn negative, so it is held
// at 0.
juce::Rectangle<int> connectionCheckBox (int panelWidth, int panelHeight)
{
    const int width = juce::jmin (checkBoxWidth, panelWidth);
    return { (panelWidth - width) / 2, juce::jmax (0, (panelHeight - checkBoxHeight) / 3), width, checkBoxHeight };
}
}

// The callback brings only the sender's address, so what happened is read from the sender's own
// fields, such as its zone, code or value. The first matching branch wins, and the shown flag
// comes first in a condition because the panel behind it may not exist.
void MainComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &editorPanel->libraryButton)
    {
        showLibraryWindow();
    }
    else if (source == &editorPanel->programDisplay)
    {
        const int zone = editorPanel->programDisplay.getChangeCode();
        if (zone == LCD_ZONE_SLOT)
            showProgramSelectMenu();
        else if (zone == LCD_ZONE_CATEGORY)
        {
            showCategoryMenu (CATMENU_SET_EDIT_BUFFER, 0, 0);
            showEditBufferCategory();
        }
    }
    else if (source == &editorPanel->sizeHandle)
    {
        setPanelHeight (editorPanel->sizeHandle.reportedY);
    }
    else if (aboutShown && source == aboutBox.get())
    {
        // While the write dialog is open, the about box's message is dropped and the box stays.
        if (! writeDialogShown)
            showAbout (false, 0);
    }
    else if (midiSetupShown && midiSetup != nullptr && source == midiSetup.get())
    {
        handleMidiSetupEvent (midiSetup->code, midiSetup->value);
    }
    else if (midiSetupShown && midiSetup != nullptr && source == &midiSetup->latencyBlock)
    {
        // The latency block broadcasts for itself, apart from the setup panel's code and value, so
        // its settings go straight to the engine.
        engine.storeSyncSettings (midiSetup->latencyBlock.bufferRange, midiSetup->latencyBlock.delays);
    }
    else if (writeDialogShown && writeDialog != nullptr && source == &writeDialog->programDisplay)
    {
        const int zone = writeDialog->programDisplay.getChangeCode();
        if (zone == LCD_ZONE_NAME)
            writeDialog->openNameEditor (writeDialog->programDisplay.getName());
        else if (zone == LCD_ZONE_CATEGORY)
            showCategoryMenu (CATMENU_WRITE_DISPLAY, 0, 0);
    }
    else if (bankViewShown && source == &bankView->programList)
    {
        routeProgramChoice();
    }
    else if (bankViewShown && source == bankView.get())
    {
        routeBankViewCode (bankView->changeCode);
    }
    else if (engine.connectionCheck && connectionCheck != nullptr && source == connectionCheck.get())
    {
        showMidiScan (false);
    }
    else if (source == keyboardStrip.get())
    {
        snapKeyboardStrip();
    }
}

// The program display shows the edit buffer's category (after the category menu set it).
void MainComp::showEditBufferCategory()
{
    int category;
    {
        // The inner scope ends the lock before the display is touched, so the engine is not held
        // up by drawing work.
        const EngineLock::ScopedLockType sl (engine.lock);
        category = engine.programBank.getEditBufferCategory();
    }
    editorPanel->programDisplay.setCategory (category, ParDes::getCategoryName (category));
}

void MainComp::routeProgramChoice()
{
    auto& list = bankView->programList;
    const int bank = list.selectedBank, program = list.selectedProgram;
    // The engine gets the location before the change code is looked at, so a click that only opens
    // a menu moves it too.
    engine.setProgramLocation (-1, bank, program);

    if (list.changeCode == HlvGrid::GRID_CATEGORY_MENU)
        showCategoryMenu (CATMENU_SET_BANK_SLOT, bank, program);
    else if (list.changeCode == HlvGrid::GRID_PROGRAM_MENU)
        showProgramMenu (bank, program);
    else if (list.changeCode == HlvGrid::GRID_ROW_SELECTED)
    {
        // Without loaded data the program is selected by its flat index: bank 2, program 5 is 2 *
        // programsPerBank + 5. With loaded data its record is copied from engine.banks into the
        // edit buffer instead, and selectProgram is not called.
        if (! engine.useLoadedData)
            engine.selectProgram (bank * ProgramFormat::programsPerBank + program, true, true);
        else
        {
            // Declared outside the lock's scope because the pointer passed on below points into
            // this block, which must outlive the call.
            juce::MemoryBlock record;
            {
                const EngineLock::ScopedLockType sl (engine.lock);
                record = engine.banks[bank].getProgramBlock (program);
            }
            engine.replaceEditBuffer (static_cast<const juce::uint8*> (record.getData()));
        }
    }
}

void MainComp::routeBankViewCode (int code)
{
    auto& list = bankView->programList;
    switch (code)
    {
        case BANKCOMP_SELECT:
            // In bank mode the list's modeValue is the new bank and the program number is kept:
            // with program 17 current, choosing bank 4 selects { 4, 17 }. In category mode the
            // same code opens the filter menu.
            if (list.mode == HlvGrid::GRID_MODE_BANK)
            {
                const ProgramLocation chosen { list.modeValue, engine.getProgramLocation().program };
                engine.selectProgram (chosen.index(), true, true);
                list.setMode (list.mode, list.modeValue);
            }
            if (list.mode == HlvGrid::GRID_MODE_CATEGORY)
                showCategoryMenu (CATMENU_FILTER_BANK_LIST, 0, 0);
            break;
        case BANKCOMP_PRESETS:          showBankMenu(); break;
        // The toggle loads nothing by itself; it decides which way routeProgramChoice takes at the
        // next chosen row.
        case BANKCOMP_USE_LOADED_DATA:  engine.useLoadedData = ! engine.useLoadedData; break;
        case BANKCOMP_FILE:             showBankFileMenu(); break;
        case BANKCOMP_MIDI:             showTransferMenu(); break;
        default:                        break;
    }
}

void MainComp::hlvButClicked (HlvBut* button)
{
    if (editorPanel->appBar.commandButtons.contains (button))
    {
        handleCommand (button->buttonId);
    }
    else if (writeDialogShown && writeDialog != nullptr && button == &writeDialog->writeButton)
    {
        writeProgram();
    }
    else if (writeDialogShown && writeDialog != nullptr && button == &writeDialog->cancelButton)
    {
        closeWriteDialog();
    }
    else if (engine.transferBusy && progressBox != nullptr && button == progressBox->cancelButton.get())
    {
        cancelTransfer();
    }
    else if (bankViewShown && button == &bankView->okButton)
    {
        if (! writeDialogShown)
            showBanks (false);
    }
    else if (editorPanel->appBar.pageTabs.contains (button))
    {
        // A page tab closes the bank view and the write dialog, whichever are open; the MIDI setup
        // and the about box are left alone here.
        if (bankViewShown)
            showBanks (false);
        if (writeDialogShown)
            showWriteDialog (false);
    }
}

// The flag is cleared first, so that the callbacks' tests fail before the pointer is gone. Calling
// this with no dialog is harmless.
void MainComp::closeWriteDialog()
{
    writeDialogShown = false;
    if (writeDialog != nullptr)
        writeDialog->setVisible (false);
    writeDialog.reset();
}

// The id is the clicked button's buttonId. MIDI, BANKS and ABOUT toggle their panels but do
// nothing while the write dialog is open; WRITE stays available then, since it also closes that
// dialog.
void MainComp::handleCommand (int id)
{
    switch (id)
    {
        case CMD_REFRESH_PROGRAM:  refreshProgram(); break;
        case CMD_RECV:             engine.sendDumpRequest (MidiCntrState::DUMP_REQUEST_EDIT_BUFFER, 0, 0); break;
        case CMD_EDIT:             showEditMenu(); break;
        case CMD_FILE:             showProgramFileMenu(); break;
        case CMD_MIDI:             if (! writeDialogShown) showMidiSetup (! midiSetupShown); break;
        case CMD_BANKS:            if (! writeDialogShown) showBanks (! bankViewShown); break;
        case CMD_SEND:             showSendMenu(); break;
        case CMD_ABOUT:            if (! writeDialogShown) showAbout (! aboutShown, 0); break;
        case CMD_WRITE:            showWriteDialog (! writeDialogShown); break;
        default:                   break;
    }
}

void MainComp::winToolClicked (WinMovCan* strip, int code)
{
    // The null test must stay first, as the strip's address is taken through the window.
    if (libraryWindow == nullptr || strip != &libraryWindow->getContent()->closeStrip)
        return;

    auto& window = *libraryWindow;
    switch (code)
    {
        case WINMOV_MINIMISE:   if (! window.isMinimised()) window.setMinimised (true); break;
        case WINMOV_FULLSCREEN: window.setFullScreen (! window.isFullScreen()); break;
        // Closing only hides the window; showLibraryWindow shows the same one again.
        case WINMOV_CLOSE:      window.setVisible (false); break;
        default:                break;
    }
}

//==============================================================================
void MainComp::showLibraryWindow()
{
    // Built at the first opening only, so the listener is added once per window and a later
    // opening does not recompute the bounds.
    if (libraryWindow == nullptr)
    {
        libraryWindow = std::make_unique<Lib_Manager_Win> (processor);
        auto* content = libraryWindow->getContent();
        content->closeStrip.addListener (this);
        content->setSize (libraryWidth, libraryHeight);
        libraryWindow->setBounds (windowBoundsOverEditor (libraryWidth, libraryHeight));
    }
    // JUCE ignores setAlwaysOnTop when the flag does not change, so it is cleared first to make
    // the second call take effect on a reopened window.
    libraryWindow->setAlwaysOnTop (false);
    libraryWindow->setAlwaysOnTop (true);
    libraryWindow->setVisible (true);
}

// Opening builds a new panel filled from the engine's present settings, and closing destroys it,
// so nothing is remembered in the panel between openings.
void MainComp::showMidiSetup (bool show)
{
    midiSetupShown = show;
    if (show)
    {
        midiSetup = std::make_unique<MIDI_Setup> (engine);
        addChildComponent (*midiSetup);
        midiSetup->addChangeListener (this);

        auto& ports = *engine.ports;
        ports.refreshOutputNames();
        ports.refreshInputNames();
        midiSetup->setPortLists (ports.inputNames, ports.outputNames);
        // The panel's port numbers are one higher than the engine's indexes: index 0 becomes 1,
        // and -1 would become 0.
        midiSetup->selectedInput = ports.inputIndex + 1;
        midiSetup->selectedOutput = ports.outputIndex + 1;
        midiSetup->inputOpen = ports.inputOpen;
        midiSetup->outputOpen = ports.outputOpen;
        midiSetup->clockCheck.setState (engine.clockEnabled);
        midiSetup->thruHostToOutCheck.setState (engine.thruHostToOut);
        midiSetup->programChangeCheck.setState (engine.programChangeAutomation);
        midiSetup->thruInToHostCheck.setState (engine.thruInToHost);

        midiSetup->toFront (false);
        midiSetup->layout (getWidth(), getHeight());
        juce::Array<int> delays;
        {
            const EngineLock::ScopedLockType sl (engine.lock);
            delays = engine.latencyDelaysMs;
        }
        midiSetup->latencyBlock.setup (engine.syncMode, engine.bufferRange, engine.sampleRateIndex, delays);
        midiSetup->latencyBlock.addChangeListener (this);
        engine.sendIdentityRequest();
    }
    else
    {
        engine.initPortSettings (1);
        if (midiSetup != nullptr)
            midiSetup->setVisible (false);
        midiSetup.reset();
        showSettingsSaveResult();
    }
}

void MainComp::showAbout (bool show, int autoCloseMs)
{
    // A connection check goes with an about box the user closes, not with one that closed itself.
    const bool aboutTimedOut = aboutBox != nullptr && aboutBox->hasTimedOut();
    // The timed-out state has to be read before this point, because closeAboutBox destroys the box
    // that holds it. With no box it counts as not timed out, so a running check ends too.
    aboutShown = show;
    if (! show && engine.connectionCheck && ! aboutTimedOut)
        showMidiScan (false);

    if (show)
    {
        closeAboutBox();
        aboutBox = std::make_unique<AboutPanel> (versionText, autoCloseMs);
        addAndMakeVisible (*aboutBox);
        aboutBox->placeBox (getWidth(), getHeight());
        aboutBox->addChangeListener (this);
        // The last argument tells JUCE not to delete the box when it is dismissed: aboutBox owns
        // it, and a second deletion would follow.
        aboutBox->enterModalState (true, nullptr, false);
    }
    else
    {
        closeAboutBox();
    }
}

// Leaves the modal state before destroying the box, and does not touch aboutShown, which showAbout
// has already set.
void MainComp::closeAboutBox()
{
    if (aboutBox == nullptr)
        return;
    aboutBox->setVisible (false);
    aboutBox->exitModalState (0);
    aboutBox.reset();
}

void MainComp::showMidiScan (bool show)
{
    engine.connectionCheck = show;
    if (show)
    {
        connectionCheck = std::make_unique<MIDI_scan> (&engine);
        addChildComponent (*connectionCheck);
        connectionCheck->addChangeListener (this);
        connectionCheck->setAlwaysOnTop (true);
        connectionCheck->setVisible (true);
        // Started last, when the box is a visible child on top and has its listener. The rectangle
        // is worked out from the panel's size at this moment.
        connectionCheck->start (checkPasses, checkRequestsPerPass, connectionCheckBox (getWidth(), getHeight()), checkPeriodMs);
    }
    else if (connectionCheck != nullptr)
    {
        connectionCheck->setVisible (false);
        connectionCheck.reset();
    }
}
