#include "editor/AppBar.h"

namespace
{
struct ButtonRow
{
    const char* caption;
    int id;
};

// Tabs too narrow for the captions show the short ones.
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
constexpr int labelWidth = 70, tabRowFromBottom = 22;
// A bar too low for two rows carries the tabs in the upper row, right of the channel label,
// sharing what is left of the bar: 76 wide in the widest compact editor (1190 - 247), narrower
// in a narrower one, but never narrower than their short captions need. The tabs of a bar of two
// rows keep their width. A row still longer than the bar pages.
constexpr int singleRowTabWidth = 76, rowEndGap = 2;
constexpr int leastCaptionMargin = 4;  // beside a short caption in the narrowest tab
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

    addAndMakeVisible (windowStrip);
    windowStrip.setVisible (false);
    setSize (1024, barHeight);
}

bool AppBar::hasOwnTabRow() const
{
    return getHeight() - tabRowFromBottom >= commandRowY + buttonHeight;
}

// The command buttons and the label above the tabs where the bar has room for two rows, else
// all in one row.
void AppBar::layoutRows()
{
    const int end = getWidth() - rowEndGap;
    if (hasOwnTabRow())
    {
        sizeTabs (tabWidth);
        upperRow.setItems (commandItems());
        lowerRow.setItems (tabItems (0));
        upperRow.layout (rowStart, end, commandRowY);
        lowerRow.layout (rowStart, end, getHeight() - tabRowFromBottom);
        return;
    }
    const int tabsStart = commandRowEnd + gap + labelWidth + gap;
    const int shared = (getWidth() - rowEndGap - tabsStart) / pageTabs.size();
    sizeTabs (juce::jlimit (leastTabWidth(), singleRowTabWidth, shared));
    auto items = commandItems();
    items.addArray (tabItems (gap));
    upperRow.setItems (items);
    lowerRow.setItems ({});
    upperRow.layout (rowStart, end, commandRowY);
}

// The command buttons, then the channel label after a gap.
juce::Array<PagedRow::Item> AppBar::commandItems()
{
    juce::Array<PagedRow::Item> items;
    for (auto* button : commandButtons)
        items.add ({ button, 0 });
    items.add ({ &channelLabel, gap });
    return items;
}

juce::Array<PagedRow::Item> AppBar::tabItems (int gapBeforeFirst)
{
    juce::Array<PagedRow::Item> items;
    for (auto* tab : pageTabs)
        items.add ({ tab, tab == pageTabs.getFirst() ? gapBeforeFirst : 0 });
    return items;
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

void AppBar::sizeTabs (int width)
{
    bool fullCaptionsFit = true;
    for (int i = 0; i < pageTabs.size(); ++i)
    {
        auto* tab = pageTabs.getUnchecked (i);
        tab->setup (tab->getX(), tab->getY(), width, buttonHeight, true);
        tab->face.fontSize = buttonTextSize;
        fullCaptionsFit = fullCaptionsFit && tab->face.fits (pageTabRows[i].caption, width, buttonHeight);
    }
    // All long or all short: a row of mixed captions reads as two kinds of button.
    for (int i = 0; i < pageTabs.size(); ++i)
        pageTabs.getUnchecked (i)->caption = fullCaptionsFit ? pageTabRows[i].caption : pageTabRows[i].shortCaption;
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
    layoutRows();
}
