/*
 * Maps between notes and pixels of a miniature keyboard and shades what lies outside the chosen
 * range. A click or drag goes through selectAt, which lets setLowNote round the note to an octave
 * and then stores that octave in the engine; setLowNote called directly changes only the display.
 */
#include "controls/OctaveKeyClass.h"
#include "engine/MidiCntrState.h"

namespace
{
constexpr float miniatureKeyWidth = 3.573f;                      // of the miniature, at scale 1
constexpr int whiteKeySemitones[7] { 0, 2, 4, 5, 7, 9, 11 };
constexpr int noteOffsets[12] { 0, 4, 6, 9, 10, 11, 14, 16, 20, 22, 23, 26 };
}

OctaveKeyClass::OctaveKeyClass (MidiCntrState& engine) : state (engine)
{
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    setSize (269, 18);
}

void OctaveKeyClass::setLowNote (int n)
{
    // 50 becomes 48, and notes above 72 stop at 72. Everything under 12, negatives included,
    // becomes 0.
    lowNote = n < 12 ? 0 : juce::jmin (highestLowNote, n - n % 12);
    repaint();
}

int OctaveKeyClass::noteFromX (float x)
{
    const float a = x / miniatureKeyWidth;
    const int octave = (int) (a / 7.0f);
    const int whiteKey = (int) (a - 7.0f * (float) octave);
    // x = 40 gives a = 11.2, so octave 1, white key 4 and note 12 + 7 = 19.
    const int note = juce::isPositiveAndBelow (whiteKey, 7) ? 12 * octave + whiteKeySemitones[whiteKey]
                                                             : (int) a + 5 * octave;
    return juce::jmax (0, note);
}

int OctaveKeyClass::xFromNote (int note)
{
    return (note / 12) * octaveWidth + noteOffsets[note % 12];
}

void OctaveKeyClass::selectAt (int x)
{
    if (x < 0 || x > getWidth())
        return;

    setLowNote (noteFromX ((float) x / scale - (float) octaveWidth * scale));
    state.keyOctave = lowNote / 12;
}

void OctaveKeyClass::mouseDown (const juce::MouseEvent& e) { selectAt (e.x); }
void OctaveKeyClass::mouseDrag (const juce::MouseEvent& e) { selectAt (e.x); }

void OctaveKeyClass::paint (juce::Graphics& g)
{
    const float s = scale;
    const int height = (int) (18 * s);
    g.setColour (juce::Colours::black);
    g.drawImage (keyboardPicture, 0, 0, (int) (269 * s), height, 0, 0, 269, 18);

    g.setColour (juce::Colour (0x66000000));
    // With lowNote 36 and span 65 this shade starts at note 101, x = 8 * 25 + 11 = 211, and is
    // clipped at the right edge; the next one covers 0 to 75.
    g.fillRect (juce::jmax (0, (int) ((float) xFromNote (lowNote + span) * s)), 0, juce::roundToInt (270 * s), height);
    g.fillRect (0, 0, (int) ((float) xFromNote (lowNote) * s), height);
}
