#pragma once

#include "controls/ClickListeners.h"
#include "controls/KeyPlayListener.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>

class MidiCntrState;

// Plays the instrument from the computer keyboard: twelve letter keys play one octave from
// `baseNote`, o/p move the octave, u/i change the velocity, the space bar silences everything, and
// F7-F9 and the digits become editor commands through the engine's command queue. Doubles as a
// one-line status display whose text clears 750 ms after the last action.
//
// Each note key remembers the note it started, so a key released after an octave change ends
// the note it actually played, and a player destroyed with keys down ends its notes.
class KeyPlayClass : public juce::Component,
                     private juce::Timer
{
public:
    static constexpr int modeStrip = 100;      // digits post commands
    static constexpr int modeLibrarian = 101;  // digits are consumed without effect
    static constexpr int numNoteKeys = 12;
    static constexpr int statusTimeMs = 750;

    KeyPlayClass (MidiCntrState& engine, int playerMode);
    ~KeyPlayClass() override;

    void addListener (KeyPlayListener* listener);

    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override {}
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool handleChar (int ch);
    void noteOn (int key);
    void showStatus (const juce::String& text);
    static juce::String noteName (int note);

    // The framework's "is this key down" query; tests replace it.
    std::function<bool (int keyCode)> isKeyDown = [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };

    MidiCntrState& state;
    const int mode;
    juce::Colour backgroundColour { 0x000a0a0a };
    juce::Colour textColour { 0xffffffff };
    int velocity = 100;
    int baseNote = 36;
    float fontSize = 12.0f;
    juce::String statusText;
    std::array<juce::uint8, 128> noteOnTable {};

private:
    enum class Notify { down, drag, up };

    void timerCallback() override;
    void allNotesOff();
    void endNote (int key);
    bool handleDigit (int digit);
    void notifyListeners (const juce::MouseEvent& e, Notify what);

    ClickListeners<KeyPlayListener> listeners;
    std::array<int, numNoteKeys> keyNotes;  // note each note key started, -1 while up

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyPlayClass)
};
