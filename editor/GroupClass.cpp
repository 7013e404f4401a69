/*
 * Builds a section's controls and special children from its SectionContents and keeps them in
 * step. A value comes in through setControlValue(), which shows it on the control and passes it by
 * parameter id to the shape icon or the envelope. The other way, an envelope drag arrives in
 * changeListenerCallback() and is written to the four segment knobs. Zoom requests leave as a
 * change message. Positions are stored unscaled and multiplied by the scale when applied, so
 * repeated scaling adds up no rounding errors.
 */
#include "editor/GroupClass.h"
#include "editor/SectionRows.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "model/ParDes.h"

namespace
{
const char* const sectionTitles[] {
    "", "OSCILLATORS", "VOLTAGE CONTROLLED AMPLIFIER", "CHARACTER", "FILTER ROUTE", "FILTER 1 : LOW PASS",
    "FILTER 2 : STATE VARIABLE", "FEEDBACK", "DELAY", "LOW FREQUENCY OSCILLATORS", "ENVELOPE 4", "ENVELOPE 5",
    "MODULATION 1 - 8", "MODULATION 9 - 16", "DISTORTION", "ARPEGGIATOR", "SLIDERS", "EXTERNAL IN",
    "MISCELLANEOUS", "STEP SEQUENCER", "", "TEMPO", "SEQUENCER MODS"
};

// Oscillator n's Shape is parameter 11 + n, its Shape Mod 27 + n.
constexpr int firstShape = 12, firstShapeMod = 28, numOscillators = 4, shapeToShapeMod = 16;
// Envelope parameters come in families of five (filter 1, filter 2, amplifier, envelope 4, 5).
constexpr int firstAttack = 194, envelopesPerFamily = 5, numSegments = 4;
constexpr int firstSegmentControl = 3;  // Attack, Decay, Sustain, Release are controls 3 to 6

constexpr int envelopeY = 46, envelopeEditorWidth = 214, envelopeEditorHeight = 80;
constexpr juce::uint32 titleBarColour = 0xff910611, titleTextColour = 0xfff0f0f0;
constexpr int titleBarHeight = 16, numTrackLabels = 15;

// Cuts the fraction off: a width of 214 at scale 0.75 becomes 160, not 161.
int scaled (int length, float factor) { return (int) ((float) length * factor); }

juce::Rectangle<int> scaledRect (int x, int y, int w, int h, float factor)
{
    return { scaled (x, factor), scaled (y, factor), scaled (w, factor), scaled (h, factor) };
}
}

GroupClass::GroupClass (TavrinAudioProcessor* processor, int section)
    : owner (processor), sectionIndex (section)
{
    setBufferedToImage (true);
    setOpaque (true);

    const auto& contents = sectionContents (sectionIndex);
    buildControls (contents);
    buildSpecials (contents);

    // buildControls() added the controls hidden; they appear only now, with their setup done.
    for (auto* control : controls)
    {
        control->setVisible (true);
        control->addListener (this);
    }
}

GroupClass::~GroupClass()
{
    stopTimer();
}

juce::String GroupClass::getSectionTitle (int section)
{
    constexpr int count = (int) (sizeof (sectionTitles) / sizeof (sectionTitles[0]));
    // Sections 23 to 27 have no entry here and get an empty title, as does a negative index.
    return section >= 0 && section < count ? sectionTitles[section] : "";
}

void GroupClass::buildControls (const SectionContents& contents)
{
    for (int i = 0; i < contents.controls.size; ++i)
        addChildComponent (controls.add (new HlvCont (*owner)));

    // Row i keeps index i in controls, which sendEnvelopeToKnobs() relies on to find the segment
    // knobs; a change in a section's row order changes what an envelope drag writes to.
    for (int i = 0; i < contents.controls.size; ++i)
    {
        const auto& row = contents.controls.items[i];
        controls.getUnchecked (i)->setup (row.parameterId, row.caption, row.x, row.y, row.width, row.height,
                                          row.minimum, row.maximum, row.kind, row.textStyle);
    }
}

void GroupClass::buildSpecials (const SectionContents& contents)
{
    for (int y : contents.shapeIconYs)
        addAndMakeVisible (shapeIcons.add (new ShapeClass (y)));

    if (contents.envelopeX != SectionContents::noEnvelope)
    {
        envelopeX = contents.envelopeX;
        envelope = std::make_unique<Envel> (owner->midiState.pictures);
        // The editor's zoom request is reported with this tag as its id, see
        // changeListenerCallback().
        envelope->tag = sectionIndex;
        addAndMakeVisible (*envelope);
        envelope->addChangeListener (this);
        envelope->setBounds (envelopeX, envelopeY, envelopeEditorWidth, envelopeEditorHeight);
    }

    if (contents.touchStrips)
    {
        auto& engine = owner->midiState;
        strip1 = std::make_unique<P_Slider> (engine, 1);
        strip2 = std::make_unique<P_Slider> (engine, 2);
        pad = std::make_unique<P_Pad> (engine);
        for (auto* child : { (juce::Component*) strip1.get(), (juce::Component*) strip2.get(), (juce::Component*) pad.get() })
            addAndMakeVisible (child);
        applyBounds();
    }
}

int GroupClass::barHeight() const { return owner->midiState.getTabBarHeight(); }

void GroupClass::setBasePosition (int x, int y, int width, int height)
{
    baseX = x;
    baseY = y;
    baseWidth = width;
    baseHeight = height;
    // The bar height is added unscaled: y 100 at scale 1.5 below a bar of 30 gives 180, not 195.
    setBounds (scaled (baseX, scale), scaled (baseY, scale) + barHeight(), scaled (baseWidth, scale), scaled (baseHeight, scale));
}

void GroupClass::setScale (float newScale)
{
    // The new factor has to be stored first: applyBounds() and setBasePosition() both read it. The
    // latter gets the base values back unchanged and only works out new bounds from them.
    scale = newScale;
    for (auto* control : controls)
        control->setScale (scale);
    applyBounds();
    setBasePosition (baseX, baseY, baseWidth, baseHeight);
}

// The special children, placed at their base bounds times the section's scale.
void GroupClass::applyBounds()
{
    for (auto* icon : shapeIcons)
        icon->setScale (scale);

    if (envelope != nullptr)
    {
        envelope->setScale (scale);
        envelope->setBounds (scaledRect (envelopeX, envelopeY, envelopeEditorWidth, envelopeEditorHeight, scale));
    }

    if (strip1 != nullptr)
    {
        strip1->scale = strip2->scale = pad->scale = scale;
        strip1->setBounds (scaledRect (16, 60, 36, 130, scale));
        strip2->setBounds (scaledRect (72, 60, 36, 130, scale));
        pad->setBounds (scaledRect (18, 210, 90, 90, scale));
    }
}

HlvCont* GroupClass::findControl (int parameterId) const
{
    for (auto* control : controls)
        if (control->getParameterId() == parameterId)
            return control;
    return nullptr;
}

void GroupClass::setControlValue (HlvCont* control, int value)
{
    control->showValue (value, ParDes::formatParameterValue (control->getDisplayType(), value));
    showOnShapeIcon (control->getParameterId(), value);
    showOnEnvelope (control->getParameterId(), value);
}

// A shape icon draws two parameters, so it takes the other one from the control that shows it.
void GroupClass::showOnShapeIcon (int parameterId, int value)
{
    // Id 30 is a Shape Mod: oscillator index 2, the third icon, with its Shape at 14 as the
    // partner. For an id in neither range the index means nothing, and the test below returns
    // before it is used.
    const bool isShape = parameterId >= firstShape && parameterId < firstShape + numOscillators;
    const bool isShapeMod = parameterId >= firstShapeMod && parameterId < firstShapeMod + numOscillators;
    const int oscillator = isShape ? parameterId - firstShape : parameterId - firstShapeMod;
    if (! (isShape || isShapeMod) || oscillator >= shapeIcons.size())
        return;

    const auto* partner = findControl (isShape ? parameterId + shapeToShapeMod : parameterId - shapeToShapeMod);
    // A missing partner counts as 0. When both values arrive one after the other, the first call
    // may draw with the partner's old value and the second one sets it right.
    const int partnerValue = partner != nullptr ? partner->getShownValue() : 0;
    if (isShape)
        shapeIcons[oscillator]->setShape (value, partnerValue);
    else
        shapeIcons[oscillator]->setShape (partnerValue, value);
}

void GroupClass::showOnEnvelope (int parameterId, int value)
{
    const int offset = parameterId - firstAttack;
    if (envelope == nullptr || offset < 0 || offset >= envelopesPerFamily * numSegments)
        return;
    // Each segment takes five ids in a row, one per envelope: 205 is offset 11, and 11 / 5 gives
    // segment 2, Sustain. The remainder, which tells the five envelopes apart, is ignored, so the
    // id must belong to this section's own envelope.
    envelope->setSegment (offset / envelopesPerFamily, value);
}

void GroupClass::hlvContClicked (int id)
{
    // The code is stored before the message, which carries no data and is delivered later; an
    // envelope tag of 5 gives 105.
    changeCode = id + 100;
    sendChangeMessage();
}

void GroupClass::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (envelope == nullptr || source != envelope.get())
        return;

    if (envelope->getChangeCode() == ENVEL_CHANGED)
        sendEnvelopeToKnobs();
    else if (envelope->getChangeCode() == ENVEL_ZOOM)
        hlvContClicked (envelope->tag);
}

void GroupClass::sendEnvelopeToKnobs()
{
    // Needs seven controls at least, because the segment knobs are 3 to 6.
    if (controls.size() < firstSegmentControl + numSegments)
        return;

    const int values[] { envelope->getAttack(), envelope->getDecay(), envelope->getSustain(), envelope->getRelease() };
    for (int i = 0; i < numSegments; ++i)
        controls.getUnchecked (firstSegmentControl + i)->setValue (values[i], false);
}

void GroupClass::mouseDown (const juce::MouseEvent& e)
{
    // A section drawn smaller than minClickScale asks for zoom on a press of any button, a larger
    // one only on the right button.
    if (minClickScale > scale || e.mods.isRightButtonDown())
        sendChangeMessage();
}

void GroupClass::paint (juce::Graphics& g)
{
    // Opaque and buffered: every pixel is painted, also where the background does not reach.
    g.fillAll (juce::Colour (0xff000000));
    if (! shown)
        return;

    const auto& pictures = owner->midiState.pictures;
    // A zoomed section starts its background at the picture's top left; otherwise it takes the
    // part at its own position, so that it joins the panel around it.
    if (zoomRequested)
        pictures.drawBackgroundPart (g, 0, 0, getWidth(), getHeight());
    else
        pictures.drawBackgroundPart (g, getX(), getY(), getWidth(), getHeight());

    if (sectionIndex == SECTION_SEQUENCER_MODS)
        paintSequencerModsTitle (g);
    else
        paintTitleBar (g, baseWidth, getSectionTitle (sectionIndex));

    g.setColour (juce::Colour (0xff000000));
    g.drawLine ((float) getWidth(), 0.0f, (float) getWidth(), (float) getHeight(), 1.0f);
    g.drawLine (0.0f, 0.0f, 0.0f, (float) getHeight(), 1.0f);
}

void GroupClass::paintTitleBar (juce::Graphics& g, int width, const juce::String& title) const
{
    const juce::Rectangle<int> bar (0, 0, scaled (width, scale), scaled (titleBarHeight, scale));
    g.setColour (juce::Colour (titleBarColour));
    g.fillRect (bar);
    g.setColour (juce::Colour (titleTextColour));
    g.setFont (juce::Font ("Arial", 12.0f * scale, juce::Font::bold));
    g.drawText (title, bar, juce::Justification::centred, true);
}

// The fifteen destination menus of the sequencer mods carry no captions of their own.
void GroupClass::paintSequencerModsTitle (juce::Graphics& g) const
{
    paintTitleBar (g, baseWidth, getSectionTitle (sectionIndex));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ("Arial", 12.0f * scale, juce::Font::plain));
    // Labels start at Track 2, 40 units apart: at scale 1 the first is at y 27 and the last, Track
    // 16, at y 587.
    for (int i = 0; i < numTrackLabels; ++i)
        g.drawText ("Track " + juce::String (i + 2),
                    juce::Rectangle<int> (scaled (16, scale), scaled (40 * i, scale) + scaled (27, scale), scaled (60, scale), scaled (12, scale)),
                    juce::Justification::centredLeft, false);
}

void GroupClass::timerCallback()
{
    // One shot: the timer only delays a single repaint.
    stopTimer();
    repaint();
}
