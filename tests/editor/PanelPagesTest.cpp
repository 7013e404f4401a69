#include "editor/SectionLayout.h"
#include "tests/common/ScriptedMenuPresenter.h"
#include "tests/editor/PanelTestSupport.h"

#include <gtest/gtest.h>

using namespace PanelTestSupport;
using WidgetTestSupport::MouseDriver;

namespace
{
using Sections = std::vector<int>;

// Where a section must lie at the panel scale and bar height, for the page starting at scroll.
juce::Rectangle<int> expectedBounds (int section, int scroll, float scale, int barHeight)
{
    const auto place = placeOfSection (section);
    return { (int) ((float) (place.x - scroll) * scale), (int) ((float) place.y * scale) + barHeight,
             (int) ((float) place.width * scale), (int) ((float) place.height * scale) };
}
} // namespace

TEST (PanelPages, PagesShowTheSectionsThatBeginOnThemOrReachIntoThem)
{
    struct Case { int page; Sections shown; };
    const Case cases[] {
        { 1, { 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 14, 15, 16, 17, 18, 19, 21, 23, 24, 25, 26, 27 } },  // a new panel's page
        { 9, { 8, 9, 12, 13, 20, 22 } },
        { 12, { 20 } },
        { 3, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 17, 18, 21 } },  // 1 and 2 begin left of it
        { 15, { 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 17, 18, 21 } },       // the same scroll, nothing forced
        { 7, { 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17 } },
        { 40, { 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 14, 15, 16, 17, 18, 19, 21, 23, 24, 25, 26, 27 } },  // unknown: scroll 0
    };

    PanelRig rig;
    auto& panel = rig.makePanel();
    EXPECT_EQ (shownSections (panel), cases[0].shown);

    for (const auto& c : cases)
    {
        panel.selectPage (c.page);
        EXPECT_EQ (shownSections (panel), c.shown) << "page " << c.page;
    }

    panel.selectPage (3);
    EXPECT_EQ (rig.section (1).getX(), -290);
    EXPECT_EQ (rig.section (2).getX(), -290);
    const auto before = shownSections (panel);
    panel.selectPage (13);  // changes nothing
    EXPECT_EQ (shownSections (panel), before);
    EXPECT_EQ (rig.section (1).getX(), -290);
}

// A panel wider than the usual reach of a page shows every section that begins on its width,
// instead of leaving the right part of the panel empty.
TEST (PanelPages, AWidePanelShowsEverySectionOnItsWidth)
{
    PanelRig rig;
    auto& panel = rig.makePanel (1216, 710);
    EXPECT_FALSE (rig.section (8).shown);  // begins at 2062

    // Widened: the relayout shows what the new width brings into view, on the page shown.
    panel.setSize (2426, 710);
    ASSERT_TRUE (waitUntil ([&] { return rig.section (8).shown; }));
    EXPECT_TRUE (rig.section (9).shown);
    EXPECT_FALSE (rig.section (12).shown);  // begins at 2862, beyond the panel
    EXPECT_EQ (rig.section (8).getX(), 2062);

    // At a smaller scale the same width shows more of the strip.
    panel.setScale (0.6f);
    panel.setSize (2400, 710);
    ASSERT_TRUE (waitUntil ([&] { return rig.section (20).shown; }));  // 3682 * 0.6 = 2209
    EXPECT_TRUE (rig.section (12).shown);
    EXPECT_TRUE (rig.section (22).shown);
}

TEST (PanelPages, TabsSelectTheirPageAndLeaveTheScrollBarWhereItWas)
{
    struct Case { const char* tab; int scroll; };
    const Case cases[] { { "OSCILLATORS", 130 }, { "FILTERS", 1080 }, { "DELAY / LFO", 2062 }, { "MODULATION", 2862 },
                         { "SEQUENCER", 3472 }, { "SLIDERS", 0 } };

    PanelRig rig;
    auto& panel = rig.makePanel();
    for (const auto& c : cases)
    {
        HlvBut* tab = nullptr;
        for (auto* t : panel.appBar.pageTabs)
            if (t->caption == c.tab)
                tab = t;
        ASSERT_NE (tab, nullptr) << c.tab;

        MouseDriver (*tab).click (10, 8);
        // Section 22 begins at 3472; its place shows the scroll of the page.
        EXPECT_EQ (rig.section (22).getX(), 3472 - c.scroll) << c.tab;
        EXPECT_EQ (panel.scrollBar.position, 0) << c.tab;
    }

    // Moving the scroll bar afterwards selects its position + 1.
    panel.scrollBar.setPosition (8);  // page 9
    ASSERT_TRUE (waitUntil ([&] { return rig.section (8).getX() == 0; }));
    EXPECT_EQ (shownSections (panel), (Sections { 8, 9, 12, 13, 20, 22 }));
}

// Every section follows the panel scale and the bar height of the layout, children included.
TEST (PanelPages, SectionsAndControlsFollowScaleAndLayout)
{
    struct Case { int layoutByte, barHeight; float scale; };
    const Case cases[] { { 0, 54, 1.0f }, { 0, 54, 0.75f }, { 0, 54, 0.6f }, { 1, 24, 1.0f }, { 1, 24, 0.75f }, { 1, 24, 0.6f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("layout " + std::to_string (c.layoutByte) + " scale " + std::to_string (c.scale));
        PanelRig rig (c.layoutByte);
        auto& panel = rig.makePanel();
        panel.setScale (c.scale);
        for (int page : { 1, 6, 9 })
        {
            panel.selectPage (page);
            const int scroll = page == 1 ? 0 : pageStops[page - 1];
            for (int section : { 1, 2, 5, 11, 12, 22 })
                EXPECT_EQ (rig.section (section).getBounds(), expectedBounds (section, scroll, c.scale, c.barHeight))
                    << "page " << page << " section " << section;
        }

        // Filter 1's Env. Amount (x 344, y 40: top 24) and its envelope editor (500, 46, 214, 80).
        auto& filter1 = rig.section (5);
        EXPECT_EQ (filter1.controls[0]->getBounds(),
                   juce::Rectangle<int> ((int) (344 * c.scale), (int) (24 * c.scale), (int) (65 * c.scale), (int) (65 * c.scale)));
        EXPECT_EQ (filter1.envelope->getBounds(),
                   juce::Rectangle<int> ((int) (500 * c.scale), (int) (46 * c.scale), (int) (214 * c.scale), (int) (80 * c.scale)));
        EXPECT_EQ (rig.section (2).envelope->getX(), (int) (446 * c.scale));
    }
}

// The scale a panel stores is the one the next panel reads: opening the editor again and again
// never shrinks it.
TEST (PanelPages, PanelScaleSurvivesAnyNumberOfOpenings)
{
    for (float scale : { 0.6f, 0.7f, 0.35f, 0.9f, 0.999f })
    {
        PanelRig rig;
        rig.makePanel().setScale (scale);
        const int stored = rig.engine().getSettingsInt (SettingsBlock::panelScale);
        EXPECT_EQ (stored, juce::roundToInt (scale * 1000.0f));
        for (int opening = 0; opening < 20; ++opening)
        {
            rig.panel.reset();
            rig.makePanel().setScale (rig.engine().getPanelScaleSetting());
        }
        EXPECT_EQ (rig.engine().getSettingsInt (SettingsBlock::panelScale), stored) << scale;
    }
}

TEST (PanelPages, ResizesAreLaidOutOnceTheyCalmDown)
{
    struct Case { int width, height; bool stripsShown; };
    const Case cases[] { { 1400, 600, true }, { 900, 300, true }, { 1216, 54, false }, { 2426, 710, true } };

    PanelRig rig;
    auto& panel = rig.makePanel();
    for (const auto& c : cases)
    {
        panel.setSize (c.width, c.height);
        ASSERT_TRUE (waitUntil ([&] { return panel.appBar.getWidth() == c.width - 247; })) << c.width;
        EXPECT_EQ (panel.scrollBar.isVisible(), c.stripsShown);
        EXPECT_EQ (panel.sizeHandle.isVisible(), c.stripsShown);
        EXPECT_EQ (panel.sizeHandle.originX, c.width);
        EXPECT_EQ (panel.sizeHandle.originY, c.height);
        if (c.stripsShown)
        {
            EXPECT_EQ (panel.scrollBar.getBounds(), juce::Rectangle<int> (0, c.height - 14, c.width - 52, 14));
            EXPECT_EQ (panel.sizeHandle.getBounds(), juce::Rectangle<int> (c.width - 52, c.height - 14, 52, 14));
        }
    }
}

TEST (PanelPages, ChannelLabelSetsTheInstrumentChannel)
{
    PanelRig rig;
    auto& panel = rig.makePanel();
    ScriptedMenuPresenter menus;
    auto& label = panel.appBar.channelLabel;
    EXPECT_EQ (label.getText(), "Channel: 1");

    MouseDriver (label).click (30, 8);
    ASSERT_TRUE (waitUntil ([&] { return menus.isMenuOpen(); }));
    EXPECT_EQ (menus.getItemTexts()[9], "Channel 10");
    menus.answer (10);
    EXPECT_EQ (label.getText(), "Channel: 10");
    EXPECT_EQ (rig.engine().midiChannel.load(), 10);

    MouseDriver (label).click (30, 8);
    ASSERT_TRUE (waitUntil ([&] { return menus.isMenuOpen(); }));
    menus.dismiss();
    EXPECT_EQ (label.getText(), "Channel: 10");
    EXPECT_EQ (rig.engine().midiChannel.load(), 10);
}
