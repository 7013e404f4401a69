#pragma once

#include "librarian/LibBut.h"

// Dialog ids the pages pass through the dialog with a question, so they can tell the answers apart.
enum LibDialogId
{
    LIBDLG_NOTICE = 0,
    LIBDLG_APPEND = 256,
    LIBDLG_CLEAR = 768,
    LIBDLG_DELETE = 1024,
    LIBDLG_RENAME = 1280,
    LIBDLG_ADD = 1536,
    LIBDLG_PRESET_RENAME = 1203
};


// Told which button of the question dialog was pressed, with the dialog id and kind of the question.
class textmsgListener
{
public:
    virtual ~textmsgListener() = default;
    virtual void textMsgYes (int dialogId, int kind) = 0;
    virtual void textMsgNo (int dialogId, int kind) = 0;
    virtual void textMsgCancel (int dialogId, int kind) = 0;
};

/** The librarian pages' one dialog: a question with up to three buttons (OK, NO, Cancel, each
    hidden when given no text), or a name entry with an optional category field. It is laid over
    the whole page; it never hides itself, the listener that acts on the answer does.
    Message thread only. */
class TextInputCont : public juce::Component,
                      public LibButListener,
                      public juce::ChangeBroadcaster
{
public:
    TextInputCont();

    void addListener (textmsgListener* listener);
    void show (const juce::String& message, const juce::String& name, const juce::String& cancelText,
               const juce::String& okText, const juce::String& noText, int category, int dialogId, int kind);
    void hide();

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void resized() override;

    void libButClicked (LibBut* button, int id) override;
    void libButEntered (LibBut*, int) override {}
    void libButExited (LibBut*, int) override {}

    juce::Rectangle<int> getCategoryBox() const;
    juce::String getName() const { return nameEditor.getText(); }

    juce::Colour backgroundColour { 0xff191919 };
    juce::Rectangle<int> categoryBox { 0, 0, 150, 30 };
    bool showCategory = false;
    juce::String categoryName;
    int category = -1;
    float categoryFontHeight = 15.0f;
    int dialogId = 0;
    int kind = 0;
    juce::TextEditor nameEditor;
    LibBut okButton { "OK", LIBBUT_DONE, 12 };
    LibBut cancelButton { "Cancel", LIBBUT_CANCEL, 12 };
    LibBut noButton { "NO", LIBBUT_NO, 12 };
    juce::Label messageLabel;

private:
    juce::Array<textmsgListener*> listeners;
    juce::CriticalSection listenerLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TextInputCont)
    JUCE_DECLARE_NON_COPYABLE (TextInputCont)
};

// The name editor both dialogs use: one line, Return inserts nothing and answers nothing.
void setUpNameEditor (juce::TextEditor& editor);
