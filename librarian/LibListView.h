#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <climits>

/** The scrolling list of the librarian's two pages: rows drawn as pictures (number, name,
    category), a scroll bar with a draggable thumb, a 200 ms repeat while the bar is held above or
    below the thumb, one row per wheel event, and rows dragged past an edge scrolling one row per
    drag event. What the rows hold and what a press selects is the subclass's. Message thread only.
*/
class LibListView : public juce::Component,
                    private juce::Timer
{
public:
    LibListView();
    ~LibListView() override;

    // Configuration by the owning page.
    void setColumns (juce::Array<int> widths);
    void setRowStyle();
    void setDefaultColours();
    void setListBounds (int height);
    void setTopRow (int row);
    void scrollTo (int position);

    juce::Image renderRow (int row, bool selected);
    bool isScrollable() const;
    int getVisibleRows() const { return rowHeight > 0 ? viewHeight / rowHeight : 0; }
    int getMaxTop() const { return getNumRows() - getVisibleRows(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void resized() override;

    int rowAreaWidth = 242;
    int rowHeight = 34;
    int thumbHeight = 43;
    int barWidth = 36;
    int columnCount = 0;
    juce::Array<int> columnWidths;
    int numberFontHeight = 14, nameFontHeight = 15, categoryFontHeight = 12;
    juce::Colour backgroundColour { 0xff373535 };
    juce::Colour trackColour, numberColour, nameColour, categoryColour;
    juce::Colour selectedNumberColour, selectedNameColour, selectedCategoryColour;
    int topRow = 0;
    int scrollPosition = 0;
    int lastScrollRequest = INT_MIN;   // none yet
    bool scrollDown = true;
    float rowsPerPixel = 0.0f;
    int thumbY = 0;
    bool rowDrag = false, thumbDrag = false;
    int viewWidth = 0, viewHeight = 0;
    juce::Image thumbImage;

protected:
    virtual int getNumRows() const = 0;
    virtual int getSelectedRowIndex() const = 0;
    virtual juce::String getRowName (int row) const = 0;
    virtual int getRowCategory (int row) const = 0;
    // A press in the row zone on a row that exists (row already limited to the rows).
    virtual void rowPressed (int row, const juce::MouseEvent& e) = 0;
    virtual void doubleClicked() = 0;
    virtual void columnsChanged() {}

private:
    void timerCallback() override;
    void paintRows (juce::Graphics& g);
    void paintScrollBar (juce::Graphics& g);
    void dragThumbTo (int v);
    void stepDraggedRows (int y);
    int lastTopRow() const;

    JUCE_DECLARE_NON_COPYABLE (LibListView)
};
