#include "editor/AppBar.h"

namespace
{
struct ButtonRow
{
    const char* caption;
    int id;
};

// Tabs of the one row too narrow for the captions show the short ones.
struct TabRow
{
    const char* caption;
    const char* shortCaption;
    int id;
};

constexpr TabRow pageTabRows[] { { "OSCILLATORS", "OSC", PAGE_OSCILLATORS }, { "FILTERS", "FILT", PAGE_FILTERS },
                                 { "DELAY / LFO", "DLY/LFO", PAGE_DELAY_LFO }, { "MODULATION", "MOD", PAGE_MODULATION },
                                 { "SEQUENCER", "SEQ", PAGE_SEQUENCER }, { "SLIDERS", "SLID", PAGE_SLIDERS } };

constexpr ButtonRow commandRows[] { { "BANKS", CMD_BANKS }, { "FILE", CMD_FILE }, { "EDIT", CMD_EDIT },
                                    { "MIDI", CMD_MIDI }, { "HOST", CMD_HOST }, { "SEND", CMD_SEND },
                                    { "RECV", CMD_RECV }, { "WRITE", CMD_WRITE } };

constexpr int tabWidth = 79, commandWidth = 46, buttonHeight = 16, rowStart = 30, commandRowY = 3, gap = 8;
constexpr int labelWidth = 70;
// A bar too low for two rows carries the tabs in the command row, right of the channel label,
// sharing what is left of the bar: 76 wide in the widest compact editor (1190 - 247), narrower
// in a narrower one, but never narrower than their short captions need. Where the row is then
// longer than the bar, it scrolls between two arrow buttons: the back arrow in the room left of
// the row, the forward arrow at the bar's right end.
constexpr int singleRowTabWidth = 76, singleRowEndGap = 2, arrowWidth = 14, arrowGap = 2;
constexpr int leastCaptionMargin = 4;  // beside a short caption in the narrowest tab
constexpr float stuckArrowAlpha = 0.35f;  // an arrow with nothing more to show that way
constexpr float buttonTextSize = 11.0f;
}

AppBar::AppBar (int barHeight, MidiCntrState* engine)
    : owner (engine)
{
    for (const auto& row : pageTabRows)
        addChildComponent (pageTabs.add (new HlvBut (row.caption, row.id)));

    for (const auto& row : commandRows)
        addChildComponent (commandButtons.add (new HlvBut (row.caption, row.id)));
    fileButtonIndex = 1;
    editButtonIndex = fileButtonIndex + 1;
    sendButtonIndex = 5;
    layoutCommandRow();

    channelLabel.setup ({}, "Arial", 12.0f);
    channelLabel.setBackground (juce::Colour (0xff000000), juce::Colour (0xff9f9f9f));
    channelLabel.setOpaque (true);
    channelLabel.setBounds (commandRowEnd + gap, commandRowY, labelWidth, buttonHeight);
    addAndMakeVisible (channelLabel);

    for (auto* arrow : { &scrollBackButton, &scrollOnButton })
    {
        addChildComponent (arrow);
        arrow->addListener (this);
    }

    addAndMakeVisible (windowStrip);
    windowStrip.setVisible (false);
    setSize (1024, barHeight);
}

bool AppBar::hasOwnTabRow() const
{
    return getHeight() - 22 >= commandRowY + buttonHeight;
}

// Under the command row when the bar has room for two rows, else after the channel label.
void AppBar::layoutPageTabs()
{
    if (! hasOwnTabRow())
    {
        layoutSingleRow();
        return;
    }
    for (int i = 0; i < pageTabs.size(); ++i)
    {
        auto* tab = pageTabs.getUnchecked (i);
        tab->setup (rowStart + tabWidth * i, getHeight() - 22, tabWidth, buttonHeight, true);
        tab->face.fontSize = buttonTextSize;
        tab->caption = pageTabRows[i].caption;
        tab->setVisible (true);
    }
}

// The one row in its order: command buttons, channel label, page tabs.
juce::Array<juce::Component*> AppBar::rowItems()
{
    juce::Array<juce::Component*> items;
    for (auto* button : commandButtons)
        items.add (button);
    items.add (&channelLabel);
    for (auto* tab : pageTabs)
        items.add (tab);
    return items;
}

// The label and the tabs keep a gap from what comes before them.
int AppBar::gapBefore (int item) const
{
    const int labelItem = commandButtons.size();
    return item == labelItem || item == labelItem + 1 ? gap : 0;
}

// The width in which every short caption shows unsqueezed, with a margin.
int AppBar::leastTabWidth() const
{
    ButtonFace face;
    face.fontSize = buttonTextSize;
    float widest = 0.0f;
    for (const auto& row : pageTabRows)
        widest = juce::jmax (widest, face.captionWidth (row.shortCaption));
    return (int) std::ceil (widest) + leastCaptionMargin;
}

void AppBar::layoutSingleRow()
{
    const int tabsStart = commandRowEnd + gap + labelWidth + gap;
    const int shared = (getWidth() - singleRowEndGap - tabsStart) / pageTabs.size();
    const int width = juce::jlimit (leastTabWidth(), singleRowTabWidth, shared);
    bool fullCaptionsFit = true;
    for (int i = 0; i < pageTabs.size(); ++i)
    {
        auto* tab = pageTabs.getUnchecked (i);
        tab->setup (tab->getX(), commandRowY, width, buttonHeight, true);
        tab->face.fontSize = buttonTextSize;
        fullCaptionsFit = fullCaptionsFit && tab->face.fits (pageTabRows[i].caption, width, buttonHeight);
    }
    // All long or all short: a row of mixed captions reads as two kinds of button.
    for (int i = 0; i < pageTabs.size(); ++i)
        pageTabs.getUnchecked (i)->caption = fullCaptionsFit ? pageTabRows[i].caption : pageTabRows[i].shortCaption;

    const auto items = rowItems();
    const bool scrolls = tabsStart + pageTabs.size() * pageTabs.getFirst()->getWidth() > getWidth() - singleRowEndGap;
    const int rowEnd = singleRowEnd (scrolls);
    firstShownItem = scrolls ? juce::jmin (firstShownItem, pageStartBefore (items, items.size(), rowEnd - rowStart)) : 0;

    int x = rowStart;
    bool full = false;
    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked (i);
        const int left = x + (i > firstShownItem ? gapBefore (i) : 0);
        full = full || (i >= firstShownItem && left + item->getWidth() > rowEnd);
        const bool shown = i >= firstShownItem && ! full;
        if (shown)
        {
            item->setTopLeftPosition (left, commandRowY);
            x = left + item->getWidth();
        }
        item->setVisible (shown);
    }

    scrollBackButton.setup (rowStart - arrowGap - arrowWidth, commandRowY, arrowWidth, buttonHeight, true);
    scrollOnButton.setup (getWidth() - singleRowEndGap - arrowWidth, commandRowY, arrowWidth, buttonHeight, true);
    scrollBackButton.setAlpha (firstShownItem > 0 ? 1.0f : stuckArrowAlpha);
    scrollOnButton.setAlpha (full ? 1.0f : stuckArrowAlpha);
    for (auto* arrow : { &scrollBackButton, &scrollOnButton })
    {
        arrow->face.fontSize = buttonTextSize;
        arrow->setVisible (scrolls);
    }
}

// Where the one row's items must end: before the forward arrow while the row scrolls.
int AppBar::singleRowEnd (bool scrolls) const
{
    return getWidth() - singleRowEndGap - (scrolls ? arrowWidth + arrowGap : 0);
}

// The first of the items before end that fit the row's room together, one at least.
int AppBar::pageStartBefore (const juce::Array<juce::Component*>& items, int end, int room) const
{
    int start = end - 1, used = items[start]->getWidth();
    while (start > 0 && used + gapBefore (start) + items[start - 1]->getWidth() <= room)
    {
        used += gapBefore (start) + items[start - 1]->getWidth();
        --start;
    }
    return start;
}

void AppBar::scrollRow (bool forward)
{
    if (hasOwnTabRow() || ! scrollOnButton.isVisible())
        return;

    const auto items = rowItems();
    if (forward)
    {
        if (items.getLast()->isVisible())
            return;
        // The first item after the shown ones begins the next page; the layout keeps the last
        // page full.
        while (items[firstShownItem]->isVisible())
            ++firstShownItem;
    }
    else if (firstShownItem > 0)
    {
        firstShownItem = pageStartBefore (items, firstShownItem, singleRowEnd (true) - rowStart);
    }
    layoutSingleRow();
    repaint();  // the whole row changes, also where a button only moved
}

void AppBar::hlvButClicked (HlvBut* button)
{
    if (button == &scrollBackButton || button == &scrollOnButton)
        scrollRow (button == &scrollOnButton);
}

void AppBar::layoutCommandRow()
{
    int x = rowStart;
    for (auto* button : commandButtons)
    {
        button->setup (x, commandRowY, commandWidth, buttonHeight, true);
        button->face.fontSize = buttonTextSize;
        button->setVisible (true);
        x += commandWidth;
    }
    commandRowEnd = x;
}

void AppBar::mouseDown (const juce::MouseEvent& e)
{
    pressX = e.x;
    pressY = e.y;
}

void AppBar::mouseDrag (const juce::MouseEvent& e)
{
    dragX = e.x;
    dragY = e.y;
    changeCode = APPBAR_DRAG;
    sendChangeMessage();
}

void AppBar::resized()
{
    windowStrip.setBounds (getWidth() - 60, 4, 54, 22);
    layoutPageTabs();
}
