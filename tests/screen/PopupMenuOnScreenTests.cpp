/*
 * Opens real popup menus through the presenter and checks the answer its callback receives when an
 * item is chosen, when the menu is dismissed and when the owner is deleted. The fixture first puts
 * a focused component on the desktop as the menu's target. Menus open and close through the
 * message loop, so each step is followed by a wait that runs messages until a condition holds or
 * the time is up.
 */
#include "model/ui/PopupMenuPresenter.h"
#include "tests/common/DisplayErrors.h"
#include "tests/common/MessageLoopWait.h"
#include <gtest/gtest.h>
#include <optional>

// The on-screen path of the popup menus: JUCE's own menu window. It needs an X display (run the
// tests under xvfb-run); without one these tests are skipped.

namespace
{
constexpr int timeoutMs = 5000;

// Tells the menu by its being modal, which the target is not. A null result means no menu is open,
// and the tests wait on that as well.
juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window->isCurrentlyModal())
            return window;

    return nullptr;
}

class OnScreenMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display";

        ignoreDisplayErrors();

        target = std::make_unique<juce::Component>();
        target->setBounds (100, 100, 200, 40);
        target->addToDesktop (0);
        target->setVisible (true);

        // A menu closes itself while its process has no focused window: give the target focus.
        target->setWantsKeyboardFocus (true);
        target->toFront (true);
        target->grabKeyboardFocus();
        // Focus is granted by the window system some time after the request, so messages must run
        // until it arrives. A failure here keeps the test body from running.
        ASSERT_TRUE (runMessagesUntil ([this] { return target->hasKeyboardFocus (true) && juce::Process::isForegroundProcess(); }, timeoutMs));

        menu.addItem (1, "One");
        menu.addItem (2, "Two");
    }

    void TearDown() override
    {
        // A menu left open would be found by the next test's findMenuWindow() and taken for its
        // own. This also runs after a skipped SetUp, where the wait ends at once.
        juce::PopupMenu::dismissAllActiveMenus();
        runMessagesUntil ([] { return findMenuWindow() == nullptr; }, timeoutMs);
    }

    std::unique_ptr<juce::Component> target;
    juce::PopupMenu menu;
    // Empty until the callback runs, which keeps "no answer yet" apart from the answer 0 of a
    // dismissed menu.
    std::optional<int> answer;
};
} // namespace

TEST_F (OnScreenMenuTest, ShowsWithMenuColoursAndAnswersTheChosenItem)
{
    PopupMenuPresenter::show (menu, target.get(), [this] (int id) { answer = id; });
    ASSERT_TRUE (runMessagesUntil ([] { return findMenuWindow() != nullptr; }, timeoutMs));

    auto* window = findMenuWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff000000u);
    EXPECT_EQ (window->findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xff808080u);

    // Nothing is highlighted at first: the first key reaches "One", the second "Two", and return
    // chooses it, hence the answer 2.
    window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    window->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Waits for both the answer and the closed window, assuming no order between them.
    EXPECT_TRUE (runMessagesUntil ([this] { return answer.has_value() && findMenuWindow() == nullptr; }, timeoutMs));

    EXPECT_EQ (answer, 2);
}

TEST_F (OnScreenMenuTest, DismissedMenuAnswersZero)
{
    PopupMenuPresenter::show (menu, target.get(), [this] (int id) { answer = id; });
    ASSERT_TRUE (runMessagesUntil ([] { return findMenuWindow() != nullptr; }, timeoutMs));

    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (runMessagesUntil ([this] { return answer.has_value(); }, timeoutMs));
    EXPECT_EQ (answer, 0);
}

TEST_F (OnScreenMenuTest, NoAnswerAfterTheTargetWasDeleted)
{
    bool called = false;
    PopupMenuPresenter::show (menu, target.get(), [&called] (int) { called = true; });
    ASSERT_TRUE (runMessagesUntil ([] { return findMenuWindow() != nullptr; }, timeoutMs));

    auto* window = findMenuWindow();
    ASSERT_NE (window, nullptr);

    // JUCE keeps the menu open; choosing from it afterwards must not reach the deleted owner.
    target.reset();
    window->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    window->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (runMessagesUntil ([] { return findMenuWindow() == nullptr; }, timeoutMs));
    // An answer posted as the menu closed would come before this.
    auto handled = std::make_shared<bool> (false);
    // Posted messages are handled in order, so once this one has run, an earlier answer would have
    // too. The flag is shared by value so that it outlives the test if the wait times out.
    juce::MessageManager::callAsync ([handled] { *handled = true; });
    EXPECT_TRUE (runMessagesUntil ([handled] { return *handled; }, timeoutMs));
    EXPECT_FALSE (called);
}
