/*
 * Lays out the delay, LFO and modulation sections as constant tables, then turns each table into
 * the SectionContents object for its section. A row gives the parameter number, the caption, the
 * left, top, width and height, the lowest and highest value, the kind of control and the style of
 * its value text. A row's place in its table is its control number, so inserting, removing or
 * moving one renumbers the controls after it. Only the four contents objects stand outside the
 * unnamed namespace.
 */
#include "editor/SectionRowStyles.h"
#include "editor/SectionRows.h"

// The grid-shaped sections: four delay lines and four LFOs, one column each (205 pixels apart),
// and the sixteen modulation slots, eight to a section, four to a row. In every grid the
// controls come in groups, one per column or slot, so control 4 g + column (8 g + slot in the
// modulation sections) edits the group's first parameter plus the column or slot.

using namespace SectionRowStyles;

namespace
{
// The LFO and modulation-slot destinations are parameters of 0..98 on the instrument; a menu
// reaching further would send values the instrument does not take and show the host a value
// above its maximum.
constexpr int lfoModDestinationMax = 98;

// The modulation amounts are 61 high (not 65 like the other knobs) so that the lower row ends at
// the section's bottom edge instead of 4 pixels past it; the knob is drawn the same, its texts
// sit 2 pixels higher.

constexpr ControlRow delayRows[] {
    { 103,  "Time",           8,   40,  65,  65, 0, 255, knob,   plain },  // control 0
    { 104,  "Time",           213, 40,  65,  65, 0, 255, knob,   plain },
    { 105,  "Time",           418, 40,  65,  65, 0, 255, knob,   plain },
    { 106,  "Time",           623, 40,  65,  65, 0, 255, knob,   plain },
    { 107,  "Time Sync",      68,  180, 80,  36, 0, 11,  menu,   delaySync },  // control 4
    { 108,  "Time Sync",      273, 180, 80,  36, 0, 11,  menu,   delaySync },
    { 109,  "Time Sync",      478, 180, 80,  36, 0, 11,  menu,   delaySync },
    { 110,  "Time Sync",      683, 180, 80,  36, 0, 11,  menu,   delaySync },
    { 111,  "Amount",         76,  40,  65,  65, 0, 127, knob,   plain },  // control 8
    { 112,  "Amount",         281, 40,  65,  65, 0, 127, knob,   plain },
    { 113,  "Amount",         486, 40,  65,  65, 0, 127, knob,   plain },
    { 114,  "Amount",         691, 40,  65,  65, 0, 127, knob,   plain },
    { 115,  "Feedback",       42,  108, 65,  65, 0, 127, knob,   plain },  // control 12
    { 116,  "Feedback",       247, 108, 65,  65, 0, 127, knob,   plain },
    { 117,  "Feedback",       452, 108, 65,  65, 0, 127, knob,   plain },
    { 118,  "Feedback",       657, 108, 65,  65, 0, 127, knob,   plain },
    { 119,  "Sync",           20,  180, 30,  20, 0, 1,   toggle, onOff },  // control 16
    { 120,  "Sync",           225, 180, 30,  20, 0, 1,   toggle, onOff },
    { 121,  "Sync",           430, 180, 30,  20, 0, 1,   toggle, onOff },
    { 122,  "Sync",           635, 180, 30,  20, 0, 1,   toggle, onOff },
    { 123,  "LP Freq",        8,   220, 65,  65, 0, 127, knob,   plain },  // control 20
    { 124,  "LP Freq",        213, 220, 65,  65, 0, 127, knob,   plain },
    { 125,  "LP Freq",        418, 220, 65,  65, 0, 127, knob,   plain },
    { 126,  "LP Freq",        623, 220, 65,  65, 0, 127, knob,   plain },
    { 127,  "HP Freq",        76,  220, 65,  65, 0, 127, knob,   plain },  // control 24
    { 128,  "HP Freq",        281, 220, 65,  65, 0, 127, knob,   plain },
    { 129,  "HP Freq",        486, 220, 65,  65, 0, 127, knob,   plain },
    { 130,  "HP Freq",        691, 220, 65,  65, 0, 127, knob,   plain },
    { 135,  "Pan",            112, 108, 65,  65, 0, 127, knob,   plain },  // control 28
    { 136,  "Pan",            317, 108, 65,  65, 0, 127, knob,   plain },
    { 137,  "Pan",            522, 108, 65,  65, 0, 127, knob,   plain },
    { 138,  "Pan",            727, 108, 65,  65, 0, 127, knob,   plain },
    { 142,  "Buffer Length",  657, 294, 80,  36, 0, 1,   menu,   longShort },  // control 32
};

// The 36 rows run through parameters 143 to 178 without a gap, so here the control number is also
// the parameter minus 143. The third LFO's Slew, for example, is control 4 * 7 + 2 = 30: parameter
// 171 + 2 = 173, at x = 14 + 2 * 205 = 424. The group order follows the parameters, not the
// screen: the Sync and Note Reset toggles are controls 20 to 27 but sit at the top. They are 20
// high and start at 40 and 60, so they touch without overlapping.
constexpr ControlRow lfoRows[] {
    { 143,  "Frequency",      14,  86,  65,  65, 0, 255, knob,   plain },  // control 0
    { 144,  "Frequency",      219, 86,  65,  65, 0, 255, knob,   plain },
    { 145,  "Frequency",      424, 86,  65,  65, 0, 255, knob,   plain },
    { 146,  "Frequency",      629, 86,  65,  65, 0, 255, knob,   plain },
    { 147,  "Frequency Sync", 22,  218, 118, 34, 0, 15,  menu,   lfoSync },  // control 4
    { 148,  "Frequency Sync", 227, 218, 118, 34, 0, 15,  menu,   lfoSync },
    { 149,  "Frequency Sync", 432, 218, 118, 34, 0, 15,  menu,   lfoSync },
    { 150,  "Frequency Sync", 637, 218, 118, 34, 0, 15,  menu,   lfoSync },
    { 151,  "Shape",          22,  257, 118, 34, 0, 7,   menu,   lfoShape },  // control 8
    { 152,  "Shape",          227, 257, 118, 34, 0, 7,   menu,   lfoShape },
    { 153,  "Shape",          432, 257, 118, 34, 0, 7,   menu,   lfoShape },
    { 154,  "Shape",          637, 257, 118, 34, 0, 7,   menu,   lfoShape },
    { 155,  "Amount",         82,  86,  65,  65, 0, 127, knob,   plain },  // control 12
    { 156,  "Amount",         287, 86,  65,  65, 0, 127, knob,   plain },
    { 157,  "Amount",         492, 86,  65,  65, 0, 127, knob,   plain },
    { 158,  "Amount",         697, 86,  65,  65, 0, 127, knob,   plain },
    { 159,  "Destination",    22,  296, 118, 34, 0, lfoModDestinationMax, menu,   destination },  // control 16
    { 160,  "Destination",    227, 296, 118, 34, 0, lfoModDestinationMax, menu,   destination },
    { 161,  "Destination",    432, 296, 118, 34, 0, lfoModDestinationMax, menu,   destination },
    { 162,  "Destination",    637, 296, 118, 34, 0, lfoModDestinationMax, menu,   destination },
    { 163,  "Sync",           38,  40,  120, 20, 0, 1,   toggle, onOff },  // control 20
    { 164,  "Sync",           243, 40,  120, 20, 0, 1,   toggle, onOff },
    { 165,  "Sync",           448, 40,  120, 20, 0, 1,   toggle, onOff },
    { 166,  "Sync",           653, 40,  120, 20, 0, 1,   toggle, onOff },
    { 167,  "Note Reset",     38,  60,  120, 20, 0, 1,   toggle, onOff },  // control 24
    { 168,  "Note Reset",     243, 60,  120, 20, 0, 1,   toggle, onOff },
    { 169,  "Note Reset",     448, 60,  120, 20, 0, 1,   toggle, onOff },
    { 170,  "Note Reset",     653, 60,  120, 20, 0, 1,   toggle, onOff },
    { 171,  "Slew",           14,  154, 65,  65, 0, 127, knob,   plain },  // control 28
    { 172,  "Slew",           219, 154, 65,  65, 0, 127, knob,   plain },
    { 173,  "Slew",           424, 154, 65,  65, 0, 127, knob,   plain },
    { 174,  "Slew",           629, 154, 65,  65, 0, 127, knob,   plain },
    { 175,  "Phase",          82,  154, 65,  65, 0, 127, knob,   plain },  // control 32
    { 176,  "Phase",          287, 154, 65,  65, 0, 127, knob,   plain },
    { 177,  "Phase",          492, 154, 65,  65, 0, 127, knob,   plain },
    { 178,  "Phase",          697, 154, 65,  65, 0, 127, knob,   plain },
};

// Slots lie 143 pixels apart across and 152 down, with slots 1 to 4 in the upper row. The control
// groups run Source, Amount, Destination, while on screen Destination lies between the other two,
// at 80 against 40 and 120. Slot 6 has slot index 5, so its Amount is control 8 + 5 = 13:
// parameter 242 + 5 = 247, at x = 60 + 143 = 203 and y = 120 + 152 = 272. The parameters skip
// eight numbers between groups because slots 9 to 16 use those.
constexpr ControlRow modulation1to8Rows[] {
    { 226,  "Source",         36,  40,  108, 34, 0, 51,  menu,   source },  // control 0
    { 227,  "Source",         179, 40,  108, 34, 0, 51,  menu,   source },
    { 228,  "Source",         322, 40,  108, 34, 0, 51,  menu,   source },
    { 229,  "Source",         465, 40,  108, 34, 0, 51,  menu,   source },
    { 230,  "Source",         36,  192, 108, 34, 0, 51,  menu,   source },
    { 231,  "Source",         179, 192, 108, 34, 0, 51,  menu,   source },
    { 232,  "Source",         322, 192, 108, 34, 0, 51,  menu,   source },
    { 233,  "Source",         465, 192, 108, 34, 0, 51,  menu,   source },
    { 242,  "Amount",         60,  120, 63,  61, 0, 254, knob,   centred },  // control 8
    { 243,  "Amount",         203, 120, 63,  61, 0, 254, knob,   centred },
    { 244,  "Amount",         346, 120, 63,  61, 0, 254, knob,   centred },
    { 245,  "Amount",         489, 120, 63,  61, 0, 254, knob,   centred },
    { 246,  "Amount",         60,  272, 63,  61, 0, 254, knob,   centred },
    { 247,  "Amount",         203, 272, 63,  61, 0, 254, knob,   centred },
    { 248,  "Amount",         346, 272, 63,  61, 0, 254, knob,   centred },
    { 249,  "Amount",         489, 272, 63,  61, 0, 254, knob,   centred },
    { 258,  "Destination",    36,  80,  108, 34, 0, lfoModDestinationMax, menu,   destination },  // control 16
    { 259,  "Destination",    179, 80,  108, 34, 0, lfoModDestinationMax, menu,   destination },
    { 260,  "Destination",    322, 80,  108, 34, 0, lfoModDestinationMax, menu,   destination },
    { 261,  "Destination",    465, 80,  108, 34, 0, lfoModDestinationMax, menu,   destination },
    { 262,  "Destination",    36,  232, 108, 34, 0, lfoModDestinationMax, menu,   destination },
    { 263,  "Destination",    179, 232, 108, 34, 0, lfoModDestinationMax, menu,   destination },
    { 264,  "Destination",    322, 232, 108, 34, 0, lfoModDestinationMax, menu,   destination },
    { 265,  "Destination",    465, 232, 108, 34, 0, lfoModDestinationMax, menu,   destination },
};

// Matches the table of slots 1 to 8 row for row, with each parameter number 8 higher and the same
// positions, ranges and styles, so a change of layout or range has to be made in both or the two
// sections stop matching. The slot index starts again at 0 here: slot 13 has index 4, and its
// Destination is control 16 + 4 = 20, parameter 266 + 4 = 270. Its index among all sixteen, 12,
// would give control 28, past the table's last control, 23.
constexpr ControlRow modulation9to16Rows[] {
    { 234,  "Source",         36,  40,  108, 34, 0, 51,  menu,   source },  // control 0
    { 235,  "Source",         179, 40,  108, 34, 0, 51,  menu,   source },
    { 236,  "Source",         322, 40,  108, 34, 0, 51,  menu,   source },
    { 237,  "Source",         465, 40,  108, 34, 0, 51,  menu,   source },
    { 238,  "Source",         36,  192, 108, 34, 0, 51,  menu,   source },
    { 239,  "Source",         179, 192, 108, 34, 0, 51,  menu,   source },
    { 240,  "Source",         322, 192, 108, 34, 0, 51,  menu,   source },
    { 241,  "Source",         465, 192, 108, 34, 0, 51,  menu,   source },
    { 250,  "Amount",         60,  120, 63,  61, 0, 254, knob,   centred },  // control 8
    { 251,  "Amount",         203, 120, 63,  61, 0, 254, knob,   centred },
    { 252,  "Amount",         346, 120, 63,  61, 0, 254, knob,   centred },
    { 253,  "Amount",         489, 120, 63,  61, 0, 254, knob,   centred },
    { 254,  "Amount",         60,  272, 63,  61, 0, 254, knob,   centred },
    { 255,  "Amount",         203, 272, 63,  61, 0, 254, knob,   centred },
    { 256,  "Amount",         346, 272, 63,  61, 0, 254, knob,   centred },
    { 257,  "Amount",         489, 272, 63,  61, 0, 254, knob,   centred },
    { 266,  "Destination",    36,  80,  108, 34, 0, lfoModDestinationMax, menu,   destination },  // control 16
    { 267,  "Destination",    179, 80,  108, 34, 0, lfoModDestinationMax, menu,   destination },
    { 268,  "Destination",    322, 80,  108, 34, 0, lfoModDestinationMax, menu,   destination },
    { 269,  "Destination",    465, 80,  108, 34, 0, lfoModDestinationMax, menu,   destination },
    { 270,  "Destination",    36,  232, 108, 34, 0, lfoModDestinationMax, menu,   destination },
    { 271,  "Destination",    179, 232, 108, 34, 0, lfoModDestinationMax, menu,   destination },
    { 272,  "Destination",    322, 232, 108, 34, 0, lfoModDestinationMax, menu,   destination },
    { 273,  "Destination",    465, 232, 108, 34, 0, lfoModDestinationMax, menu,   destination },
};
} // namespace

// Controls 0 to 27 are parameters 103 to 130, but Pan, from control 28, starts at 135, so a
// parameter cannot be worked out from the control number by one offset. Buffer Length exists once
// for the whole section: it follows the last full group as control 32, and the rule of four per
// group does not apply to it. controlsOnly takes just the rows, where sections with an envelope
// editor also pass its x position.
const SectionContents delayContents = controlsOnly (listOf (delayRows));
// The Frequency knobs reach 255 and the other knobs 127, so a knob's range has to be taken from
// its own row. The destination menus stop at 98, below the 142 that envelopes 4 and 5 offer with
// the same text style.
const SectionContents lfosContents = controlsOnly (listOf (lfoRows));
// Amounts run from 0 to 254 around a centre of 127: 0 stands for -127, 127 for 0 and 254 for 127.
// A neutral amount is therefore 127, while 0 is the negative end.
const SectionContents modulation1to8Contents = controlsOnly (listOf (modulation1to8Rows));
// Needs a table of its own although the layout equals that of slots 1 to 8, because the parameter
// numbers are fixed in the rows and no offset is passed along.
const SectionContents modulation9to16Contents = controlsOnly (listOf (modulation9to16Rows));
