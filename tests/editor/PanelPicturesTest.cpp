#include "tests/editor/PanelTestSupport.h"

#include <gtest/gtest.h>

using namespace PanelTestSupport;
using WidgetTestSupport::MouseDriver;

// Pictures of the parameter panel for looking at: every page at panel scale 1.0 and 0.6, and a
// zoomed section. Each must at least show the panel's sections over its background.

namespace
{
juce::Image snapshot (EditorPanel& panel)
{
    return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
}

// Pixels of the section title bars' red in a picture.
int titleBarPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            count += image.getPixelAt (x, y).getARGB() == 0xff910611;
    return count;
}
} // namespace

TEST (PanelPictures, EveryPageAtTwoScales)
{
    for (int scaleTimes10 : { 10, 6 })
    {
        PanelRig rig (0, scaleTimes10 * 100);
        auto& panel = rig.makePanel (1216, 710);
        panel.setScale ((float) scaleTimes10 / 10.0f);
        panel.refreshAll();
        for (int page = 1; page <= 12; ++page)
        {
            panel.selectPage (page);
            ASSERT_TRUE (waitUntil ([&] { return isLaidOut (panel); }));
            const auto picture = snapshot (panel);
            writePng (picture, "panel-page-" + juce::String (page).paddedLeft ('0', 2) + "-scale-" + juce::String (scaleTimes10) + ".png");
            EXPECT_GT (titleBarPixels (picture), 100) << "page " << page;
        }
    }
}

TEST (PanelPictures, AZoomedSection)
{
    PanelRig rig (0, 600);
    auto& panel = rig.makePanel (1216, 710);
    panel.setScale (0.6f);
    panel.refreshAll();
    panel.selectPage (6);
    ASSERT_TRUE (waitUntil ([&] { return isLaidOut (panel); }));
    const auto before = snapshot (panel);
    MouseDriver (rig.section (5)).click (5, 60, true);
    ASSERT_TRUE (waitUntil ([&] { return panel.zoomed && ! panel.animator.isAnimating() && ! panel.zoomTargetShade.isVisible(); }));

    const auto picture = snapshot (panel);
    writePng (picture, "panel-zoomed-filter1.png");
    // Dimmed outside the section (0x77 black over it), not inside it.
    EXPECT_NEAR (picture.getPixelAt (5, 400).getBrightness(), before.getPixelAt (5, 400).getBrightness() * (1.0f - 0x77 / 255.0f), 0.02f);
    EXPECT_EQ (picture.getPixelAt (rig.section (5).getX() + 100, rig.section (5).getY() + 4).getARGB(), 0xff910611u);
}
