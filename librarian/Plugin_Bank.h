#pragma once

#include "librarian/Plugin_File.h"
#include "librarian/TextSetCurCont.h"

/** The PRESET BANK page of the librarian window: the Program Bank in the preset list, LOAD and
    SAVE menus for preset files (.fxp, exactly the processor's program state block; .fxb, exactly
    its bank state block), program-bank files and the local banks, RENAME of a slot and SET CURRENT.
    A clicked slot becomes the host's current program (after asking, when that would drop edits
    not stored in their slot). Message thread only. */
class Plugin_Bank : public juce::Component,
                    public LibButListener,
                    public textmsgListener,
                    public PlugFileListener,
                    public juce::ChangeBroadcaster,
                    public textSetCurListener
{
public:
    static constexpr int PLUGIN_BANK_CLOSED = 1113;
    static constexpr int LIBDLG_DISCARD_EDITS = 1792;

    enum MenuId
    {
        PRESETMENU_LOAD_BANK = 10, PRESETMENU_LOAD_PRESET = 11, PRESETMENU_LOAD_PROGRAM_BANK_FILE = 14,
        PRESETMENU_SAVE_BANK = 20, PRESETMENU_SAVE_PRESET = 21, PRESETMENU_LOAD_FROM_BANK = 100
    };

    explicit Plugin_Bank (TavrinAudioProcessor* processor);
    ~Plugin_Bank() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void libButClicked (LibBut* button, int id) override;
    void libButEntered (LibBut* button, int id) override;
    void libButExited (LibBut* button, int id) override;
    void textMsgYes (int dialogId, int kind) override;
    void textMsgNo (int dialogId, int kind) override;
    void textMsgCancel (int dialogId, int kind) override;
    void plugFileChanged (int code, int value) override;
    void plugFileDoubleClicked (int, int) override;
    void setCurAccepted (int slot) override;
    void setCurCancelled() override;

    void close();
    void updateButtons();
    void showLoadMenu();
    void showSaveMenu();
    void savePreset();
    void saveBank();
    void loadPreset();
    void loadBank();
    void askRename();
    void showSetCurrent();

    LibBut* getButton (int id) const;
    int currentHostProgram();

    TavrinAudioProcessor* const processor;
    std::unique_ptr<TextSetCurCont> setCurrentDialog;
    juce::Label helpLine;
    int closeCode = 0;
    juce::OwnedArray<LibBut> buttons;
    Plugin_File presetList;
    juce::StringArray menuTexts;
    juce::Array<int> menuIds;
    std::unique_ptr<TextInputCont> textDialog;

private:
    void clearMenu();
    void addMenuItem (int id, const juce::String& text);
    void showMenu (juce::Component* target, std::function<void (int)> onChosen);
    void askText (const juce::String& message, const juce::String& name, int category,
                  const juce::String& cancelText, const juce::String& okText, int slot);
    void askQuestion (const juce::String& message, const juce::String& cancelText, const juce::String& yesText,
                      const juce::String& noText, int dialogId, int kind);
    void showNotice (const juce::String& message);
    void selectSlot (int slot);
    void saveBlock (int op, const juce::String& defaultName, std::function<juce::MemoryBlock()> makeBlock);
    void loadBlock (int op, std::function<bool (const juce::MemoryBlock&)> apply, const juce::String& refusal);

    JUCE_DECLARE_WEAK_REFERENCEABLE (Plugin_Bank)
    JUCE_DECLARE_NON_COPYABLE (Plugin_Bank)
};
