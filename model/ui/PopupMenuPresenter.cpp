#include "model/ui/PopupMenuPresenter.h"
#include "model/ui/MenuLookAndFeel.h"

namespace
{
class JucePopupMenuPresenter : public PopupMenuPresenter
{
protected:
    void present (juce::PopupMenu menu, juce::Component* target, ResultCallback onResult) override
    {
        // The menu refers to its look-and-feel without owning it: the callback keeps it until the
        // menu window is gone (JUCE deletes the window before it calls back).
        std::shared_ptr<juce::LookAndFeel> lookAndFeel (makeMenuLookAndFeel());
        menu.setLookAndFeel (lookAndFeel.get());

        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                            [lookAndFeel, onResult] (int itemId) mutable
                            {
                                lookAndFeel.reset();
                                onResult (itemId);
                            });
    }
};

PopupMenuPresenter* overridingPresenter = nullptr;

PopupMenuPresenter& presenterInUse()
{
    static JucePopupMenuPresenter jucePresenter;
    return overridingPresenter != nullptr ? *overridingPresenter : jucePresenter;
}
} // namespace

void PopupMenuPresenter::show (juce::PopupMenu menu, juce::Component* target, ResultCallback onResult)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const bool hasTarget = target != nullptr;
    juce::Component::SafePointer<juce::Component> watchedTarget (target);

    ResultCallback answer = [hasTarget, watchedTarget, onResult = std::move (onResult)] (int itemId)
    {
        if (onResult != nullptr && ! (hasTarget && watchedTarget == nullptr))
            onResult (itemId);
    };

    // JUCE opens no window for an empty menu and would never answer.
    if (menu.getNumItems() == 0)
    {
        answer (0);
        return;
    }

    presenterInUse().present (std::move (menu), target, std::move (answer));
}

PopupMenuPresenter::ScopedOverride::ScopedOverride (PopupMenuPresenter& presenter)
    : previous (overridingPresenter)
{
    overridingPresenter = &presenter;
}

PopupMenuPresenter::ScopedOverride::~ScopedOverride()
{
    overridingPresenter = previous;
}
