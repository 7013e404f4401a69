#pragma once

// The contents of every section of the parameter panel, as data: one ControlRow per control,
// in the order the section creates them, plus the few special components a section holds.
//
// A section's contents live in a .cpp of their own and are reached through the extern object
// named below; SectionRows.cpp maps each SectionId to its object.

struct ControlRow
{
    int parameterId;
    const char* caption;
    int x, y, width, height;  // relative to the section; y as given to HlvCont::setup (top at y - 16)
    int minimum, maximum;     // the control's own range: it clamps every shown and sent value
    int kind;                 // HlvContKind
    int textStyle;            // ValueDisplayType of the value text and the menu items
};

// A view of a constant array.
template <typename T>
struct ConstList
{
    const T* items = nullptr;
    int size = 0;

    constexpr const T* begin() const { return items; }
    constexpr const T* end() const   { return items + size; }
};

template <typename T, int N>
constexpr ConstList<T> listOf (const T (&items)[N]) { return { items, N }; }

struct SectionContents
{
    static constexpr int noEnvelope = -1;

    ConstList<ControlRow> controls;
    int envelopeX = noEnvelope;   // base x of the envelope editor (y 46, 214 x 80); its attack,
                                  // decay, sustain and release knobs are controls 3 to 6
    ConstList<int> shapeIconYs;   // base y of each wave-shape icon (x 214), oscillator order
    bool touchStrips = false;     // two touch strips and the X/Y pad
};

constexpr SectionContents controlsOnly (ConstList<ControlRow> rows)       { return { rows, SectionContents::noEnvelope, {}, false }; }
constexpr SectionContents withEnvelope (ConstList<ControlRow> rows, int x) { return { rows, x, {}, false }; }
constexpr SectionContents withShapeIcons (ConstList<ControlRow> rows, ConstList<int> iconYs) { return { rows, SectionContents::noEnvelope, iconYs, false }; }
constexpr SectionContents withTouchStrips (ConstList<ControlRow> rows)    { return { rows, SectionContents::noEnvelope, {}, true }; }

// The contents of SectionId sectionId; empty for a section without contents or an id outside 0-27.
const SectionContents& sectionContents (int sectionId);

extern const SectionContents oscillatorsContents;      //  1
extern const SectionContents amplifierContents;        //  2
extern const SectionContents characterContents;        //  3
extern const SectionContents filterRouteContents;      //  4
extern const SectionContents filter1Contents;          //  5
extern const SectionContents filter2Contents;          //  6
extern const SectionContents feedbackContents;         //  7
extern const SectionContents delayContents;            //  8
extern const SectionContents lfosContents;             //  9
extern const SectionContents envelope4Contents;        // 10
extern const SectionContents envelope5Contents;        // 11
extern const SectionContents modulation1to8Contents;   // 12
extern const SectionContents modulation9to16Contents;  // 13
extern const SectionContents distortionContents;       // 14
extern const SectionContents arpeggiatorContents;      // 15
extern const SectionContents slidersContents;          // 16
extern const SectionContents externalInContents;       // 17
extern const SectionContents miscellaneousContents;    // 18
extern const SectionContents stepSequencerContents;    // 19
extern const SectionContents clockGroupContents;       // 21
extern const SectionContents menuColumnContents;       // 22
