#include "controls/CaptionText.h"
#include "editor/EditorPanel.h"
#include "model/ProgramFormat.h"
#include "tests/common/ScriptedMenuPresenter.h"
#include "tests/controls/PictureTestSupport.h"
#include "tests/controls/WidgetTestSupport.h"
#include "tests/editor/ShellTestSupport.h"
#include <optional>

using namespace ShellTestSupport;

// Where the parameter panel puts its tabs, commands, logo and program display, and the keyboard
// strip its status line, in the whole editor, in both layouts, at the sizes and scales a user can
// choose.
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

    juce::Point<int> centreInEditor (juce::Component& child) const
    {
        return editor->getLocalPoint (&child, child.getLocalBounds().getCentre());
    }

    // A press and release at the child's centre, when the child is what the editor has there.
    bool click (juce::Component& child)
    {
        if (editor->getComponentAt (centreInEditor (child)) != &child)
            return false;
        const auto centre = child.getLocalBounds().getCentre().toFloat();
        WidgetTestSupport::MouseDriver (child).click (centre.x, centre.y);
        return true;
    }

    // The bar's shown children, each checked: whole in the bar and in the editor, topmost at its
    // centre, and over no other.
    juce::Array<juce::Component*> expectShownWholeAndApart (AppBar& bar, const juce::String& where)
    {
        juce::Array<juce::Component*> shown;
        for (auto* child : bar.getChildren())
            if (child->isVisible())
                shown.add (child);
        for (int i = 0; i < shown.size(); ++i)
        {
            auto* child = shown[i];
            EXPECT_TRUE (bar.getLocalBounds().contains (child->getBounds())) << where << ": " << child->getBounds().toString();
            EXPECT_TRUE (editor->getLocalBounds().contains (editor->getLocalArea (child, child->getLocalBounds())))
                << where << ": " << child->getBounds().toString();
            EXPECT_EQ (editor->getComponentAt (centreInEditor (*child)), child) << where << ": " << child->getBounds().toString();
            for (int j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE (child->getBounds().intersects (shown[j]->getBounds()))
                    << where << ": " << child->getBounds().toString() << " and " << shown[j]->getBounds().toString();
        }
        return shown;
    }

    // A tab or command button of the bar shows its whole caption, and a click on it does its work.
    void expectButtonActs (EditorPanel& editorPanel, HlvBut& button, const juce::String& where)
    {
        EXPECT_TRUE (CaptionText::fits (juce::Font ("Arial", button.face.fontSize, juce::Font::plain), button.caption,
                                        button.getLocalBounds(), juce::Justification::centred))
            << where << ": " << button.caption << " in " << button.getWidth();
        if (editorPanel.appBar.pageTabs.contains (&button))
            expectTabShowsItsPage (editorPanel, button, where);
        else
            expectCommandActs (button, where + ": " + button.caption);
    }

    // Each command's click opens what it opens (a second click, or its own close, shuts it again),
    // shows its menu at the button, or sends its request; HOST's click changes nothing.
    void expectCommandActs (HlvBut& button, const juce::String& where)
    {
        ScriptedMenuPresenter menus;
        auto& mainPanel = panel();
        const auto nothingOpen = [&] { return ! (mainPanel.bankViewShown || mainPanel.writeDialogShown || mainPanel.midiSetupShown); };
        ASSERT_TRUE (nothingOpen()) << where;
        instrument.clearReceived();
        {
            const EngineLock::ScopedLockType sl (engine().lock);
            engine().programBank.setEditBufferByte (ProgramFormat::nameOffset, unansweredMark);
        }
        ASSERT_TRUE (click (button)) << where;
        switch (button.buttonId)
        {
            case CMD_BANKS:
            case CMD_WRITE:
            {
                auto& shown = button.buttonId == CMD_BANKS ? mainPanel.bankViewShown : mainPanel.writeDialogShown;
                EXPECT_TRUE (shown) << where;
                ASSERT_TRUE (click (button)) << where << " again";
                EXPECT_FALSE (shown) << where << " again";
                break;
            }
            case CMD_MIDI:
                EXPECT_TRUE (mainPanel.midiSetupShown) << where;
                mainPanel.showMidiSetup (false);
                break;
            case CMD_FILE:
            case CMD_EDIT:
            case CMD_SEND:
                ASSERT_TRUE (pumpUntil ([&menus] { return menus.isMenuOpen(); })) << where;
                EXPECT_EQ (menus.getLastTarget(), &button) << where;
                menus.dismiss();
                break;
            case CMD_RECV:
                // The instrument's answer replaces the edit buffer: none is left on its way when
                // the editor closes.
                EXPECT_TRUE (pumpUntil ([this] { return instrumentReceivedEditBufferRequest(); })) << where;
                EXPECT_TRUE (pumpUntil ([this] { return editBufferNameByte() != unansweredMark; })) << where;
                break;
            default:
                ASSERT_TRUE (PanelTestSupport::drainPostedMessages()) << where;
                EXPECT_EQ (menus.getNumMenusShown(), 0) << where;
                EXPECT_TRUE (nothingOpen()) << where;
                break;
        }
    }

    static constexpr juce::uint8 unansweredMark = '#';  // no program the instrument sends begins with it

    juce::uint8 editBufferNameByte()
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        return engine().programBank.getEditBufferByte (ProgramFormat::nameOffset);
    }

    bool instrumentReceivedEditBufferRequest()
    {
        const juce::uint8 request[] { 0xF0, 0x01, 0x2C, 0x06, 0xF7 };
        for (const auto& r : instrument.getReceived())
            if (r.message.getRawDataSize() == (int) sizeof (request) && std::memcmp (r.message.getRawData(), request, sizeof (request)) == 0)
                return true;
        return false;
    }

    void expectTabShowsItsPage (EditorPanel& editorPanel, HlvBut& tab, const juce::String& where)
    {
        // The page of another tab first, so that the click has something to change.
        const auto& tabs = editorPanel.appBar.pageTabs;
        const int otherPage = tabs[(tabs.indexOf (&tab) + 1) % tabs.size()]->buttonId;
        editorPanel.selectPage (tab.buttonId);
        const auto expected = PanelTestSupport::shownSections (editorPanel);
        editorPanel.selectPage (otherPage);
        ASSERT_NE (PanelTestSupport::shownSections (editorPanel), expected) << where << ": " << tab.caption;

        ASSERT_TRUE (click (tab)) << where << ": " << tab.caption;
        EXPECT_EQ (PanelTestSupport::shownSections (editorPanel), expected) << where << ": " << tab.caption;
    }

    // How many rows of the area show pixels of the text colour (near it: the glyphs' blended
    // edges do not count), from the first to the last.
    static int inkHeight (const juce::Image& picture, juce::Rectangle<int> area, juce::Colour colour)
    {
        constexpr int closeEnough = 60;
        int top = -1, bottom = -1;
        const auto clipped = area.getIntersection (picture.getBounds());
        for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
            for (int x = clipped.getX(); x < clipped.getRight(); ++x)
                if (PictureTestSupport::channelDistance (picture.getPixelAt (x, y), colour) < closeEnough)
                {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
        return top < 0 ? 0 : bottom - top + 1;
    }

    static constexpr juce::uint32 textColour = 0xffdddddd, leftFlagColour = 0xffffc2a6, rightFlagColour = 0xffff5e5e;

    // A run of columns of the display's first line that show text of one colour.
    struct DrawnPart
    {
        int left, right;
        juce::Colour colour;
        int centre() const { return (left + right) / 2; }
    };

    // What the display draws on its first line besides the slot, found by the colours it draws in
    // (only pixels close to one of them count, so the glyphs' blended edges do not), left to right;
    // neighbours of one colour are one part.
    static std::vector<DrawnPart> partsDrawnOnTheFirstLine (LCD_Comp& display)
    {
        const auto drawn = WidgetTestSupport::render (display);
        const auto slotEnd = (int) std::ceil (juce::Font ("Arial", 14.0f, juce::Font::plain).getStringWidthFloat (display.getSlotText())) + 9;
        const juce::Colour colours[] { juce::Colour (textColour), juce::Colour (leftFlagColour), juce::Colour (rightFlagColour) };
        constexpr int closeEnough = 40, firstLineBottom = 22;

        std::vector<DrawnPart> parts;
        for (int x = slotEnd + 1; x < drawn.getWidth(); ++x)
        {
            std::optional<juce::Colour> found;
            for (int y = 0; y < firstLineBottom && ! found; ++y)
                for (auto colour : colours)
                    if (PictureTestSupport::channelDistance (drawn.getPixelAt (x, y), colour) < closeEnough)
                        found = colour;
            if (! found)
                continue;
            if (! parts.empty() && parts.back().colour == *found)
                parts.back().right = x;
            else
                parts.push_back ({ x, x, *found });
        }
        return parts;
    }
};

// Each row of the bar, in both layouts at widths from the least up, page by page: every item whole
// in the bar and in the editor, over no other, with a caption that fits, and topmost where it
// lies; a tab's click shows its page and a command's click does what the command does. Arrows
// page a row where the bar is too narrow for it, and only there; every item is on some page.
TEST_F (PanelLayout, EveryCommandAndTabCanBeReachedAndClickedAtEveryWidth)
{
    connectInstrument();  // RECV asks it for the edit buffer
    for (const int layoutByte : { 0, 1 })
        for (const int width : { 454, 455, 600, 750, 1000, 1100, 1190 })
        {
            const juce::String name (juce::String (layoutByte == 0 ? "wide" : "compact") + "-bar-" + juce::String (width));
            auto& editorPanel = open (width, layoutByte == 0 ? 882 : 902, layoutByte, 1000);
            auto& bar = editorPanel.appBar;
            ASSERT_EQ (editor->getWidth(), width) << name;

            juce::Array<juce::Component*> items { &bar.channelLabel };
            for (auto* list : { &bar.commandButtons, &bar.pageTabs })
                for (auto* button : *list)
                    items.add (button);
            const auto allShown = [&items] { return std::all_of (items.begin(), items.end(), [] (auto* item) { return item->isVisible(); }); };

            juce::Array<juce::Component*> seen;
            for (auto* row : { &bar.upperRow, &bar.lowerRow })
            {
                const juce::String rowName (name + (row == &bar.upperRow ? "-upper" : "-lower"));
                for (int page = 0;; ++page)
                {
                    const juce::String where (rowName + " page " + juce::String (page + 1));
                    const auto shown = expectShownWholeAndApart (bar, where);
                    for (auto* child : shown)
                        if (items.contains (child))
                            seen.addIfNotAlreadyThere (child);
                    EXPECT_NE (bar.upperRow.isPaged() || bar.lowerRow.isPaged(), allShown()) << where;
                    EXPECT_EQ (row->backArrow.isVisible(), row->isPaged()) << where;
                    if (row == &bar.upperRow || row->isPaged())
                        writePicture (where.replace (" ", "-") + ".png", WidgetTestSupport::render (*editor).getClippedImage ({ 0, 0, width, 60 }));

                    for (auto* child : shown)
                        if (auto* button = dynamic_cast<HlvBut*> (child); button != nullptr && items.contains (button))
                            expectButtonActs (editorPanel, *button, where);

                    if (! row->isPaged())
                        break;
                    ASSERT_LT (page, items.size()) << rowName;
                    ASSERT_TRUE (click (row->onArrow)) << where;
                    if (expectShownWholeAndApart (bar, where) == shown)
                        break;  // the last page
                }
                auto* first = row == &bar.upperRow ? bar.commandButtons.getFirst() : bar.pageTabs.getFirst();
                for (int back = 0; row->isPaged() && ! first->isVisible(); ++back)
                {
                    ASSERT_LT (back, items.size()) << rowName;
                    ASSERT_TRUE (click (row->backArrow)) << rowName;
                }
                EXPECT_TRUE (first->isVisible() || ! row->isPaged()) << rowName << ": the back arrow leads to the first page";
            }
            for (auto* item : items)
                EXPECT_TRUE (seen.contains (item)) << name << ": an item of the bar is never shown";
            if (width >= 1000)
            {
                EXPECT_TRUE (allShown()) << name << ": an editor this wide holds the whole bar";
            }
        }
}

// The keyboard strip's status line, the instrument's status with a failed save's notice beside it,
// in both layouts at widths from the least up: in the editor's view, side by side, and drawn at
// least as high as the capitals of the key player's status line, which shares the band.
TEST_F (PanelLayout, TheStatusLineIsReadableAtEveryWidth)
{
    connectInstrument();
    constexpr juce::uint32 statusColour = 0xfff0e5e5, noticeColour = 0xffffc2a6;
    constexpr int leastCapitalHeight = 6;  // of a 10-pixel Arial: "DSI:  PRO 2 ON-LINE", "Could not save"
    for (const int layoutByte : { 0, 1 })
        for (const int width : { 454, 455, 600, 750, 1000, 1190 })
        {
            const juce::String name (juce::String (layoutByte == 0 ? "wide" : "compact") + "-status-line-" + juce::String (width));
            open (width, layoutByte == 0 ? 882 : 902, layoutByte, 1000);
            auto& strip = *panel().keyboardStrip;
            ASSERT_TRUE (pumpUntil ([&strip] { return strip.statusText == "DSI:  PRO 2 ON-LINE"; })) << name << ": " << strip.statusText;
            panel().reportSaveResult (folder.file ("no-such-folder").getChildFile ("Brass.p_2p"), false);
            ASSERT_TRUE (strip.noticeText.startsWith ("Could not save ")) << name;

            const auto picture = WidgetTestSupport::render (*editor);
            writePicture (name + ".png", picture);
            EXPECT_LE (strip.statusBox().getRight(), strip.noticeBox().getX()) << name;
            struct Text { const char* what; juce::Rectangle<int> box; juce::uint32 colour; };
            for (const auto& t : { Text { "status", strip.statusBox(), statusColour }, Text { "notice", strip.noticeBox(), noticeColour } })
            {
                const auto inEditor = editor->getLocalArea (&strip, t.box);
                EXPECT_TRUE (editor->getLocalBounds().contains (inEditor)) << name << ": " << t.what << " at " << inEditor.toString();
                EXPECT_GE (inkHeight (picture, inEditor, juce::Colour (t.colour)), leastCapitalHeight) << name << ": " << t.what;
            }
        }
}

// On the compact layout's one line the program display shows its slot, name, flags and category
// side by side, each where the sections leave it in view; a click on the slot opens the program
// menu, on the category its menu, and on the name (as in the wide layout) or the flags nothing.
TEST_F (PanelLayout, ClicksOnTheOneLineDisplayGoToWhatIsDrawnThere)
{
    auto& editorPanel = open (800, 902, 1, 1000);
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        auto& buffer = engine().programBank;
        buffer.setEditBufferByte (ProgramFormat::arpOnByte, 1);
        buffer.setEditBufferByte (ProgramFormat::seqOnByte, 1);
        buffer.setEditBufferByte (ProgramFormat::seqLengthByte, 0);
    }
    editorPanel.refreshAll();
    auto& display = editorPanel.programDisplay;
    ASSERT_TRUE (display.getName().isNotEmpty());
    writePicture ("compact-program-display.png",
                  WidgetTestSupport::render (*editor).getClippedImage (editor->getLocalArea (&display, display.getLocalBounds()).expanded (40, 10)));

    const auto parts = partsDrawnOnTheFirstLine (display);
    juce::String found;
    for (const auto& part : parts)
        found << part.left << "-" << part.right << " " << part.colour.toDisplayString (false) << "; ";
    ASSERT_EQ (parts.size(), 4u) << "name, left flag, right flag, category, found " << found;
    const juce::Colour kinds[] { juce::Colour (textColour), juce::Colour (leftFlagColour), juce::Colour (rightFlagColour), juce::Colour (textColour) };
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ (parts[i].colour, kinds[i]) << "part " << i << " from x " << parts[i].left;

    ScriptedMenuPresenter menus;
    struct Click { const char* what; int x; int menuItems; };  // menuItems 0: no menu
    const int slotX = 15;  // inside "U1 P 1"
    const Click clicks[] { { "slot", slotX, 4 + 1 + 99 }, { "name", parts[0].centre(), 0 },
                           { "left flag", parts[1].centre(), 0 }, { "right flag", parts[2].centre(), 0 },
                           { "category", parts[3].centre(), 26 } };
    for (const auto& c : clicks)
    {
        const auto before = menus.getNumMenusShown();
        const auto at = editor->getLocalPoint (&display, juce::Point<int> (c.x, 11));
        ASSERT_EQ (editor->getComponentAt (at), &display) << c.what << " is covered at " << at.toString();
        WidgetTestSupport::MouseDriver (display).click ((float) c.x, 11.0f);
        if (c.menuItems == 0)
        {
            ASSERT_TRUE (PanelTestSupport::drainPostedMessages()) << c.what;
            EXPECT_EQ (menus.getNumMenusShown(), before) << c.what;
            continue;
        }
        ASSERT_TRUE (pumpUntil ([&] { return menus.isMenuOpen(); })) << c.what;
        EXPECT_EQ (menus.getItems().size(), (size_t) c.menuItems) << c.what;
        menus.dismiss();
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
