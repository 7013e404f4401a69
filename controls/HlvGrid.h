#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

class MidiCntrState;

// The scrollable program list of the bank view and the write dialog: either the 99 programs of
// one bank or, across the user banks, the programs of one category. A press selects a row, a
// right-click also asks the owner for a menu; the owner reads the selection and the change code
// back after the change message. The grid only reads the banks.
class HlvGrid : public juce::Component,
                public juce::ChangeListener,
                public juce::ChangeBroadcaster
{
public:
    // Change codes.
    static constexpr int GRID_CATEGORY_MENU = 88;
    static constexpr int GRID_PROGRAM_MENU = 90;
    static constexpr int GRID_ROW_SELECTED = 91;

    // List modes.
    static constexpr int GRID_MODE_BANK = 0;
    static constexpr int GRID_MODE_CATEGORY = 1;

    explicit HlvGrid (MidiCntrState* engine);

    void setColumns (juce::Array<int> widths);
    void setDefaultMetrics();
    void setDefaultColours();
    void setMode (int newMode, int value);
    void setSelectedRow (int row);
    void setTopRow (int row);
    void selectRow (int index);
    void requestMenu (int column);
    void setScrollRow (int value);
    void scrollToY (int y);
    juce::String getSlotLabel (int row) const;
    int getVisibleRows() const;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void paintRows (juce::Graphics& g);
    void paintScrollBar (juce::Graphics& g);

    MidiCntrState* state;
    int width = 0, height = 0;
    int selectedRow = -1;
    int rowCount = 0;
    int columnCount = 0;
    int selectedProgram = 0, selectedBank = 0;
    int changeCode = 0;
    juce::Array<int> entryPrograms, entryBanks;
    int mode = GRID_MODE_BANK, modeValue = 0;
    int thumbHeight = 31;
    int scrollBarWidth = 18;
    LazyPicture rowPicture { "GridPanelPicture" };
    LazyPicture thumbPicture { "GridThumbPicture" };
    juce::Colour background, selectedFill;
    juce::Colour slotText, nameText, categoryText;
    juce::Colour selectedSlotText, selectedNameText, selectedCategoryText;
    int firstVisibleRow = 0;
    int rowHeight = 46;  // the standard metrics, so that nothing divides by zero before setup
    float scrollRatio = 0.0f;
    int scrollValue = 0;
    int fontHeight = 14;
    juce::Array<int> columnWidths;
    bool listDrag = false, barDrag = false;

private:
    struct RowTexts
    {
        juce::String slotLabel, name, category, seqTag, arpTag;
    };

    juce::Array<RowTexts> readVisibleRows() const;
    int clampTopRow (int row) const;
    int menuCodeAt (int x) const;
    void selectEntry (int row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HlvGrid)
};
