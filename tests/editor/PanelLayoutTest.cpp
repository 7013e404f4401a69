#include "controls/CaptionText.h"
#include "editor/EditorPanel.h"
#include "tests/controls/WidgetTestSupport.h"
#include "tests/editor/ShellTestSupport.h"

using namespace ShellTestSupport;

// Where the parameter panel puts its tabs, logo and program display in the whole editor, in both
// layouts, at the sizes and scales a user can choose.
class PanelLayout : public ShellFixture
{
protected:
    EditorPanel& open (int width, int height, int layoutByte, int panelScaleTimes1000)
    {
        reopenWith (width, height, layoutByte, panelScaleTimes1000).setVisible (true);  // as a host shows it
        panel().showAbout (false, 0);
        EXPECT_TRUE (waitUntilSettled (panel()));
        return *panel().editorPanel;
    }

    // A child's bounds in the parameter panel's coordinates.
    static juce::Rectangle<int> inPanel (EditorPanel& editorPanel, juce::Component& child)
    {
        return editorPanel.getLocalArea (&child, child.getLocalBounds());
    }
};

// Every tab of the compact bar lies in the bar and in the editor, shows its whole caption and
// takes a click at its centre, at the compact layout's narrowest, a middle and its widest width;
// the command buttons and the channel label keep their room.
TEST_F (PanelLayout, CompactTabsCanBeSeenAndClickedAtEveryWidth)
{
    for (const int width : { 1000, 1100, 1190 })
    {
        const juce::String name ("compact-tabs-" + juce::String (width));
        auto& editorPanel = open (width, 902, 1, 1000);
        auto& bar = editorPanel.appBar;
        ASSERT_EQ (editor->getWidth(), width) << name;

        juce::Array<juce::Component*> shown;
        for (auto* child : bar.getChildren())
            if (child->isVisible())
                shown.add (child);
        for (int i = 0; i < shown.size(); ++i)
        {
            EXPECT_TRUE (bar.getLocalBounds().contains (shown[i]->getBounds())) << name << ": " << shown[i]->getBounds().toString();
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE (shown[i]->getBounds().intersects (shown[j]->getBounds()))
                    << name << ": " << shown[i]->getBounds().toString() << " and " << shown[j]->getBounds().toString();
        }
        for (auto* button : bar.commandButtons)
            EXPECT_TRUE (shown.contains (button)) << name << ": " << button->caption;
        EXPECT_TRUE (shown.contains (&bar.channelLabel)) << name;

        for (int i = 0; i < bar.pageTabs.size(); ++i)
        {
            auto* tab = bar.pageTabs[i];
            EXPECT_TRUE (editor->getLocalBounds().contains (editor->getLocalArea (tab, tab->getLocalBounds()))) << name << ": " << tab->caption;
            EXPECT_TRUE (CaptionText::fits (juce::Font ("Arial", tab->face.fontSize, juce::Font::plain), tab->caption,
                                            tab->getLocalBounds(), juce::Justification::centred))
                << name << ": " << tab->caption << " in " << tab->getWidth();

            // The page of another tab first, so that the click has something to change.
            const int otherPage = bar.pageTabs[(i + 1) % bar.pageTabs.size()]->buttonId;
            editorPanel.selectPage (tab->buttonId);
            const auto expected = PanelTestSupport::shownSections (editorPanel);
            editorPanel.selectPage (otherPage);
            ASSERT_NE (PanelTestSupport::shownSections (editorPanel), expected) << name << ": " << tab->caption;

            const auto centre = editor->getLocalPoint (tab, tab->getLocalBounds().getCentre());
            auto* hit = editor->getComponentAt (centre);
            ASSERT_EQ (hit, tab) << name << ": " << tab->caption << " at " << centre.toString();
            const auto local = hit->getLocalPoint (editor.get(), centre).toFloat();
            WidgetTestSupport::MouseDriver (*hit).click (local.x, local.y);
            EXPECT_EQ (PanelTestSupport::shownSections (editorPanel), expected) << name << ": " << tab->caption;
        }
        EXPECT_EQ (bar.pageTabs.getFirst()->caption, width == 1000 ? "OSC" : "OSCILLATORS") << name;

        const auto whole = WidgetTestSupport::render (*editor);
        writePicture (name + ".png", whole.getClippedImage ({ 0, 0, width, 60 }));
    }
}

// The logo lies whole in the panel, clear of the sections, the bars and the program display, in
// both layouts at the stored scales from the smallest to 1.0.
TEST_F (PanelLayout, LogoSitsInFreeSpaceAtEveryScale)
{
    struct Layout { const char* name; int layoutByte, width, height; };
    for (const auto& layout : { Layout { "wide", 0, 1000, 882 }, Layout { "compact", 1, 1190, 902 } })
        for (const int scale : { 600, 800, 1000 })
        {
            const auto name = juce::String (layout.name) + "-" + juce::String (scale);
            auto& editorPanel = open (layout.width, layout.height, layout.layoutByte, scale);
            const auto logo = editorPanel.logoBounds();
            EXPECT_TRUE (editorPanel.getLocalBounds().contains (logo)) << name << ": " << logo.toString();

            juce::Array<juce::Component*> occupied { &editorPanel.programDisplay, &editorPanel.libraryButton,
                                                     &editorPanel.scrollBar, &editorPanel.sizeHandle };
            for (auto* section : editorPanel.sections)
                occupied.add (section);
            for (auto* child : editorPanel.appBar.getChildren())
                occupied.add (child);
            for (auto* component : occupied)
            {
                const auto area = inPanel (editorPanel, *component);
                EXPECT_FALSE (component->isVisible() && area.intersects (logo)) << name << ": " << area.toString();
            }
            EXPECT_LE (editorPanel.getY() + logo.getBottom(), panel().keyboardStrip->getY()) << name;
            writePicture ("logo-" + name + ".png", WidgetTestSupport::render (*editor));
        }
}

// The program's name changes what the editor shows, in both layouts: it is not covered.
TEST_F (PanelLayout, TheProgramNameIsShownInBothLayouts)
{
    struct Layout { const char* name; int layoutByte, width, height; };
    for (const auto& layout : { Layout { "wide", 0, 1000, 882 }, Layout { "compact", 1, 1190, 902 } })
    {
        auto& display = open (layout.width, layout.height, layout.layoutByte, 1000).programDisplay;
        display.setName ({});
        const auto without = WidgetTestSupport::render (*editor);
        display.setName ("Brass Section 7");
        const auto with = WidgetTestSupport::render (*editor);

        int changed = 0;
        for (int y = 0; y < with.getHeight(); ++y)
            for (int x = 0; x < with.getWidth(); ++x)
                if (with.getPixelAt (x, y) != without.getPixelAt (x, y))
                    ++changed;
        EXPECT_GT (changed, 100) << layout.name;
        writePicture (juce::String ("program-name-") + layout.name + ".png",
                      with.getClippedImage (editor->getLocalArea (&display, display.getLocalBounds()).expanded (40, 10)));
    }
}
