#include "tests/editor/SectionIndices.h"
#include "editor/EditorPanel.h"
#include "tests/controls/WidgetTestSupport.h"
#include "tests/editor/ShellTestSupport.h"

using namespace ShellTestSupport;
using WidgetTestSupport::MouseDriver;

// The parameter panel inside the editor a host opens, as a user sees and drives it.

namespace
{

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y);
    return count;
}

// The pixels that differ, white on black, for looking at when a comparison fails.
juce::Image differences (const juce::Image& a, const juce::Image& b)
{
    juce::Image marks (juce::Image::RGB, a.getWidth(), a.getHeight(), true);
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                marks.setPixelAt (x, y, juce::Colours::white);
    return marks;
}

class PanelInEditor : public ShellFixture
{
protected:
    // An editor on an engine that has shown its opening about box already.
    TavrinAudioProcessorEditor& openAt (int width, int height, int layoutByte, int panelScaleTimes1000)
    {
        writeSettings (width, height, layoutByte, panelScaleTimes1000);
        startProcessor();
        engine().aboutShownOnce = true;
        return openEditor();
    }

    EditorPanel& editorPanel() { return *panel().editorPanel; }
    GroupClass& section (int id) { return *editorPanel().sections[id]; }

    void clickTab (int page)
    {
        for (auto* tab : editorPanel().appBar.pageTabs)
            if (tab->buttonId == page)
                MouseDriver (*tab).click (2, 2);
    }

    // The logo lies within the panel's height, above its bottom strips, and clear of the tab bar's
    // children and of every shown section.
    void expectLogoClear()
    {
        auto& p = editorPanel();
        const auto logo = p.logoBounds();
        EXPECT_GE (logo.getY(), 0);
        EXPECT_LE (logo.getBottom(), p.getHeight() - 14);
        for (auto* child : p.appBar.getChildren())
            if (child->isVisible())
                EXPECT_FALSE (logo.intersects (child->getBounds() + p.appBar.getPosition())) << child->getBounds().toString();
        for (auto* group : p.sections)
            if (group->isVisible())
                EXPECT_FALSE (logo.intersects (group->getBounds())) << group->sectionIndex;
    }

    bool zoomSettled()
    {
        auto& p = editorPanel();
        return p.zoomed && ! p.animator.isAnimating() && ! p.zoomTargetShade.isVisible();
    }
};
} // namespace

// A host shows whatever the editor paints first, before any timer or message has run: that
// frame is the one the editor shows once everything has settled.
TEST_F (PanelInEditor, TheFirstFrameIsTheSettledFrame)
{
    struct Case { const char* name; int layoutByte, width, height, panelScale; };
    const Case cases[] { { "wide", 0, 1000, 882, 1000 }, { "wide-scale-0.7", 0, 1200, 882, 700 },
                         { "compact", 1, 1190, 902, 1000 }, { "compact-least", 1, 454, 298, 1000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& window = openAt (c.width, c.height, c.layoutByte, c.panelScale);
        const auto first = WidgetTestSupport::render (window);
        ASSERT_TRUE (waitUntilSettled (panel()));
        const auto settled = WidgetTestSupport::render (window);

        const juce::String name (c.name);
        writePicture ("editor-first-frame-" + name + ".png", first);
        writePicture ("editor-settled-frame-" + name + ".png", settled);
        const int differing = differingPixels (first, settled);
        if (differing > 0)
            writePicture ("editor-first-frame-" + name + "-differences.png", differences (first, settled));
        EXPECT_EQ (differing, 0);
        expectLogoClear();
        closeEditor();
        processor.reset();
    }
}

// A right click asks for a zoom, which panel scale 1.0 refuses: FILTER 1 then looks as before,
// also once the user has gone to another page and back.
TEST_F (PanelInEditor, ARefusedZoomLeavesTheSectionAsItWas)
{
    openAt (1000, 882, 0, 1000);
    clickTab (PAGE_FILTERS);
    ASSERT_TRUE (waitUntilSettled (panel()));
    const auto before = WidgetTestSupport::render (section (filter1));

    MouseDriver (section (filter1)).click (5, 100, true);
    ASSERT_TRUE (waitUntilSettled (panel()));
    EXPECT_FALSE (editorPanel().zoomed);

    clickTab (PAGE_SLIDERS);
    ASSERT_TRUE (waitUntilSettled (panel()));
    clickTab (PAGE_FILTERS);
    ASSERT_TRUE (waitUntilSettled (panel()));
    const auto after = WidgetTestSupport::render (section (filter1));
    writePicture ("editor-filter1-after-refused-zoom.png", after);
    EXPECT_EQ (differingPixels (before, after), 0);
}

// At panel scale 0.6 a section zoomed after a page round trip looks as it did zoomed before,
// with the rest of the panel dimmed.
TEST_F (PanelInEditor, ASectionZoomsAlikeAfterAPageRoundTrip)
{
    auto& window = openAt (1000, 882, 0, 600);
    clickTab (PAGE_FILTERS);
    ASSERT_TRUE (waitUntilSettled (panel()));
    const auto unzoomed = WidgetTestSupport::render (window);

    MouseDriver (section (filter1)).click (5, 60, true);
    ASSERT_TRUE (pumpUntil ([this] { return zoomSettled(); }));
    ASSERT_TRUE (waitUntilSettled (panel()));
    const auto firstZoom = WidgetTestSupport::render (window);
    MouseDriver (editorPanel().zoomMaskLeft).click (5, 5);
    ASSERT_TRUE (pumpUntil ([this] { return ! editorPanel().zoomed; }));

    clickTab (PAGE_SLIDERS);
    ASSERT_TRUE (waitUntilSettled (panel()));
    clickTab (PAGE_FILTERS);
    ASSERT_TRUE (waitUntilSettled (panel()));
    MouseDriver (section (filter1)).click (5, 60, true);
    ASSERT_TRUE (pumpUntil ([this] { return zoomSettled(); }));
    ASSERT_TRUE (waitUntilSettled (panel()));
    const auto zoomed = WidgetTestSupport::render (window);
    writePicture ("editor-zoomed-filter1-after-page-round-trip.png", zoomed);

    // The section at full size in the middle of the panel, and the same as zoomed the first time.
    const auto place = section (filter1).getBounds();
    EXPECT_EQ (place, juce::Rectangle<int> ((1000 - 740) / 2, (editorPanel().getHeight() - 159) / 2, 740, 159));
    EXPECT_EQ (zoomed.getPixelAt (place.getX() + 100, place.getY() + 4).getARGB(), 0xff910611u);
    const auto firstPicture = firstZoom.getClippedImage (place), picture = zoomed.getClippedImage (place);
    const int differing = differingPixels (firstPicture, picture);
    if (differing > 0)
        writePicture ("editor-zoomed-filter1-differences.png", differences (firstPicture, picture));
    EXPECT_EQ (differing, 0);

    // Outside it, 0x77 black over the panel.
    const juce::Point<int> outside (5, 300);
    ASSERT_FALSE (place.contains (outside));
    EXPECT_NEAR (zoomed.getPixelAt (outside.x, outside.y).getBrightness(),
                 unzoomed.getPixelAt (outside.x, outside.y).getBrightness() * (1.0f - 0x77 / 255.0f), 0.02f);
}

// The editor opens at the stored panel scale and a zoom's end puts every section back there,
// for scales whose panel height does not give them exactly.
TEST_F (PanelInEditor, AZoomEndsAtTheScaleTheEditorOpenedWith)
{
    for (const int storedScale : { 600, 700, 900 })
    {
        SCOPED_TRACE (storedScale);
        openAt (1000, 882, 0, storedScale);
        clickTab (PAGE_FILTERS);
        ASSERT_TRUE (waitUntilSettled (panel()));
        const float scale = (float) storedScale / 1000.0f;
        EXPECT_EQ (section (filter1).scale, scale);
        EXPECT_EQ (editorPanel().sizeHandle.percent, storedScale / 10);
        const auto before = section (filter1).getBounds();

        MouseDriver (section (filter1)).click (5, 60, true);
        ASSERT_TRUE (pumpUntil ([this] { return zoomSettled(); }));
        MouseDriver (editorPanel().zoomMaskLeft).click (5, 5);
        ASSERT_TRUE (pumpUntil ([this] { return ! editorPanel().zoomed; }));

        EXPECT_EQ (section (filter1).scale, scale);
        EXPECT_EQ (section (filter1).getBounds(), before);
        EXPECT_EQ (engine().getSettingsInt (SettingsBlock::panelScale), storedScale);
        closeEditor();
        processor.reset();
    }
}
