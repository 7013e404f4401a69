#pragma once

// What the global-settings window reports to the overlay that holds it.
constexpr int GLOBALS_CLOSE = 2222;  // its close box was clicked

class Global_Listener
{
public:
    virtual ~Global_Listener() = default;
    virtual void globalMessage (int code, int value) = 0;
};
