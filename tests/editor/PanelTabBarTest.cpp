/*
 * Builds bars directly, without an editor around them, and checks where their children lie and
 * what they report. A height of 54 gives two rows, commands above tabs, while 24 gives one row
 * that holds both and is paged by arrows when the bar is too narrow. Layout is read from child
 * bounds and visibility after each setSize. Clicks are driven into the buttons and collected
 * through a listener, whereas drags and library button releases arrive as change messages that
 * must be delivered before they can be counted.
 */
#include "editor/AppBar.h"
#include "editor/AppSetBarBut.h"
#include "tests/controls/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

namespace
{
// One recorder listens to several buttons, so the order of ids is the order of the clicks across
// all of them.
struct ClickRecorder : public hlvbutChangeListener
{
    void hlvButClicked (HlvBut* button) override { ids.push_back (button->buttonId); }
    std::vector<int> ids;
};

// The id of the button that a click at (x, y) of the bar lands on (the topmost child there), or -1.
int buttonAt (AppBar& bar, int x, int y)
{
    // A JUCE component starts hidden, and getComponentAt finds nothing in a hidden one. The bar
    // stays visible after the call.
    bar.setVisible (true);
    // Where no child is hit, getComponentAt returns the bar itself; the cast turns that, and
    // children of other types, into null and so into -1.
    auto* button = dynamic_cast<HlvBut*> (bar.getComponentAt (x, y));
    return button != nullptr ? button->buttonId : -1;
}

HlvBut& button (AppBar& bar, int id)
{
    for (auto* list : { &bar.commandButtons, &bar.pageTabs })
        for (auto* b : *list)
            if (b->buttonId == id)
                return *b;
    throw std::logic_error ("no such button");
}
} // namespace

TEST (PanelTabBar, RowsLieWhereTheLayoutPutsThem)
{
    AppBar wide (54, nullptr);
    EXPECT_EQ (wide.pageTabs[0]->getBounds(), juce::Rectangle<int> (30, 32, 79, 16));
    // Tabs adjoin without a gap: 30 + 5 * 79 = 425.
    EXPECT_EQ (wide.pageTabs[5]->getBounds(), juce::Rectangle<int> (425, 32, 79, 16));
    EXPECT_EQ (wide.commandButtons[0]->getBounds(), juce::Rectangle<int> (30, 3, 46, 16));
    EXPECT_EQ (wide.commandButtons[7]->getBounds(), juce::Rectangle<int> (352, 3, 46, 16));
    // Eight buttons of 46 from x 30 end at 398; the channel label follows 8 further on, at 406.
    EXPECT_EQ (wide.commandRowEnd, 398);
    EXPECT_EQ (wide.channelLabel.getBounds(), juce::Rectangle<int> (406, 3, 70, 16));
    EXPECT_EQ (wide.commandButtons[wide.fileButtonIndex]->caption, "FILE");
    EXPECT_EQ (wide.commandButtons[wide.editButtonIndex]->caption, "EDIT");
    EXPECT_EQ (wide.commandButtons[wide.sendButtonIndex]->caption, "SEND");
    EXPECT_FALSE (wide.windowStrip.isVisible());

    // Compact: one row, the tabs right of the channel label, within the bar of the widest compact
    // editor (1190 - 247), and no child over another.
    AppBar compact (24, nullptr);
    compact.setSize (1190 - 247, 24);
    EXPECT_EQ (compact.commandButtons[0]->getBounds(), juce::Rectangle<int> (30, 3, 46, 16));
    EXPECT_EQ (compact.channelLabel.getBounds(), juce::Rectangle<int> (406, 3, 70, 16));
    // The label ends at 476, and 8 more gives 484. Six tabs of 76 then end at 940, within the
    // bar's 943; at the wide layout's 79 they would end at 958.
    EXPECT_EQ (compact.pageTabs[0]->getBounds(), juce::Rectangle<int> (484, 3, 76, 16));
    EXPECT_EQ (buttonAt (compact, 40, 10), CMD_BANKS);
    // The last pixel column of the button, since its right edge, 398, is exclusive.
    EXPECT_EQ (buttonAt (compact, 397, 10), CMD_WRITE);
    EXPECT_EQ (buttonAt (compact, 490, 10), PAGE_OSCILLATORS);
    EXPECT_EQ (buttonAt (compact, 930, 10), PAGE_SLIDERS);
    for (auto* bar : { &wide, &compact })
    {
        juce::Array<juce::Component*> shown;
        for (auto* child : bar->getChildren())
            if (child->isVisible())
                shown.add (child);
        for (int i = 0; i < shown.size(); ++i)
        {
            if (bar == &compact)
            {
                EXPECT_TRUE (compact.getLocalBounds().contains (shown[i]->getBounds())) << shown[i]->getBounds().toString();
            }
            // Rectangles that only share an edge do not intersect, so adjoining buttons pass.
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE (shown[i]->getBounds().intersects (shown[j]->getBounds()))
                    << shown[i]->getBounds().toString() << " and " << shown[j]->getBounds().toString();
        }
    }
}

// The one row of a low bar, as the editor narrows and widens: paged by its arrows while it is too
// long for the bar, never left past its last page, and whole from its start once it fits again.
TEST (PanelTabBar, TheOneRowPagesWhileTheBarIsTooNarrowForIt)
{
    AppBar bar (24, nullptr);
    // At 353 wide not even the command buttons fit, as they end at 398.
    bar.setSize (600 - 247, 24);
    const auto shownBounds = [&bar]
    {
        juce::Array<juce::Rectangle<int>> bounds;
        for (auto* child : bar.getChildren())
            if (child->isVisible())
                bounds.add (child->getBounds());
        return bounds;
    };
    ASSERT_TRUE (bar.upperRow.onArrow.isVisible());
    EXPECT_TRUE (bar.commandButtons.getFirst()->isVisible());
    EXPECT_FALSE (bar.pageTabs.getLast()->isVisible());

    // The limit of 20 clicks makes a row that never reaches its last tab fail at the assertion
    // below instead of looping forever.
    for (int i = 0; i < 20 && ! bar.pageTabs.getLast()->isVisible(); ++i)
        MouseDriver (bar.upperRow.onArrow).click (5, 5);
    ASSERT_TRUE (bar.pageTabs.getLast()->isVisible());
    EXPECT_FALSE (bar.commandButtons.getFirst()->isVisible());
    const auto lastPage = shownBounds();
    MouseDriver (bar.upperRow.onArrow).click (5, 5);
    EXPECT_EQ (shownBounds(), lastPage) << "a forward click on the last page";

    // Wider but still too narrow: the last page takes the room the row gained.
    bar.setSize (800 - 247, 24);
    EXPECT_TRUE (bar.pageTabs.getLast()->isVisible());
    EXPECT_GT (shownBounds().size(), lastPage.size());

    bar.setSize (1190 - 247, 24);
    EXPECT_FALSE (bar.upperRow.onArrow.isVisible());
    EXPECT_FALSE (bar.upperRow.backArrow.isVisible());
    EXPECT_EQ (bar.commandButtons.getFirst()->getBounds(), juce::Rectangle<int> (30, 3, 46, 16));
    EXPECT_EQ (bar.pageTabs.getFirst()->getBounds(), juce::Rectangle<int> (484, 3, 76, 16));

    // Narrowing again must start from the first page, not return to the last page shown before the
    // row fitted.
    bar.setSize (600 - 247, 24);
    EXPECT_TRUE (bar.commandButtons.getFirst()->isVisible());
    EXPECT_EQ (bar.commandButtons.getFirst()->getX(), 30);
}

TEST (PanelTabBar, ButtonsReportTheirIdsAndTheBarReportsDrags)
{
    AppBar bar (54, nullptr);
    ClickRecorder recorder;
    for (auto* button : bar.commandButtons)
        button->addListener (&recorder);
    for (auto* tab : bar.pageTabs)
        tab->addListener (&recorder);

    // The fifth command button spans 214 to 260, which holds x 230.
    ASSERT_EQ (buttonAt (bar, 230, 10), CMD_HOST);
    MouseDriver (button (bar, CMD_HOST)).click (5, 5);
    MouseDriver (button (bar, PAGE_OSCILLATORS)).click (5, 5);
    EXPECT_EQ (recorder.ids, (std::vector<int> { CMD_HOST, PAGE_OSCILLATORS }));

    ChangeCounter changes (bar);
    MouseDriver drag (bar);
    // The press is right of the tabs, which end at 504. pressX must keep this 700 while dragX and
    // dragY follow the latest move.
    drag.down (700, 20);
    drag.drag (710, 25);
    drag.drag (720, 30);
    drag.up (720, 30);
    EXPECT_EQ (changes.deliver(), 1);  // change messages coalesce until delivered
    EXPECT_EQ (bar.changeCode, APPBAR_DRAG);
    EXPECT_EQ (bar.pressX, 700);
    EXPECT_EQ (bar.dragX, 720);
    EXPECT_EQ (bar.dragY, 30);
}

TEST (PanelTabBar, LibraryButtonOpensOnAnyRelease)
{
    AppSetBarBut libraryButton (nullptr);
    ChangeCounter changes (libraryButton);
    MouseDriver mouse (libraryButton);
    mouse.down (10, 10);
    mouse.up (200, 200);  // outside the button
    EXPECT_EQ (changes.deliver(), 1);
    EXPECT_EQ (libraryButton.changeCode, APPSETBAR_CLICKED);
}
