#include "SectionsTestSupport.h"

using namespace SectionsTestSupport;
using WidgetTestSupport::MouseDriver;

namespace
{
constexpr int slidersSection = 16;

bool hasController (const SimulatedInstrument& instrument, int controller, int value)
{
    const auto all = receivedControllers (instrument);
    return std::find (all.begin(), all.end(), std::make_pair (controller, value)) != all.end();
}

// The host's index of an extra parameter: they follow the program parameters in id order.
int hostIndexOf (TavrinAudioProcessor& processor, int parameterId)
{
    return processor.numHostParameters - (PARAM_SLIDER_LATCH_2 - parameterId) - 1;
}

struct SlidersSection : ::testing::Test
{
    EditorRig rig;
    GroupClass& sliders = rig.section (slidersSection);
    HlvCont& latch1 = *sliders.controls[0];
    HlvCont& latch2 = *sliders.controls[1];
};
} // namespace

// The panel's strips and pad play the performance parameters: controllers 14, 15 and 17 to the
// instrument and "Slider 1", "Slider 2" and "Slider Press" to the host.
TEST_F (SlidersSection, StripsAndPadSendControllersAndHostParameters)
{
    ASSERT_EQ (rig.processor->getParameterName (hostIndexOf (*rig.processor, PARAM_SLIDER_1)), "Slider 1");

    MouseDriver strip (*sliders.strip1);
    strip.drag (40, 37);   // position 90, pressure 4
    EXPECT_TRUE (waitUntil ([&] { return hasController (rig.instrument, 14, 90) && hasController (rig.instrument, 17, 4); }));
    EXPECT_FLOAT_EQ (rig.processor->getParameter (hostIndexOf (*rig.processor, PARAM_SLIDER_1)), 90.0f / 127.0f);
    strip.up (40, 37);     // no latch: back to 0
    EXPECT_TRUE (waitUntil ([&] { return hasController (rig.instrument, 14, 0); }));

    MouseDriver pad (*sliders.pad);
    pad.drag (44, 22);     // "Slider 1" 96 from y, "Slider 2" 64 from x
    EXPECT_TRUE (waitUntil ([&] { return hasController (rig.instrument, 14, 96) && hasController (rig.instrument, 15, 64); }));
    EXPECT_FLOAT_EQ (rig.processor->getParameter (hostIndexOf (*rig.processor, PARAM_SLIDER_2)), 64.0f / 127.0f);
}

// Latch 1 is the left button, over strip 1: latched, a released strip keeps its position.
TEST_F (SlidersSection, LatchButtonKeepsItsStripWhereItWasReleased)
{
    EXPECT_EQ (latch1.getX(), 14);
    EXPECT_LT (latch1.getX(), latch2.getX());

    MouseDriver (latch1).click (20, 8);
    EXPECT_TRUE (waitUntil ([&] { return latch1.getShownValue() == 1; }));
    EXPECT_EQ (rig.engine().latch1Value.load(), 1);
    EXPECT_EQ (latch2.getShownValue(), 0);

    MouseDriver strip (*sliders.strip1);
    strip.drag (40, 37);
    strip.up (40, 37);     // an unlatched strip would have sent 0 here, at once
    EXPECT_EQ (rig.engine().slider1Value.load(), 90);
    EXPECT_TRUE (waitUntil ([&] { return hasController (rig.instrument, 14, 90); }));
}

// The latch toggles follow the engine's latch events, whoever changed the latch: here the host.
TEST_F (SlidersSection, LatchTogglesFollowTheHost)
{
    rig.processor->setParameter (hostIndexOf (*rig.processor, PARAM_SLIDER_LATCH_2), 1.0f);
    EXPECT_TRUE (waitUntil ([&] { return latch2.getShownValue() == 1; }));
    EXPECT_EQ (latch1.getShownValue(), 0);

    rig.processor->setParameter (hostIndexOf (*rig.processor, PARAM_SLIDER_LATCH_2), 0.0f);
    EXPECT_TRUE (waitUntil ([&] { return latch2.getShownValue() == 0; }));
}

// Strip values that change elsewhere (the host) move the panel's strip without sending.
TEST_F (SlidersSection, StripFollowsTheEngineValues)
{
    rig.processor->setParameter (hostIndexOf (*rig.processor, PARAM_SLIDER_2), 100.0f / 127.0f);
    EXPECT_TRUE (waitUntil ([&] { return rig.engine().stripSent2.load() == 100; }));
}

// The pad takes the panel's scale with the section: its corners reach the ends of both sliders
// at every scale, and it draws whole inside its smaller square.
TEST (SlidersSectionScale, PadCornersReachBothEndsAtEveryScale)
{
    for (float scale : { 1.0f, 0.7f, 0.6f })
    {
        SCOPED_TRACE (scale);
        EditorRig rig (0, scale);
        auto& pad = *rig.section (slidersSection).pad;
        ASSERT_TRUE (waitUntil ([&] { return PanelTestSupport::isLaidOut (rig.panel()); }));
        EXPECT_NEAR (pad.getWidth(), 90 * scale, 1.5f);
        const auto corner = pad.getLocalBounds().getBottomRight().toFloat();
        auto& processor = *rig.processor;
        auto hostValue = [&processor] (int parameterId) { return juce::roundToInt (processor.getParameter (hostIndexOf (processor, parameterId)) * 127.0f); };

        MouseDriver driver (pad);
        driver.drag (0.0f, 0.0f);   // top left: Slider 1 at its top, Slider 2 at its left end
        EXPECT_TRUE (waitUntil ([&] { return hostValue (PARAM_SLIDER_1) == 127 && hostValue (PARAM_SLIDER_2) == 0; }));
        driver.drag (corner.x, corner.y);
        EXPECT_TRUE (waitUntil ([&] { return hostValue (PARAM_SLIDER_1) == 0 && hostValue (PARAM_SLIDER_2) == 127; }))
            << "Slider 1 " << hostValue (PARAM_SLIDER_1) << ", Slider 2 " << hostValue (PARAM_SLIDER_2);
        EXPECT_TRUE (waitUntil ([&] { return hasController (rig.instrument, 14, 0) && hasController (rig.instrument, 15, 127); }));

        // Slider 2 at 127 draws its line along the pad's right edge, inside the square: the pad
        // drawn without it differs there and nowhere else.
        ASSERT_TRUE (waitUntil ([&] { return rig.engine().stripSent2.load() == 127; }));
        if (scale == 0.6f)
            PanelTestSupport::writePng (WidgetTestSupport::render (rig.section (slidersSection)), "editor-sliders-pad-scale-0.6.png");
        const auto withLine = WidgetTestSupport::render (pad);
        rig.engine().stripSent2 = 0;
        const auto withoutLine = WidgetTestSupport::render (pad);
        int nearEdge = 0, elsewhere = 0;
        for (int y = 0; y < pad.getHeight(); ++y)
            for (int x = 0; x < pad.getWidth(); ++x)
                if (withLine.getPixelAt (x, y) != withoutLine.getPixelAt (x, y))
                    ++(x >= pad.getWidth() - 4 ? nearEdge : elsewhere);
        EXPECT_GT (nearEdge, pad.getHeight() / 2);
        EXPECT_EQ (elsewhere, 0);
    }
}
