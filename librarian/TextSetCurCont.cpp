/*
 * Runs the dialog that picks a preset name and the slot to replace. fillNames() loads both from
 * the engine, the slot menu may then change the slot, and OK hands the slot to the listeners. The
 * name is not passed along; it stays in nameEditor.
 */
#include "librarian/TextSetCurCont.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "model/ui/PopupMenuPresenter.h"

TextSetCurCont::TextSetCurCont (TavrinAudioProcessor* owner)
    : processor (owner)
{
    for (auto* button : { &okButton, &cancelButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }
    setUpNameEditor (nameEditor);
    addAndMakeVisible (nameEditor);
    setSize (600, 400);
}

void TextSetCurCont::addListener (textSetCurListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

// Takes the engine's lock itself. The number shown counts from 1, so slot 0 is listed as 1.
juce::String TextSetCurCont::getSlotText (int slotIndex) const
{
    const EngineLock::ScopedLockType sl (processor->midiState.lock);
    return juce::String (slotIndex + 1) + "    " + processor->midiState.programBank.getProgramName (slotIndex);
}

void TextSetCurCont::fillNames()
{
    auto& engine = processor->midiState;
    juce::String name;
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        name = engine.programBank.getEditBufferName();
        // This writes to the engine as well: with no host program chosen, filling the dialog makes
        // program 0 the current one.
        if (engine.hostProgram < 0)
            engine.hostProgram = 0;
        slot = engine.hostProgram;
    }
    // An edit buffer with no name, or with a name that starts with dashes, is offered as Untitled.
    if (name.isEmpty() || name.startsWith ("---"))
        name = "Untitled";
    nameEditor.setText (name.trimEnd(), false);
    // Done after the block above has released the lock, because getSlotText() takes it again.
    slotText = getSlotText (slot);
    resized();
}

void TextSetCurCont::resized()
{
    const int w = getWidth();
    nameEditor.setBounds ((w - 280) / 2, 64, 280, 24);
    okButton.setBounds ((w - 220) / 2, 256, 100, 34);
    cancelButton.setBounds ((w - 220) / 2 + 120, 256, 100, 34);
    okButton.repaint();
    cancelButton.repaint();
}

void TextSetCurCont::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll (backgroundColour);
    const auto box = getSlotBox();
    g.setColour (juce::Colour (0xff000000));
    // The frame reaches 1 pixel past the box at the left, top and right and 3 below: a box from y
    // 140 to 170 gets a frame from 139 to 173.
    g.fillRect (box.getX() - 1, box.getY() - 1, box.getWidth() + 2, box.getHeight() + 4);
    g.setColour (juce::Colour (0xffffffff));
    g.drawRect (box.getX() - 1, box.getY() - 1, box.getWidth() + 2, box.getHeight() + 4, 1);
    g.setFont (juce::Font (20.0f));
    g.drawText (slotText, box, juce::Justification::centred, true);
    g.setFont (juce::Font (24.0f));
    g.drawText ("Preset name:", 20, 24, w - 40, 30, juce::Justification::centred, true);
    // The text is centred in a band from y 24 to 204, so it sits around 114, between the name
    // editor and the slot box.
    g.drawText ("Replace:", 20, 24, w - 40, 180, juce::Justification::centred, true);
}

void TextSetCurCont::mouseDown (const juce::MouseEvent& e)
{
    const auto box = getSlotBox();
    if (e.x <= box.getX() || e.x >= box.getRight() || e.y <= box.getY() || e.y >= box.getBottom())
        return;
    juce::PopupMenu menu;
    // The base keeps slot 0 apart from the result 0 of a dismissed menu: slot 0 has id 1000 and
    // slot 98 has id 1098.
    for (int s = 0; s < ProgramFormat::programsPerBank; ++s)
        menu.addItem (SETCUR_SLOT_BASE + s, getSlotText (s));
    // No target component: the menu opens at the mouse, not against the whole dialog.
    PopupMenuPresenter::show (menu, nullptr, [self = juce::WeakReference<TextSetCurCont> (this)] (int id)
    {
        if (self == nullptr || id < SETCUR_SLOT_BASE)
            return;
        self->slot = id - SETCUR_SLOT_BASE;
        self->slotText = self->getSlotText (self->slot);
        self->repaint();
    });
}

// Cancelling leaves the chosen slot as it is; fillNames() sets it anew from the host program.
void TextSetCurCont::libButClicked (LibBut*, int id)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        if (id == LIBBUT_DONE)
            listeners.getUnchecked (i)->setCurAccepted (slot);
        else if (id == LIBBUT_CANCEL)
            listeners.getUnchecked (i)->setCurCancelled();
    }
}
