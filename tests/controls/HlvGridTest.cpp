/*
 * Exercises HlvGrid against a real engine: which programs it lists, how presses select or ask for
 * a menu, and how scrolling behaves. The fixture sets it up as a bank list of 99 rows with 7
 * visible, so the last possible first row is 92. The grid keeps two positions, the first row drawn
 * and the scroll value behind the thumb, which some calls move together and others do not.
 * Listeners get a plain change message and read from changeCode what happened; scrolling sends
 * none.
 */
#include "KeyboardTestSupport.h"
#include "controls/HlvGrid.h"

using namespace KeyboardTestSupport;

namespace
{
// A grid as the bank view has it, whose change messages are counted.
struct GridFixture : ::testing::Test
{
    GridFixture()
    {
        grid.addChangeListener (&changes);
        setUpAsBankGrid (grid, 360);
    }

    // Delivers what is pending and returns the total since the fixture was built, not the number
    // of new messages. Several changes before one call are merged into a single message.
    int deliveredChanges()
    {
        grid.dispatchPendingMessages();
        return changes.count;
    }

    // Puts every user-bank program in category 25, then the given slots in category 3.
    void setCategories (std::initializer_list<std::pair<int, int>> bankAndSlot)
    {
        // The banks belong to the engine, so they are written under its lock, which is released
        // when the function returns.
        const EngineLock::ScopedLockType sl (rig.engine->lock);
        for (int bank = 0; bank < 4; ++bank)
            for (int slot = 0; slot < 99; ++slot)
                rig.engine->banks[bank].setProgramCategory (slot, 25);
        for (auto [bank, slot] : bankAndSlot)
            rig.engine->banks[bank].setProgramCategory (slot, 3);
    }

    EngineWithInstrument rig;
    // Takes its engine from the rig, which therefore has to be declared first.
    HlvGrid grid { rig.engine };
    DeliveredChangeCounter changes;
};
}

TEST_F (GridFixture, StandardSetupListsTheFirstBank)
{
    EXPECT_EQ (grid.getVisibleRows(), 7);
    EXPECT_EQ (grid.rowCount, 99);
    EXPECT_EQ (grid.selectedRow, -1);
    EXPECT_EQ (grid.firstVisibleRow, 0);
    EXPECT_EQ (grid.getSlotLabel (0), "U1 P 1");
    EXPECT_EQ (grid.getSlotLabel (6), "U1 P 7");

    // Banks 0 to 3 are labelled U1 to U4 and banks 4 to 7 F1 to F4, with slots counted from 1 in
    // the label.
    grid.setMode (HlvGrid::GRID_MODE_BANK, 7);
    EXPECT_EQ (grid.getSlotLabel (98), "F4 P 99");
    EXPECT_EQ (grid.getSlotLabel (500), "U1 P 1");  // past the list
}

TEST_F (GridFixture, PressSelectsTheRowUnderThePointer)
{
    grid.setScrollRow (10);
    press (grid, 100, 50);
    EXPECT_EQ (deliveredChanges(), 1);
    EXPECT_EQ (grid.changeCode, HlvGrid::GRID_ROW_SELECTED);
    // A press at y 50 falls on the second visible row, so with the list scrolled to 10 it selects
    // row 11.
    EXPECT_EQ (grid.selectedRow, 11);
    EXPECT_EQ (grid.selectedProgram, 11);
    EXPECT_EQ (grid.selectedBank, 0);

    grid.selectRow (98);
    EXPECT_EQ (grid.selectedProgram, 98);
    // The ignored row also sends nothing: the total of 2 below comes from the press and from
    // selecting row 98.
    grid.selectRow (99);  // no such row: nothing
    EXPECT_EQ (grid.selectedRow, 98);
    EXPECT_EQ (deliveredChanges(), 2);
}

TEST_F (GridFixture, RightClickAsksForAMenuByColumn)
{
    struct Case { int x; int code; };
    // The category column begins at x 150, so 149 still asks for the program menu.
    for (const auto& c : { Case { 160, HlvGrid::GRID_CATEGORY_MENU }, Case { 100, HlvGrid::GRID_PROGRAM_MENU },
                           Case { 149, HlvGrid::GRID_PROGRAM_MENU }, Case { 150, HlvGrid::GRID_CATEGORY_MENU } })
    {
        const int before = deliveredChanges();
        press (grid, (float) c.x, 100, juce::ModifierKeys::rightButtonModifier);
        // The press first selects the row and then asks for the menu. Both fall into one message,
        // so the listener sees just the later code, while the selection is already in place.
        EXPECT_EQ (deliveredChanges(), before + 1) << c.x;   // one coalesced message
        EXPECT_EQ (grid.changeCode, c.code) << c.x;
        EXPECT_EQ (grid.selectedProgram, 2) << c.x;
    }

    grid.requestMenu (2);
    EXPECT_EQ (grid.changeCode, HlvGrid::GRID_CATEGORY_MENU);
    grid.requestMenu (1);
    EXPECT_EQ (grid.changeCode, HlvGrid::GRID_PROGRAM_MENU);
}

TEST_F (GridFixture, ScrollBarEdge)
{
    // The bar takes the rightmost 32 of 360 pixels and starts only past x 328. That one column
    // belongs neither to the list nor to the bar.
    press (grid, 328, 100);   // exactly at width - bar width: nothing
    EXPECT_FALSE (grid.listDrag || grid.barDrag);
    EXPECT_EQ (deliveredChanges(), 0);

    press (grid, 329, 100);
    EXPECT_TRUE (grid.barDrag);
    drag (grid, 329, 1000);   // thumb to the bottom
    EXPECT_EQ (grid.firstVisibleRow, 92);
    drag (grid, 329, 0);
    EXPECT_EQ (grid.firstVisibleRow, 0);
    EXPECT_EQ (deliveredChanges(), 0);
}

TEST_F (GridFixture, CategoryListAcrossTheUserBanks)
{
    // The pairs count from 0, so slot 5 of bank 0 is listed as "U1 P 6". The list runs through the
    // banks in order, and within it rows no longer equal program numbers.
    setCategories ({ { 0, 5 }, { 2, 0 }, { 3, 98 } });
    {
        const EngineLock::ScopedLockType sl (rig.engine->lock);
        rig.engine->banks[5].setProgramCategory (0, 3);   // factory banks are not listed
    }

    grid.setMode (HlvGrid::GRID_MODE_CATEGORY, 3);
    ASSERT_EQ (grid.rowCount, 3);
    EXPECT_EQ (grid.getSlotLabel (0), "U1 P 6");
    EXPECT_EQ (grid.getSlotLabel (1), "U3 P 1");
    EXPECT_EQ (grid.getSlotLabel (2), "U4 P 99");

    press (grid, 100, 300);   // below the last entry: the last entry
    EXPECT_EQ (grid.selectedRow, 2);
    EXPECT_EQ (grid.selectedBank, 3);
    EXPECT_EQ (grid.selectedProgram, 98);

    // Wheel steps and list drags cannot move a list shorter than the view.
    turnWheel (grid, -1.0f);
    drag (grid, 100, 1000);
    EXPECT_EQ (grid.firstVisibleRow, 0);
}

TEST_F (GridFixture, EmptyListsSelectNothing)
{
    // A category without programs, an unknown mode and bank numbers on either side of 0 to 7 all
    // give an empty list rather than an error.
    for (auto [mode, value] : { std::pair { HlvGrid::GRID_MODE_CATEGORY, 300 },
                                std::pair { 7, 0 },
                                std::pair { HlvGrid::GRID_MODE_BANK, 8 },
                                std::pair { HlvGrid::GRID_MODE_BANK, -1 } })
    {
        grid.setMode (mode, value);
        EXPECT_EQ (grid.rowCount, 0) << mode << " " << value;
        press (grid, 100, 50);
        EXPECT_EQ (grid.selectedRow, -1);
    }
    EXPECT_EQ (deliveredChanges(), 0);

    // With no row to select, the menu request is the only change, and the selected row is still
    // -1.
    press (grid, 100, 50, juce::ModifierKeys::rightButtonModifier);  // still asks for a menu
    EXPECT_EQ (deliveredChanges(), 1);
    EXPECT_EQ (grid.changeCode, HlvGrid::GRID_PROGRAM_MENU);
}

TEST_F (GridFixture, ScrollValueStaysInsideTheList)
{
    grid.setScrollRow (200);
    EXPECT_EQ (grid.firstVisibleRow, 92);
    EXPECT_EQ (grid.scrollValue, 92);
    grid.setScrollRow (200);   // the same request again
    EXPECT_EQ (grid.scrollValue, 92);
    // If the value had been stored as 200, this step would go to 199 and the view would stay at
    // 92. Clamping it on entry lets the wheel respond at once.
    turnWheel (grid, 1.0f);    // one row up from the real position
    EXPECT_EQ (grid.firstVisibleRow, 91);

    grid.setScrollRow (-5);
    EXPECT_EQ (grid.firstVisibleRow, 0);
    EXPECT_EQ (grid.scrollValue, 0);
    turnWheel (grid, 1.0f);
    EXPECT_EQ (grid.scrollValue, 0);
    turnWheel (grid, -1.0f);
    EXPECT_EQ (grid.scrollValue, 1);
}

TEST_F (GridFixture, SelectedRowShownAtTheTopWhileTheThumbStays)
{
    grid.setScrollRow (3);
    grid.setSelectedRow (98);
    EXPECT_EQ (grid.selectedRow, 98);
    // Row 98 cannot be drawn at the top without leaving empty rows, so the view stops at 92.
    EXPECT_EQ (grid.firstVisibleRow, 92);
    EXPECT_EQ (grid.scrollValue, 3);
    // The wheel counts from the scroll value and not from what is on view: 3 becomes 4, and the
    // list jumps there from row 92.
    turnWheel (grid, -1.0f);
    EXPECT_EQ (grid.firstVisibleRow, 4);

    grid.setTopRow (50);
    EXPECT_EQ (grid.firstVisibleRow, 50);
    grid.setTopRow (-1);
    EXPECT_EQ (grid.firstVisibleRow, 50);
}

TEST_F (GridFixture, ListDragBeyondTheGridScrollsOneRowPerEvent)
{
    press (grid, 100, 10);
    drag (grid, 100, 400);
    // The same position again still scrolls, because each event outside the grid counts, not the
    // distance moved. The drag moves just the view, so the scroll value stays at 0.
    drag (grid, 100, 400);
    EXPECT_EQ (grid.firstVisibleRow, 2);
    drag (grid, 100, -5);
    EXPECT_EQ (grid.firstVisibleRow, 1);
    EXPECT_EQ (grid.scrollValue, 0);
}

TEST_F (GridFixture, TooShortViewsDrawAndDragSafely)
{
    // At these heights there is little or no track for the thumb to travel along. Pressing and
    // dragging in the bar must leave both positions at 0, and height 0 is not drawn because a
    // picture needs at least one row.
    for (int h : { 0, 20, 40, 46 })
    {
        grid.setBounds (0, 0, 360, h);
        press (grid, 340, 5);
        drag (grid, 340, 30);
        EXPECT_EQ (grid.firstVisibleRow, 0) << h;
        EXPECT_EQ (grid.scrollValue, 0) << h;
        if (h > 0)
            snapshot (grid);
    }
}

TEST_F (GridFixture, ThumbFollowsTheScrollValue)
{
    const auto top = snapshot (grid);
    grid.setScrollRow (92);
    const auto bottom = snapshot (grid);

    // The thumb leaves the top of the track for its bottom; the track itself is drawn in both.
    const auto thumbTop = top.getPixelAt (336, 10), thumbBottom = bottom.getPixelAt (336, 10);
    EXPECT_NE (thumbTop, thumbBottom);
    // Row 10 with the thumb at the bottom and row 200 with the thumb at the top both show bare
    // track, so their colours must agree.
    EXPECT_EQ (bottom.getPixelAt (336, 10), top.getPixelAt (336, 200));
}
