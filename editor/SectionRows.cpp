/*
 * Turns a section id into that section's control rows by indexing a fixed table of pointers, with
 * one shared empty object standing in where there is nothing to show.
 */
#include "editor/SectionRows.h"

namespace
{
const SectionContents noContents {};

// The position in this array is the section id, so an entry inserted or dropped midway would shift
// every later section onto another's rows.
const SectionContents* const contentsBySection[] {
    &noContents,              //  0
    &oscillatorsContents,     //  1
    &amplifierContents,       //  2
    &characterContents,       //  3
    &filterRouteContents,     //  4
    &filter1Contents,         //  5
    &filter2Contents,         //  6
    &feedbackContents,        //  7
    &delayContents,           //  8
    &lfosContents,            //  9
    &envelope4Contents,       // 10
    &envelope5Contents,       // 11
    &modulation1to8Contents,  // 12
    &modulation9to16Contents, // 13
    &distortionContents,      // 14
    &arpeggiatorContents,     // 15
    &slidersContents,         // 16
    &externalInContents,      // 17
    &miscellaneousContents,   // 18
    &stepSequencerContents,   // 19
    &noContents,              // 20
    &clockGroupContents,      // 21
    &menuColumnContents,      // 22
    &noContents, &noContents, &noContents, &noContents, &noContents  // 23-27
};
}

const SectionContents& sectionContents (int sectionId)
{
    constexpr int count = (int) (sizeof (contentsBySection) / sizeof (contentsBySection[0]));
    // Ids -1 and 28 both get the shared empty object, never an out-of-range read.
    return sectionId >= 0 && sectionId < count ? *contentsBySection[sectionId] : noContents;
}
