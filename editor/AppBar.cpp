#include "editor/AppBar.h"

namespace
{
struct ButtonRow
{
    const char* caption;
    int id;
};

// A tab too narrow for its caption shows the short one.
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
// A bar too low for two rows carries the tabs in the command row, right of the channel label,
// sharing what is left of the bar: 76 wide in the widest compact editor (1190 - 247), narrower
// in a narrower one, so that every tab stays in the bar.
constexpr int singleRowTabWidth = 76, singleRowEndGap = 2;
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

    addAndMakeVisible (windowStrip);
    windowStrip.setVisible (false);
    setSize (1024, barHeight);
}

// Under the command row when the bar has room for two rows, else after the channel label.
void AppBar::layoutPageTabs()
{
    const int tabRowY = getHeight() - 22;
    const bool ownRow = tabRowY >= commandRowY + buttonHeight;
    const int x = ownRow ? rowStart : channelLabel.getRight() + gap;
    const int shared = (getWidth() - singleRowEndGap - x) / pageTabs.size();
    const int width = ownRow ? tabWidth : juce::jlimit (0, singleRowTabWidth, shared);
    for (int i = 0; i < pageTabs.size(); ++i)
    {
        auto* tab = pageTabs.getUnchecked (i);
        tab->setup (x + width * i, ownRow ? tabRowY : commandRowY, width, buttonHeight, true);
        tab->face.fontSize = buttonTextSize;
        const auto& row = pageTabRows[i];
        tab->caption = tab->face.fits (row.caption, width, buttonHeight) ? row.caption : row.shortCaption;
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
    layoutPageTabs();
}
