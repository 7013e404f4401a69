/*
 * Keeps a button and a count label under each index, and that index is also the number listeners
 * receive. The constructor creates and shows the pairs, but layoutButtons() has to be called to
 * place them, as resized() does nothing. Presses come in through changeListenerCallback() and go
 * out to the listeners; counts come in through setCount().
 */
#include "librarian/CatContainer.h"
#include "model/ParDes.h"

namespace
{
juce::String captionOf (int index)
{
    if (index == 0)
        return "-----";
    if (index == CatContainer::CATEGORY_LIST_ALL)
        return "LIST ALL";
    return ParDes::getCategoryName (index).toUpperCase();
}
}

CatContainer::CatContainer()
{
    setBufferedToImage (true);
    for (int i = 0; i < numButtons; ++i)
    {
        auto* button = buttons.add (new StBut (captionOf (i), i));
        addChildComponent (button);
        auto* label = countLabels.add (new SimpleLabel (12.0f, juce::Colour (0xff373535), juce::Font::plain,
                                                        juce::Justification::centred));
        addChildComponent (label);
        button->addChangeListener (this);
    }
    for (int i = 0; i < numButtons; ++i)
    {
        buttons[i]->setup();
        buttons[i]->setVisible (true);
        countLabels[i]->setSize (100, 18);
        countLabels[i]->setVisible (true);
    }
}

void CatContainer::addListener (CatListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    // A listener added twice is still told once per press. The pointer is not owned and there is
    // no removal, so the listener must outlive its use here.
    listeners.addIfNotAlreadyThere (listener);
}

void CatContainer::layoutButtons()
{
    for (int i = 0; i < CATEGORY_LIST_ALL; ++i)
    {
        buttons[i]->setPosition (110 * (i % 4), 46 * (i / 4));
        countLabels[i]->setTopLeftPosition (110 * (i % 4), 18 + 46 * (i / 4));
    }
    // Index 25 lands at x 110, y 276, so LIST ALL takes the fourth column of that same last row.
    buttons[CATEGORY_LIST_ALL]->setPosition (330, 276);
    countLabels[CATEGORY_LIST_ALL]->setTopLeftPosition (330, 294);
}

void CatContainer::setCount (int index, int count)
{
    setCountText (index, count < 1 ? juce::String() : juce::String (count));
}

void CatContainer::setCountText (int index, const juce::String& text)
{
    // An index outside the array gives a null pointer and is ignored.
    if (auto* label = countLabels[index])
        label->setText (text);
}

void CatContainer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const int index = buttons.indexOf (dynamic_cast<StBut*> (source));
    if (index < 0)
        return;
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->categoryChosen (index);
}
