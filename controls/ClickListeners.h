#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The listeners a clickable control tells of its clicks, the last added first and each once.
    There is no removal: a listener outlives the control. A listener may delete the control from
    inside its call (CANCEL closing its box), so a call walks a copy and stops once it is gone. */
template <typename Listener>
class ClickListeners
{
public:
    void add (Listener* listener)
    {
        const juce::ScopedLock sl (lock);
        listeners.addIfNotAlreadyThere (listener);
    }

    /** Calls call (listener) for each listener until one of them deletes control. */
    template <typename Call>
    void callFrom (juce::Component& control, Call&& call) const
    {
        const auto toCall = listeners;
        const juce::Component::SafePointer<juce::Component> alive (&control);

        for (int i = toCall.size(); --i >= 0;)
        {
            call (*toCall.getUnchecked (i));
            if (alive == nullptr)
                return;
        }
    }

private:
    juce::Array<Listener*> listeners;
    juce::CriticalSection lock;
};
