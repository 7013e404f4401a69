/*
 * Renders the open editor to PNG files for viewing by eye, in two layouts at two sizes each and
 * once with the about box showing. Both tests wait for the panel to settle before rendering, and
 * their assertions cover geometry, not pixels.
 */
#include "editor/AboutPanel.h"
#include "tests/controls/WidgetTestSupport.h"
#include "tests/editor/ShellTestSupport.h"

using namespace ShellTestSupport;

class ShellPictures : public ShellFixture {};

// The whole editor at its default and its least size, in both layouts, for a look.
TEST_F (ShellPictures, EditorAtDefaultAndLeastSize)
{
    struct Case { const char* name; int layoutByte, width, height; };
    const Case cases[] {
        { "editor-wide-default.png", 0, 1000, 882 },
        { "editor-wide-least.png", 0, 454, 298 },
        { "editor-compact-default.png", 1, 1190, 902 },
        { "editor-compact-least.png", 1, 454, 298 },
    };
    for (const auto& c : cases)
    {
        auto& window = reopenWith (c.width, c.height, c.layoutByte, 1000);
        panel().showAbout (false, 0);
        ASSERT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height)) << c.name;
        ASSERT_TRUE (waitUntilSettled (panel())) << c.name;
        // The strip must reach the lower edge of the window or the panel, whichever is higher,
        // within one pixel: at height 298 with a taller panel, 297 passes.
        EXPECT_GE (panel().keyboardStrip->getBottom(), juce::jmin (c.height, panel().getHeight()) - 1) << c.name;
        writePicture (c.name, WidgetTestSupport::render (window));
        closeEditor();
    }
}

TEST_F (ShellPictures, AboutBoxOverThePanel)
{
    writeSettings (1000, 882, 0, 1000);
    openEditor();
    panel().showAbout (true, 0);
    // Checked without waiting, so showAbout must place the box before it returns.
    EXPECT_EQ (panel().aboutBox->getBoxPosition(), juce::Point<int> (250, 147));
    ASSERT_TRUE (waitUntilSettled (panel()));
    writePicture ("editor-about.png", WidgetTestSupport::render (*editor));
}
