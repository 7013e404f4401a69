#include "controls/PianoPad.h"

namespace
{
constexpr int octaveFlags[12]   { 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0 };
constexpr int octaveOffsets[12] { 25, 15, 25, 44, 25, 25, 90, 25, 116, 25, 142, 25 };
constexpr int tableOctaves = 12;
}

PianoPad::PianoPad (MidiCntrState& engine) : state (engine)
{
    for (int i = 0; i < tableOctaves * 12; ++i)
    {
        blackKeyFlags.add (octaveFlags[i % 12]);
        blackKeyOffsets.add (octaveOffsets[i % 12]);
    }

    addAndMakeVisible (overlay);
    for (int i = 0; i < numKeys; ++i)
    {
        auto* key = keys.add (new PianoKey (state, i, blackKeyFlags[i]));
        addAndMakeVisible (key);
        overlay.keys.add (key);
    }
    overlay.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setOpaque (true);
}

PianoPad::~PianoPad()
{
    // Notes still held would otherwise sound on after the keyboard is gone.
    for (auto* key : keys)
        key->releaseKey();
}

void PianoPad::setScale (float s)
{
    scale = s;
    const int kw = (int) (keyWidth * s);
    const int whiteHeight = (int) (PianoKey::whiteHeight * s);

    setBounds ((int) (s * baseBounds.getX()), (int) (s * baseBounds.getY()), kw * numWhiteKeys, (int) (s * baseBounds.getHeight()));

    int whiteCount = 0;
    for (auto* key : keys)
    {
        key->scale = s;
        if (key->isBlack == 0)
        {
            key->setBounds (whiteCount++ * kw, 0, kw, whiteHeight);
            key->hitLeft = (float) key->getX();
            key->hitWidth = (float) key->getWidth();
        }
    }

    for (int i = 0; i < numKeys; ++i)
    {
        auto* key = keys[i];
        if (key->isBlack == 0)
            continue;

        const int x = (int) ((float) ((i / 12) * 7 * kw) + (float) blackKeyOffsets[i] * s);
        key->setBounds (x, 0, (int) (blackKeyWidth * s), (int) (PianoKey::blackHeight * s));
        key->hitLeft = (float) x;
        key->hitWidth = (float) key->getWidth();
        if (auto* next = keys[i + 1])
            next->hitLeft = (float) (x + key->getWidth()) + 2.0f * s;
        key->setAlwaysOnTop (true);
        key->toFront (false);
    }

    for (auto* key : keys)
        key->keyBounds = key->getBounds().toFloat();

    overlay.setBounds (0, 0, getWidth(), whiteHeight);
    overlay.setAlwaysOnTop (true);
    overlay.toFront (false);
    overlay.keyCount = numKeys;
}

void PianoPad::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff111111));
}
