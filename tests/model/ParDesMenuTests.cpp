/*
 * Drives the popup menus of ParDes without showing any, and checks the colours of the menu look. A
 * test opens a menu, inspects the items caught by the scripted presenter, then chooses or
 * dismisses, and the callback leaves its result in the fixture. The two kinds of menu answer
 * differently: a value menu gives the value or -1, a category menu the item id or 0.
 */
#include "model/ParDes.h"
#include "model/ui/MenuLookAndFeel.h"
#include "tests/common/ScriptedMenuPresenter.h"
#include <gtest/gtest.h>
#include <optional>

namespace
{
class ParDesMenuTest : public ::testing::Test
{
protected:
    // Not handed to ParDes anywhere; its being alive during the test is what lets it receive the
    // menus.
    ScriptedMenuPresenter menus;
    juce::Component target;
    // Optional, so that "not answered yet" differs from the real answers 0 and -1.
    std::optional<int> answer;

    // The callback writes through the fixture pointer and must not be called after the test has
    // ended.
    std::function<void (int)> recordAnswer()   { return [this] (int result) { answer = result; }; }
};
} // namespace

TEST_F (ParDesMenuTest, ValueMenuListsEveryValueAndAnswersTheChosenOne)
{
    // The third argument is the highest value, so 3 gives four items, for the values 0 to 3.
    ParDes::showParameterValueMenu (&target, 26, 3, recordAnswer());

    ASSERT_TRUE (menus.isMenuOpen());
    EXPECT_EQ (menus.getLastTarget(), &target);
    EXPECT_EQ (menus.getItemTexts(), juce::StringArray ({ "Flt 1", "Filt 2", " F1 + F2", "Osc Split" }));

    for (size_t i = 0; i < menus.getItems().size(); ++i)
    {
        // Ids are one above the value because JUCE reports 0 for a dismissed menu; "Osc Split" has
        // id 4 and answers 3.
        EXPECT_EQ (menus.getItems()[i].id, (int) i + 1);
        EXPECT_TRUE (menus.getItems()[i].enabled);
        EXPECT_FALSE (menus.getItems()[i].ticked);
    }

    EXPECT_FALSE (answer.has_value());
    menus.choose ("Osc Split");
    EXPECT_EQ (answer, 3);
}

TEST_F (ParDesMenuTest, DismissedValueMenuAnswersMinusOne)
{
    ParDes::showParameterValueMenu (&target, 26, 3, recordAnswer());
    menus.dismiss();
    EXPECT_EQ (answer, -1);
}

TEST_F (ParDesMenuTest, ValuesWithoutTextStillGetTheirItems)
{
    // Type 12 has texts for 0 and 1 only, yet the menu still needs 128 items so that ids and
    // values stay in step.
    ParDes::showParameterValueMenu (&target, 12, 127, recordAnswer());

    const auto texts = menus.getItemTexts();
    ASSERT_EQ (texts.size(), 128);
    EXPECT_EQ (texts[0], "OFF");
    EXPECT_EQ (texts[1], "ON");

    for (int i = 2; i < texts.size(); ++i)
        EXPECT_EQ (texts[i], "") << i;

    // The blank items cannot be told apart by text, so this one is picked by id.
    menus.answer (100);
    EXPECT_EQ (answer, 99);
}

TEST_F (ParDesMenuTest, ValueMenuWithoutValuesAnswersDismissedAtOnce)
{
    // A highest value of -1 leaves nothing to list: no menu opens, and the callback runs before
    // the call returns.
    ParDes::showParameterValueMenu (&target, 0, -1, recordAnswer());

    EXPECT_EQ (menus.getNumMenusShown(), 0);
    EXPECT_EQ (answer, -1);
}

TEST_F (ParDesMenuTest, CategoryMenuAnswersTheItemId)
{
    ParDes::showCategoryMenu (&target, recordAnswer());

    const auto texts = menus.getItemTexts();
    ASSERT_EQ (texts.size(), 26);
    EXPECT_EQ (texts[0], "- Not Assigned -");
    EXPECT_EQ (texts[25], "Arpeggiator");

    for (int category = 0; category < texts.size(); ++category)
    {
        EXPECT_EQ (texts[category], ParDes::getCategoryName (category));
        EXPECT_EQ (menus.getItems()[(size_t) category].id, category + 1);
    }

    menus.choose ("Keys");
    // The id comes back unchanged, so a caller subtracts 1 to get the category: "Keys" is category
    // 1 with id 2.
    EXPECT_EQ (answer, 2);

    ParDes::showCategoryMenu (&target, recordAnswer());
    menus.dismiss();
    // The earlier answer was 2, so reading 0 proves that dismissing called back too.
    EXPECT_EQ (answer, 0);
}

TEST_F (ParDesMenuTest, NoAnswerReachesAMenuWhoseTargetWasDeleted)
{
    auto doomed = std::make_unique<juce::Component>();
    bool called = false;
    ParDes::showCategoryMenu (doomed.get(), [&called] (int) { called = true; });

    // Deleting the target while its menu is open must suppress the callback, which could otherwise
    // reach into things that went with it. A null target, as in the next test, is a different case
    // and does get its answer.
    doomed.reset();
    menus.choose ("Keys");
    EXPECT_FALSE (called);
}

TEST_F (ParDesMenuTest, MenuWithoutTargetStillAnswers)
{
    ParDes::showParameterValueMenu (nullptr, 3, 2, recordAnswer());
    menus.choose ("2 Octaves");
    EXPECT_EQ (answer, 1);
}

TEST (MenuLookAndFeel, WhiteOnBlackWithGreyHighlight)
{
    std::unique_ptr<juce::LookAndFeel_V2> lookAndFeel (makeMenuLookAndFeel());

    // Values are ARGB with the alpha first, so ff at the front means fully opaque.
    EXPECT_EQ (lookAndFeel->findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff000000u);
    EXPECT_EQ (lookAndFeel->findColour (juce::PopupMenu::textColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (lookAndFeel->findColour (juce::PopupMenu::headerTextColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (lookAndFeel->findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xff808080u);
    EXPECT_EQ (lookAndFeel->findColour (juce::PopupMenu::highlightedTextColourId).getARGB(), 0xffffffffu);
}
