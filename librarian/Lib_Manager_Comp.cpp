/*
 * Switches the librarian window between its two pages and moves the window when its top strip is
 * dragged. A page is built on its first show; after that it is only parked out of sight and
 * brought back, so it keeps its state. The last button of each page reports here as well as to the
 * page, which is how a page's DONE reaches the close strip's listeners. Layout touches visible
 * pages only, so a page has to be made visible before resized is called.
 */
#include "librarian/Lib_Manager_Comp.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "librarian/LibClass.h"
#include "librarian/Lib_Manager_Win.h"
#include "librarian/Plugin_Bank.h"

Lib_Manager_Comp::Lib_Manager_Comp (TavrinAudioProcessor* owner)
    : processor (owner)
{
    for (auto* button : { &presetBankButton, &libraryButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }
    addAndMakeVisible (closeStrip);
    setSize (500, 620);
    // Sends the button's own id to its listeners as a press would, so the first page opens by the
    // same path as later ones. This object must already be a listener by then.
    for (int i = presetBankButton.listeners.size(); --i >= 0;)
        presetBankButton.listeners.getUnchecked (i)->libButClicked (&presetBankButton, presetBankButton.id);

    keyboardStrip = std::make_unique<KeyPlayClass> (processor->midiState, KeyPlayClass::modeLibrarian);
    addAndMakeVisible (*keyboardStrip);
    keyboardStrip->addListener (this);
    keyboardStrip->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    keyboardStrip->backgroundColour = juce::Colour (0x000a0a0a);
    keyboardStrip->textColour = juce::Colour (0xffffffff);
    keyboardStrip->setBounds (100, 4, 200, 20);

    setUpHelpLine (helpLine);
    addAndMakeVisible (helpLine);
}

// The library page writes the default library file as it goes.
Lib_Manager_Comp::~Lib_Manager_Comp()
{
    // Both pages go while the other members are intact; left to member order, keyboardStrip would
    // be destroyed before them.
    libraryPage.reset();
    presetBankPage.reset();
}

void Lib_Manager_Comp::park (juce::Component* page)
{
    if (page == nullptr)
        return;
    // The page is hidden as well as moved away, because resized would give a visible page its full
    // bounds again.
    page->setBounds (-1000, -1000, 20, 20);
    page->setVisible (false);
}

void Lib_Manager_Comp::showPresetBankPage()
{
    park (libraryPage.get());
    pageName = "PRESET BANK";
    if (presetBankPage == nullptr)
    {
        presetBankPage = std::make_unique<Plugin_Bank> (processor);
        addAndMakeVisible (*presetBankPage);
        // Relies on DONE being the last button of the page. Done once, at creation, so showing the
        // page again adds no second registration.
        presetBankPage->buttons.getLast()->addListener (this);
    }
    int index = 0;
    {
        auto& engine = processor->midiState;
        const EngineLock::ScopedLockType sl (engine.lock);
        // A negative program number is replaced by 0 in the shared state too, not just for the
        // list. The number is copied out so that showRow runs without the lock.
        if (engine.hostProgram < 0)
            engine.hostProgram = 0;
        index = engine.hostProgram;
    }
    presetBankPage->presetList.showRow (index);
    presetBankPage->setVisible (true);
    resized();
    repaint();
}

void Lib_Manager_Comp::showLibraryPage()
{
    park (presetBankPage.get());
    pageName = "LIBRARY";
    if (libraryPage == nullptr)
    {
        libraryPage = std::make_unique<LibClass> (processor);
        addAndMakeVisible (*libraryPage);
        libraryPage->buttons.getLast()->addListener (this);
        // Loaded only when the page is created; coming back from the other page keeps the library
        // as it was left.
        libraryPage->loadDefaultLibrary();
    }
    libraryPage->setVisible (true);
    resized();
    repaint();
}

void Lib_Manager_Comp::resized()
{
    const int w = getWidth(), h = getHeight();
    closeStrip.setBounds (w - 20, 6, 18, 22);
    for (juce::Component* page : { (juce::Component*) libraryPage.get(), (juce::Component*) presetBankPage.get() })
        if (page != nullptr && page->isVisible())
            page->setBounds (0, 50, w, h - 92);
    presetBankButton.placeAt (20, 22);
    libraryButton.placeAt (130, 22);
    helpLine.setBounds (w - 400, h - 30, 400, 24);
}

void Lib_Manager_Comp::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll (juce::Colour (0xff373535));
    g.setColour (juce::Colour (0xff0a0a0a));
    g.fillRect (0, 4, w, 20);
    g.setColour (juce::Colour (0xffede9e9));
    g.setFont (juce::Font (15.0f));
    g.drawText ("PRO 2 : " + pageName, 0, 4, w, 20, juce::Justification::centred, true);
}

//==============================================================================
void Lib_Manager_Comp::libButClicked (LibBut*, int id)
{
    switch (id)
    {
        case LIBBUT_DONE:
            // Makes DONE look like the close strip itself, so whoever listens to the strip has one
            // closing path.
            closeStrip.notifyListeners (WINMOV_CLOSE);
            break;
        case LIBBUT_PAGE_LIBRARY:     showLibraryPage(); break;
        case LIBBUT_PAGE_PRESET_BANK: showPresetBankPage(); break;
        default:                      break;
    }
}

void Lib_Manager_Comp::libButEntered (LibBut* button, int)
{
    helpLine.setText (button->helpText, juce::dontSendNotification);
}

void Lib_Manager_Comp::libButExited (LibBut*, int)
{
    helpLine.setText ({}, juce::dontSendNotification);
}

//==============================================================================
void Lib_Manager_Comp::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (e.y <= 19 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void Lib_Manager_Comp::mouseDown (const juce::MouseEvent& e)
{
    // The same top 20 pixels for which mouseMove shows the dragging hand.
    dragging = e.y < 20;
    dragStart = { e.x, e.y };
}

void Lib_Manager_Comp::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    dragPoint = { e.x, e.y };
    moveWindow();
}

void Lib_Manager_Comp::keyPlayMouseDown (int x, int y)
{
    // Both drag points come from the key strip here, so their difference is valid although it has
    // its own origin.
    dragStart = { x, y };
    dragging = true;
}

void Lib_Manager_Comp::keyPlayMouseDrag (int x, int y)
{
    dragPoint = { x, y };
    moveWindow();
}

void Lib_Manager_Comp::moveWindow()
{
    if (window == nullptr)
        return;
    // The points are relative to a component that moves along, so dragStart stays fixed. Pressed
    // at (50, 10) and dragged to (57, 12), the window moves by (7, 2) and the pointer is over (50,
    // 10) again.
    const auto delta = dragPoint - dragStart;
    window->setBounds (window->getBounds() + delta);
}
