/*
 * Shows and edits one global setting as a menu, toggle or knob; configure picks the setting and
 * takes its kind, range and place from the global parameter table. The value is not kept in the
 * control: getValue reads the engine's globals byte under the engine lock, and painting starts
 * from that. Edits by click, drag, wheel or menu all go through setValue, which limits the value,
 * stores it, sends it to the device and repaints.
 */
#include "editor/GlbCont.h"
#include "controls/CaptionText.h"
#include "controls/HlvContKind.h"
#include "controls/PictureCatalogue.h"
#include "engine/MidiCntrState.h"
#include "model/GlobalParamTable.h"
#include "model/ui/PopupMenuPresenter.h"
#include <cmath>

GlbCont::GlbCont (MidiCntrState& owner)
    : engine (owner)
{
}

void GlbCont::configure (int newIndex)
{
    index = newIndex;
    kind = getGlobalParamKind (index);
    maximum = getGlobalParamMax (index);
    setBounds (getGlobalParamX (index), getGlobalParamY (index), getGlobalParamWidth (index), getGlobalParamHeight (index));

    if (kind == HLVCONT_MENU)
    {
        valueBar = PictureCatalogue::fetch ("MenuBarPicture");
        arrow = PictureCatalogue::fetch ("MenuCapPicture");
    }
    else if (kind == HLVCONT_TOGGLE)
    {
        switchStrip = PictureCatalogue::fetch ("SwitchStripPicture");
    }
}

int GlbCont::getValue() const
{
    const EngineLock::ScopedLockType sl (engine.lock);
    // Read as signed whatever the platform's char is, so a stored byte 0xFF gives -1; setValue
    // compares in the same way.
    return (juce::int8) engine.globals[(size_t) index];
}

void GlbCont::setValue (int value)
{
    // Callers may ask for values out of range: the wheel asks for -1 at 0, and a long drag for
    // more than the maximum.
    value = juce::jmax (0, juce::jmin (value, maximum));
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        // An unchanged value ends here, so a drag within one step or a wheel turn at the end of
        // the range sends nothing.
        if (value == (juce::int8) engine.globals[(size_t) index])
            return;
        engine.globals[(size_t) index] = (char) value;
    }
    // Sent after the scope above has released the lock, so the lock taken here is not held during
    // the send.
    engine.sendNrpnToDevice (getGlobalParamNrpn (index), value);
    repaint();
}

void GlbCont::toggleValue()
{
    setValue (getValue() == 0 ? 1 : 0);
}

void GlbCont::showValueMenu()
{
    juce::PopupMenu menu;
    // Item numbers are value + 1, because JUCE reports 0 for a menu closed without a choice.
    // Values without a text get no item.
    for (int v = 0; v <= maximum; ++v)
        if (const auto text = getGlobalValueText (index, v); text.isNotEmpty())
            menu.addItem (v + 1, text);

    // The answer can come after this control has been deleted; the pointer is then null and the
    // choice is dropped.
    juce::Component::SafePointer<GlbCont> self (this);
    PopupMenuPresenter::show (std::move (menu), this, [self] (int result)
    {
        if (self != nullptr && result >= 1)
            self->setValue (result - 1);
    });
}

//==============================================================================
void GlbCont::mouseDown (const juce::MouseEvent& e)
{
    pressPoint = e.getPosition();
    if (kind == HLVCONT_MENU)
        menuArmed = true;
    else if (kind == HLVCONT_TOGGLE)
        toggleValue();
    else if (kind == HLVCONT_KNOB)
    {
        dragging = true;
        valueAtPress = getValue();
    }
}

void GlbCont::mouseDrag (const juce::MouseEvent& e)
{
    if (kind != HLVCONT_KNOB || ! dragging)
        return;
    // Coarse ranges move one step per 15 pixels, fine ones one per 2; right and up increase.
    const int step = maximum < 30 ? 15 : 2;
    // Measured from the press and not from the last move, so dragging back brings the starting
    // value back. With a maximum of 127, 30 pixels right and 20 up add 15 + 10 = 25.
    const auto delta = e.getPosition() - pressPoint;
    setValue (valueAtPress + delta.x / step - delta.y / step);
}

void GlbCont::mouseUp (const juce::MouseEvent&)
{
    const bool openMenu = kind == HLVCONT_MENU && menuArmed;
    dragging = false;
    menuArmed = false;
    if (openMenu)
        showValueMenu();
}

void GlbCont::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY > 0)
        setValue (getValue() + 1);
    else if (wheel.deltaY < 0)
        setValue (getValue() - 1);
}

//==============================================================================
void GlbCont::paint (juce::Graphics& g)
{
    const int value = getValue();
    if (kind == HLVCONT_MENU)
        paintMenuRow (g, value);
    else if (kind == HLVCONT_TOGGLE)
        paintToggleRow (g, value);
    else if (kind == HLVCONT_KNOB)
        paintKnobRow (g, value);
}

void GlbCont::paintMenuRow (juce::Graphics& g, int value)
{
    g.drawImage (valueBar, 0, 0, 200, 18, 0, 0, 200, 18);
    g.drawImage (arrow, getWidth() - 14, 0, 14, 18, 0, 0, 14, 18);
    g.setColour (juce::Colour (0xffb6fffd));
    g.setFont (juce::Font ("Arial", 12.0f, juce::Font::plain));
    CaptionText::draw (g, getGlobalValueText (index, value), { 0, 0, getWidth(), 18 }, juce::Justification::centred);
}

void GlbCont::paintToggleRow (juce::Graphics& g, int value)
{
    // Any byte but 0 enables the setting on the instrument, so it shows on; a click turns it off.
    const bool on = value != 0;
    g.drawImage (switchStrip, 4, 4, 20, 12, on ? 20 : 0, 0, 20, 12);
    if (on)
    {
        g.setColour (juce::Colour (0x33814141));
        g.fillRect (0, 0, 28, 20);
    }
}

void GlbCont::paintKnobRow (juce::Graphics& g, int value)
{
    // The range 0 to maximum maps to frames 0 to 54, as 290 / 5.35 = 54.2; with a maximum of 127,
    // value 64 gives 27.3 and so frame 27. The limit keeps a stored byte outside the range within
    // frames 0 to 56.
    const double frame = (290.0 - (maximum - value) * 290.0 / maximum) / 5.35;
    knobFrame = (int) std::nearbyint (juce::jlimit (0.0, 56.0, frame));
    engine.pictures.drawKnob (g, getWidth() / 2 - 15, knobFrame, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ("Arial", 11.0f, juce::Font::plain));
    CaptionText::draw (g, getGlobalValueText (index, value), { 0, 9, getWidth(), getHeight() }, juce::Justification::centred);
    g.setFont (juce::Font ("Arial", 12.0f, juce::Font::plain));
    CaptionText::draw (g, getGlobalParamName (index), { 0, 26, getWidth(), getHeight() }, juce::Justification::centred);
}
