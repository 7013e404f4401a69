#include "tests/editor/SectionIndices.h"
#include "SectionsTestSupport.h"
#include "controls/CaptionText.h"
#include "editor/AboutPanel.h"
#include "tests/controls/PictureTestSupport.h"

using namespace SectionsTestSupport;

namespace
{

void settle (EditorRig& rig)
{
    auto& panel = rig.panel();
    ASSERT_TRUE (waitUntil ([&] { return panel.scrollBar.isVisible() && panel.scrollBar.getRight() == panel.getWidth() - 52; }));
}
} // namespace

// Measured in the fonts this machine draws with: Linux has no Arial and substitutes a wider face
// (here DejaVu Sans; Windows draws Arial itself, narrower), so a caption that fits here fits there.
TEST (CaptionFit, EveryCaptionOfEverySectionFitsItsBox)
{
    EditorRig rig;
    juce::StringArray seen;
    for (auto* section : rig.panel().sections)
        for (auto* control : section->controls)
        {
            // The delay sections' sync lamps sit against their menus and leave no room for the
            // caption, which was never to be seen.
            const auto& caption = control->getCaption();
            if (caption.isEmpty() || control->captionBox().isEmpty())
                continue;
            seen.addIfNotAlreadyThere (caption);
            EXPECT_TRUE (CaptionText::fits (control->captionFont(), caption, control->captionBox(), control->captionJustification()))
                << GroupClass::getSectionTitle (section->sectionIndex) << ": " << caption
                << " (" << control->captionFont().getStringWidthFloat (caption) << " in " << control->captionBox().getWidth() << ")";
        }
    for (const char* known : { "Voice Volume", "Quad Velocity", "Env. Amount", "Velocity Amt" })
        EXPECT_TRUE (seen.contains (known)) << known;
}

TEST (CaptionFit, EnvelopeSectionsShowWholeCaptions)
{
    EditorRig rig;
    settle (rig);
    struct Shown { int page, sectionId; const char* name; };
    for (const auto& [page, sectionId, name] : { Shown { 1, amplifier, "captions-amplifier" }, Shown { 8, filter1, "captions-filter-1" },
                                                 Shown { 8, envelope4, "captions-envelope-4" } })
    {
        rig.panel().selectPage (page);
        auto& section = rig.section (sectionId);
        ASSERT_TRUE (section.isVisible()) << name;
        PictureTestSupport::writeForViewing (WidgetTestSupport::render (section), name);
    }
}

TEST (CaptionFit, AboutBoxVersionLineFits)
{
    EditorRig rig;
    settle (rig);
    auto& main = rig.mainPanel();
    main.showAbout (true, 0);
    ASSERT_NE (main.aboutBox, nullptr);
    auto& about = *main.aboutBox;
    EXPECT_TRUE (CaptionText::fits (AboutPanel::versionFont(), about.getVersionLine(), about.getVersionBox(), juce::Justification::centredLeft))
        << AboutPanel::versionFont().getStringWidthFloat (about.getVersionLine()) << " in " << about.getVersionBox().getWidth();

    const auto whole = WidgetTestSupport::render (*rig.editor);
    const auto box = juce::Rectangle<int> (AboutPanel::boxWidth, AboutPanel::boxHeight) + about.getBoxPosition();
    PictureTestSupport::writeForViewing (whole.getClippedImage (box.getIntersection (whole.getBounds())), "captions-about-box");
}
