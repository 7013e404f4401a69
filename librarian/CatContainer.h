#pragma once

#include "controls/SimpleLabel.h"
#include "controls/StBut.h"

// Told which category button was pressed: 0-25 a program category, CATEGORY_LIST_ALL all programs.
class CatListener
{
public:
    virtual ~CatListener() = default;
    virtual void categoryChosen (int index) = 0;
};

/** The library page's category filter: one button per program category and LIST ALL, each with a
    count label under it. A button released inside reports its index; the panel keeps no choice.
    Message thread only. */
class CatContainer : public juce::Component,
                     public juce::ChangeListener
{
public:
    static constexpr int CATEGORY_LIST_ALL = 26;
    static constexpr int numButtons = 27;

    CatContainer();

    void addListener (CatListener* listener);
    void layoutButtons();
    // The count under a category button; empty when below 1.
    void setCount (int index, int count);
    void setCountText (int index, const juce::String& text);

    void paint (juce::Graphics& g) override { g.fillAll (backgroundColour); }
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void resized() override {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::OwnedArray<SimpleLabel> countLabels;
    juce::OwnedArray<StBut> buttons;
    juce::Colour backgroundColour { 0xff373535 };

private:
    juce::Array<CatListener*> listeners;
    juce::CriticalSection listenerLock;

    JUCE_DECLARE_NON_COPYABLE (CatContainer)
};
