#pragma once

#include "controls/HlvContKind.h"

// Short names for the kind and value-text columns of the section row tables, so that a row
// reads like the panel it describes. The value-text numbers are the display types of ParDes.
namespace SectionRowStyles
{
constexpr int knob = HLVCONT_KNOB, menu = HLVCONT_MENU, toggle = HLVCONT_TOGGLE, button = HLVCONT_BUTTON;

constexpr int plain = 0, arpMode = 2, arpRange = 3, upToThree = 4, clockDivide = 5, bpm = 6,
              destination = 7, delaySync = 8, glideMode = 9, lfoSync = 10, lfoShape = 11, onOff = 12,
              note = 13, oscShape = 14, wave = 15, semitones = 16, source = 17, keyPriority = 19,
              centred = 21, fine = 22, shapeMod = 23, gateSource = 24, serParMix = 25,
              filterRoute = 26, longShort = 27, seqPlayMode = 28, seqPlaySource = 29,
              seqDirection = 30, seqLength = 31;
}
