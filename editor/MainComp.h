#pragma once

#include "controls/HlvBut.h"
#include "controls/KeyBrd.h"
#include "controls/ProgBar.h"
#include "controls/WinMovCan.h"
#include "engine/EngineListeners.h"
#include "model/DSI_Program.h"
#include "model/ui/FileMan.h"

class AboutPanel;
class BankComp;
class EditorPanel;
class Lib_Manager_Win;
class MIDI_Setup;
class MIDI_scan;
class MidiCntrState;
class TavrinAudioProcessor;
class WriteSnd;

// What a choice in the category menu changes.
enum CategoryMenuUse
{
    CATMENU_FILTER_BANK_LIST = 86,  // the bank view lists that category
    CATMENU_SET_EDIT_BUFFER = 87,   // the edit buffer's category
    CATMENU_SET_BANK_SLOT = 88,     // the category of one local bank slot
    CATMENU_WRITE_DISPLAY = 89,     // the write dialog's category
    CATMENU_WRITE_LIST = 90
};

/** The whole user interface inside the editor window: the parameter panel with its tab bar, the
    bank view, the keyboard strip, and the overlays and windows the user opens (write dialog, MIDI
    settings, connection check, about box, transfer progress, librarian window).

    It is the one listener of all their notifications, which it routes, and of the engine's event
    queue, which it drains on the message thread and shows. The panels never call each other.
    Its functions are spread over files by concern: MainComp.cpp (life cycle and layout),
    MainCompEvents.cpp (engine events), MainCompRouting.cpp (routing and overlays), and the menu,
    transfer, bank-view and MIDI-settings files. Message thread only: the engine's codes are
    collected at display rate, never pushed from the threads that post them.
*/
class MainComp : public juce::Component,
                 public juce::ChangeListener,
                 public juce::ChangeBroadcaster,
                 public stateListener,
                 public hlvbutChangeListener,
                 public MidiCntrStateListener,
                 public winToolListener,
                 public juce::Timer
{
public:
    static constexpr const char* versionText = "2.3.0";
    static constexpr int firstAboutCloseMs = 2000;

    explicit MainComp (TavrinAudioProcessor* processor);
    ~MainComp() override;

    // Life cycle and layout (MainComp.cpp).
    void resized() override;
    void layoutChildren();
    void applyStoredSize();
    void setPanelHeight (int request);
    float scaleForContent (float contentHeight) const;
    void placeKeyboardStrip();
    int getTabBarHeight() const;
    juce::Rectangle<int> windowBoundsOverEditor (int width, int height) const;

    // Engine events (MainCompEvents.cpp).
    static constexpr int eventCollectionMs = 16;
    void stateCommand (int code) override;
    void collectEvents();
    void refreshFromEngine();
    void handleProcessorEvent (int code);
    void selectPageFromEvent (int code);
    void showNotice();
    void dismissNotice();
    void reportSaveResult (const juce::File& file, bool saved);
    void showSettingsSaveResult();
    juce::String saveFailureNotice;     // beside the instrument's status until a later save succeeds
    juce::String dismissedStoreNotice;  // the store's notice the user clicked away, while it lasts
    juce::String dismissedSettingsNotice;  // the same for the settings and port files' saves

    // Routing and overlays (MainCompRouting.cpp).
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void hlvButClicked (HlvBut* button) override;
    void handleCommand (int id);
    void winToolClicked (WinMovCan* strip, int code) override;
    void showLibraryWindow();
    void showMidiSetup (bool show);
    void showAbout (bool show, int autoCloseMs);
    void showMidiScan (bool show);
    void showEditBufferCategory();
    void closeWriteDialog();

    // MIDI settings (MainCompMidiSetup.cpp).
    void handleMidiSetupEvent (int code, int value);
    void choosePort (bool isInput, int entry);

    // Bank view menus (MainCompBankMenus.cpp).
    void showBankMenu();
    void showTransferMenu();
    void showBankFileMenu();

    // Bank transfers (MainCompTransfers.cpp).
    void startTransfer (int op, int bank);
    void closeProgress();
    void cancelTransfer();
    void showTransferProgress (int bank, int program);
    void showTransferFailure (int failureCode);  // an EventCodes::transferFailed code
    void followTransferOutcome();
    void timerCallback() override;

    // Program menus (MainCompProgramMenus.cpp).
    void showEditMenu();
    void showProgramFileMenu();
    void showCategoryMenu (int use, int bank, int program);
    void showProgramMenu (int bank, int program);
    void showProgramSelectMenu();
    void showSendMenu();
    void copyProgram();
    void pasteProgram (bool toBank, int bank, int program);
    void refreshProgram();
    void requestEditBuffer();

    // Bank view and write dialog (MainCompBankView.cpp).
    void showBanks (bool show);
    void showWriteDialog (bool show);
    void writeProgram();

    TavrinAudioProcessor* const processor;
    MidiCntrState& engine;

    std::unique_ptr<EditorPanel> editorPanel;
    std::unique_ptr<BankComp> bankView;
    bool bankViewShown = false;
    int panelHeightBeforeBanks = 0;  // the parameter panel's height while the bank view covers it
    std::unique_ptr<KeyBrd> keyboardStrip;
    std::unique_ptr<MIDI_Setup> midiSetup;
    bool midiSetupShown = false;
    std::unique_ptr<MIDI_scan> connectionCheck;
    std::unique_ptr<AboutPanel> aboutBox;
    bool aboutShown = false;
    std::unique_ptr<WriteSnd> writeDialog;
    bool writeDialogShown = false;
    std::unique_ptr<ProgBar> progressBox;
    std::unique_ptr<DSI_Program> clipboardProgram;
    bool clipboardValid = false;
    std::unique_ptr<Lib_Manager_Win> libraryWindow;
    FileMan fileManager;

private:
    static constexpr int keyboardStripHeight = 172;

    // Calls collectEvents at display rate (MainComp's own timer serves transfers).
    class EventCollector : public juce::Timer
    {
    public:
        explicit EventCollector (MainComp& p) : panel (p) {}
        void timerCallback() override { panel.collectEvents(); }

    private:
        MainComp& panel;
    };
    EventCollector eventCollector { *this };

    void addEditorPanel();
    void routeProgramChoice();
    void routeBankViewCode (int code);
    void snapKeyboardStrip();
    void closeAboutBox();
    void hideProgressBox();
    void stopLateDumpGrace();
    void loadBankFile (int bank);
    void saveBankFile (int bank);
    void saveProgramFile (const juce::Array<juce::uint8>& record, const juce::String& name);
    void loadProgramIntoSlot (int bank, int program);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComp)
};
