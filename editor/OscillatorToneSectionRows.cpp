/*
 * Lays out the controls of seven panel sections as constant tables and wraps each table in a
 * SectionContents object. A row holds a parameter number, a caption, x, y, width and height, the
 * lowest and highest value, the kind of control and the style of its value text. A row's place in
 * its table is its control number, which is separate from both its parameter number and its
 * position on the panel. The tables are private to this file, so the objects at the end are the
 * way to them; the oscillators' object also takes the heights of the shape icons.
 */
#include "editor/SectionRowStyles.h"
#include "editor/SectionRows.h"

// The oscillators and the tone sections around them: character, filter route, feedback,
// distortion, external input and miscellaneous.

using namespace SectionRowStyles;

namespace
{
// Fourteen groups of four controls, one per oscillator (control 4 g + oscillator - 1), then
// five single controls. Most rows lie 68 pixels apart; the odd y values of some menus and of
// oscillator 3's Note Reset are the panel's own.
constexpr ControlRow oscillatorRows[] {
    { 0,    "Pitch",          0,   40,  65,  65, 0, 120, knob,   note },  // control 0
    { 1,    "Pitch",          0,   108, 65,  65, 0, 120, knob,   note },
    { 2,    "Pitch",          0,   176, 65,  65, 0, 120, knob,   note },
    { 3,    "Pitch",          0,   244, 65,  65, 0, 120, knob,   note },
    { 4,    "Fine",           68,  40,  65,  65, 0, 100, knob,   fine },  // control 4
    { 5,    "Fine",           68,  108, 65,  65, 0, 100, knob,   fine },
    { 6,    "Fine",           68,  176, 65,  65, 0, 100, knob,   fine },
    { 7,    "Fine",           68,  244, 65,  65, 0, 100, knob,   fine },
    { 8,    "Level",          138, 40,  61,  65, 0, 127, knob,   plain },  // control 8
    { 9,    "Level",          138, 108, 61,  65, 0, 127, knob,   plain },
    { 10,   "Level",          138, 176, 61,  65, 0, 127, knob,   plain },
    { 11,   "Level",          138, 244, 61,  65, 0, 127, knob,   plain },
    { 12,   "Shape",          200, 71,  72,  36, 0, 32,  menu,   oscShape },  // control 12
    { 13,   "Shape",          200, 139, 72,  36, 0, 32,  menu,   oscShape },
    { 14,   "Shape",          200, 207, 72,  36, 0, 32,  menu,   oscShape },
    { 15,   "Shape",          200, 275, 72,  36, 0, 32,  menu,   oscShape },
    { 28,   "Shape Mod",      274, 40,  65,  65, 0, 127, knob,   shapeMod },  // control 16
    { 29,   "Shape Mod",      274, 108, 65,  65, 0, 127, knob,   shapeMod },
    { 30,   "Shape Mod",      274, 176, 65,  65, 0, 127, knob,   shapeMod },
    { 31,   "Shape Mod",      274, 244, 65,  65, 0, 127, knob,   shapeMod },
    { 16,   "Wave L",         344, 71,  64,  34, 0, 11,  menu,   wave },  // control 20
    { 17,   "Wave L",         344, 137, 64,  34, 0, 11,  menu,   wave },
    { 18,   "Wave L",         344, 207, 64,  34, 0, 11,  menu,   wave },
    { 19,   "Wave L",         344, 275, 64,  34, 0, 11,  menu,   wave },
    { 24,   "Wave R",         412, 71,  64,  34, 0, 11,  menu,   wave },  // control 24
    { 25,   "Wave R",         412, 137, 64,  34, 0, 11,  menu,   wave },
    { 26,   "Wave R",         412, 207, 64,  34, 0, 11,  menu,   wave },
    { 27,   "Wave R",         412, 275, 64,  34, 0, 11,  menu,   wave },
    { 32,   "FM",             480, 40,  65,  65, 0, 255, knob,   plain },  // control 28
    { 33,   "FM",             480, 108, 65,  65, 0, 255, knob,   plain },
    { 34,   "FM",             480, 176, 65,  65, 0, 255, knob,   plain },
    { 35,   "FM",             480, 244, 65,  65, 0, 255, knob,   plain },
    { 36,   "AM",             548, 40,  65,  65, 0, 255, knob,   plain },  // control 32
    { 37,   "AM",             548, 108, 65,  65, 0, 255, knob,   plain },
    { 38,   "AM",             548, 176, 65,  65, 0, 255, knob,   plain },
    { 39,   "AM",             548, 244, 65,  65, 0, 255, knob,   plain },
    { 44,   "Slop",           616, 40,  65,  65, 0, 127, knob,   plain },  // control 36
    { 45,   "Slop",           616, 108, 65,  65, 0, 127, knob,   plain },
    { 46,   "Slop",           616, 176, 65,  65, 0, 127, knob,   plain },
    { 47,   "Slop",           616, 244, 65,  65, 0, 127, knob,   plain },
    { 48,   "Glide",          684, 40,  65,  65, 0, 127, knob,   plain },  // control 40
    { 49,   "Glide",          684, 108, 65,  65, 0, 127, knob,   plain },
    { 50,   "Glide",          684, 176, 65,  65, 0, 127, knob,   plain },
    { 51,   "Glide",          684, 244, 65,  65, 0, 127, knob,   plain },
    { 52,   "Sync",           752, 43,  95,  20, 0, 1,   toggle, onOff },  // control 44
    { 53,   "Sync",           752, 111, 95,  20, 0, 1,   toggle, onOff },
    { 54,   "Sync",           752, 179, 95,  20, 0, 1,   toggle, onOff },
    { 55,   "Sync",           752, 247, 95,  20, 0, 1,   toggle, onOff },
    { 56,   "Key On/Off",     752, 66,  95,  20, 0, 1,   toggle, onOff },  // control 48
    { 57,   "Key On/Off",     752, 134, 95,  20, 0, 1,   toggle, onOff },
    { 58,   "Key On/Off",     752, 202, 95,  20, 0, 1,   toggle, onOff },
    { 59,   "Key On/Off",     752, 270, 95,  20, 0, 1,   toggle, onOff },
    { 60,   "Note Reset",     752, 89,  95,  20, 0, 1,   toggle, onOff },  // control 52
    { 61,   "Note Reset",     752, 157, 95,  20, 0, 1,   toggle, onOff },
    { 62,   "Note Reset",     752, 229, 95,  20, 0, 1,   toggle, onOff },
    { 63,   "Note Reset",     752, 293, 95,  20, 0, 1,   toggle, onOff },
    { 40,   "Osc 1 Sub",      868, 40,  65,  65, 0, 127, knob,   plain },  // control 56
    { 72,   "Glide Mode",     852, 139, 90,  34, 0, 3,   menu,   glideMode },
    { 73,   "Glide On/Off",   848, 111, 95,  20, 0, 1,   toggle, onOff },
    { 74,   "P. B. Range Up", 852, 229, 90,  34, 0, 24,  menu,   semitones },
    { 75,   "P. B. Range Dn", 852, 275, 90,  34, 0, 24,  menu,   semitones },
};

// Each icon sits above its oscillator's Shape menu.
constexpr int shapeIconYs[] { 30, 98, 166, 234 };

// Rows follow the parameter numbers 76 to 80, not the screen: control 0, Air, is the right knob of
// the upper line. Knobs stand 68 pixels apart, and the upper pair is shifted by half of that, 34,
// to sit between the lower three: 23 + 34 = 57 and 91 + 34 = 125.
constexpr ControlRow characterRows[] {
    { 76, "Air",      125, 40,  65, 65, 0, 127, knob, plain },
    { 77, "Girth",    57,  40,  65, 65, 0, 127, knob, plain },
    { 78, "Hack",     159, 108, 65, 65, 0, 127, knob, plain },
    { 79, "Decimate", 23,  108, 65, 65, 0, 127, knob, plain },
    { 80, "Drive",    91,  108, 65, 65, 0, 127, knob, plain },
};

// Norm BP stands midway below the other two: (56 + 124) / 2 = 90. Filter Route is a knob although
// it has only the four values 0 to 3, so its filterRoute style matters for telling them apart.
constexpr ControlRow filterRouteRows[] {
    { 86, "Ser/Par Mix",  56, 40,  65, 65, 0, 127, knob, serParMix },
    { 85, "Filter Route", 124, 40, 65, 65, 0, 3,   knob, filterRoute },
    { 98, "Norm BP",      90, 108, 65, 65, 0, 127, knob, plain },
};

// The amount is bipolar on the instrument, so it shows value - 127 like the other amounts.
constexpr ControlRow feedbackRows[] {
    { 101, "Amount", 28, 40,  65, 65, 0, 254, knob, centred },
    { 102, "Tune",   28, 108, 65, 65, 0, 48,  knob, plain },
};

// A single control still needs an array, because listOf is given a whole table here as for the
// other sections.
constexpr ControlRow distortionRows[] {
    { 274, "Amount", 28, 72, 65, 65, 0, 127, knob, plain },
};

// The character section's pattern upside down: three knobs above at x = 23, 91 and 159, two below
// at 57 and 125. Parameters 41 to 43 fall in a gap of the oscillator table, between Osc 1 Sub at
// 40 and oscillator 1's Slop at 44, so they must not be taken for oscillator rows.
constexpr ControlRow externalInRows[] {
    { 84, "Env FOL Rel",  125, 108, 65, 65, 0, 127, knob, plain },
    { 83, "Env FOL Atk",  57,  108, 65, 65, 0, 164, knob, plain },
    { 43, "Gate Thresh.", 159, 40,  65, 65, 0, 127, knob, plain },
    { 41, "Input Level",  23,  40,  65, 65, 0, 127, knob, plain },
    { 42, "Input Gain",   91,  40,  65, 65, 0, 127, knob, plain },
};

// The rows are 46 pixels apart: 40, 86 and 132. The highest value is included in the range, so Key
// Mode has four choices, 0 to 3, and Gate Source six, 0 to 5.
constexpr ControlRow miscellaneousRows[] {
    { 277, "Key Mode",    74, 40,  100, 32, 0, 3, menu,   keyPriority },
    { 278, "Retrigger",   90, 86,  64,  32, 0, 1, button, onOff },
    { 279, "Gate Source", 74, 132, 100, 32, 0, 5, menu,   gateSource },
};
} // namespace

// The icon heights are kept apart from the rows: each is 41 pixels less than the y of its
// oscillator's Shape menu, as in 71 - 41 = 30 and 275 - 41 = 234. Moving a Shape row means
// changing its icon height as well. The tables are constexpr and so are ready before these objects
// are built.
const SectionContents oscillatorsContents = withShapeIcons (listOf (oscillatorRows), listOf (shapeIconYs));
const SectionContents characterContents = controlsOnly (listOf (characterRows));
// Control and parameter order differ here: control 0 is parameter 86 and control 1 is parameter
// 85, so one cannot be worked out from the other by adding an offset.
const SectionContents filterRouteContents = controlsOnly (listOf (filterRouteRows));
// With the centred style the amount's ends read as 0 - 127 = -127 and 254 - 127 = 127, and the
// stored value 127 reads as 0.
const SectionContents feedbackContents = controlsOnly (listOf (feedbackRows));
const SectionContents distortionContents = controlsOnly (listOf (distortionRows));
const SectionContents externalInContents = controlsOnly (listOf (externalInRows));
// A const object at namespace scope is local to its file in C++ unless declared extern, so a new
// section needs such a declaration before other files can use it.
const SectionContents miscellaneousContents = controlsOnly (listOf (miscellaneousRows));
