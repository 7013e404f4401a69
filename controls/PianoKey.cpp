#include "controls/PianoKey.h"
#include "engine/MidiCntrState.h"

namespace
{
constexpr int pressRepaintMs = 20;
constexpr int releaseRepaintMs = 30;
constexpr int lowestPositionVelocity = 6;  // engine velocities below this come from the click height
}

PianoKey::PianoKey (MidiCntrState& engine, int index, int blackFlag)
    : state (engine), isBlack (blackFlag), keyIndex (index)
{
    setOpaque (true);
}

int PianoKey::velocityForPosition (int y) const
{
    if (y > whiteHeight)
        return -1;

    int position = 100;
    if (isBlack == 1)
        position = y <= blackHeight ? y : 127;
    else if (isBlack == 0)
    {
        const int t = juce::jmax (0, y - 52);
        position = t > 127 ? 254 - t : t;
    }
    return juce::jlimit (5, 127, (int) ((float) position * 1.27f));
}

void PianoKey::pressKey (int y)
{
    if (down)
        return;

    int velocity = state.keyVelocity;
    if (velocity < lowestPositionVelocity)
    {
        velocity = velocityForPosition (y);
        if (velocity < 0)
            return;
    }
    lastVelocity = velocity;

    const int note = keyIndex + 12 * state.keyOctave;
    if (note > 127)
        return;

    state.sendNoteOnToDevice (state.midiChannel.load(), note, velocity);
    soundingNote = note;
    down = true;
    startTimer (pressRepaintMs);
}

void PianoKey::releaseKey()
{
    if (! down)
        return;

    lastVelocity = 0;
    state.sendNoteOffToDevice (state.midiChannel.load(), soundingNote);
    soundingNote = -1;
    down = false;
    startTimer (releaseRepaintMs);
}

void PianoKey::paint (juce::Graphics& g)
{
    if (isBlack == 1)
        state.pictures.drawBlackKey (g, scale, down);
    else if (isBlack == 0)
        state.pictures.drawWhiteKey (g, scale, down);
    else
        return;

    drawnDown = down;
}

void PianoKey::timerCallback()
{
    stopTimer();
    if (drawnDown != down)
        repaint();
}
