#include "controls/HlvContKind.h"
#include "editor/SectionRows.h"
#include "model/ParameterTable.h"

// Sections whose rows are still to be written: each line gives way to a .cpp of that section's
// own rows.

const SectionContents oscillatorsContents {};
const SectionContents characterContents {};
const SectionContents filterRouteContents {};
const SectionContents feedbackContents {};
const SectionContents delayContents {};
const SectionContents lfosContents {};
const SectionContents modulation1to8Contents {};
const SectionContents modulation9to16Contents {};
const SectionContents distortionContents {};
const SectionContents arpeggiatorContents {};
const SectionContents externalInContents {};
const SectionContents miscellaneousContents {};
const SectionContents stepSequencerContents {};
const SectionContents clockGroupContents {};
const SectionContents menuColumnContents {};

// The two latch buttons (controls 0 and 1, which the main panel shows the latches on) and the strips.
namespace { constexpr ControlRow latchRows[] { { PARAM_SLIDER_LATCH_1, "Latch", 14, 38, 40, 32, 0, 1, HLVCONT_BUTTON, 0 }, { PARAM_SLIDER_LATCH_2, "Latch", 70, 38, 40, 32, 0, 1, HLVCONT_BUTTON, 0 } }; }
const SectionContents slidersContents = withTouchStrips (listOf (latchRows));
