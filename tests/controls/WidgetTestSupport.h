#pragma once

#include "engine/EngineListeners.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

// Drives widgets through the mouse handlers with real mouse events, and records what they report.
namespace WidgetTestSupport
{
/** Sends mouse events to one component as JUCE would: positions in component pixels, the button
    held from the press to the release (JUCE reports the released button in mouseUp). */
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& target) : component (target) {}

    void down (float x, float y, bool right = false)
    {
        buttons = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        downPosition = { x, y };
        downTime = juce::Time::getCurrentTime();
        component.mouseDown (make (x, y, buttons));
    }

    void drag (float x, float y)  { component.mouseDrag (make (x, y, buttons)); }
    void up (float x, float y)    { component.mouseUp (make (x, y, buttons)); }
    void move (float x, float y)  { component.mouseMove (make (x, y, 0)); }
    void enter (float x, float y) { component.mouseEnter (make (x, y, 0)); }
    void exit (float x, float y)  { component.mouseExit (make (x, y, 0)); }

    void click (float x, float y, bool right = false)
    {
        down (x, y, right);
        up (x, y);
    }

    void wheel (float deltaY)
    {
        juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        component.mouseWheelMove (make (1, 1, 0), details);
    }

private:
    juce::MouseEvent make (float x, float y, int modifierFlags) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y },
                                 juce::ModifierKeys (modifierFlags), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, juce::Time::getCurrentTime(),
                                 downPosition, downTime, 1, false);
    }

    juce::Component& component;
    int buttons = 0;
    juce::Point<float> downPosition;
    juce::Time downTime;
};

/** Stands in for the processor: keeps every parameter change a control asks for. */
struct RecordingCable : public CableListener
{
    struct Call { int parameterId, value; bool endGestureNow, sendNrpn, postEvent; };

    void cableValueChanged (int parameterId, int value, bool endGestureNow, bool sendNrpn, bool postEvent) override
    {
        calls.push_back ({ parameterId, value, endGestureNow, sendNrpn, postEvent });
    }

    int lastValue() const { return calls.empty() ? -1 : calls.back().value; }

    std::vector<Call> calls;
};

/** Counts the change messages of one broadcaster, delivered at once with deliver(). */
struct ChangeCounter : public juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    int deliver()
    {
        broadcaster.dispatchPendingMessages();
        return count;
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

/** Counts the repaints a visible component asks for, through its cached-image slot. */
struct RepaintCounter : public juce::CachedComponentImage
{
    static RepaintCounter& attachTo (juce::Component& component)
    {
        auto* counter = new RepaintCounter();
        component.setVisible (true);
        component.setCachedComponentImage (counter);  // the component owns it
        counter->count = 0;
        return *counter;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                          { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}

    int count = 0;
};

/** Runs the message loop (timers, async messages) for about the given time. */
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** The component as it paints itself, into a fresh ARGB image of its size. */
inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}
}
