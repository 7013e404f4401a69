#include "SectionsTestSupport.h"

using namespace SectionsTestSupport;

namespace
{
struct PictureCase
{
    int layoutMode;
    float panelScale;
    const char* name;
};

const PictureCase pictureCases[] {
    { 0, 1.0f, "wide-100" },
    { 0, 0.6f, "wide-60" },
    { 1, 1.0f, "compact-100" },
    { 1, 0.6f, "compact-60" },
};

struct SectionPictures : ::testing::TestWithParam<PictureCase> {};

juce::File pictureFolder()
{
    auto folder = juce::File (TAVRIN_TEST_OUTPUT_DIR).getChildFile ("sections");
    folder.createDirectory();
    return folder;
}

void save (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Any pixel in the area that is not the panel's plain fill: something was drawn there.
bool hasDrawing (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Colour plainFill (0xff141414);
    for (int y = area.getY(); y < area.getBottom(); y += 3)
        for (int x = area.getX(); x < area.getRight(); x += 3)
            if (image.getPixelAt (x, y) != plainFill)
                return true;
    return false;
}
} // namespace

// Every page of the panel, showing the default program, at two panel scales
// and in both layouts, written into test-output/sections for looking at.
TEST_P (SectionPictures, EveryPageIsDrawn)
{
    const auto& c = GetParam();
    EditorRig rig (c.layoutMode, c.panelScale);
    rig.editor->setSize (1190, 880);
    auto& panel = rig.panel();
    ASSERT_TRUE (waitUntil ([&] { return PanelTestSupport::isLaidOut (panel); }));
    panel.setScale (c.panelScale);   // the compact layout keeps its panel height and takes the scale from here
    panel.refreshAll();

    for (int page = 1; page <= 12; ++page)
    {
        panel.selectPage (page);
        ASSERT_TRUE (waitUntil ([&] { return PanelTestSupport::isLaidOut (panel); }));
        const auto image = WidgetTestSupport::render (panel);
        save (image, pictureFolder().getChildFile (juce::String (c.name) + "-page-" + juce::String (page).paddedLeft ('0', 2) + ".png"));
        EXPECT_TRUE (hasDrawing (image, { 0, 60, image.getWidth(), image.getHeight() / 2 })) << "page " << page;
    }
}

INSTANTIATE_TEST_SUITE_P (BothLayoutsTwoScales, SectionPictures, ::testing::ValuesIn (pictureCases),
                          [] (const auto& info) { return juce::String (info.param.name).replace ("-", "_").toStdString(); });
