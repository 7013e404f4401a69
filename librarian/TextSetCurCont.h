#pragma once

#include "librarian/TextInputCont.h"

class TavrinAudioProcessor;

class textSetCurListener
{
public:
    virtual ~textSetCurListener() = default;
    virtual void setCurAccepted (int slot) = 0;
    virtual void setCurCancelled() = 0;
};

/** The SET CURRENT dialog of the preset-bank page: a preset name, prefilled from the edit buffer,
    and the Program Bank slot to replace, prefilled with the current host program and chosen from
    a menu of the 99 slots. It never hides itself. Message thread only. */
class TextSetCurCont : public juce::Component,
                       public LibButListener,
                       public juce::ChangeBroadcaster
{
public:
    static constexpr int SETCUR_SLOT_BASE = 1000;

    explicit TextSetCurCont (TavrinAudioProcessor* processor);

    void addListener (textSetCurListener* listener);
    void fillNames();
    juce::String getSlotText (int slotIndex) const;
    juce::Rectangle<int> getSlotBox() const { return slotBox.withX ((getWidth() - slotBox.getWidth()) / 2); }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void resized() override;

    void libButClicked (LibBut* button, int id) override;
    void libButEntered (LibBut*, int) override {}
    void libButExited (LibBut*, int) override {}

    TavrinAudioProcessor* const processor;
    juce::TextEditor nameEditor;
    juce::Colour backgroundColour { 0xff191919 };
    juce::Rectangle<int> slotBox { 0, 140, 280, 30 };
    int slot = 0;
    LibBut okButton { "OK", LIBBUT_DONE, 12 };
    LibBut cancelButton { "CANCEL", LIBBUT_CANCEL, 12 };
    juce::String slotText;

private:
    juce::Array<textSetCurListener*> listeners;
    juce::CriticalSection listenerLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TextSetCurCont)
    JUCE_DECLARE_NON_COPYABLE (TextSetCurCont)
};
