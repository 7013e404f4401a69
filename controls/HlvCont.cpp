/*
 * Draws one parameter control in the look its kind selects and turns presses, drags, wheel steps
 * and menu answers into value requests. Requests go through setValue(), which clamps them, drops
 * those equal to the shown value and hands the rest to the CableListener; the picture follows when
 * showValue() is called. setup() has to run first, because kind, range and unscaled size come from
 * it, and setScale() then derives the bounds from that size. Right-clicks and presses at small
 * scales go to the HlvContListeners instead.
 */
#include "controls/HlvCont.h"
#include "controls/CaptionText.h"
#include "controls/HlvResor.h"
#include "controls/ScaledBounds.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "model/ParDes.h"
#include <cmath>

namespace
{
// The alpha of 0x33 (20 percent) lets the lamp under the glow show through.
const juce::Colour glowColour (0x33814141);
const juce::Colour menuTextColour (0xffb6fffd);
} // namespace

HlvCont::HlvCont (TavrinAudioProcessor& owner)
    : HlvCont (owner, owner.midiState.pictures)
{
}

// Both references are kept, so the cable and the picture store must outlive the control.
HlvCont::HlvCont (CableListener& cableToUse, HlvResor& picturesToUse)
    : cable (cableToUse), pictures (picturesToUse)
{
}

void HlvCont::setup (int newParameterId, const juce::String& newCaption, int x, int y, int w, int h,
                     int newMinimum, int newMaximum, int newKind, int newDisplayType)
{
    parameterId = newParameterId;
    caption = newCaption;
    width = w;
    height = h;
    // The unscaled rectangle is kept so that setScale() starts from it each time and rounding does
    // not add up. The top sits 16 above y: y = 40 gives 24.
    baseBounds = { (float) x, (float) (y - 16), (float) w, (float) h };
    minimum = newMinimum;
    maximum = newMaximum;
    kind = newKind;
    displayType = newDisplayType;
    // A showValue() of 0 right after this counts as unchanged and its text is dropped, unless
    // forgetShownValue() is called first.
    shownValue = 0;

    setBounds (x, y - 16, w, h);

    switch (kind)
    {
        case HLVCONT_MENU:
            break;
        case HLVCONT_TOGGLE:
        case HLVCONT_SWITCH3:
        case HLVCONT_BUTTON:
            break;
        case HLVCONT_KNOB:
            knobFrame = 0;
            rangeOrStep = maximum - minimum;
            break;
        case HLVCONT_SLIDER:
            // One step per pixel over about 61 pixels; a smaller range still moves one unit per pixel.
            rangeOrStep = juce::jmax (1, (maximum - minimum) / 61);
            // This is the position showValue() would compute for the minimum. With a range of 0 to
            // 127 the step is 127 / 61 = 2 and the position 127 / 2 + 1 = 64; the maximum gives 1.
            sliderPosition = (maximum - minimum) / rangeOrStep + 1;
            break;
        case HLVCONT_DRAG:
            knobFrame = 2;
            break;
        default:
            break;
    }
}

void HlvCont::setScale (float newScale)
{
    scale = newScale;
    setBounds (scaledBounds (baseBounds, scale));
}

int HlvCont::computeKnobFrame (int value) const
{
    const int range = rangeOrStep;
    if (range <= 0)
        return 0;  // a knob without a range stays at its minimum picture

    // The formula spreads the range over 290 units, 5.35 to a picture. For 0 to 127, the value 64
    // gives 146.1 / 5.35 = 27.3, so frame 27, and 127 gives frame 54.
    const double f = (290.0 - (range - (value - minimum)) * (290.0 / range)) / 5.35;
    return (int) std::nearbyint (juce::jlimit (0.0, 56.0, f));
}

void HlvCont::showValue (int value, const juce::String& text)
{
    value = juce::jmax (minimum, juce::jmin (maximum, value));
    if (value == shownValue)
        return;

    shownValue = value;
    if (kind == HLVCONT_KNOB)
        knobFrame = computeKnobFrame (value);
    else if (kind == HLVCONT_SLIDER)
        sliderPosition = (maximum - value) / rangeOrStep + 1;

    valueText = text;
    repaint();
}

void HlvCont::setValue (int value, bool endGestureNow)
{
    // The value is clamped before the comparison, so pushing on past a range end sends nothing.
    const int pendingValue = juce::jmax (minimum, juce::jmin (maximum, value));
    if (pendingValue == shownValue)
        return;

    // shownValue is left alone here: until showValue() is called, another toggle or wheel step
    // starts from the same old value.
    cable.cableValueChanged (parameterId, pendingValue, endGestureNow, true, true);
}

void HlvCont::toggleValue()
{
    setValue (shownValue == 0 ? 1 : 0, false);
}

void HlvCont::addListener (HlvContListener* listener)
{
    listeners.add (listener);
}

void HlvCont::notifyListeners()
{
    // A listener may delete this control (closing its section): the code is read before any call.
    const int clickCode = parameterId;
    listeners.callFrom (*this, [clickCode] (HlvContListener& l) { l.hlvContClicked (clickCode); });
}

void HlvCont::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || scale < MIN_CLICK_SCALE)
    {
        // The flag is cleared before the call because a listener may delete this control; the
        // return then leaves without touching a member.
        dragging = false;
        notifyListeners();
        return;
    }

    pressX = e.x;
    pressY = e.y;

    switch (kind)
    {
        case HLVCONT_MENU:
            // The press only arms the menu; mouseUp() opens it if the release is also within the
            // top 18 unscaled pixels.
            if (e.y < 18.0f * scale)
                menuArmed = true;
            break;
        case HLVCONT_TOGGLE:
            if (e.x < 25.0f * scale)
                toggleValue();
            break;
        case HLVCONT_KNOB:
        case HLVCONT_SLIDER:
        case HLVCONT_DRAG:
            // A knob drag adds its whole distance from the press to this value, so single drag
            // events do not accumulate.
            dragStartValue = shownValue;
            dragging = true;
            break;
        case HLVCONT_CLICK_TOGGLE:
            toggleValue();
            break;
        case HLVCONT_SWITCH3:
            pressSwitch3 (e.x);
            break;
        case HLVCONT_BUTTON:
        {
            // The lamp is 20 wide and centred, as in paintButton(). A width of 60 gives half = 20,
            // so at scale 1 a press at x = 21 to 39 toggles.
            const int half = (width - 20) / 2;
            if (half * scale < e.x && e.x < (half + 20) * scale)
                toggleValue();
            break;
        }
        default:
            break;
    }
}

void HlvCont::pressSwitch3 (int x)
{
    // Either side switches off whatever is on: with 2 shown, a press on the left asks for 0, not
    // 1. Presses from 28 to 35 fall between the lamps and do nothing.
    if (x < 28.0f * scale)
        setValue (shownValue == 0 ? 1 : 0, false);
    else if (x > 35.0f * scale)
        setValue (shownValue == 0 ? 2 : 0, false);
}

void HlvCont::mouseDrag (const juce::MouseEvent& e)
{
    if (scale < MIN_CLICK_SCALE || ! dragging)
        return;

    if (kind == HLVCONT_KNOB)
    {
        // Small ranges (switch-like knobs) need 15 pixels per unit; others one pixel per unit.
        const int step = maximum < 15 ? 15 : 1;
        // Right and up both raise the value: from 40, ten pixels right and five up ask for 10 + 5
        // + 40 = 55. Each axis is divided on its own, so with step 15 a move of 14 pixels on both
        // still adds nothing.
        setValue ((e.x - pressX) / step - (e.y - pressY) / step + dragStartValue, false);
    }
    else if (kind == HLVCONT_SLIDER)
    {
        // The mouse height alone sets the value, wherever the press was. With maximum 127 and step
        // 2, y = 15 asks for 127 and y = 25 for 107; heights beyond the ends are clamped by
        // setValue().
        setValue (maximum - (e.y - sliderHalf / 2) * rangeOrStep, false);
    }
}

void HlvCont::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    // This is worked out before menuArmed is cleared below.
    const bool openMenu = kind == HLVCONT_MENU && menuArmed && e.y < 18.0f * scale;
    dragging = false;
    menuArmed = false;

    if (openMenu)
        openValueMenu();
}

void HlvCont::openValueMenu()
{
    // The presenter drops the answer when this control is deleted while the menu is open.
    ParDes::showParameterValueMenu (this, displayType, maximum, [this] (int value)
    {
        // A negative answer sends nothing. A chosen value passes true for endGestureNow, while
        // clicks, drags and wheel steps pass false.
        if (value >= 0)
            setValue (value, true);
    });
}

void HlvCont::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // One event moves one unit, however large deltaY is.
    if (wheel.deltaY > 0.0f)
        setValue (shownValue + 1, false);
    else if (wheel.deltaY < 0.0f)
        setValue (shownValue - 1, false);
}

void HlvCont::paint (juce::Graphics& g)
{
    switch (kind)
    {
        case HLVCONT_MENU:    paintMenu (g); break;
        case HLVCONT_TOGGLE:  paintToggle (g); break;
        case HLVCONT_KNOB:    paintKnob (g); break;
        case HLVCONT_SWITCH3: paintSwitch3 (g); break;
        case HLVCONT_BUTTON:  paintButton (g); break;
        default: break;
    }
}

void HlvCont::paintMenu (juce::Graphics& g)
{
    // drawImage uses the opacity of the current colour, so an opaque one is set first.
    g.setColour (juce::Colours::black);
    // The bar is drawn at its full width of 200. A narrower control cuts it off at its bounds, and
    // the cap drawn next supplies the right end.
    g.drawImage (menuBar, 0, 0, scaled (200), scaled (18), 0, 0, 200, 18);
    g.drawImage (menuCap, scaled ((float) width - 14), 0, scaled (14), scaled (18), 0, 0, 14, 18);
    drawText (g, valueText, 12.0f * scale, menuTextColour, { 0, 0, scaled ((float) width), scaled (18) },
              juce::Justification::centred);
    drawCaption (g);
}

void HlvCont::paintToggle (juce::Graphics& g)
{
    if (shownValue == 0 || shownValue == 1)
    {
        // The lamp keeps its unscaled offset; only its size follows the scale.
        drawLamp (g, shownValue == 1, 4, 4);
        if (shownValue == 1)
            drawGlow (g, 0, 0, scaled (28), scaled (20));
    }

    drawCaption (g);
}

void HlvCont::paintKnob (juce::Graphics& g)
{
    pictures.drawKnob (g, width / 2 - 15, knobFrame, scale);
    drawText (g, valueText, 11.0f * scale, juce::Colours::white,
              { 0, scaled (9), scaled ((float) width), scaled ((float) height) }, juce::Justification::centred);
    drawCaption (g);
}

void HlvCont::paintSwitch3 (juce::Graphics& g)
{
    // After forgetShownValue() the value is -1, and a paint in that state draws no lamps.
    if (shownValue < 0 || shownValue > 2)
        return;

    drawLamp (g, shownValue == 1, 0, 0);
    drawLamp (g, shownValue == 2, scaled (40), 0);
    if (shownValue == 1)
        drawGlow (g, 0, 0, scaled (28), scaled (20));
    else if (shownValue == 2)
        drawGlow (g, scaled (36), 0, scaled (28), scaled (20));
}

void HlvCont::paintButton (juce::Graphics& g)
{
    const int half = (width - 20) / 2;
    if (shownValue == 0 || shownValue == 1)
    {
        drawLamp (g, shownValue == 1, scaled ((float) half), 0);
        if (shownValue == 1)
            drawGlow (g, scaled ((float) half - 4), 0, scaled (28), scaled (16));
    }

    drawCaption (g);
}

void HlvCont::drawLamp (juce::Graphics& g, bool on, int x, int y)
{
    g.setColour (juce::Colours::black);
    // The strip holds two frames side by side, off at x = 0 and on at x = 20.
    g.drawImage (switchStrip, x, y, scaled (20), scaled (12), on ? 20 : 0, 0, 20, 12);
}

void HlvCont::drawGlow (juce::Graphics& g, int x, int y, int w, int h)
{
    g.setColour (glowColour);
    g.fillRect (x, y, w, h);
}

void HlvCont::drawText (juce::Graphics& g, const juce::String& text, float fontHeight, juce::Colour colour,
                        juce::Rectangle<int> area, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (juce::Font ("Arial", fontHeight, juce::Font::plain));
    CaptionText::draw (g, text, area, justification);
}

juce::Font HlvCont::captionFont() const
{
    return juce::Font ("Arial", 12.0f * scale, juce::Font::plain);
}

// The caption sits below the knob, under the value bar or right of the lamp. Its box keeps to
// the control's width: text beyond it would be cut by the control's bounds anyway.
juce::Rectangle<int> HlvCont::captionBox() const
{
    switch (kind)
    {
        case HLVCONT_KNOB:   return { 0, scaled (22), scaled ((float) width), scaled ((float) height) };
        // A toggle narrower than 32 would give a negative width, so the width stops at 0.
        case HLVCONT_TOGGLE: return { scaled (32), 0, juce::jmax (0, scaled ((float) width - 32)), scaled ((float) height) };
        default:             return { 0, scaled (10), scaled ((float) width), scaled ((float) height) };
    }
}

juce::Justification HlvCont::captionJustification() const
{
    return kind == HLVCONT_TOGGLE ? juce::Justification::centredLeft : juce::Justification::centred;
}

void HlvCont::drawCaption (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.setFont (captionFont());
    CaptionText::draw (g, caption, captionBox(), captionJustification());
}
