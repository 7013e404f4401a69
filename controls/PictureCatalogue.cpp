#include "controls/PictureCatalogue.h"
#include "controls/DecodedPictures.h"

#include "TavrinData.h"

juce::Rectangle<int> PictureEntry::frameBounds (int frame) const
{
    switch (layout)
    {
        case FrameLayout::sideBySide: return { frame * frameStep, 0, frameWidth, frameHeight };
        case FrameLayout::stacked:    return { 0, frame * frameStep, frameWidth, frameHeight };
        case FrameLayout::single:     break;
    }
    return { 0, 0, width, height };
}

// Name, embedded data and size of resources/pictures/<name>.png.
#define TAVRIN_PICTURE(name) #name, TavrinData::name##_png, TavrinData::name##_pngSize

namespace PictureCatalogue
{
const std::vector<PictureEntry>& entries()
{
    using L = FrameLayout;
    static const std::vector<PictureEntry> table {
        // name                                      w     h  frames  layout        step  frame w x h
        { TAVRIN_PICTURE (KnobStripPicture),        3188,  56, 55, L::sideBySide,   58,   56,  56 },
        { TAVRIN_PICTURE (PanelTilePicture),         100, 100,  1, L::single,        0,  100, 100 },
        { TAVRIN_PICTURE (EnvelopeGridPicture),      214,  80,  1, L::single,        0,  214,  80 },
        { TAVRIN_PICTURE (WhiteKeyUpPicture),         25, 152,  1, L::single,        0,   25, 152 },
        { TAVRIN_PICTURE (WhiteKeyDownPicture),       25, 152,  1, L::single,        0,   25, 152 },
        { TAVRIN_PICTURE (BlackKeyUpPicture),         16, 100,  1, L::single,        0,   16, 100 },
        { TAVRIN_PICTURE (BlackKeyDownPicture),       16, 100,  1, L::single,        0,   16, 100 },
        { TAVRIN_PICTURE (TopShadowPicture),        1440,  78,  1, L::single,        0, 1440,  78 },
        { TAVRIN_PICTURE (MenuBarPicture),           200,  18,  1, L::single,        0,  200,  18 },
        { TAVRIN_PICTURE (MenuCapPicture),            14,  18,  1, L::single,        0,   14,  18 },
        { TAVRIN_PICTURE (MenuHighlightPicture),     113,  17,  1, L::single,        0,  113,  17 },
        { TAVRIN_PICTURE (SwitchStripPicture),        40,  12,  2, L::sideBySide,   20,   20,  12 },
        { TAVRIN_PICTURE (ShapeFramePicture),         36,  21,  1, L::single,        0,   36,  21 },
        { TAVRIN_PICTURE (ShapeIconStripPicture),     30, 192, 12, L::stacked,      16,   30,  15 },
        { TAVRIN_PICTURE (RateSliderPicture),        200,  18,  1, L::single,        0,  200,  18 },
        { TAVRIN_PICTURE (RateSliderAltPicture),     200,  18,  1, L::single,        0,  200,  18 },
        { TAVRIN_PICTURE (ButtonFace16Picture),      100,  16,  1, L::single,        0,  100,  16 },
        { TAVRIN_PICTURE (ButtonFace18Picture),      100,  18,  1, L::single,        0,  100,  18 },
        { TAVRIN_PICTURE (ButtonFace20Picture),      100,  20,  1, L::single,        0,  100,  20 },
        { TAVRIN_PICTURE (ButtonFace22Picture),      100,  22,  1, L::single,        0,  100,  22 },
        { TAVRIN_PICTURE (LedStripPicture),           28,   9,  2, L::sideBySide,   14,   14,   9 },
        { TAVRIN_PICTURE (CheckOffPicture),           20,  11,  1, L::single,        0,   20,  11 },
        { TAVRIN_PICTURE (CheckOnPicture),            20,  11,  1, L::single,        0,   20,  11 },
        { TAVRIN_PICTURE (CheckPressedPicture),       20,  11,  1, L::single,        0,   20,  11 },
        { TAVRIN_PICTURE (ScrollBarPicture),         153,  16,  1, L::single,        0,  153,  16 },
        { TAVRIN_PICTURE (GridPanelPicture),         240,  62,  1, L::single,        0,  240,  62 },
        { TAVRIN_PICTURE (GridThumbPicture),          14,  31,  1, L::single,        0,   14,  31 },
        { TAVRIN_PICTURE (DisplayPanelPicture),      216,  46,  1, L::single,        0,  216,  46 },
        { TAVRIN_PICTURE (ResizeHandlePicture),       50,  14,  1, L::single,        0,   50,  14 },
        { TAVRIN_PICTURE (TouchStripPicture),         36, 130,  1, L::single,        0,   36, 130 },
        { TAVRIN_PICTURE (PadPicture),                90,  90,  1, L::single,        0,   90,  90 },
        // Frames start 54 apart; 52 columns is all the last one has before the picture ends.
        { TAVRIN_PICTURE (WheelStripPicture),       1888, 200, 35, L::sideBySide,   54,   52, 200 },
        { TAVRIN_PICTURE (WheelFramePicture),         81, 206,  1, L::single,        0,   81, 206 },
        { TAVRIN_PICTURE (KeyboardHeaderPicture),    100,  20,  1, L::single,        0,  100,  20 },
        { TAVRIN_PICTURE (VelocityBoxPicture),        27,  13,  1, L::single,        0,   27,  13 },
        { TAVRIN_PICTURE (OctaveKeyboardPicture),    269,  18,  1, L::single,        0,  269,  18 },
        // Normal row at y 0, highlighted row from y 16, which leaves 14 rows to it.
        { TAVRIN_PICTURE (WindowButtonsPicture),      54,  30,  2, L::stacked,      16,   54,  14 },
        { TAVRIN_PICTURE (InstrumentLogoPicture),    464,  84,  1, L::single,        0,  464,  84 },
        { TAVRIN_PICTURE (MakerLogoPicture),         389, 162,  1, L::single,        0,  389, 162 },
        { TAVRIN_PICTURE (AboutPicture),             467, 295,  1, L::single,        0,  467, 295 },
        { TAVRIN_PICTURE (CloseButtonPicture),        30,  30,  1, L::single,        0,   30,  30 },
        { TAVRIN_PICTURE (ListLinePicture),          280,   3,  1, L::single,        0,  280,   3 },
        { TAVRIN_PICTURE (ListTrackPicture),          29, 360,  1, L::single,        0,   29, 360 },
        { TAVRIN_PICTURE (ListBackgroundPicture),    246, 360,  1, L::single,        0,  246, 360 },
        { TAVRIN_PICTURE (ListThumbPicture),          25,  43,  1, L::single,        0,   25,  43 },
        { TAVRIN_PICTURE (LibButtonBodyPicture),     200,  48,  1, L::single,        0,  200,  48 },
        { TAVRIN_PICTURE (LibButtonEndPicture),       10,  48,  1, L::single,        0,   10,  48 },
        { TAVRIN_PICTURE (LibButtonBodyLitPicture),  200,  48,  1, L::single,        0,  200,  48 },
        { TAVRIN_PICTURE (LibButtonEndLitPicture),    10,  48,  1, L::single,        0,   10,  48 },
        { TAVRIN_PICTURE (LedYellowOnPicture),        20,  11,  1, L::single,        0,   20,  11 },
        { TAVRIN_PICTURE (LedYellowDimPicture),       20,  11,  1, L::single,        0,   20,  11 },
        { TAVRIN_PICTURE (LedYellowPressedPicture),   20,  11,  1, L::single,        0,   20,  11 },
        { TAVRIN_PICTURE (LedRedOnPicture),           20,  11,  1, L::single,        0,   20,  11 },
        { TAVRIN_PICTURE (LedRedDimPicture),          20,  11,  1, L::single,        0,   20,  11 },
        { TAVRIN_PICTURE (LedRedPressedPicture),      20,  11,  1, L::single,        0,   20,  11 },
        { TAVRIN_PICTURE (GlowOverlayPicture),       210,  66,  1, L::single,        0,  210,  66 },
        { TAVRIN_PICTURE (WindowLightsPicture),       53,  17,  1, L::single,        0,   53,  17 },
        { TAVRIN_PICTURE (WindowLightsHoverPicture),  53,  17,  1, L::single,        0,   53,  17 },
    };
    return table;
}

const PictureEntry* find (const juce::String& name)
{
    for (const auto& entry : entries())
        if (name == entry.name)
            return &entry;
    return nullptr;
}

juce::Image fetch (const juce::String& name)
{
    const auto* entry = find (name);
    return entry != nullptr ? fetch (*entry) : juce::Image();
}

juce::Image fetch (const PictureEntry& entry)
{
    return juce::SharedResourcePointer<DecodedPictures>()->get (entry);
}
}
