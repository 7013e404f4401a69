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

constexpr int tabWidth = 79, commandWidth = 46, buttonHeight = 16, rowStart = 30;
constexpr float buttonTextSize = 11.0f;
}

AppBar::AppBar (int barHeight, MidiCntrState* engine)
    : owner (engine)
{
    for (const auto& row : pageTabRows)
        addChildComponent (pageTabs.add (new HlvBut (row.caption, row.id)));
    layoutPageTabs (barHeight);

    for (const auto& row : commandRows)
        addChildComponent (commandButtons.add (new HlvBut (row.caption, row.id)));
    fileButtonIndex = 1;
    editButtonIndex = fileButtonIndex + 1;
    sendButtonIndex = 5;
    layoutCommandRow();

    channelLabel.setup ({}, "Arial", 12.0f);
    channelLabel.setBackground (juce::Colour (0xff000000), juce::Colour (0xff9f9f9f));
    channelLabel.setOpaque (true);
    channelLabel.setBounds (commandRowEnd + 8, 3, 70, 16);
    addAndMakeVisible (channelLabel);

    addAndMakeVisible (windowStrip);
    windowStrip.setVisible (false);
    setSize (1024, barHeight);
}

void AppBar::layoutPageTabs (int barHeight)
{
    for (int i = 0; i < pageTabs.size(); ++i)
    {
        auto* tab = pageTabs.getUnchecked (i);
        tab->setup (rowStart + tabWidth * i, barHeight - 22, tabWidth, buttonHeight, true);
        tab->face.fontSize = buttonTextSize;
        tab->setVisible (true);
    }
}

void AppBar::layoutCommandRow()
{
    int x = rowStart;
    for (auto* button : commandButtons)
    {
        button->setup (x, 3, commandWidth, buttonHeight, true);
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
