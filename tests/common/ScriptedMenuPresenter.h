#pragma once

#include "model/ui/PopupMenuPresenter.h"

/** Stands in for the on-screen popup menus while it lives: keeps the last menu shown, its target
    and its answer callback, so that a test can read the items and answer as a user would. */
class ScriptedMenuPresenter : public PopupMenuPresenter
{
public:
    struct Item
    {
        int id;
        juce::String text;
        bool enabled, ticked;
    };

    ScriptedMenuPresenter();

    int getNumMenusShown() const                 { return numShown; }
    bool isMenuOpen() const                      { return pendingAnswer != nullptr; }
    juce::Component* getLastTarget() const       { return lastTarget; }
    const std::vector<Item>& getItems() const    { return items; }
    juce::StringArray getItemTexts() const;

    /** Answers the open menu with an item id (0 dismisses it). */
    void answer (int itemId);
    /** Answers the open menu with the id of the first item showing `text`. */
    void choose (const juce::String& text);
    void dismiss()                               { answer (0); }

protected:
    void present (juce::PopupMenu menu, juce::Component* target, ResultCallback onResult) override;

private:
    ScopedOverride scope;
    int numShown = 0;
    juce::Component* lastTarget = nullptr;
    std::vector<Item> items;
    ResultCallback pendingAnswer;
};
