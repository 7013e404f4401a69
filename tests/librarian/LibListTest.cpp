/*
 * Checks how the library list and the preset list scroll, select and report clicks, using mouse
 * events and painting into an image instead of a window. With 15 rows in view, the top row runs
 * from 0 to the number of records less 15. The library list keeps two positions: topRow is what is
 * shown, scrollPosition is where the thumb stands, and dragging a row past the edge moves only the
 * first.
 */
#include "librarian/HlvFile.h"
#include "librarian/Plugin_File.h"
#include "tests/librarian/LibrarianTestSupport.h"
#include "tests/common/MessageLoopWait.h"

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
// Keeps the codes in the order they arrive and drops the second argument, so a test can compare a
// whole sequence of notifications.
struct PresetListRecorder : public PlugFileListener
{
    void plugFileChanged (int code, int) override { codes.add (code); }
    void plugFileDoubleClicked (int, int) override {}
    juce::Array<int> codes;
};

// A library list laid out as the library page lays it out: 15 rows of 34 pixels in view.
class LibraryList
{
public:
    // The records have to be in place before rebuildList makes rows of them, and painting comes
    // last because the mouse needs the scroll bar's zones.
    explicit LibraryList (int records)
    {
        for (int i = 0; i < records; ++i)
            list.records.append (LibrarianFixture::makeRecord (i % 26, "R" + juce::String (i), i).getData(), 1024);
        list.setColumns ({ 50, 180, 0, 0 });
        list.setRowStyle();
        list.setDefaultColours();
        list.setListBounds (list.rowHeight * 15);
        list.rebuildList (0);
        paint();
    }

    // The scroll bar's press zones follow the thumb as last painted.
    void paint()
    {
        juce::Image image (juce::Image::RGB, list.getWidth(), list.getHeight(), true);
        juce::Graphics g (image);
        list.paintEntireComponent (g, false);
    }

    HlvFile list;
    // Declared after the list because it is initialised from it.
    WidgetTestSupport::MouseDriver mouse { list };
};

bool waitUntil (std::function<bool()> condition, int timeoutMs = 10000)
{
    return runMessagesUntil (condition, timeoutMs);
}
}

TEST (LibList, AListThatFitsHasNoScrollBar)
{
    LibraryList fits (15);
    EXPECT_FALSE (fits.list.isScrollable());
    fits.mouse.wheel (-1.0f);
    EXPECT_EQ (fits.list.topRow, 0);
    fits.mouse.click (300, 100);
    EXPECT_EQ (fits.list.selectedRow, -1);

    LibraryList oneMore (16);
    ASSERT_TRUE (oneMore.list.isScrollable());
    // With 16 records the top row can be only 0 or 1, so the second step down is held at 1 and the
    // large steps up stop at 0.
    oneMore.mouse.wheel (-1.0f);
    oneMore.mouse.wheel (-1.0f);
    EXPECT_EQ (oneMore.list.topRow, 1);
    EXPECT_EQ (oneMore.list.scrollPosition, 1);
    oneMore.mouse.wheel (3.0f);
    oneMore.mouse.wheel (3.0f);
    EXPECT_EQ (oneMore.list.topRow, 0);
}

TEST (LibList, HoldingTheBarRepeatsUntilReleasedAndTheThumbFollowsDrags)
{
    LibraryList l (20);
    const int maxTop = l.list.getMaxTop();
    // The press itself scrolls one row; the rest come from repeats while the button is held, which
    // need messages to run.
    l.mouse.down (320, 400);  // below the thumb
    EXPECT_EQ (l.list.topRow, 1);
    ASSERT_TRUE (waitUntil ([&] { return l.list.topRow == maxTop; }));
    l.mouse.up (320, 400);
    l.mouse.wheel (-1.0f);
    EXPECT_EQ (l.list.scrollPosition, maxTop);

    l.list.scrollTo (0);
    // Without a new paint the press zones would still belong to the thumb at the bottom. thumbY +
    // 10 then hits the thumb itself.
    l.paint();
    l.mouse.down (320, (float) l.list.thumbY + 10);
    EXPECT_TRUE (l.list.thumbDrag);
    l.mouse.drag (320, 600);
    EXPECT_EQ (l.list.topRow, maxTop);
    l.mouse.up (320, 600);
}

TEST (LibList, DraggingARowPastTheEdgeScrollsWithoutMovingTheThumb)
{
    LibraryList l (40);
    l.mouse.down (100, 20);
    EXPECT_EQ (l.list.selectedRow, 0);
    // The list is 15 * 34 = 510 pixels high, so y 600 lies below it. Each drag event there scrolls
    // by one row, which makes 2.
    l.mouse.drag (100, 600);
    l.mouse.drag (100, 600);
    EXPECT_EQ (l.list.topRow, 2);
    EXPECT_EQ (l.list.scrollPosition, 0);
    l.mouse.up (100, 600);
    l.mouse.wheel (-1.0f);
    EXPECT_EQ (l.list.topRow, 1);  // from the thumb's position, not the dragged one

    // A rebuild resets the view; a request equal to the last one is ignored once.
    l.list.rebuildList (0);
    EXPECT_EQ (l.list.topRow, 0);
    // The step before the rebuild asked for position 1, and this one asks for 1 again, so it is
    // the one ignored.
    l.mouse.wheel (-1.0f);
    EXPECT_EQ (l.list.topRow, 0);
    l.mouse.wheel (-1.0f);
    EXPECT_EQ (l.list.topRow, 1);
}

class PresetListTest : public LibrarianFixture {};

TEST_F (PresetListTest, ShowsTheCurrentSlotAndTellsRightClicksApart)
{
    Plugin_File list (*processor);
    PresetListRecorder recorder;
    list.addListener (&recorder);
    list.setColumns ({ 50, 180, 0, 0 });
    list.setRowStyle();
    list.setListBounds (list.rowHeight * 15);
    EXPECT_EQ (list.rowCount, 99);

    // Row 90 cannot be at the top: 99 - 15 = 84 is the last possible top row. Selecting this way
    // tells the listener nothing.
    list.showRow (90);
    EXPECT_EQ (list.topRow, 84);
    EXPECT_EQ (list.selectedSlot, 90);
    EXPECT_TRUE (recorder.codes.isEmpty());

    WidgetTestSupport::MouseDriver mouse (list);
    // y 10 is in the first visible row, which is slot 84 after the scroll. Each right click
    // reports the selection first, then the part that was hit.
    mouse.click (100, 10, true);
    mouse.click (200, 10, true);
    EXPECT_EQ (recorder.codes, juce::Array<int> ({ PLUGFILE_ROW_SELECTED, PLUGFILE_RIGHT_ROW, PLUGFILE_ROW_SELECTED, PLUGFILE_RIGHT_CATEGORY }));
    EXPECT_EQ (list.selectedSlot, 84);

    recorder.codes.clear();
    mouse.click (320, 300, true);  // the scroll bar
    EXPECT_TRUE (recorder.codes.isEmpty());
}
