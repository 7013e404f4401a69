/*
 * Lists the controls of the five envelope sections and pairs each list with the x position of its
 * envelope editor through withEnvelope. The first seven rows have the same roles in all five
 * tables, from the envelope amount to Release. Their parameters step by 5, because those of the
 * five envelopes are interleaved: Sustain is control 5, so in envelope 5 it is parameter 183 + 5 *
 * 5 = 208. The rows after the seventh differ by section, so a new control belongs at the end.
 */
#include "editor/SectionRowStyles.h"
#include "editor/SectionRows.h"

// The five sections that carry an envelope editor: the amplifier, both filters and envelopes 4
// and 5. Attack, Decay, Sustain and Release are always controls 3 to 6: the envelope editor's
// drags are written into exactly those positions.
//
// The envelope amounts are 0..254 like their parameters, centred (value - 127) where the
// parameter is bipolar: a 0..127 knob could not reach the upper half. The destination menus of
// envelopes 4 and 5 offer the parameters' whole range 0..142.

using namespace SectionRowStyles;

namespace
{
// Both values lie right of the Release knob, which ends at 412 + 65 = 477 in four sections and at
// 344 + 65 = 409 in the amplifier. That leaves 23 and 37 pixels before knob and editor would
// overlap.
constexpr int envelopeEditorX = 500, amplifierEnvelopeX = 446;

// Cutoff runs to 164, unlike the plain knobs around it, which end at 127.
constexpr ControlRow filter1Rows[] {
    { 179, "Env. Amount",  344, 40,  65, 65, 0, 254, knob,   centred },
    { 184, "Velocity Amt", 412, 40,  65, 65, 0, 127, knob,   plain },
    { 189, "Delay",        140, 108, 65, 65, 0, 127, knob,   plain },
    { 194, "Attack",       208, 108, 65, 65, 0, 127, knob,   plain },
    { 199, "Decay",        276, 108, 65, 65, 0, 127, knob,   plain },
    { 204, "Sustain",      344, 108, 65, 65, 0, 127, knob,   plain },
    { 209, "Release",      412, 108, 65, 65, 0, 127, knob,   plain },
    { 91,  "Cutoff",       4,   108, 65, 65, 0, 164, knob,   plain },
    { 92,  "Resonance",    72,  108, 65, 65, 0, 127, knob,   plain },
    { 216, "Repeat",       4,   68,  65, 32, 0, 1,   button, onOff },
    { 90,  "Boost",        72,  40,  65, 65, 0, 127, knob,   plain },
    { 93,  "Key > Freq",   140, 40,  65, 65, 0, 127, knob,   plain },
};

// Shares the positions of filter 1 but not its parameter order: control 10 is 97 here and 90
// there, control 11 is 96 against 93, so no fixed offset turns one filter's parameters into the
// other's.
constexpr ControlRow filter2Rows[] {
    { 180, "Env. Amount",  344, 40,  65, 65, 0, 254, knob,   centred },
    { 185, "Velocity Amt", 412, 40,  65, 65, 0, 127, knob,   plain },
    { 190, "Delay",        140, 108, 65, 65, 0, 127, knob,   plain },
    { 195, "Attack",       208, 108, 65, 65, 0, 127, knob,   plain },
    { 200, "Decay",        276, 108, 65, 65, 0, 127, knob,   plain },
    { 205, "Sustain",      344, 108, 65, 65, 0, 127, knob,   plain },
    { 210, "Release",      412, 108, 65, 65, 0, 127, knob,   plain },
    { 94,  "Cutoff Q",     4,   108, 65, 65, 0, 164, knob,   plain },
    { 95,  "Resonance",    72,  108, 65, 65, 0, 127, knob,   plain },
    { 217, "Repeat",       4,   68,  65, 32, 0, 1,   button, onOff },
    { 97,  "LP Notch HP",  72,  40,  65, 65, 0, 127, knob,   plain },
    { 96,  "Key > Freq",   140, 40,  65, 65, 0, 127, knob,   plain },
};

// The amount reaches 254 as in the other sections but is not centred, so no 127 is taken off and 0
// is simply the lowest amount. The envelope knobs start 68 pixels further left than in the
// filters.
constexpr ControlRow amplifierRows[] {
    { 181, "Env. Amount",   276, 40,  65, 65, 0, 254, knob,   plain },
    { 186, "Velocity Amt",  344, 40,  65, 65, 0, 127, knob,   plain },
    { 191, "Delay",         72,  108, 65, 65, 0, 127, knob,   plain },
    { 196, "Attack",        140, 108, 65, 65, 0, 127, knob,   plain },
    { 201, "Decay",         208, 108, 65, 65, 0, 127, knob,   plain },
    { 206, "Sustain",       276, 108, 65, 65, 0, 127, knob,   plain },
    { 211, "Release",       344, 108, 65, 65, 0, 127, knob,   plain },
    { 218, "Repeat",        4,   118, 65, 32, 0, 1,   button, onOff },
    { 100, "Quad Velocity", 174, 40,  65, 65, 0, 127, knob,   plain },
    { 99,  "Voice Volume",  72,  40,  65, 65, 0, 127, knob,   plain },
};

// Repeat is control 8 here, 7 in the amplifier and 9 in the filters, so it has to be found by its
// parameter and not by a shared position.
constexpr ControlRow envelope4Rows[] {
    { 182, "Env. Amount",  344, 40,  65,  65, 0, 254, knob,   centred },
    { 187, "Velocity Amt", 412, 40,  65,  65, 0, 127, knob,   plain },
    { 192, "Delay",        140, 108, 65,  65, 0, 127, knob,   plain },
    { 197, "Attack",       208, 108, 65,  65, 0, 127, knob,   plain },
    { 202, "Decay",        276, 108, 65,  65, 0, 127, knob,   plain },
    { 207, "Sustain",      344, 108, 65,  65, 0, 127, knob,   plain },
    { 212, "Release",      412, 108, 65,  65, 0, 127, knob,   plain },
    { 214, "Destination",  10,  116, 120, 32, 0, 142, menu,   destination },
    { 219, "Repeat",       4,   68,  65,  32, 0, 1,   button, onOff },
};

// Each parameter is one above its envelope 4 counterpart at the same control number, from 183
// against 182 to 220 against 219.
constexpr ControlRow envelope5Rows[] {
    { 183, "Env. Amount",  344, 40,  65,  65, 0, 254, knob,   centred },
    { 188, "Velocity Amt", 412, 40,  65,  65, 0, 127, knob,   plain },
    { 193, "Delay",        140, 108, 65,  65, 0, 127, knob,   plain },
    { 198, "Attack",       208, 108, 65,  65, 0, 127, knob,   plain },
    { 203, "Decay",        276, 108, 65,  65, 0, 127, knob,   plain },
    { 208, "Sustain",      344, 108, 65,  65, 0, 127, knob,   plain },
    { 213, "Release",      412, 108, 65,  65, 0, 127, knob,   plain },
    { 215, "Destination",  10,  114, 120, 32, 0, 142, menu,   destination },
    { 220, "Repeat",       4,   68,  65,  32, 0, 1,   button, onOff },
};
}

const SectionContents amplifierContents = withEnvelope (listOf (amplifierRows), amplifierEnvelopeX);
const SectionContents filter1Contents = withEnvelope (listOf (filter1Rows), envelopeEditorX);
const SectionContents filter2Contents = withEnvelope (listOf (filter2Rows), envelopeEditorX);
const SectionContents envelope4Contents = withEnvelope (listOf (envelope4Rows), envelopeEditorX);
const SectionContents envelope5Contents = withEnvelope (listOf (envelope5Rows), envelopeEditorX);
