#include "editor/SectionRowStyles.h"
#include "editor/SectionRows.h"
#include "model/ParameterTable.h"

// The performance and sequencer sections: arpeggiator, the touch strips and X/Y pad, the step
// sequencer's settings, tempo and the destinations of sequencer tracks 2 to 16.

using namespace SectionRowStyles;

namespace
{
constexpr ControlRow arpeggiatorRows[] {
    { 281, "Mode",       160, 40,  100, 34, 0, 4, menu,   arpMode },
    { 282, "Range",      160, 86,  100, 34, 0, 2, menu,   arpRange },
    { 283, "On/Off",     28,  40,  100, 20, 0, 1, toggle, onOff },
    { 284, "Auto Latch", 28,  62,  100, 20, 0, 1, toggle, onOff },
    { 286, "Repeats",    160, 132, 100, 34, 0, 3, menu,   upToThree },
};

// The latches must stay controls 0 and 1: the main panel shows the engine's latch values there.
// Each stands above its strip; the strips and the pad send the slider values themselves.
constexpr ControlRow sliderRows[] {
    { PARAM_SLIDER_LATCH_1, "Latch", 14, 38, 40, 32, 0, 1, button, plain },
    { PARAM_SLIDER_LATCH_2, "Latch", 70, 38, 40, 32, 0, 1, button, plain },
};

constexpr ControlRow stepSequencerRows[] {
    { 417, "On/Off",        28,  40,  100, 20, 0, 1, toggle, onOff },
    { 421, "Seq Restart",   160, 40,  100, 20, 0, 1, toggle, onOff },
    { 414, "Seq Length",    28,  86,  100, 34, 0, 1, menu,   seqLength },
    { 416, "Direction",     160, 86,  100, 34, 0, 3, menu,   seqDirection },
    { 415, "Play Mode",     28,  132, 100, 34, 0, 2, menu,   seqPlayMode },
    { 418, "Play Source",   160, 132, 100, 34, 0, 6, menu,   seqPlaySource },
    { 419, "Env Trig/Step", 28,  62,  110, 20, 0, 1, toggle, onOff },
};

constexpr ControlRow clockGroupRows[] {
    { 276, "BPM",          28, 60,  65, 65, 30, 250, knob, bpm },
    { 285, "Clock Divide", 12, 132, 94, 34, 0,  10,  menu, clockDivide },
};

// No captions: the section draws "Track 2" to "Track 16" beside the menus.
constexpr ControlRow sequencerModRows[] {
    { 399,  "",               70,  40,  108, 34, 0, 142, menu,   destination },  // track 2
    { 400,  "",               70,  80,  108, 34, 0, 142, menu,   destination },  // track 3
    { 401,  "",               70,  120, 108, 34, 0, 142, menu,   destination },  // track 4
    { 402,  "",               70,  160, 108, 34, 0, 142, menu,   destination },  // track 5
    { 403,  "",               70,  200, 108, 34, 0, 142, menu,   destination },  // track 6
    { 404,  "",               70,  240, 108, 34, 0, 142, menu,   destination },  // track 7
    { 405,  "",               70,  280, 108, 34, 0, 142, menu,   destination },  // track 8
    { 406,  "",               70,  320, 108, 34, 0, 142, menu,   destination },  // track 9
    { 407,  "",               70,  360, 108, 34, 0, 142, menu,   destination },  // track 10
    { 408,  "",               70,  400, 108, 34, 0, 142, menu,   destination },  // track 11
    { 409,  "",               70,  440, 108, 34, 0, 142, menu,   destination },  // track 12
    { 410,  "",               70,  480, 108, 34, 0, 142, menu,   destination },  // track 13
    { 411,  "",               70,  520, 108, 34, 0, 142, menu,   destination },  // track 14
    { 412,  "",               70,  560, 108, 34, 0, 142, menu,   destination },  // track 15
    { 413,  "",               70,  600, 108, 34, 0, 142, menu,   destination },  // track 16
};
} // namespace

const SectionContents arpeggiatorContents = controlsOnly (listOf (arpeggiatorRows));
const SectionContents slidersContents = withTouchStrips (listOf (sliderRows));
const SectionContents stepSequencerContents = controlsOnly (listOf (stepSequencerRows));
const SectionContents clockGroupContents = controlsOnly (listOf (clockGroupRows));
const SectionContents menuColumnContents = controlsOnly (listOf (sequencerModRows));
