#include "editor/MainComp.h"
#include "editor/AppBar.h"
#include "editor/EditorPanel.h"
#include "editor/MIDI_Setup.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "librarian/BankComp.h"

namespace
{
const juce::String onlineText ("DSI:  PRO 2 ON-LINE"), offlineText ("OFF-LINE");
}

void MainComp::stateCommand (int code)
{
    if (EventCodes::kindOf (code) == EventCodes::kindCommand)
        selectPageFromEvent (code);
}

// Codes are posted on the audio and MIDI input threads, which must never wait for or wake this
// thread: they are collected here at display rate instead.
void MainComp::collectEvents()
{
    if (engine.wereEventsLost())
        refreshFromEngine();
    for (auto code : engine.takeEvents())
        handleProcessorEvent (code);
    followTransferOutcome();
}

// The instrument's status always shows; a notice stands beside it until what it tells is over
// (the store written again, a later save succeeded) or the user clicks it away.
void MainComp::showNotice()
{
    const auto storeNotice = engine.getStoreNotice();
    if (storeNotice != dismissedStoreNotice)
        dismissedStoreNotice.clear();  // a new notice of the store is shown again
    const auto settingsNotice = engine.getSaveFailureNotice();
    if (settingsNotice != dismissedSettingsNotice)
        dismissedSettingsNotice.clear();
    juce::StringArray notices;
    if (dismissedStoreNotice.isEmpty())
        notices.add (storeNotice);
    if (dismissedSettingsNotice.isEmpty())
        notices.add (settingsNotice);
    notices.add (saveFailureNotice);
    notices.removeEmptyStrings();
    keyboardStrip->setNotice (notices.joinIntoString ("   "));
}

void MainComp::dismissNotice()
{
    dismissedStoreNotice = engine.getStoreNotice();
    dismissedSettingsNotice = engine.getSaveFailureNotice();
    saveFailureNotice.clear();
    showNotice();
}

// After the panel saved the settings or the port file: a failure is told again even where the
// user clicked away an earlier one of the same file.
void MainComp::showSettingsSaveResult()
{
    dismissedSettingsNotice.clear();
    showNotice();
}

void MainComp::reportSaveResult (const juce::File& file, bool saved)
{
    saveFailureNotice = saved ? juce::String() : "Could not save " + file.getFullPathName();
    showNotice();
}

// After codes were lost to a full queue: everything the codes would have changed, read again
// from the engine. Notes and wheel movements are passing things and are not replayed.
void MainComp::refreshFromEngine()
{
    using namespace EventCodes;
    for (auto code : { EVENT_PROGRAM, EVENT_BANK_CHANGED, EVENT_SLIDERS, EVENT_SLIDER_LATCH_1, EVENT_SLIDER_LATCH_2,
                       engine.instrumentOnline ? EVENT_ONLINE : EVENT_OFFLINE })
        handleProcessorEvent (code);
    showNotice();
}

void MainComp::handleProcessorEvent (int code)
{
    using namespace EventCodes;
    const int kind = kindOf (code);
    const int base = kind - (kind & 0xF);
    const int payload = payloadOf (code);

    switch (base)
    {
        case kindController:
            if (((payload >> 7) & 0x7F) == 1)
                keyboardStrip->modWheel.setValue (payload & 0x7F, false);
            break;

        case kindPitchBend:
            keyboardStrip->pitchWheel.setValue ((payload >> 7) & 0x7F, false);
            break;

        case kindParameter:
            editorPanel->updateParameter ((payload >> 8) & 0x7FF, payload & 0xFF, false);
            break;

        case kindOf (EVENT_PROGRAM):
            editorPanel->refreshAll();
            break;

        case kindOf (EVENT_ONLINE):
        case kindOf (EVENT_OFFLINE):
        {
            const auto& text = base == kindOf (EVENT_ONLINE) ? onlineText : offlineText;
            keyboardStrip->setStatusText (text);
            if (midiSetupShown && midiSetup != nullptr)
                midiSetup->setStatusText (text);
            showNotice();  // going on line after a connection check saves the settings
            break;
        }

        case kindOf (EVENT_TRANSFER_DONE):
            // A transfer cancelled while dumps were still on their way has no window left.
            if (progressBox != nullptr)
                closeProgress();
            break;

        case kindTransferProgress:
            showTransferProgress ((payload >> 8) & 0xFF, payload & 0xFF);
            break;

        case kindTransferFailed:
            showTransferFailure (code);
            break;

        case kindOf (EVENT_STORE_NOTICE):
            showNotice();
            break;

        case kindOf (EVENT_BANK_CHANGED):
            bankView->programList.setMode (bankView->programList.mode, bankView->programList.modeValue);
            break;

        case kindOf (EVENT_SLIDERS):
        {
            auto& sliders = *editorPanel->sections[GroupClass::SECTION_SLIDERS];
            if (engine.sliderPressValue != engine.stripSentPress)
                sliders.strip1->showValues (engine.stripSent1, engine.sliderPressValue);
            if (engine.slider1Value != engine.stripSent1)
                sliders.strip1->showValues (engine.slider1Value, engine.stripSentPress);
            if (engine.slider2Value != engine.stripSent2)
                sliders.strip2->showValues (engine.slider2Value, engine.stripSentPress);
            break;
        }

        case kindOf (EVENT_SLIDER_LATCH_1):
        {
            const int latch = kind & 0xF;
            auto& controls = editorPanel->sections[GroupClass::SECTION_SLIDERS]->controls;
            if (latch == 0)
                controls[0]->showValue (engine.latch1Value, {});
            else if (latch == 1)
                controls[1]->showValue (engine.latch2Value, {});
            break;
        }

        case kindCommand:
            selectPageFromEvent (code);
            break;

        default:
            break;
    }
}

void MainComp::selectPageFromEvent (int code)
{
    using namespace EventCodes;
    struct DigitPage { int digit, page; };
    static constexpr DigitPage digitPages[] { { 1, PAGE_OSCILLATORS }, { 2, PAGE_FILTERS }, { 3, PAGE_DELAY_LFO },
                                              { 4, PAGE_MODULATION }, { 5, PAGE_SEQUENCER }, { 6, PAGE_SLIDERS } };

    for (const auto& row : digitPages)
        if (code == command (commandDigit0 + row.digit))
            editorPanel->selectPage (row.page);
}
