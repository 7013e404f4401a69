#pragma once

#include "controls/ClickListeners.h"
#include "controls/LazyPicture.h"
#include "controls/winToolListener.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The button a window-control strip reports.
enum WinMovCode
{
    WINMOV_MINIMISE = 120,
    WINMOV_FULLSCREEN = 121,
    WINMOV_CLOSE = 122
};

/** A strip of window buttons drawn from one picture: minimise, full screen and close (built with
    true, true), or close alone (false, false). It highlights the button under the mouse and
    reports a click as a code to its listeners, the last added first; what the code does to a
    window is the listener's business. Mixed flags give a strip that draws and reports nothing.
    Message thread only.
*/
class WinMovCan : public juce::Component
{
public:
    WinMovCan (bool threeButtons, bool withMaximise);

    void addListener (winToolListener* listener);
    void notifyListeners (int code);

    bool isHighlighted (int code) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    bool isThreeButtonStrip() const { return threeButtons && withMaximise; }
    bool isCloseStrip() const       { return ! threeButtons && ! withMaximise; }
    int zoneCode (int x) const;
    void highlight (int code);

    static constexpr int leftZoneEnd = 20, rightZoneStart = 37;

    ClickListeners<winToolListener> listeners;
    int pressCode = 0;
    LazyPicture buttonsPicture { "WindowButtonsPicture" };
    bool hover[3] = { false, false, false };
    const bool threeButtons;
    const bool withMaximise;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WinMovCan)
};
