#include "controls/PianoKey.h"
#include "controls/PlayerMidi.h"
#include "engine/MidiCntrState.h"
#include "TavrinData.h"

namespace
{
constexpr int pressRepaintMs = 20;
constexpr int releaseRepaintMs = 30;
constexpr int lowestPositionVelocity = 6;  // engine velocities below this come from the click height
}

PianoKey::PianoKey (MidiCntrState& engine, int index, int blackFlag)
    : state (engine), isBlack (blackFlag), keyIndex (index)
{
    // The image cache decodes each picture once and shares it between all keys.
    using namespace TavrinData;
    upPicture = isBlack == 1 ? juce::ImageCache::getFromMemory (BlackKeyUpPicture_png, BlackKeyUpPicture_pngSize)
                             : juce::ImageCache::getFromMemory (WhiteKeyUpPicture_png, WhiteKeyUpPicture_pngSize);
    downPicture = isBlack == 1 ? juce::ImageCache::getFromMemory (BlackKeyDownPicture_png, BlackKeyDownPicture_pngSize)
                               : juce::ImageCache::getFromMemory (WhiteKeyDownPicture_png, WhiteKeyDownPicture_pngSize);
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

    PlayerMidi::noteOn (state, state.midiChannel.load(), note, velocity);
    soundingNote = note;
    down = true;
    startTimer (pressRepaintMs);
}

void PianoKey::releaseKey()
{
    if (! down)
        return;

    lastVelocity = 0;
    PlayerMidi::noteOff (state, state.midiChannel.load(), soundingNote);
    soundingNote = -1;
    down = false;
    startTimer (releaseRepaintMs);
}

void PianoKey::paint (juce::Graphics& g)
{
    if (isBlack != 0 && isBlack != 1)
        return;

    const auto& picture = down ? downPicture : upPicture;
    const int width = isBlack == 1 ? 16 : 25;
    const int height = isBlack == 1 ? blackHeight : whiteHeight;
    g.setColour (juce::Colours::black);
    g.drawImage (picture, 0, 0, (int) ((float) width * scale), (int) ((float) height * scale), 0, 0, width, height);
    drawnDown = down;
}

void PianoKey::timerCallback()
{
    stopTimer();
    if (drawnDown != down)
        repaint();
}
