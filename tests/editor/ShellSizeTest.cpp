/*
 * Checks the size at which the editor opens, how far its corner can be dragged, and how the
 * parameter panel's height and its stored scale follow each other. The first test asks for the
 * size directly on an engine; the others open a real editor through the fixture and compare
 * bounds, limits and stored settings. Settings have to be in the file before the processor starts,
 * so a test with several stored states builds a new processor for each. Closing and reopening the
 * editor alone keeps the engine and whatever it has stored.
 */
#include "editor/EditorPanel.h"
#include "tests/common/LockHolder.h"
#include "tests/editor/ShellTestSupport.h"

using namespace ShellTestSupport;

namespace
{
struct InitialSizeCase
{
    int storedWidth, storedHeight, layoutByte, displayWidth, displayHeight;
    int expectedWidth, expectedHeight;
};

// The 5000x3000 row shows that a stored size with both values at 100 or more is kept, even beyond
// the display and the layout's maximum.
const InitialSizeCase initialSizeCases[] {
    { 0, 0, 0, 1920, 1040, 1000, 882 },     // reset block, display not wider than the wide maximum
    { 0, 0, 0, 2560, 1400, 2426, 882 },
    { 0, 0, 1, 1920, 1040, 1190, 902 },     // compact
    { 800, 50, 0, 1920, 1040, 800, 882 },   // one value below 100: both validated, the width stays
    { 5000, 3000, 0, 1920, 1040, 5000, 3000 },
    { 454, 60, 0, 1920, 1040, 1000, 882 },  // 454 is below the least kept width of 455
    { 0, 0, 0, 1000, 800, 1000, 700 },      // display smaller than the maximum
    { 0, 0, 7, 1920, 1040, 1190, 902 },     // a foreign layout byte takes the compact values
};
}

class ShellSize : public ShellFixture {};

TEST_F (ShellSize, InitialSizeFollowsStoredSizeLayoutAndDisplay)
{
    // One engine serves all rows, so each pass has to set all four inputs or it would inherit the
    // row before.
    auto& e = startProcessor().midiState;
    for (const auto& c : initialSizeCases)
    {
        e.setSettingsInt (SettingsBlock::editorWidth, c.storedWidth);
        e.setSettingsInt (SettingsBlock::editorHeight, c.storedHeight);
        e.setSettingsByte (SettingsBlock::layoutMode, (juce::uint8) c.layoutByte);
        // A fixed display area keeps the result independent of the screen the test runs on.
        e.displayArea = { 0, 0, c.displayWidth, c.displayHeight };

        const auto size = TavrinAudioProcessorEditor::chooseInitialSize (e);
        EXPECT_EQ (size, juce::Point<int> (c.expectedWidth, c.expectedHeight))
            << "stored " << c.storedWidth << "x" << c.storedHeight << " layout " << c.layoutByte
            << " display " << c.displayWidth << "x" << c.displayHeight;
    }
}

TEST_F (ShellSize, EditorOpensAtStoredSizeAndStoresEveryResizeBigEndian)
{
    writeSettings (1200, 800, 0, 1000);
    auto& window = openEditor();
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 1200, 800));
    EXPECT_EQ (panel().getBounds(), window.getLocalBounds());

    window.setSize (1400, 850);
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 0, 1400, 850));
    // 1400 is 0x0578 and 850 is 0x0352, each as four bytes with the highest first. The single loop
    // over eight bytes relies on the height lying directly after the width.
    const juce::uint8 expected[] { 0, 0, 0x05, 0x78, 0, 0, 0x03, 0x52 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (engine().settingsBlock.getByte (SettingsBlock::editorWidth + i), expected[i]) << "byte " << SettingsBlock::editorWidth + i;
}

TEST_F (ShellSize, CornerLimitsFollowTheLayout)
{
    struct Case { int layoutByte, maxWidth, maxHeight; };
    for (const auto c : { Case { 0, 2426, 882 }, Case { 1, 1190, 902 } })
    {
        auto& window = reopenWith (1000, 800, c.layoutByte, 1000);
        const auto& limits = window.getSizeLimits();
        EXPECT_EQ (limits.getMinimumWidth(), 454);
        EXPECT_EQ (limits.getMinimumHeight(), 298);
        EXPECT_EQ (limits.getMaximumWidth(), c.maxWidth);
        EXPECT_EQ (limits.getMaximumHeight(), c.maxHeight);

        // A drag beyond the limits stops at them.
        auto bounds = juce::Rectangle<int> (0, 0, 5000, 5000);
        const auto previous = window.getBounds();
        // The flags name the bottom and right edges as the ones being dragged, and the empty
        // rectangle is the area to stay within. checkBounds corrects bounds in place and is not
        // const, hence the cast.
        const_cast<juce::ComponentBoundsConstrainer&> (limits).checkBounds (bounds, previous, {}, false, false, true, true);
        EXPECT_EQ (bounds.getWidth(), c.maxWidth);
        EXPECT_EQ (bounds.getHeight(), c.maxHeight);
        bounds = { 0, 0, 10, 10 };
        const_cast<juce::ComponentBoundsConstrainer&> (limits).checkBounds (bounds, previous, {}, false, false, true, true);
        EXPECT_EQ (bounds.getWidth(), 454);
        EXPECT_EQ (bounds.getHeight(), 298);
        closeEditor();
    }
}

// The panel's layout change reaches the window's limits without the audio callback's lock, which
// the host holds for as long as a block takes.
TEST_F (ShellSize, LimitsFollowALayoutChangeWithoutTheAudioCallbackLock)
{
    auto& window = reopenWith (1000, 800, 0, 1000);
    engine().setSettingsByte (SettingsBlock::layoutMode, 1);
    {
        // The synchronous message runs its listeners before it returns, so one that needed this
        // lock would be stuck while it is held here.
        LockHolder audioCallback (processor->getCallbackLock());
        panel().sendSynchronousChangeMessage();
        EXPECT_TRUE (audioCallback.releaseInTime()) << "the editor waited for the audio callback";
    }
    EXPECT_EQ (window.getSizeLimits().getMaximumWidth(), 1190);
    EXPECT_EQ (window.getSizeLimits().getMaximumHeight(), 902);
}

// The stored panel scale decides the parameter panel's height at opening.
TEST_F (ShellSize, PanelHeightFromStoredScale)
{
    struct Case { int storedScale, layoutByte, expectedHeight; float expectedScale; };
    // In the wide layout the height is scale * 642 + 68. A stored 500 gives 321 + 68 = 389, which
    // is raised to 416; the scale then becomes (416 - 68) / 642, about 0.542.
    const Case cases[] {
        { 500, 0, 416, 348.0f / 642.0f },   // below the least content height
        { 1000, 0, 710, 1.0f },
        { 50, 0, 710, 1.0f },               // outside 0.1..1.0 reads as 1.0
        { 1500, 0, 710, 1.0f },
        { 500, 1, 730, 1.0f },              // compact keeps its panel height
    };
    for (const auto& c : cases)
    {
        reopenWith (1000, 882, c.layoutByte, c.storedScale);
        EXPECT_EQ (panel().editorPanel->getHeight(), c.expectedHeight) << "scale " << c.storedScale;
        if (c.layoutByte == 0)
        {
            // The setting counts in thousandths, so the tolerance is just over one step.
            EXPECT_NEAR (engine().getPanelScaleSetting(), c.expectedScale, 0.0011f) << "scale " << c.storedScale;
        }
        EXPECT_EQ (panel().keyboardStrip->getY(), panel().editorPanel->getBottom()) << "scale " << c.storedScale;
        closeEditor();
    }
}

// Opening the editor again and again must not shrink the panel: the scale read back gives the
// same height, which stores the same scale.
TEST_F (ShellSize, PanelKeepsItsHeightOverManyOpenings)
{
    // These scales all give heights above the minimum of 416, which would otherwise hide a drift.
    for (const int storedScale : { 800, 799, 613, 733, 999 })
    {
        reopenWith (1000, 882, 0, storedScale);
        const int firstHeight = panel().editorPanel->getHeight();
        // The integer division drops the fraction: 799 gives 512 + 68 = 580, where the exact value
        // is 580.96. Hence the tolerance of 1.
        EXPECT_NEAR (firstHeight, storedScale * 642 / 1000 + 68, 1) << "scale " << storedScale;
        for (int opening = 0; opening < 10; ++opening)
        {
            // The processor stays alive, so the scale passes from one editor to the next through
            // the engine, not the file.
            closeEditor();
            openEditor();
            ASSERT_EQ (panel().editorPanel->getHeight(), firstHeight) << "scale " << storedScale << " opening " << opening;
        }
    }
}

TEST_F (ShellSize, CornerHandleDragMovesPanelAndScalesOnlyOnRelease)
{
    writeSettings (1000, 882, 0, 1000);
    openEditor();
    auto& handle = panel().editorPanel->sizeHandle;

    // setPanelHeight acts on the handle's drag code, so the code has to be set before each call.
    handle.dragCode = CORNER_DRAG_MOVE;
    panel().setPanelHeight (600);
    EXPECT_EQ (panel().editorPanel->getHeight(), 600);
    EXPECT_EQ (panel().keyboardStrip->getY(), 600);
    EXPECT_EQ (engine().getSettingsInt (SettingsBlock::panelScale), 1000);

    handle.dragCode = CORNER_DRAG_END;
    // The height is the same as before, so the release has to store the scale even when nothing
    // moves.
    panel().setPanelHeight (600);
    // (600 - 68) / 642 is 0.8287, stored rounded as 829, while the handle's percentage is cut to
    // 82 rather than rounded to 83.
    EXPECT_EQ (engine().getSettingsInt (SettingsBlock::panelScale), juce::roundToInt (532.0f / 642.0f * 1000.0f));
    EXPECT_EQ (handle.percent, 82);
}
