/*
 * Lays out and runs the shared question and name dialog. show() stores the dialog id, kind and
 * category and decides which buttons appear, and resized() places what is visible. A button press
 * goes to the listeners with the stored id and kind, while the typed name and the chosen category
 * stay in the dialog for them to read.
 */
#include "librarian/TextInputCont.h"
#include "model/ParDes.h"

void setUpNameEditor (juce::TextEditor& editor)
{
    editor.setMultiLine (false, false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setReadOnly (false);
    editor.setCaretVisible (true);
    editor.setScrollbarsShown (true);
    editor.setPopupMenuEnabled (true);
    editor.setFont (juce::Font (16.0f));
}

TextInputCont::TextInputCont()
{
    // The buttons are added hidden, because show() reveals just those that have a caption.
    for (auto* button : { &okButton, &cancelButton, &noButton })
    {
        addChildComponent (button);
        button->addListener (this);
    }
    okButton.setVisible (true);

    setUpNameEditor (nameEditor);
    addAndMakeVisible (nameEditor);

    messageLabel.setFont (juce::Font (24.0f));
    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setEditable (false);
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    addAndMakeVisible (messageLabel);
    setSize (600, 400);
}

void TextInputCont::addListener (textmsgListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void TextInputCont::show (const juce::String& message, const juce::String& name, const juce::String& cancelText,
                          const juce::String& okText, const juce::String& noText, int newCategory, int newDialogId, int newKind)
{
    messageLabel.setText (message, juce::dontSendNotification);
    nameEditor.setText (name, false);
    dialogId = newDialogId;
    kind = newKind;
    category = newCategory;
    // A negative category means a dialog without the category field; 0 is already a real category.
    showCategory = category >= 0;
    if (showCategory)
        categoryName = ParDes::getCategoryName (category).toUpperCase();

    const std::pair<LibBut*, juce::String> captions[] = { { &cancelButton, cancelText }, { &okButton, okText }, { &noButton, noText } };
    for (auto& [button, caption] : captions)
    {
        // An empty caption hides the button but leaves its old text in place.
        if (caption.isNotEmpty())
            button->text = caption;
        button->setVisible (caption.isNotEmpty());
    }
    // Called directly because the layout depends on the category field and the NO button, which
    // can change while the size stays the same.
    resized();
    repaint();
}

// Only visibility and bounds change here, so the name and category can still be read after hiding.
void TextInputCont::hide()
{
    setVisible (false);
    setBounds (-100, -100, 50, 50);
}

// Centres the box on the current width and ignores its stored x: a box 280 wide in a dialog 600
// wide starts at 160.
juce::Rectangle<int> TextInputCont::getCategoryBox() const
{
    return categoryBox.withX ((getWidth() - categoryBox.getWidth()) / 2);
}

void TextInputCont::resized()
{
    const int w = getWidth();
    nameEditor.setBounds ((w - 280) / 2, 64, 280, 24);
    int y = 116;
    if (showCategory)
    {
        categoryBox.setWidth (280);
        categoryBox.setY (94);
        y = 136;
    }
    messageLabel.setBounds (20, 24, w - 40, 30);
    // The buttons are 100 wide with gaps of 20, so three take 340 and two take 220. At width 600,
    // three start at 130, 250 and 370, and two at 190 and 310.
    const int x = noButton.isVisible() ? (w - 340) / 2 : (w - 220) / 2;
    okButton.setBounds (x, y, 100, 34);
    if (noButton.isVisible())
    {
        noButton.setBounds (x + 120, y, 100, 34);
        cancelButton.setBounds (x + 240, y, 100, 34);
    }
    else
        cancelButton.setBounds (x + 120, y, 100, 34);
    for (auto* button : { &okButton, &cancelButton, &noButton })
        button->repaint();
}

void TextInputCont::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    if (! showCategory)
        return;
    const auto box = getCategoryBox();
    g.setColour (juce::Colour (0xff272527));
    g.fillRect (box);
    g.setColour (juce::Colour (0xfff2f0f0));
    g.setFont (juce::Font ("Arial", categoryFontHeight, juce::Font::plain));
    g.drawText (categoryName, box, juce::Justification::centred, true);
}

void TextInputCont::mouseDown (const juce::MouseEvent& e)
{
    const auto box = getCategoryBox();
    if (! showCategory || e.x <= box.getX() || e.x >= box.getRight() || e.y <= box.getY() || e.y >= box.getBottom())
        return;
    // The weak reference covers a dialog deleted before the menu answers.
    ParDes::showCategoryMenu (&nameEditor, [self = juce::WeakReference<TextInputCont> (this)] (int chosen)
    {
        if (self == nullptr || chosen <= 0)
            return;
        // Menu results count from 1, since 0 or less means nothing was chosen: result 1 is
        // category 0.
        self->category = chosen - 1;
        self->categoryName = ParDes::getCategoryName (self->category).toUpperCase();
        self->repaint (self->getCategoryBox());
    });
}

void TextInputCont::libButClicked (LibBut*, int id)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        auto* listener = listeners.getUnchecked (i);
        switch (id)
        {
            case LIBBUT_DONE:   listener->textMsgYes (dialogId, kind); break;
            case LIBBUT_NO:     listener->textMsgNo (dialogId, kind); break;
            case LIBBUT_CANCEL: listener->textMsgCancel (dialogId, kind); break;
            // Other button ids carry no answer, so no listener is called.
            default:            return;
        }
    }
}
