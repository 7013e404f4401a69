#pragma once

#include "librarian/CatContainer.h"
#include "librarian/DefaultLibraryWriter.h"
#include "librarian/HlvFile.h"
#include "librarian/TextInputCont.h"

class TavrinAudioProcessor;

/** The LIBRARY page of the librarian window: the program library list with its category filter,
    the command buttons and the question dialog. A selected record becomes the current program
    through the processor (after asking, when that would drop edits not stored in their slot).
    The library is read from the default file when the page is first shown, written back a moment
    after each change and, last, when the page is destroyed; what another instance writes there
    is shown within DefaultLibraryWriter::followWithinMs. A write that failed is told on the
    page, with why, until a later one succeeds or nothing is left to write; a file that cannot be
    read is told until it can be. Message thread only. */
class LibClass : public juce::Component,
                 public LibButListener,
                 public textmsgListener,
                 public HlvFileListener,
                 public CatListener
{
public:
    static constexpr int closingLockWaitMs = 250;

    // Dialog id of the question before a selected record replaces unstored edits.
    static constexpr int LIBDLG_DISCARD_EDITS = 1792;

    // LOAD menu item ids.
    enum { LIBMENU_BANK = 100, LIBMENU_LIBRARY_FILE = 200, LIBMENU_BANK_FILE = 300, LIBMENU_PRESET_BANK = 777 };

    explicit LibClass (TavrinAudioProcessor* processor);
    ~LibClass() override;

    static juce::File getDefaultLibraryFile();
    void loadDefaultLibrary();
    bool saveDefaultLibrary();
    void updateButtons();
    void applySelected();
    // Record `index` becomes the current slot's program and the edit buffer.
    void applyRecord (int index);
    void applyProgram (const juce::MemoryBlock& record);

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void libButClicked (LibBut* button, int id) override;
    void libButEntered (LibBut* button, int id) override;
    void libButExited (LibBut* button, int id) override;
    void textMsgYes (int dialogId, int kind) override;
    void textMsgNo (int dialogId, int kind) override;
    void textMsgCancel (int dialogId, int kind) override;
    void hlvFileChanged (int code, int value) override;
    void hlvFileDoubleClicked (int, int) override;
    void categoryChosen (int index) override;

    // Commands.
    void askQuestion (const juce::String& message, const juce::String& cancelText, const juce::String& yesText,
                      const juce::String& noText, int dialogId, int kind);
    void askText (const juce::String& message, const juce::String& name, int category,
                  const juce::String& cancelText, const juce::String& okText, int dialogId);
    void showNotice (const juce::String& message);
    void showLoadMenu();
    void importLibraryFile (std::function<void (bool imported)> onDone);
    void importPresetBank();
    void offerImport();
    void askClearAll();
    void askRename();
    void applyRename();
    void askDelete();
    void deleteAsked();
    void addCurrent();
    void addCurrentProgram (const juce::String& name, int category);
    void saveLibraryAs();

    LibBut* getButton (int id) const;
    bool hasValidSelection() const;

    TavrinAudioProcessor* const processor;
    const juce::Colour pageColour { 0xff373535 };
    juce::OwnedArray<LibBut> buttons;
    juce::Label helpLine;
    juce::Label saveStatus;   // why the default file's last write failed or it cannot be read, or what was kept aside
    std::unique_ptr<TextInputCont> dialog;
    HlvFile library;
    CatContainer categoryFilter;
    SimpleLabel categoryLabel { 16.0f, juce::Colour (0xff373535), juce::Font::bold, juce::Justification::centredLeft };
    DefaultLibraryWriter defaultFileWriter;
    // The record the open RENAME, DELETE or "replace the edited program?" question is about, as it
    // was when asked: the background write may merge the other instance's changes meanwhile, and
    // the answer acts on this program, not on whatever the selection became.
    juce::MemoryBlock askedRecord;

private:
    void askAbout (int record);
    int findAskedRecord() const;
    void requestApply();
    void showSaveNotice();
    void saveThen (std::function<void()> afterSave);

    JUCE_DECLARE_WEAK_REFERENCEABLE (LibClass)
    JUCE_DECLARE_NON_COPYABLE (LibClass)
};

// The help line of the librarian's pages.
void setUpHelpLine (juce::Label& label);
