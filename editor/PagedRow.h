#pragma once

#include "controls/HlvBut.h"

/** One row of the tab bar's buttons, laid side by side from the row's start at the sizes they
    have. Where the bar is too narrow for the whole row, it shows a page of the items at a time
    between two arrow buttons: the back arrow in the room left of the row's start, the forward
    arrow at the row's end. Forward shows the items after the shown ones, back the ones before;
    the last page is kept full, and an arrow with nothing more to show that way is dimmed.
    The items and the arrows are children of the bar; the row only places and shows them.
    Message thread only.
*/
class PagedRow : private hlvbutChangeListener
{
public:
    struct Item
    {
        juce::Component* component;
        int gapBefore;  // from the item before it; none before a page's first item

        bool operator== (const Item& other) const { return component == other.component && gapBefore == other.gapBefore; }
    };

    // Adds the arrows to the bar, hidden.
    explicit PagedRow (juce::Component& bar);

    // A new set of items starts again at the first page.
    void setItems (const juce::Array<Item>& newItems);
    // Places the items from start, keeping them left of end, at height y (the bar's coordinates).
    void layout (int start, int end, int y);
    // The next or previous page; no change where there is none, or when the row is whole.
    void page (bool forward);

    bool isPaged() const { return onArrow.isVisible(); }

    HlvBut backArrow { "<", 0 }, onArrow { ">", 0 };

private:
    void hlvButClicked (HlvBut* button) override;
    int naturalEnd() const;
    int itemsEnd (bool paged) const;
    int pageStartBefore (int item, int room) const;
    void placeArrows (bool paged, bool moreAfter);

    juce::Component& bar;
    juce::Array<Item> items;
    int firstShown = 0;
    int rowStart = 0, rowEnd = 0, rowY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PagedRow)
};
