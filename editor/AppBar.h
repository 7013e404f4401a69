#pragma once

#include "controls/HlvBut.h"
#include "controls/HlvLabel.h"
#include "controls/WinMovCan.h"
#include "editor/PagedRow.h"

class MidiCntrState;

constexpr int APPBAR_DRAG = 123;

// Ids of the tab bar's buttons: page tabs carry the page number of the parameter panel,
// command buttons the main panel's command (CMD_REFRESH_PROGRAM and CMD_ABOUT have no button).
enum AppBarId
{
    PAGE_SLIDERS = 1,
    PAGE_OSCILLATORS = 2,
    PAGE_FILTERS = 6,
    PAGE_DELAY_LFO = 9,
    PAGE_MODULATION = 10,
    PAGE_SEQUENCER = 11,
    CMD_REFRESH_PROGRAM = 70,
    CMD_RECV = 71,
    CMD_EDIT = 73,
    CMD_FILE = 75,
    CMD_MIDI = 77,
    CMD_BANKS = 99,
    CMD_SEND = 701,
    CMD_HOST = 729,
    CMD_ABOUT = 968,
    CMD_WRITE = 969
};

/** The transparent strip along the top of the parameter panel: six page tabs, eight command
    buttons, the MIDI channel label and a hidden window-control strip. It only reports clicks;
    its listeners act on them. A bar high enough for two rows carries the command buttons and the
    label in the upper row and the tabs in the lower one; a lower bar carries everything in the
    upper row. Each row pages between two arrow buttons where the bar is too narrow for it.
    Message thread only.
*/
class AppBar : public juce::Component,
               public juce::ChangeBroadcaster
{
public:
    AppBar (int barHeight, MidiCntrState* engine);

    void layoutRows();
    void layoutCommandRow();
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}  // transparent: the panel shows through
    void resized() override;

    MidiCntrState* owner;
    int dragX = 0, dragY = 0;
    int pressX = 0, pressY = 0;
    WinMovCan windowStrip { true, true };
    int commandRowEnd = 0;
    int sendButtonIndex = 0, fileButtonIndex = 0, editButtonIndex = 0;
    juce::OwnedArray<HlvBut> commandButtons;
    juce::OwnedArray<HlvBut> pageTabs;
    HlvLabel channelLabel;
    int changeCode = 0;
    PagedRow upperRow { *this }, lowerRow { *this };

private:
    bool hasOwnTabRow() const;
    juce::Array<PagedRow::Item> commandItems();
    juce::Array<PagedRow::Item> tabItems (int gapBeforeFirst);
    int leastTabWidth() const;
    void sizeTabs (int width);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppBar)
};
