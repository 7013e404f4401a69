#include "tests/editor/SectionIndices.h"
#include "editor/SectionLayout.h"
#include "tests/editor/PanelTestSupport.h"

#include <gtest/gtest.h>

using namespace PanelTestSupport;
using WidgetTestSupport::MouseDriver;

namespace
{

// A panel at the stored scale, showing page 6 (filter 1 at strip x 1322 - 1080 = 242).
struct ZoomRig : PanelRig
{
    explicit ZoomRig (int storedScale) : PanelRig (0, storedScale)
    {
        makePanel().setScale ((float) storedScale / 1000.0f);
        panel->selectPage (6);
        // Clicks wait until the sections are laid out at the new scale, however long a busy machine takes.
        const float width = 740.0f * (float) storedScale / 1000.0f;
        EXPECT_TRUE (waitUntil ([this, width] {
            return std::abs ((float) section (filter1).getWidth() - width) < 1.5f;
        }, 10000));
    }

    bool zoomFinished() { return panel->zoomed && ! panel->animator.isAnimating(); }
};
} // namespace

TEST (PanelZoom, ARightClickZoomsOnlyAtAStoredScaleBelow980)
{
    struct Case { int storedScale; bool zooms; };
    for (const auto& c : { Case { 1000, false }, Case { 980, false }, Case { 979, true }, Case { 600, true } })
    {
        SCOPED_TRACE (c.storedScale);
        ZoomRig rig (c.storedScale);
        auto& section = rig.section (filter1);
        const auto before = section.getBounds();
        MouseDriver (section).click (5, 100, true);

        // A zoom that does not come is waited for briefly; one that comes, as long as a slow machine needs.
        ASSERT_EQ (waitUntil ([&] { return rig.zoomFinished(); }, c.zooms ? 10000 : 1000), c.zooms);
        if (! c.zooms)
        {
            EXPECT_EQ (section.getBounds(), before);
            continue;
        }

        // Full size in the middle of the panel, the rest dimmed by the four masks.
        const juce::Rectangle<int> target ((1216 - 740) / 2, (710 - 159) / 2, 740, 159);
        EXPECT_EQ (section.getBounds(), target);
        EXPECT_EQ (section.controls[0]->getBounds(), juce::Rectangle<int> (344, 24, 65, 65));
        EXPECT_EQ (rig.panel->zoomMaskLeft.getBounds(), juce::Rectangle<int> (0, 0, target.getX(), 710));
        EXPECT_EQ (rig.panel->zoomMaskRight.getBounds(), juce::Rectangle<int> (target.getRight(), 0, 1216 - target.getRight(), 710));
        EXPECT_EQ (rig.panel->zoomMaskTop.getBounds(), juce::Rectangle<int> (target.getX(), 0, 740, target.getY()));
        EXPECT_EQ (rig.panel->zoomMaskBottom.getBounds(), juce::Rectangle<int> (target.getX(), target.getBottom(), 740, 710 - target.getBottom()));
        EXPECT_EQ (rig.panel->zoomPlaceholder.getBounds(), before);
        EXPECT_EQ (rig.panel->zoomPlaceholder.image.getBounds(), before.withZeroOrigin());
        // The shade over the target hides itself, without a click.
        EXPECT_TRUE (waitUntil ([&] { return ! rig.panel->zoomTargetShade.isVisible(); }, 10000));

        // A click on the dimmed part ends the zoom: everything back at its scaled place.
        MouseDriver (rig.panel->zoomMaskLeft).click (10, 10);
        ASSERT_TRUE (waitUntil ([&] { return ! rig.panel->zoomed; }, 10000));
        EXPECT_EQ (section.getBounds(), before);
        for (auto* overlay : { &rig.panel->zoomPlaceholder, &rig.panel->zoomMaskLeft, &rig.panel->zoomMaskBottom })
            EXPECT_FALSE (overlay->isVisible());
        EXPECT_EQ (rig.engine().getSettingsInt (SettingsBlock::panelScale), c.storedScale);
    }
}

// Below the smallest scale at which controls take clicks, any press asks for a zoom; at or
// above it only a right click does. The envelope editor asks for its own section.
TEST (PanelZoom, WhatAsksForAZoom)
{
    struct Case { int storedScale; bool right; bool onEnvelope; bool zooms; };
    const Case cases[] { { 500, false, false, true }, { 600, false, false, false }, { 600, true, false, true },
                         { 500, false, true, true }, { 700, true, true, true }, { 700, false, true, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedScale) + (c.right ? " right" : " left") + (c.onEnvelope ? " envelope" : " section"));
        ZoomRig rig (c.storedScale);
        auto& section = rig.section (filter1);
        juce::Component& target = c.onEnvelope ? (juce::Component&) *section.envelope : (juce::Component&) section;
        MouseDriver (target).click (2, target.getHeight() - 2.0f, c.right);
        EXPECT_EQ (waitUntil ([&] { return rig.zoomFinished(); }, c.zooms ? 10000 : 600), c.zooms);
    }
}

TEST (PanelZoom, AZoomedPanelIgnoresFurtherRequestsAndResizesAndAScaleChangeEndsIt)
{
    ZoomRig rig (700);
    MouseDriver (rig.section (filter1)).click (5, 100, true);
    ASSERT_TRUE (waitUntil ([&] { return rig.zoomFinished(); }));
    const auto zoomedBounds = rig.section (filter1).getBounds();

    // A resize lays the panel out again without moving the zoomed section.
    rig.panel->setSize (1300, 710);
    ASSERT_TRUE (waitUntil ([&] { return rig.panel->appBar.getWidth() == 1300 - 247; }));
    EXPECT_EQ (rig.section (filter1).getBounds(), zoomedBounds);

    MouseDriver (rig.section (6)).click (5, 100, true);
    WidgetTestSupport::pumpMessages (0);
    ASSERT_FALSE (waitUntil ([&] { return rig.panel->animator.isAnimating(); }, 300));
    EXPECT_EQ (rig.section (filter1).getBounds(), zoomedBounds);
    EXPECT_FALSE (rig.section (6).zoomRequested);

    rig.panel->setScale (0.7f);
    EXPECT_FALSE (rig.panel->zoomed);
    EXPECT_FALSE (rig.section (filter1).zoomRequested);
    EXPECT_EQ (rig.section (filter1).getWidth(), (int) (740 * 0.7f));
}
