/*
 * Scrolls and draws a list of fixed-height rows whose count, texts and selection come from the
 * subclass. Wheel steps, bar presses with their timer repeat and thumb drags go through scrollTo,
 * which clamps scrollPosition, derives topRow from it and asks for a repaint; dragging rows past
 * an edge moves topRow alone. While the list is scrollable, painting also updates thumbY, which
 * the next mouseDown uses to tell thumb from track. resized caches the height behind
 * getVisibleRows, so the scroll limits mean something only once the list has a size.
 */
#include "librarian/LibListView.h"
#include "controls/PictureCatalogue.h"
#include "model/ParDes.h"

LibListView::LibListView()
    : thumbImage (PictureCatalogue::fetch ("ListThumbPicture"))
{
    setOpaque (true);
}

LibListView::~LibListView()
{
    stopTimer();
}

void LibListView::setColumns (juce::Array<int> widths)
{
    topRow = 0;
    scrollPosition = 0;
    // Counted before the move, which may leave widths empty.
    columnCount = widths.size();
    columnWidths = std::move (widths);
    columnsChanged();
}

void LibListView::setRowStyle()
{
    // Replaces the column count that setColumns took from its array, so this has to run second for
    // the 2 to stand.
    rowHeight = 34;
    numberFontHeight = 14;
    nameFontHeight = 15;
    categoryFontHeight = 12;
    columnCount = 2;
}

void LibListView::setDefaultColours()
{
    trackColour = juce::Colour();
    numberColour = juce::Colour (0xffaaaaaa);
    nameColour = juce::Colour (0xffcccccc);
    categoryColour = juce::Colour (0xffbbbbbb);
    selectedNumberColour = juce::Colour (0xffeeeeee);
    selectedNameColour = juce::Colour (0xffffffff);
    selectedCategoryColour = juce::Colour (0xffffffff);
}

void LibListView::setListBounds (int height)
{
    rowAreaWidth = 302;
    setBounds (20, 10, 334, height);
}

int LibListView::lastTopRow() const
{
    // With 128 rows and 15 visible the last top row is 113. The limit of rows - 1 matters while
    // nothing is visible and getMaxTop equals the row count; the outer 0 covers an empty or short
    // list.
    return juce::jmax (0, juce::jmin (getNumRows() - 1, getMaxTop()));
}

void LibListView::setTopRow (int row)
{
    if (row >= 0)
        topRow = juce::jmin (row, lastTopRow());
}

bool LibListView::isScrollable() const
{
    return rowHeight > 0 && getHeight() / rowHeight < getNumRows();
}

// A request equal to the last one is dropped once: a rebuild puts the list back on top without
// forgetting the last request, and dropping every repeat would leave the list stuck there.
void LibListView::scrollTo (int position)
{
    if (position == lastScrollRequest)
    {
        lastScrollRequest = INT_MIN;
        return;
    }
    // Stored before clamping: at the top, a second request for -1 is compared with -1, not with
    // the 0 it was turned into.
    lastScrollRequest = position;
    scrollPosition = juce::jmax (0, juce::jmin (position, getMaxTop()));
    topRow = juce::jmin (scrollPosition, lastTopRow());
    repaint();
}

//==============================================================================
juce::Image LibListView::renderRow (int row, bool selected)
{
    const int w = rowAreaWidth - 4;
    // At least 1 by 1, so a zero row height still gives a valid image. The pixels start uncleared,
    // hence the full fill before anything else is drawn.
    juce::Image picture (juce::Image::RGB, juce::jmax (1, w), juce::jmax (1, rowHeight), false);
    juce::Graphics g (picture);
    g.fillAll (backgroundColour);

    const juce::Rectangle<float> box (0.0f, 4.0f, (float) w, (float) (rowHeight - 8));
    g.setColour (juce::Colour (selected ? 0xff7b7f95 : 0xff3b3b43));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (box, 4.0f, 2.0f);

    const int style = selected ? juce::Font::bold : juce::Font::plain;
    g.setFont (juce::Font ("Arial", (float) numberFontHeight, style));
    g.setColour (selected ? selectedNumberColour : numberColour);
    g.drawSingleLineText (juce::String (row + 1), 7, numberFontHeight + 4);

    g.setFont (juce::Font ("Arial", (float) nameFontHeight, style));
    g.setColour (selected ? selectedNameColour : nameColour);
    g.drawSingleLineText (getRowName (row), 44, numberFontHeight + 8);

    g.setFont (juce::Font ("Arial", (float) categoryFontHeight, style));
    g.setColour (selected ? selectedCategoryColour : categoryColour);
    g.drawText (ParDes::getCategoryName (getRowCategory (row)), 0, numberFontHeight - 8, rowAreaWidth - 20, 20,
                juce::Justification::bottomRight, true);
    return picture;
}

void LibListView::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    paintRows (g);
    if (isScrollable())
        paintScrollBar (g);
}

void LibListView::paintRows (juce::Graphics& g)
{
    const int rows = getNumRows();
    for (int i = 0, n = juce::jmin (rows, getVisibleRows()); i < n; ++i)
    {
        const int row = topRow + i;
        // topRow can leave fewer rows than fit in the view; the places below the last row keep the
        // background.
        if (row < rows)
            g.drawImageAt (renderRow (row, row == getSelectedRowIndex()), 0, i * rowHeight);
    }
}

void LibListView::paintScrollBar (juce::Graphics& g)
{
    const int barX = rowAreaWidth + barWidth / 18;
    const juce::Rectangle<float> track ((float) barX + 1, 0.0f, (float) (barWidth - 12), (float) viewHeight);
    g.setColour (juce::Colour (0x50323030));
    g.fillRoundedRectangle (track, 3.0f);
    g.setColour (juce::Colour (0x5a4b4f57));
    g.drawRoundedRectangle (track, 3.0f, 2.1f);

    // With 128 rows, 15 visible and a view of 510, 113 rows are spread over 510 - 43 = 467 pixels,
    // about 0.24 rows per pixel. A scrollPosition of 113 then puts the thumb near 467, at the
    // bottom of the track.
    rowsPerPixel = (float) (getNumRows() - getVisibleRows()) / (float) juce::jmax (1, viewHeight - thumbHeight);
    if (! trackColour.isTransparent())
    {
        g.setColour (trackColour);
        g.fillRect (rowAreaWidth, 0, barWidth - 2, rowHeight * getVisibleRows());
    }
    thumbY = rowsPerPixel > 0.0f ? (int) ((float) scrollPosition / rowsPerPixel) : 0;
    // Images are drawn with the current opacity, which the translucent track colour would
    // otherwise lower.
    g.setOpacity (1.0f);
    g.drawImageAt (thumbImage, barX, thumbY);
}

//==============================================================================
void LibListView::mouseDown (const juce::MouseEvent& e)
{
    rowDrag = thumbDrag = false;
    if (isShowing())
        grabKeyboardFocus();

    const int x = e.x, y = e.y;
    // For a row area of 302 the rows take presses at x 1 to 271, and the bar answers from 273 on,
    // so the right end of a row already belongs to the bar.
    if (x > 0 && x < rowAreaWidth - 30)
    {
        rowDrag = true;
        const int rows = getNumRows();
        if (rows > 0 && rowHeight > 0)
            rowPressed (juce::jlimit (0, rows - 1, y / rowHeight + topRow), e);
        repaint();
        return;
    }
    if (x <= rowAreaWidth - 30 || ! isScrollable())
        return;

    if (y > thumbY && y < thumbY + thumbHeight)
        thumbDrag = true;
    else if (y < thumbY || y > thumbY + thumbHeight)
    {
        scrollDown = y > thumbY;
        scrollTo (scrollPosition + (scrollDown ? 1 : -1));
        // The first step is already made; the timer repeats it in the same direction until
        // mouseUp, wherever the thumb has got to.
        startTimer (200);
    }
}

void LibListView::timerCallback()
{
    scrollTo (scrollPosition + (scrollDown ? 1 : -1));
}

void LibListView::mouseUp (const juce::MouseEvent&)
{
    stopTimer();
}

void LibListView::dragThumbTo (int v)
{
    const int travel = rowHeight * getVisibleRows() - thumbHeight;
    rowsPerPixel = (float) (getNumRows() - getVisibleRows()) / (float) juce::jmax (1, travel);
    // The caller adds 20 to the pointer, so the thumb top is taken 23 pixels above it. Past the
    // end one extra pixel is allowed: 468 * 113 / 467 truncates to 113, while rounding at exactly
    // 467 could give 112.
    int p = juce::jmax (0, v - thumbHeight);
    if (p > travel)
        p = travel + 1;
    scrollTo ((int) ((float) p * rowsPerPixel));
}

// The thumb stays where it was: a later wheel or bar step continues from scrollPosition.
void LibListView::stepDraggedRows (int y)
{
    if (y > viewHeight && topRow < lastTopRow())
        ++topRow;
    else if (y < 0 && topRow > 0)
        --topRow;
    else
        return;
    repaint();
}

void LibListView::mouseDrag (const juce::MouseEvent& e)
{
    if (thumbDrag)
        dragThumbTo (e.y + 20);
    if (rowDrag)
        stepDraggedRows (e.y);
}

void LibListView::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! isScrollable() || wheel.deltaY == 0.0f)
        return;
    scrollTo (scrollPosition + (wheel.deltaY < 0.0f ? 1 : -1));
}

void LibListView::mouseDoubleClick (const juce::MouseEvent&)
{
    doubleClicked();
}

void LibListView::resized()
{
    viewWidth = getWidth();
    viewHeight = getHeight();
}
