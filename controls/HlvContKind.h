#pragma once

// How an HlvCont draws and edits its value. Other codes draw nothing and react to nothing.
enum HlvContKind
{
    HLVCONT_MENU = 0,          // value text on a bar; a click opens the value menu
    HLVCONT_TOGGLE = 1,        // lamp with caption beside it; a click on the lamp toggles 0/1
    HLVCONT_KNOB = 3,          // knob from the knob strip; drag and wheel
    HLVCONT_SLIDER = 4,        // no drawing; vertical drag sets the value by position
    HLVCONT_CLICK_TOGGLE = 5,  // no drawing; any click toggles 0/1
    HLVCONT_DRAG = 9,          // no drawing; a press arms a drag that changes nothing
    HLVCONT_SWITCH3 = 12,      // two lamps: off, left (1) or right (2)
    HLVCONT_BUTTON = 101       // lamp centred at the top, caption below
};

// Below this panel scale a click does not edit: it asks the section to zoom instead.
constexpr float MIN_CLICK_SCALE = 0.6f;
