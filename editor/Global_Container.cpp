/*
 * Lists every global parameter as a GlbCont row and paints what surrounds the rows (frame, title,
 * labels, close picture) into a background image that resized() renews and paint() only copies.
 * The rows edit the engine's global block themselves, so no value passes through here. The
 * constructor fetches the close picture before setSize(), because that call runs resized(), which
 * draws it. A press in the close box goes to the listeners as GLOBALS_CLOSE.
 */
#include "editor/Global_Container.h"
#include "controls/CaptionText.h"
#include "controls/PictureCatalogue.h"
#include "model/GlobalParamTable.h"

Global_Container::Global_Container (MidiCntrState& owner)
    : engine (owner)
{
    for (int i = 0; i < GlobalParamTable::numGlobals; ++i)
    {
        auto* row = rows.add (new GlbCont (engine));
        row->configure (i);
        addAndMakeVisible (row);
    }
    closePicture = PictureCatalogue::fetch ("CloseButtonPicture");
    setSize (600, 400);
}

void Global_Container::addListener (Global_Listener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void Global_Container::removeListener (Global_Listener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeAllInstancesOf (listener);
}

bool Global_Container::isInCloseBox (juce::Point<int> p) const
{
    // The hit area reaches one pixel beyond the picture at the left and the top: at width 750 it
    // takes x 724 to 739 and y 9 to 24, while the picture starts at 725, 10.
    return p.x > getWidth() - 27 && p.x < getWidth() - 10 && p.y >= 9 && p.y <= 24;
}

void Global_Container::mouseDown (const juce::MouseEvent& e)
{
    if (! isInCloseBox (e.getPosition()))
        return;

    // The calls go to a copy made under the lock, so a listener can add or remove listeners while
    // it is being told without upsetting this loop.
    juce::Array<Global_Listener*> toCall;
    {
        const juce::ScopedLock sl (listenerLock);
        toCall = listeners;
    }
    for (int i = toCall.size(); --i >= 0;)
        toCall.getUnchecked (i)->globalMessage (GLOBALS_CLOSE, 0);
}

void Global_Container::resized()
{
    background = juce::Image (juce::Image::RGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    juce::Graphics g (background);
    renderBackground (g);
}

void Global_Container::renderBackground (juce::Graphics& g)
{
    const auto frame = background.getBounds().toFloat();
    g.setColour (juce::Colour (0xdd000000));
    g.fillRoundedRectangle (frame, 10.0f);
    g.setColour (juce::Colour (0xdd457089));
    g.drawRoundedRectangle (frame, 10.0f, 3.0f);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ("Arial", 12.0f, juce::Font::bold));
    CaptionText::draw (g, "Global Settings:", { 14, 4, 200, 30 }, juce::Justification::centredLeft);

    g.setFont (juce::Font ("Arial", 12.0f, juce::Font::plain));
    for (int i = 0; i < GlobalParamTable::numGlobals; ++i)
        if (const int labelX = getGlobalParamLabelX (i); labelX != GlobalParamTable::noLabel)
            CaptionText::draw (g, getGlobalParamName (i), { labelX, getGlobalParamY (i) + 1, 200, 18 }, juce::Justification::centredLeft);

    g.setColour (juce::Colours::black);
    g.drawImage (closePicture, getWidth() - 25, 10, 15, 15, 0, 0, closePicture.getWidth(), closePicture.getHeight());
}

void Global_Container::paint (juce::Graphics& g)
{
    g.drawImageAt (background, 0, 0);
}
