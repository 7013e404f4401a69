#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** Shows every popup menu of the plug-in, asynchronously: the answer is the chosen item id, or 0
    when the menu was dismissed (menu item ids are therefore 1 and up).

    By default the menu appears through JUCE, attached to its target, with its own look-and-feel
    from makeMenuLookAndFeel. A test installs a presenter of its own with ScopedOverride to read the
    built menu and answer it. Message thread only.
*/
class PopupMenuPresenter
{
public:
    using ResultCallback = std::function<void (int itemId)>;

    virtual ~PopupMenuPresenter() = default;

    /** Shows the menu through the presenter in use. onResult is not called when target is deleted
        while the menu is open; a menu without items is answered at once with 0. */
    static void show (juce::PopupMenu menu, juce::Component* target, ResultCallback onResult);

    /** Makes `presenter` show every menu for as long as this object lives. */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (PopupMenuPresenter& presenter);
        ~ScopedOverride();

    private:
        PopupMenuPresenter* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
    };

protected:
    /** Shows the menu and calls onResult once, with the chosen item id or 0. */
    virtual void present (juce::PopupMenu menu, juce::Component* target, ResultCallback onResult) = 0;
};
