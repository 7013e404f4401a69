/*
 * Copies each shown menu into a plain item list and holds its callback back, so nothing runs until
 * answer() passes on an id, which choose() looks up by text.
 */
#include "tests/common/ScriptedMenuPresenter.h"
#include <gtest/gtest.h>

ScriptedMenuPresenter::ScriptedMenuPresenter() : scope (*this) {}

void ScriptedMenuPresenter::present (juce::PopupMenu menu, juce::Component* target, ResultCallback onResult)
{
    EXPECT_FALSE (isMenuOpen()) << "a menu was shown while another was still open";

    ++numShown;
    lastTarget = target;
    items.clear();

    // The iterator is not recursive, so entries inside submenus are not recorded.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
    }

    pendingAnswer = std::move (onResult);
}

juce::StringArray ScriptedMenuPresenter::getItemTexts() const
{
    juce::StringArray texts;

    for (auto& item : items)
        texts.add (item.text);

    return texts;
}

void ScriptedMenuPresenter::answer (int itemId)
{
    ASSERT_TRUE (isMenuOpen()) << "no menu to answer";
    auto callback = std::move (pendingAnswer);
    // Cleared before the call: the callback may show another menu, whose own callback must
    // survive.
    pendingAnswer = nullptr;
    callback (itemId);
}

void ScriptedMenuPresenter::choose (const juce::String& text)
{
    for (auto& item : items)
    {
        if (item.text == text)
        {
            answer (item.id);
            // The callback may have refilled items through present(), so the loop must not
            // continue.
            return;
        }
    }

    ADD_FAILURE() << "the menu has no item \"" << text << "\"";
}
