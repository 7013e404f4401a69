/*
 * Lists synth programs as rows, either one bank or the user-bank programs of one category, and
 * handles their selection, scrolling and drawing. setMode() fills entryPrograms and entryBanks,
 * two parallel arrays indexed by row, and labels, selection and painting look programs up through
 * them. Choices leave through a change message: changeCode and the selected program and bank are
 * stored first, then read by the listener. Bank contents belong to the engine and are read under
 * its lock.
 */
#include "controls/HlvGrid.h"
#include "controls/LCD_Comp.h"
#include "engine/MidiCntrState.h"
#include "model/ParDes.h"
#include "model/ProgramFormat.h"

namespace
{
constexpr int textX = 7;
constexpr int secondLineOffset = 18;
constexpr int categoryX = 170;
const juce::Colour seqTagColour (0xffffc2a6);
const juce::Colour arpTagColour (0xffff5e5e);
const juce::Colour gridTrackColour (0xff1f2224);
const juce::Colour trackOutlineColour (0x55808040);
constexpr juce::uint8 rowPictureAlpha = 0x40;
constexpr juce::uint8 thumbAlpha = 0xcc;
constexpr int thumbSourceWidth = 18;
}

HlvGrid::HlvGrid (MidiCntrState* engine) : state (engine)
{
    // Bank mode builds its rows without touching state. Category mode and readVisibleRows()
    // dereference it, so it must be valid by then.
    setMode (GRID_MODE_BANK, 0);
}

void HlvGrid::setColumns (juce::Array<int> widths)
{
    selectedRow = -1;
    firstVisibleRow = 0;
    scrollValue = 0;
    // The count is read before the move hands the widths over.
    columnCount = widths.size();
    columnWidths = std::move (widths);
}

void HlvGrid::setDefaultMetrics()
{
    // setMode() and setColumns() overwrite rowCount and columnCount, so they have to come after
    // this call for their values to hold.
    rowCount = 99;
    rowHeight = 46;
    fontHeight = 14;
    columnCount = 2;
}

void HlvGrid::setDefaultColours()
{
    // With all bits zero, paintRows() skips the fill and the row pictures stay visible behind
    // unselected rows.
    background = juce::Colour (0x00000000);
    selectedFill = juce::Colour (0x22038fbe);
    slotText = nameText = juce::Colour (0xffd6d6d6);
    categoryText = juce::Colour (0xff35c5f4);
    selectedSlotText = selectedNameText = juce::Colour (0xffffffff);
    selectedCategoryText = juce::Colour (0xff76d8f8);
}

// Mode 0 lists bank `value`; a value that is no bank gives an empty list rather than rows that
// would read some other bank. Mode 1 lists the user-bank programs whose category byte is `value`.
void HlvGrid::setMode (int newMode, int value)
{
    mode = newMode;
    modeValue = value;
    selectedRow = -1;
    firstVisibleRow = 0;
    scrollValue = 0;
    entryPrograms.clear();
    entryBanks.clear();

    if (mode == GRID_MODE_BANK && juce::isPositiveAndBelow (value, SynthBankSet::numBanks))
    {
        for (int slot = 0; slot < ProgramFormat::programsPerBank; ++slot)
        {
            entryPrograms.add (slot);
            entryBanks.add (value);
        }
    }
    else if (mode == GRID_MODE_CATEGORY)
    {
        // The lock covers the whole scan, so the categories cannot change halfway through. The
        // list is a snapshot: a program whose category changes later stays in it until setMode()
        // runs again.
        const EngineLock::ScopedLockType sl (state->lock);
        for (int bank = 0; bank < SynthBankSet::numUserBanks; ++bank)
            for (int slot = 0; slot < ProgramFormat::programsPerBank; ++slot)
                if (state->banks[bank].getProgramCategory (slot) == value)
                {
                    entryPrograms.add (slot);
                    entryBanks.add (bank);
                }
    }

    rowCount = entryPrograms.size();
    repaint();
}

int HlvGrid::getVisibleRows() const
{
    // Only whole rows count: a height of 300 with rows of 46 gives 6.
    return rowHeight > 0 ? height / rowHeight : 0;
}

int HlvGrid::clampTopRow (int row) const
{
    // With 100 rows and 6 visible the last top row is 94. The rowCount - 1 limit matters when no
    // whole row fits, and an empty or short list gives 0.
    return juce::jmax (0, juce::jmin (row, rowCount - 1, rowCount - getVisibleRows()));
}

void HlvGrid::setSelectedRow (int row)
{
    // Unlike selectEntry(), this sends no message and does not repaint. A negative row clears the
    // selection and leaves the list where it is.
    selectedRow = row;
    if (row >= 0)
        firstVisibleRow = clampTopRow (row);
}

void HlvGrid::setTopRow (int row)
{
    if (row >= 0)
        firstVisibleRow = clampTopRow (row);
}

void HlvGrid::selectEntry (int row)
{
    // Both callers check the row against rowCount first, since it indexes the two entry arrays.
    selectedRow = row;
    selectedProgram = entryPrograms[row];
    selectedBank = entryBanks[row];
    changeCode = GRID_ROW_SELECTED;
    sendChangeMessage();
    repaint();
}

void HlvGrid::selectRow (int index)
{
    if (juce::isPositiveAndBelow (index, rowCount))
        selectEntry (index);
}

void HlvGrid::requestMenu (int column)
{
    changeCode = column == 2 ? GRID_CATEGORY_MENU : GRID_PROGRAM_MENU;
    sendChangeMessage();
}

// The scroll value is always kept inside the list, so the thumb and later wheel steps start from
// a real position; a request that changes nothing repaints nothing.
void HlvGrid::setScrollRow (int value)
{
    // This is negative when the list is shorter than the view; the outer jmax then gives 0.
    const int top = rowCount - getVisibleRows();
    const int clamped = juce::jmax (0, juce::jmin (value, top));
    const int first = clampTopRow (clamped);
    // Both values are compared because setSelectedRow() and setTopRow() move firstVisibleRow
    // alone. A request equal to scrollValue may then still have to move the list.
    if (clamped == scrollValue && first == firstVisibleRow)
        return;

    scrollValue = clamped;
    firstVisibleRow = first;
    repaint();
}

void HlvGrid::scrollToY (int y)
{
    const int visible = getVisibleRows();
    const float range = (float) (rowHeight * visible - thumbHeight);
    if (range <= 0.0f)
        return;  // a view too short for the thumb has no bar to drag

    // The ratio is rows per pixel of thumb travel. With 100 rows hidden and a range of 200 it is
    // 0.5, so a d of 100 scrolls to row 50.
    scrollRatio = (float) (rowCount - visible) / range;
    float d = (float) juce::jmax (0, y - thumbHeight);
    if (d > range)
        d = (float) (int) (range + 1.0f);
    // Beyond the range, d is up to one pixel too long, so that truncation cannot stop one row
    // short of the end; setScrollRow() clamps any excess.
    setScrollRow ((int) (d * scrollRatio));
}

juce::String HlvGrid::getSlotLabel (int row) const
{
    return LCD_Comp::makeSlotText (entryBanks[row], entryPrograms[row]);
}

// The walk stops in the first column whose span (from its own start to the end of the next
// column's width) holds x; stopping at column 2 means the category side of the row.
int HlvGrid::menuCodeAt (int x) const
{
    int start = 0, i = 0;
    while (i < columnCount)
    {
        // With columnCount 2 and widths 40, 130 and 100, x = 100 stops at column 0 (0 < 100 < 130)
        // and means the program menu. x = 200 passes both columns, leaves i at 2 and means the
        // category menu.
        if (start < x && x < start + columnWidths[i + 1])
            break;
        start += columnWidths[i];
        ++i;
    }
    return i == 2 ? GRID_CATEGORY_MENU : GRID_PROGRAM_MENU;
}

void HlvGrid::mouseDown (const juce::MouseEvent& e)
{
    listDrag = false;
    barDrag = false;
    grabKeyboardFocus();

    const int barX = width - scrollBarWidth;
    if (e.x > 0 && e.x < barX)
    {
        listDrag = true;
        // With rows of 46 and row 10 on top, y = 100 gives 2 + 10 = 12. A press below the last row
        // takes the last row, and an empty list gives -1, which selects nothing.
        const int row = juce::jmin (juce::jmax (0, e.y / juce::jmax (1, rowHeight) + firstVisibleRow), rowCount - 1);
        selectedRow = row;
        if (juce::isPositiveAndBelow (row, rowCount))
            selectEntry (row);
        repaint();

        if (e.mods.isRightButtonDown())
        {
            // Change messages are delivered later and merged, so a listener that reads the code
            // after a right press finds the menu code, with the pressed row's program and bank
            // already stored by selectEntry().
            changeCode = menuCodeAt (e.x);
            sendChangeMessage();
        }
    }
    else if (e.x > barX)
    {
        barDrag = true;
    }
}

void HlvGrid::mouseDrag (const juce::MouseEvent& e)
{
    if (barDrag)
    {
        scrollToY (e.y);
        return;
    }
    if (! listDrag)
        return;

    // Dragging beyond the list scrolls it one row per event.
    const int target = e.y > height ? firstVisibleRow + 1 : (e.y < 0 ? firstVisibleRow - 1 : -1);
    // -1 stands for a mouse still inside the list. It also results from dragging upwards with row
    // 0 on top, so neither case scrolls.
    if (target >= 0)
    {
        firstVisibleRow = clampTopRow (target);
        repaint();
    }
}

void HlvGrid::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.y < 0)
        return;
    // A positive deltaY moves towards the start of the list, one row per event whatever its size.
    const int step = wheel.deltaY > 0.0f ? -1 : (wheel.deltaY < 0.0f ? 1 : 0);
    setScrollRow (scrollValue + step);
}

void HlvGrid::resized()
{
    // Row counts, hit tests and painting work from these copies.
    width = getWidth();
    height = getHeight();
}

void HlvGrid::paint (juce::Graphics& g)
{
    // The alpha of 0x40 applies to the images too, so the row pictures are drawn at about a
    // quarter of their strength.
    g.setColour (juce::Colours::black.withAlpha (rowPictureAlpha));
    for (int i = 0; i < getVisibleRows(); ++i)
        g.drawImage (rowPicture, 0, i * rowHeight, width - scrollBarWidth - 15, rowHeight,
                     0, 0, rowPicture.get().getWidth(), rowPicture.get().getHeight());

    paintRows (g);
    paintScrollBar (g);
}

// The texts of the visible rows are read under the engine lock, which the MIDI input thread
// also takes while dumps arrive, and drawn after it is released.
juce::Array<HlvGrid::RowTexts> HlvGrid::readVisibleRows() const
{
    juce::Array<RowTexts> rows;
    const int n = juce::jmin (rowCount, getVisibleRows());

    const EngineLock::ScopedLockType sl (state->lock);
    for (int entry = firstVisibleRow; entry < firstVisibleRow + n; ++entry)
    {
        // The bank is looked up for each row, because in category mode neighbouring rows can come
        // from different banks.
        const int slot = entryPrograms[entry];
        const auto& bank = state->banks[entryBanks[entry]];
        rows.add ({ getSlotLabel (entry), bank.getProgramName (slot),
                    ParDes::getCategoryName (bank.getProgramCategory (slot)),
                    bank.getSeqLengthTag (slot), bank.getArpOnTag (slot) });
    }
    return rows;
}

void HlvGrid::paintRows (juce::Graphics& g)
{
    const int fillWidth = columnWidths[0] + columnWidths[1] + columnWidths[2] + 4;
    const juce::Font regular ("Arial", "Regular", (float) fontHeight);
    const juce::Font bold ("Arial", "Bold", (float) fontHeight);
    const juce::Font small ("Arial", "Regular", (float) (fontHeight - 2));

    const auto rows = readVisibleRows();
    for (int i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows.getReference (i);
        const int y = i * rowHeight;
        // Text is placed by its baseline. With the default font height of 14 and rows of 46, row 2
        // starts at 92, its first line sits at 110 and its second at 128.
        const int base = y + fontHeight + 4;
        const bool isSelected = firstVisibleRow + i == selectedRow;

        const auto fill = isSelected ? selectedFill : background;
        if (fill.getARGB() != 0)
        {
            g.setColour (fill);
            if (isSelected)
                g.fillRect (0, y, width - scrollBarWidth - 15, rowHeight + 3);
            else
                g.fillRect (0, y, fillWidth, rowHeight - 1);
        }

        g.setFont (isSelected ? bold : regular);
        g.setColour (isSelected ? selectedSlotText : slotText);
        g.drawSingleLineText (row.slotLabel, textX, base);
        g.setColour (isSelected ? selectedNameText : nameText);
        g.drawSingleLineText (row.name, textX, base + secondLineOffset);

        // The selected row pulls its two marks to the left.
        g.setFont (small);
        g.setColour (isSelected ? selectedCategoryText : categoryText);
        g.drawSingleLineText (row.category, categoryX, base + secondLineOffset);
        g.setColour (seqTagColour);
        g.drawSingleLineText (row.seqTag, isSelected ? 170 : 230, base);
        g.setColour (arpTagColour);
        g.drawSingleLineText (row.arpTag, isSelected ? 216 : 258, base);
    }
}

void HlvGrid::paintScrollBar (juce::Graphics& g)
{
    const int visible = getVisibleRows();
    const int barX = width - scrollBarWidth;
    const int track = rowHeight * visible;

    g.setColour (background);
    g.fillRect (barX, 0, scrollBarWidth - 2, track);

    // A list that fits the view gets no bar. Beyond this point rows are hidden, so the ratio below
    // is above 0 whenever the thumb has room to travel.
    if (rowHeight * rowCount <= track)
        return;

    const juce::Rectangle<float> bar ((float) barX, 0.0f, (float) (scrollBarWidth - 2), (float) track);
    g.setColour (gridTrackColour);
    g.fillRoundedRectangle (bar, 2.0f);
    g.setColour (trackOutlineColour);
    g.drawRoundedRectangle (bar, 2.0f, 1.0f);

    // A view no taller than the thumb keeps the thumb at the top.
    const int travel = height - thumbHeight;
    scrollRatio = travel > 0 ? (float) (rowCount - visible) / (float) travel : 0.0f;
    // This reverses the step in scrollToY(): at 0.5 rows per pixel, scroll value 50 puts the thumb
    // at y = 100. The test also avoids dividing by 0.
    const int thumbY = scrollRatio > 0.0f ? (int) ((float) scrollValue / scrollRatio) : 0;

    g.setColour (juce::Colours::black.withAlpha (thumbAlpha));
    // The source area is limited to the picture's own size, so a smaller picture is stretched to
    // the thumb instead of being read past its edge.
    g.drawImage (thumbPicture, barX + scrollBarWidth / 18, thumbY, scrollBarWidth, thumbHeight,
                 0, 0, juce::jmin (thumbSourceWidth, thumbPicture.get().getWidth()), juce::jmin (thumbHeight, thumbPicture.get().getHeight()));
}
