#pragma once

// Told by an HlvCont about a click that does not edit: a right-click, or any click while the
// panel is scaled below MIN_CLICK_SCALE. The argument is the control's parameter id.
class HlvContListener
{
public:
    virtual ~HlvContListener() = default;
    virtual void hlvContClicked (int clickCode) = 0;
};
