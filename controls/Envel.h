#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HlvResor;

// What the last change message of an Envel means; the listener reads it back with getChangeCode.
enum EnvelChangeCode
{
    ENVEL_CHANGED = 1,    // a drag changed at least one value
    ENVEL_RELEASED = 66,  // 100 ms after a left-button release
    ENVEL_GRABBED = 67,   // a left press landed on a handle
    ENVEL_ZOOM = 100      // right-click, or a press while scaled below MIN_CLICK_SCALE
};

/** Graphical editor of one attack-decay-sustain-release envelope. Three handles are dragged:
    the attack peak (attack), the sustain segment (decay sideways, sustain up and down) and the
    release end (release). Unlike HlvCont it changes and redraws its own values while dragging,
    then tells its section panel through its change message. Message thread only.
*/
class Envel : public juce::Component,
              public juce::ChangeBroadcaster,
              private juce::Timer
{
public:
    enum Handle { noHandle = -1, attackPeak = 0, sustainSegment = 1, releaseEnd = 2 };

    explicit Envel (HlvResor& pictures);
    ~Envel() override;

    /** Sets attack (0), decay (1), sustain (2) or release (3). */
    void setSegment (int which, int value);
    void setValues (int attack, int decay, int sustain, int release);
    void setScale (float newScale)  { scale = newScale; updateGeometry(); repaint(); }
    float getScale() const          { return scale; }

    void updateGeometry();
    int hitTestHandle (int x, int y) const;

    int getChangeCode() const { return changeCode; }
    int getAttack() const     { return (int) attack; }
    int getDecay() const      { return (int) decay; }
    int getSustain() const    { return (int) sustain; }
    int getRelease() const    { return (int) release; }
    const juce::Path& getOutline() const { return outline; }

    int tag = 0;  // the creating section's index, passed back with a zoom request

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override { updateGeometry(); }

private:
    static constexpr float unit = 58.0f / 127.0f;  // pixels per value step
    static constexpr float curveHeight = 64.0f;
    static constexpr float left = 12.0f;
    static constexpr float top = 8.0f;
    static constexpr int sustainMaximum = 127;
    static constexpr int timeMaximum = 127;
    static constexpr float pixelsPerUnit = 1.5f;

    void timerCallback() override;
    void announce (int code);
    bool dragTime (int x);
    bool dragSustain (int y);
    bool isInBox (int x, int y, float xFrom, float xTo, float yCentre) const;

    HlvResor& pictures;
    int changeCode = 0;
    float attack = 30, decay = 30, sustain = 30, release = 30;
    float scale = 1.0f;
    juce::Path outline;
    float cornerX[5] {}, cornerY[5] {};
    float startValues[4] {};
    bool grabbed = false;
    int handle = noHandle;
    int pressY = 0, pressX = 0;
    // Kept across presses: a drag event at the previous drag's x counts as no sideways movement.
    int lastX = std::numeric_limits<int>::min(), lastY = std::numeric_limits<int>::min();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Envel)
};
