#pragma once

#include <juce_core/juce_core.h>

/** The instrument's 21 global parameters as the global-settings window shows them. Index k is
    byte k of the engine's global block and goes to the instrument as NRPN 1024 + k.

    Each row gives the name, the kind of row (an HlvContKind code: 0 menu, 1 toggle, 3 knob), the
    maximum (the minimum is always 0), the row's bounds in the window and the x of its label.
    Pure data; any thread.
*/
namespace GlobalParamTable
{
constexpr int numGlobals = 21;
constexpr int firstNrpn = 1024;
constexpr int hiddenPosition = -1000;  // a row placed here is never seen
constexpr int noLabel = hiddenPosition;

struct Row
{
    const char* name;
    int kind, maximum;
    int x, y, width, height;
    int labelX;  // noLabel: the row draws its own name, or has none
};

// The row of an index; an index outside 0-20 gets a hidden menu row of maximum 1 and no name.
const Row& getRow (int index);
}

juce::String getGlobalParamName (int index);
// The text of a stored value (a signed byte of the global block): the row's own text, or the
// value as a signed decimal number where the row lists none.
juce::String getGlobalValueText (int index, int value);
int getGlobalParamNrpn (int index);
int getGlobalParamKind (int index);
int getGlobalParamMax (int index);
int getGlobalParamMin (int index);
int getGlobalParamX (int index);
int getGlobalParamY (int index);
int getGlobalParamWidth (int index);
int getGlobalParamHeight (int index);
int getGlobalParamLabelX (int index);
