#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace juce { class Component; }

// Program categories (byte 377 of a program record) are 0 to 25.
constexpr int NUM_PROGRAM_CATEGORIES = 26;

// Value display types (the text rule of a parameter value) are 0 to 31.
constexpr int NUM_VALUE_DISPLAY_TYPES = 32;

/** The texts of parameter values, by display type, and the names of the program categories.

    Holds no state: every operation is static and may run on any thread. A value outside a list,
    or a display type outside 0 to 31, gives the empty text.

    The two menus are the GUI side (defined in model/ui/ParDesMenus.cpp); they run on the message
    thread and answer through a callback once the menu has closed. The callback is not called when
    `target` is deleted while the menu is open.
*/
class ParDes
{
public:
    static juce::String formatParameterValue (int displayType, int value);

    static juce::String getNoteName (int value);             // types 13 and 18: "C5", "C#5"
    static juce::String getModSourceName (int value);        // type 17
    static juce::String getModDestinationName (int value);   // type 7
    static juce::String getOscShapeName (int value);         // type 14
    static juce::String getSemitoneText (int value);         // type 16
    static juce::String getSerParMixText (int value);        // type 25: "S: 100 P: 27"
    static juce::String getCategoryName (int category);

    /** One item per value 0 to maximum, as formatParameterValue writes it; answers the chosen
        value, or -1 when the menu was dismissed. */
    static void showParameterValueMenu (juce::Component* target, int displayType, int maximum,
                                        std::function<void (int value)> onResult);

    /** The 26 category names; answers the chosen item id (category + 1, 1 to 26), or 0 when the
        menu was dismissed. */
    static void showCategoryMenu (juce::Component* target, std::function<void (int itemId)> onResult);
};
