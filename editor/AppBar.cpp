#include "editor/AppBar.h"

namespace
{
struct ButtonRow
{
    const char* caption;
    int id;
};

constexpr ButtonRow pageTabRows[] { { "OSCILLATORS", PAGE_OSCILLATORS }, { "FILTERS", PAGE_FILTERS },
                                    { "DELAY / LFO", PAGE_DELAY_LFO }, { "MODULATION", PAGE_MODULATION },
                                    { "SEQUENCER", PAGE_SEQUENCER }, { "SLIDERS", PAGE_SLIDERS } };

constexpr ButtonRow commandRows[] { { "BANKS", CMD_BANKS }, { "FILE", CMD_FILE }, { "EDIT", CMD_EDIT },
                                    { "MIDI", CMD_MIDI }, { "HOST", CMD_HOST }, { "SEND", CMD_SEND },
                                    { "RECV", CMD_RECV }, { "WRITE", CMD_WRITE } };

constexpr int tabWidth = 79, commandWidth = 46, buttonHeight = 16, rowStart = 30, commandRowY = 3, gap = 8;
// A bar too low for two rows carries the tabs in the command row, right of the channel label,
// a little narrower so that the row fits the bar of the widest compact editor (1190 - 247).
constexpr int singleRowTabWidth = 76;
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
    channelLabel.setBounds (commandRowEnd + gap, commandRowY, 70, buttonHeight);
    addAndMakeVisible (channelLabel);
    layoutPageTabs (barHeight);

    addAndMakeVisible (windowStrip);
    windowStrip.setVisible (false);
    setSize (1024, barHeight);
}

// Under the command row when the bar has room for two rows, else after the channel label.
void AppBar::layoutPageTabs (int barHeight)
{
    const int tabRowY = barHeight - 22;
    const bool ownRow = tabRowY >= commandRowY + buttonHeight;
    const int x = ownRow ? rowStart : channelLabel.getRight() + gap;
    const int width = ownRow ? tabWidth : singleRowTabWidth;
    for (int i = 0; i < pageTabs.size(); ++i)
    {
        auto* tab = pageTabs.getUnchecked (i);
        tab->setup (x + width * i, ownRow ? tabRowY : commandRowY, width, buttonHeight, true);
        tab->face.fontSize = buttonTextSize;
        tab->setVisible (true);
    }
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
}
