#pragma once

// Where the 28 sections of the parameter panel lie on its page strip, and where its pages begin.
// Unscaled pixels: x is a position on the strip, y is measured from the bottom of the tab bar.

struct SectionPlace
{
    int x, y, width, height;
};

// One row per SectionId 0-24; SectionIds 25-27 have no place (all zero).
// Where sections overlap, the one with the higher SectionId lies above.
inline constexpr SectionPlace sectionLayoutTable[] {
    { 0, 0, 0, 0 },           //  0
    { 130, 0, 950, 317 },     //  1 OSCILLATORS
    { 130, 318, 700, 159 },   //  2 VOLTAGE CONTROLLED AMPLIFIER
    { 830, 318, 250, 159 },   //  3 CHARACTER
    { 1080, 0, 242, 317 },    //  4 FILTER ROUTE
    { 1322, 0, 740, 159 },    //  5 FILTER 1 : LOW PASS
    { 1322, 159, 740, 159 },  //  6 FILTER 2 : STATE VARIABLE
    { 1201, 318, 121, 159 },  //  7 FEEDBACK
    { 2062, 0, 800, 317 },    //  8 DELAY
    { 2062, 318, 800, 317 },  //  9 LOW FREQUENCY OSCILLATORS
    { 1322, 318, 740, 159 },  // 10 ENVELOPE 4
    { 1322, 477, 740, 159 },  // 11 ENVELOPE 5
    { 2862, 0, 610, 317 },    // 12 MODULATION 1 - 8
    { 2862, 318, 610, 317 },  // 13 MODULATION 9 - 16
    { 1080, 318, 121, 159 },  // 14 DISTORTION
    { 540, 477, 290, 159 },   // 15 ARPEGGIATOR
    { 0, 0, 130, 317 },       // 16 SLIDERS
    { 1080, 477, 242, 159 },  // 17 EXTERNAL IN
    { 830, 477, 250, 159 },   // 18 MISCELLANEOUS
    { 130, 477, 290, 159 },   // 19 STEP SEQUENCER
    { 3682, 0, 950, 635 },    // 20
    { 420, 477, 120, 159 },   // 21 TEMPO
    { 3472, 0, 210, 635 },    // 22 SEQUENCER MODS
    { 0, 318, 130, 317 },     // 23
    { 0, 477, 130, 159 },     // 24
};

inline constexpr int numPlacedSections = (int) (sizeof (sectionLayoutTable) / sizeof (sectionLayoutTable[0]));

// The strip's height: the lowest bottom edge of its sections.
inline constexpr int sectionStripHeight = []
{
    int bottom = 0;
    for (const auto& place : sectionLayoutTable)
        bottom = place.y + place.height > bottom ? place.y + place.height : bottom;
    return bottom;
}();

inline constexpr SectionPlace placeOfSection (int sectionId)
{
    return sectionId >= 0 && sectionId < numPlacedSections ? sectionLayoutTable[sectionId] : SectionPlace { 0, 0, 0, 0 };
}

// The strip positions a page can start at; every section's x is one of them.
inline constexpr int pageStops[] { 0, 130, 420, 540, 830, 1080, 1201, 1322, 2062, 2862, 3472, 3682, 4632 };
inline constexpr int numPageStops = (int) (sizeof (pageStops) / sizeof (pageStops[0]));
