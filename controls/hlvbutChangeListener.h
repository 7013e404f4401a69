#pragma once

class HlvBut;

// Told when an HlvBut is clicked. The listener may delete the button from inside the call.
class hlvbutChangeListener
{
public:
    virtual ~hlvbutChangeListener() = default;
    virtual void hlvButClicked (HlvBut* button) = 0;
};
