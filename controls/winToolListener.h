#pragma once

class WinMovCan;

// Told when a button of a window-control strip is clicked, with its code (WINMOV_...).
// The listener may delete the strip from inside the call.
class winToolListener
{
public:
    virtual ~winToolListener() = default;
    virtual void winToolClicked (WinMovCan* strip, int code) = 0;
};
