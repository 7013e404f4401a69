#include "controls/KeyBrd.h"
#include "controls/CaptionText.h"
#include "controls/ScaledBounds.h"
#include "engine/MidiCntrState.h"

namespace
{
constexpr float selectorScaleFactor = 0.7f;
constexpr float initialSelectorScaleFactor = 0.5f;  // until the first setLayout
constexpr int wheelFrameX[] { 109, 169 };
constexpr int clickTolerance = 2;  // pixels a click may move without becoming a slide
constexpr int noticeGap = 24;  // between the instrument's status and a notice, at scale 1
constexpr juce::uint32 noticeColour = 0xffffc2a6;
// The status text is never smaller than the key player's status line, which shares its band and
// does not scale, and the band keeps a little room around it.
constexpr float statusTextSize = 12.0f, leastStatusTextSize = 10.0f;
constexpr float leastBandHeight = 14.0f;
}

KeyBrd::KeyBrd (MidiCntrState& engine)
    : state (engine),
      keyPlayer (engine, KeyPlayClass::modeStrip),
      octaveSelector (engine),
      modWheel (engine, 0, false),
      pitchWheel (engine, WheelCnt::centre, true),
      velocityIndicator (engine),
      pianoPad (engine)
{
    setOpaque (true);

    velocityIndicator.setVelocity (state.keyVelocity);
    pitchWheel.baseBounds = { 110.0f, 45.0f, 31.0f, 112.0f };
    modWheel.baseBounds = { 170.0f, 45.0f, 31.0f, 112.0f };
    octaveSelector.setLowNote (12 * state.keyOctave);

    keyPlayer.setBounds (400, 4, 200, 12);
    keyPlayer.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    keyPlayer.backgroundColour = juce::Colour (0x000a0a0a);
    keyPlayer.textColour = juce::Colours::white;
    keyPlayer.fontSize = 10.0f;
    keyPlayer.addListener (this);

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &velocityIndicator, &pianoPad, &pitchWheel, &modWheel, &octaveSelector, &keyPlayer })
        addAndMakeVisible (child);

    layoutChildren (initialSelectorScaleFactor * scale);
}

void KeyBrd::setLayout (float newScale, int, int y, int width, int height)
{
    if (newScale <= 1.0f)
        scale = newScale;

    setBounds (0, y, (int) ((float) width * newScale), (int) ((float) height * scale) + shiftBelowBand());
    layoutChildren (selectorScaleFactor * scale);
    raise();
}

void KeyBrd::layoutChildren (float selectorScale)
{
    octaveSelector.scale = selectorScale;
    octaveSelector.setBounds (scaledBounds ({ 55.0f, 37.0f, 269.0f, 16.0f }, selectorScale));

    for (auto* wheel : { &pitchWheel, &modWheel })
    {
        wheel->scale = scale;
        wheel->setBounds (scaledBounds (wheel->baseBounds, scale));
    }

    pianoPad.setScale (scale);
    velocityIndicator.setScale (scale);

    const int shift = shiftBelowBand();
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &octaveSelector, &pitchWheel, &modWheel, &pianoPad, &velocityIndicator })
        child->setTopLeftPosition (child->getX(), child->getY() + shift);
}

float KeyBrd::topBandHeight() const
{
    return juce::jmax (bandHeight * scale, leastBandHeight);
}

// How far below its scaled place the rest of the strip lies, under a band higher than the scale
// gives it.
int KeyBrd::shiftBelowBand() const
{
    return (int) topBandHeight() - (int) (bandHeight * scale);
}

void KeyBrd::raise()
{
    setAlwaysOnTop (true);
    toFront (false);
}

void KeyBrd::setStatusText (const juce::String& text)
{
    statusText = text;
    repaint (0, 0, getWidth(), (int) std::ceil (topBandHeight()));
}

void KeyBrd::setNotice (const juce::String& text)
{
    noticeText = text;
    repaint (0, 0, getWidth(), (int) std::ceil (topBandHeight()));
}

juce::Font KeyBrd::statusFont() const
{
    return juce::Font ("Arial", juce::jmax (statusTextSize * scale, leastStatusTextSize), juce::Font::plain);
}

juce::Rectangle<int> KeyBrd::statusBox() const
{
    const int width = (int) std::ceil (statusFont().getStringWidthFloat (statusText));
    return { (int) (20 * scale), 0, width, (int) topBandHeight() };
}

// The rest of the band, for the longer notices of saves that failed.
juce::Rectangle<int> KeyBrd::noticeBox() const
{
    const auto status = statusBox();
    const int left = status.getRight() + (int) (noticeGap * scale);
    return { left, 0, juce::jmax (0, getWidth() - (int) (40 * scale) - left), status.getHeight() };
}

void KeyBrd::paint (juce::Graphics& g)
{
    const float s = scale;
    g.fillAll (juce::Colour (0xff111214));

    g.setColour (juce::Colours::black);
    g.drawImage (headerPicture, 0, 0, getWidth(), (int) topBandHeight(), 0, 0, 100, 20);
    for (int frameX : wheelFrameX)
        g.drawImage (wheelFramePicture, (int) ((float) frameX * s), (int) (43 * s) + shiftBelowBand(), (int) (43 * s), (int) (116 * s), 0, 0, 81, 206);

    g.setColour (juce::Colour (0xfff0e5e5));
    g.setFont (statusFont());
    g.drawText (statusText, statusBox(), juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (noticeColour));
    CaptionText::draw (g, noticeText, noticeBox(), juce::Justification::centredLeft);
}

void KeyBrd::mouseMove (const juce::MouseEvent& e)
{
    const bool inBand = (float) e.y < topBandHeight() && e.x < getWidth() - rightHandleEnd;
    setMouseCursor (inBand ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void KeyBrd::mouseDown (const juce::MouseEvent& e)
{
    raise();
    sliding = false;
    pointerMoved = false;
    if ((float) e.y < topBandHeight())
    {
        dragStartY = e.y;
        sliding = true;
    }
}

void KeyBrd::mouseDrag (const juce::MouseEvent& e)
{
    pointerMoved = pointerMoved || e.getDistanceFromDragStart() > clickTolerance;
    if (e.x > getWidth() - rightHandleEnd)
    {
        sliding = false;
        return;
    }
    if (sliding)
        slideTo (e.y);
}

void KeyBrd::mouseUp (const juce::MouseEvent& e)
{
    if (sliding)
        sendChangeMessage();
    // A click, not the end of a slide, on the notice: the user has read it.
    if (! pointerMoved && noticeText.isNotEmpty() && noticeBox().contains (e.getMouseDownPosition()) && onNoticeClicked)
        onNoticeClicked();
}

void KeyBrd::keyPlayMouseDown (int, int y)
{
    raise();
    dragStartY = y;
    sliding = true;
}

void KeyBrd::keyPlayMouseDrag (int, int y)
{
    if (sliding)
        slideTo (y);
}

void KeyBrd::keyPlayMouseUp (int, int)
{
    if (sliding)
        sendChangeMessage();
}

// Moves the strip by the pointer's travel since the press, kept between the layout's upper
// limit and just below the stored editor height; the strip's size never changes.
void KeyBrd::slideTo (int y)
{
    int newTop = getY() + y - dragStartY;

    const float lowest = (float) (state.getEditorHeightSetting() + 18) * scale;
    if ((float) newTop > lowest)
        newTop = (int) lowest;

    const int layout = state.settingsBlock.getByte (SettingsBlock::layoutMode);
    if (layout == 0)
        newTop = juce::jmax (54, newTop);
    else if (layout == 1)
        newTop = juce::jmax (24, newTop);

    setBounds (0, newTop, getWidth(), getHeight());
}
