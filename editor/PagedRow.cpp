#include "editor/PagedRow.h"

namespace
{
constexpr int arrowWidth = 14, arrowHeight = 16, arrowGap = 2;
constexpr float stuckArrowAlpha = 0.35f;  // an arrow with nothing more to show that way
constexpr float arrowTextSize = 11.0f;
}

PagedRow::PagedRow (juce::Component& owner)
    : bar (owner)
{
    for (auto* arrow : { &backArrow, &onArrow })
    {
        bar.addChildComponent (arrow);
        arrow->addListener (this);
    }
}

void PagedRow::setItems (const juce::Array<Item>& newItems)
{
    if (newItems == items)
        return;
    items = newItems;
    firstShown = 0;
}

// Where the whole row would end, unpaged.
int PagedRow::naturalEnd() const
{
    int x = rowStart;
    for (int i = 0; i < items.size(); ++i)
        x += (i > 0 ? items[i].gapBefore : 0) + items[i].component->getWidth();
    return x;
}

// Where the items must end: before the forward arrow while the row is paged.
int PagedRow::itemsEnd (bool paged) const
{
    return rowEnd - (paged ? arrowWidth + arrowGap : 0);
}

void PagedRow::layout (int start, int end, int y)
{
    rowStart = start;
    rowEnd = end;
    rowY = y;
    const bool paged = ! items.isEmpty() && naturalEnd() > rowEnd;
    const int last = itemsEnd (paged);
    firstShown = paged ? juce::jmin (firstShown, pageStartBefore (items.size(), last - rowStart)) : 0;

    int x = rowStart;
    bool full = false;
    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items[i].component;
        const int left = x + (i > firstShown ? items[i].gapBefore : 0);
        full = full || (i >= firstShown && left + item->getWidth() > last);
        const bool shown = i >= firstShown && ! full;
        if (shown)
        {
            item->setTopLeftPosition (left, rowY);
            x = left + item->getWidth();
        }
        item->setVisible (shown);
    }
    placeArrows (paged, full);
}

void PagedRow::placeArrows (bool paged, bool moreAfter)
{
    backArrow.setup (rowStart - arrowGap - arrowWidth, rowY, arrowWidth, arrowHeight, true);
    onArrow.setup (rowEnd - arrowWidth, rowY, arrowWidth, arrowHeight, true);
    backArrow.setAlpha (firstShown > 0 ? 1.0f : stuckArrowAlpha);
    onArrow.setAlpha (moreAfter ? 1.0f : stuckArrowAlpha);
    for (auto* arrow : { &backArrow, &onArrow })
    {
        arrow->face.fontSize = arrowTextSize;
        arrow->setVisible (paged);
    }
}

// The first of the items before `item` that fit the room together, one at least.
int PagedRow::pageStartBefore (int item, int room) const
{
    int start = item - 1, used = items[start].component->getWidth();
    while (start > 0 && used + items[start].gapBefore + items[start - 1].component->getWidth() <= room)
    {
        used += items[start].gapBefore + items[start - 1].component->getWidth();
        --start;
    }
    return start;
}

void PagedRow::page (bool forward)
{
    if (! isPaged())
        return;

    if (forward)
    {
        if (items.getLast().component->isVisible())
            return;
        // The first item after the shown ones begins the next page; the layout keeps the last
        // page full.
        while (items[firstShown].component->isVisible())
            ++firstShown;
    }
    else if (firstShown > 0)
    {
        firstShown = pageStartBefore (firstShown, itemsEnd (true) - rowStart);
    }
    layout (rowStart, rowEnd, rowY);
    bar.repaint();  // the whole row changes, also where a button only moved
}

void PagedRow::hlvButClicked (HlvBut* button)
{
    page (button == &onArrow);
}
