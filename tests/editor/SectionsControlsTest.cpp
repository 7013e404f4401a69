#include "SectionsTestSupport.h"
#include "model/ParDes.h"
#include "tests/common/ScriptedMenuPresenter.h"

using namespace SectionsTestSupport;
using WidgetTestSupport::MouseDriver;

namespace
{
enum class Gesture { dragKnobRight, clickToggle, clickButton, chooseMenuItem };

// One control of each kind in the oscillator and tone, delay/LFO/modulation and performance
// and sequencer sections: the value it starts from, the user's gesture and the value that gives.
struct ControlCase
{
    int section, parameterId;
    Gesture gesture;
    int start, target;
    int menuItems;   // how many items a menu offers
};

const ControlCase controlCases[] {
    { 1,  1,   Gesture::dragKnobRight,  60, 67, 0 },        // Pitch of oscillator 2
    { 1,  18,  Gesture::chooseMenuItem, 0,  11, 12 },    // Wave L of oscillator 3
    { 1,  55,  Gesture::clickToggle,    0,  1, 0 },         // Sync of oscillator 4
    { 18, 278, Gesture::clickButton,    1,  0, 0 },         // Retrigger
    { 7,  101, Gesture::dragKnobRight,  247, 254, 0 },      // Feedback amount up to its maximum
    { 8,  137, Gesture::dragKnobRight,  64, 71, 0 },        // Pan of delay line 3
    { 8,  142, Gesture::chooseMenuItem, 0,  1,  2 },     // Buffer Length
    { 9,  166, Gesture::clickToggle,    1,  0, 0 },         // Sync of LFO 4
    { 9,  160, Gesture::chooseMenuItem, 0,  98, 99 },    // LFO 2 destination: no further than 98
    { 13, 270, Gesture::chooseMenuItem, 98, 0,  99 },    // destination of slot 13
    { 13, 238, Gesture::chooseMenuItem, 0,  51, 52 },    // source of slot 13
    { 21, 276, Gesture::dragKnobRight,  120, 127, 0 },      // BPM
    { 22, 413, Gesture::chooseMenuItem, 0,  142, 143 },  // destination of track 16
    { 15, 283, Gesture::clickToggle,    0,  1, 0 },         // arpeggiator On/Off
    { 19, 414, Gesture::chooseMenuItem, 0,  1,  2 },     // Seq Length
};

// Does the case's gesture on the control.
void perform (const ControlCase& c, HlvCont& control, ScriptedMenuPresenter& menus)
{
    MouseDriver mouse (control);
    switch (c.gesture)
    {
        case Gesture::dragKnobRight:
            mouse.down (30, 30);
            mouse.drag (37, 30);   // seven units up
            mouse.up (37, 30);
            break;
        case Gesture::clickToggle:
            mouse.click (10, 8);
            break;
        case Gesture::clickButton:
            mouse.click ((float) control.getWidth() / 2.0f, 8);
            break;
        case Gesture::chooseMenuItem:
            mouse.click (10, 8);
            ASSERT_TRUE (menus.isMenuOpen());
            EXPECT_EQ ((int) menus.getItems().size(), c.menuItems);
            menus.choose (ParDes::formatParameterValue (control.getDisplayType(), c.target));
            break;
    }
}

struct SectionControls : ::testing::TestWithParam<ControlCase> {};
} // namespace

// The user's gesture reaches the instrument as the parameter's NRPN, the edit buffer takes it,
// and the control shows the value (and its text) only once the change has come back.
TEST_P (SectionControls, GestureSendsNrpnAndTheEchoIsShown)
{
    const auto& c = GetParam();
    EditorRig rig;
    ScriptedMenuPresenter menus;
    auto& control = rig.control (c.section, c.parameterId);
    rig.showProgramValue (c.parameterId, c.start);
    ASSERT_EQ (control.getShownValue(), c.start);

    perform (c, control, menus);

    EXPECT_TRUE (rig.instrumentReceives (c.parameterId, c.target)) << "parameter " << c.parameterId;
    EXPECT_EQ (rig.editBufferByte (c.parameterId), c.target);
    EXPECT_TRUE (waitUntil ([&] { return control.getShownValue() == c.target; }));
    EXPECT_EQ (control.getValueText(), ParDes::formatParameterValue (control.getDisplayType(), c.target));
}

INSTANTIATE_TEST_SUITE_P (EachKindInEachSectionFamily, SectionControls, ::testing::ValuesIn (controlCases),
                          [] (const auto& info) { return "parameter" + std::to_string (info.param.parameterId); });

namespace
{
// A value the instrument reports and the text its control must show.
struct EchoCase
{
    int section, parameterId, value;
    const char* text;
};

const EchoCase echoCases[] {
    { 7,  101, 0,   "-127" },       // feedback amount: centred although the table says plain
    { 7,  101, 254, "127" },
    { 13, 250, 127, "0" },          // modulation amount of slot 9
    { 4,  85,  2,   " F1 + F2" },   // filter route text, not a number
    { 4,  86,  0,   "S: 127 P: 0" },
    { 1,  30,  64,  "0" },          // shape modulation of oscillator 3
    { 9,  150, 8,   "1 Qrtr" },     // frequency sync of LFO 4
    { 19, 418, 6,   "CV 4" },       // sequencer play source
};

struct InstrumentValues : ::testing::TestWithParam<EchoCase> {};
}

// A value turned on the instrument arrives as an NRPN and shows on its control with its text.
TEST_P (InstrumentValues, NrpnFromTheInstrumentShowsOnItsControl)
{
    const auto& c = GetParam();
    EditorRig rig;
    auto& control = rig.control (c.section, c.parameterId);
    rig.showProgramValue (c.parameterId, c.value == 1 ? 2 : 1);

    rig.instrumentSendsNrpn (c.parameterId, c.value);

    EXPECT_TRUE (waitUntil ([&] { return control.getShownValue() == c.value; })) << "parameter " << c.parameterId;
    EXPECT_EQ (control.getValueText(), juce::String (c.text));
}

INSTANTIATE_TEST_SUITE_P (ValueTexts, InstrumentValues, ::testing::ValuesIn (echoCases),
                          [] (const auto& info) { return "parameter" + std::to_string (info.param.parameterId)
                                                         + "value" + std::to_string (info.param.value); });

namespace
{
juce::Image iconPicture (int y, int type, int value)
{
    ShapeClass icon (y);
    icon.setShape (type, value);
    return icon.getShapePicture();
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
}

// Oscillator 3's icon is drawn from its Shape and Shape Mod, whichever of the two arrives last;
// the other oscillators' icons stay as they were.
TEST (SectionShapeIcons, IconFollowsBothParametersOfItsOscillatorInAnyOrder)
{
    EditorRig rig;
    auto& oscillators = rig.section (1);
    ASSERT_EQ (oscillators.shapeIcons.size(), 4);
    auto& icon3 = *oscillators.shapeIcons[2];
    const auto icon2Before = oscillators.shapeIcons[1]->getShapePicture().createCopy();

    rig.instrumentSendsNrpn (30, 100);   // Shape Mod 3 first
    rig.instrumentSendsNrpn (14, 3);     // then Shape 3: pulse
    EXPECT_TRUE (waitUntil ([&] { return samePixels (icon3.getShapePicture(), iconPicture (166, 3, 100)); }));

    rig.instrumentSendsNrpn (14, 1);     // Shape 3 alone: sawtooth, keeps the modulation
    EXPECT_TRUE (waitUntil ([&] { return samePixels (icon3.getShapePicture(), iconPicture (166, 1, 100)); }));

    rig.instrumentSendsNrpn (30, 10);    // Shape Mod 3 alone keeps the shape
    EXPECT_TRUE (waitUntil ([&] { return samePixels (icon3.getShapePicture(), iconPicture (166, 1, 10)); }));

    EXPECT_TRUE (samePixels (oscillators.shapeIcons[1]->getShapePicture(), icon2Before));
}
