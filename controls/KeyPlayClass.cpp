/*
 * Turns computer-keyboard input into MIDI notes and editor commands, and shows the last action for
 * a moment. keyPressed shifts ordinary key codes by 32 and hands them to handleChar, which starts
 * notes or changes the octave and velocity. JUCE reports a release without naming the key, so
 * keyStateChanged asks about the note keys still held and ends those that are up. Two tables work
 * together here: keyNotes holds the note each key started, noteOnTable the notes now sounding.
 */
#include "controls/KeyPlayClass.h"
#include "engine/MidiCntrState.h"
#include "model/ParDes.h"

namespace
{
constexpr const char* noteKeyLetters = "zsxdcvgbhnjm";  // offsets 0-11 from the base note
constexpr int spaceBarChar = 32 + 32;                   // key codes arrive shifted by 32
constexpr int highestBaseNote = 120;
constexpr int velocityStep = 5;
constexpr int lowestVelocity = 5;                       // velocity 0 would be read as note-off
constexpr int highestVelocity = 125;

// The position in the string is the semitone offset: 'z' gives 0 and 'm' 11, so from base note 36
// they play 36 and 47.
int noteKeyIndex (int ch)
{
    for (int k = 0; k < KeyPlayClass::numNoteKeys; ++k)
        if (noteKeyLetters[k] == ch)
            return k;
    return -1;
}
}

KeyPlayClass::KeyPlayClass (MidiCntrState& engine, int playerMode)
    : state (engine), mode (playerMode)
{
    // 0 is a valid note, so -1 has to mark a key that is up.
    keyNotes.fill (-1);
    setWantsKeyboardFocus (true);
    setSize (10, 10);
}

KeyPlayClass::~KeyPlayClass()
{
    for (int k = 0; k < numNoteKeys; ++k)
        endNote (k);
}

void KeyPlayClass::addListener (KeyPlayListener* listener)
{
    listeners.add (listener);
}

bool KeyPlayClass::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey
        || code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        return true;

    static const std::pair<int, int> functionKeyCommands[] {
        { juce::KeyPress::F7Key, EventCodes::commandF7 },
        { juce::KeyPress::F8Key, EventCodes::commandF8 },
        { juce::KeyPress::F9Key, EventCodes::commandF9 } };

    for (auto [keyCode, command] : functionKeyCommands)
        if (code == keyCode)
        {
            state.postCommand (EventCodes::command (command));
            return true;
        }

    if (code > 255)
        return false;

    // Letter key codes are upper case: 'Z' (90) becomes 'z' (122), and the space bar (32) becomes
    // 64. Digits become 80 to 89, which handleChar does not know, so they fall through to the
    // digit test.
    if (handleChar (code + 32))
        return true;

    if (code >= '0' && code <= '9')
        return handleDigit (code - '0');

    return false;
}

bool KeyPlayClass::handleDigit (int digit)
{
    if (mode == modeStrip)
    {
        state.postCommand (EventCodes::command (EventCodes::commandDigit0 + digit));
        return true;
    }
    // Any other mode returns false and leaves the digit to the parent component.
    return mode == modeLibrarian || mode == modeLibrarian + 1;
}

bool KeyPlayClass::handleChar (int ch)
{
    if (const int key = noteKeyIndex (ch); key >= 0)
    {
        noteOn (key);
        return true;
    }

    switch (ch)
    {
        case spaceBarChar:
            allNotesOff();
            showStatus ("All Notes OFF");
            return true;
        case 'o':
        case 'p':
            // Both limits are multiples of 12, so clamping keeps the octave aligned. Base 36 shows
            // as octave 1, the limits as -2 and 8.
            baseNote = juce::jlimit (0, highestBaseNote, baseNote + (ch == 'p' ? 12 : -12));
            showStatus ("Octave " + juce::String (baseNote / 12 - 2));
            return true;
        case 'u':
        case 'i':
            velocity = juce::jlimit (lowestVelocity, highestVelocity, velocity + (ch == 'i' ? velocityStep : -velocityStep));
            showStatus ("Note Velocity: " + juce::String (velocity));
            return true;
        default:
            return false;
    }
}

void KeyPlayClass::noteOn (int key)
{
    const int note = baseNote + key;
    const int channel = state.midiChannel.load();

    // Auto-repeat calls this again while the key is held, and the keyNotes test stops a second
    // note-on. With base note 120 the keys from offset 8 up pass 127 and stay silent, though the
    // status line still shows them.
    if (note <= 127 && noteOnTable[(size_t) note] == 0 && keyNotes[(size_t) key] < 0)
    {
        noteOnTable[(size_t) note] = 1;
        keyNotes[(size_t) key] = note;
        state.sendNoteOnToDevice (channel, note, velocity);
    }

    showStatus ("Play Chn: " + juce::String (channel) + " Key: " + noteName (note) + " Vel: " + juce::String (velocity));
}

bool KeyPlayClass::keyStateChanged (bool)
{
    bool ended = false;

    for (int k = 0; k < numNoteKeys; ++k)
        if (keyNotes[(size_t) k] >= 0 && ! isKeyDown (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) noteKeyLetters[k])))
        {
            endNote (k);
            ended = true;
        }

    return ended;
}

void KeyPlayClass::endNote (int key)
{
    const int note = keyNotes[(size_t) key];
    if (note < 0)
        return;

    // Cleared before the early return, so a key silenced by the space bar can play again after its
    // release.
    keyNotes[(size_t) key] = -1;
    if (noteOnTable[(size_t) note] == 0)
        return;  // already silenced by the space bar

    noteOnTable[(size_t) note] = 0;
    state.sendNoteOffToDevice (state.midiChannel.load(), note);
}

void KeyPlayClass::allNotesOff()
{
    const int channel = state.midiChannel.load();
    // Sends all 128 note-offs, whatever the table says. keyNotes keeps its entries, so auto-repeat
    // of a key still held does not restart its note.
    for (int note = 0; note < 128; ++note)
    {
        noteOnTable[(size_t) note] = 0;
        state.sendNoteOffToDevice (channel, note);
    }
}

void KeyPlayClass::showStatus (const juce::String& text)
{
    statusText = text;
    repaint();
    // Starting a running timer restarts its countdown, so each new text gets its full time.
    startTimer (statusTimeMs);
}

void KeyPlayClass::timerCallback()
{
    stopTimer();
    statusText.clear();
    repaint();
}

juce::String KeyPlayClass::noteName (int note)
{
    return ParDes::getNoteName (note);
}

void KeyPlayClass::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (textColour);
    g.setFont (juce::Font ("Arial", fontSize, juce::Font::plain));
    g.drawText (statusText, 0, 0, 400, getHeight(), juce::Justification::centredLeft, true);
}

void KeyPlayClass::mouseDown (const juce::MouseEvent& e) { notifyListeners (e, Notify::down); }
void KeyPlayClass::mouseDrag (const juce::MouseEvent& e) { notifyListeners (e, Notify::drag); }
void KeyPlayClass::mouseUp (const juce::MouseEvent& e) { notifyListeners (e, Notify::up); }

void KeyPlayClass::notifyListeners (const juce::MouseEvent& e, Notify what)
{
    // Event positions are relative to this component, so its own position is added.
    const int x = e.x + getX();
    const int y = e.y + getY();

    listeners.callFrom (*this, [x, y, what] (KeyPlayListener& listener)
    {
        switch (what)
        {
            case Notify::down: listener.keyPlayMouseDown (x, y); break;
            case Notify::drag: listener.keyPlayMouseDrag (x, y); break;
            case Notify::up:   listener.keyPlayMouseUp (x, y); break;
        }
    });
}
