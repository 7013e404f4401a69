#include "KeyboardTestSupport.h"
#include "controls/HlvGrid.h"
#include "controls/KeyBrd.h"
#include "controls/P_Pad.h"
#include "controls/P_Slider.h"
#include "editor/GroupClass.h"

using namespace KeyboardTestSupport;

// Writes pictures of the keyboard strip, the program grid and the performance controls at
// scales 0.5, 1 and 2 into the test output folder for a person to look at.
namespace
{
struct GalleryFixture : ::testing::Test
{
    EngineWithInstrument rig;
};

// The strip lays itself out at panel scales up to 1; larger sizes are a display scale.
juce::Image stripPicture (MidiCntrState& engine, float scale)
{
    KeyBrd strip (engine);
    strip.setLayout (juce::jmin (scale, 1.0f), 0, 0, 1190, 172);
    strip.setStatusText ("ON-LINE");
    strip.keyPlayer.showStatus ("Play Chn: 1 Key: C3 Vel: 100");
    strip.pitchWheel.setValue (100, false);
    strip.modWheel.setValue (40, false);
    strip.pianoPad.keys[0]->pressKey (0);
    strip.pianoPad.keys[6]->pressKey (0);
    strip.pianoPad.keys[15]->pressKey (0);
    return snapshot (strip, juce::jmax (1.0f, scale));
}
}

TEST_F (GalleryFixture, KeyboardStrip)
{
    for (float scale : { 0.5f, 1.0f, 2.0f })
    {
        const auto image = stripPicture (*rig.engine, scale);
        EXPECT_EQ (image.getWidth(), (int) (1190 * scale));
        // At 0.5 the status band keeps its least height, 14 rather than 10, and the strip grows by 4.
        EXPECT_EQ (image.getHeight(), (int) (172 * scale) + (scale < 0.7f ? 4 : 0));
        writeForViewing (image, "KeyboardStrip_" + juce::String (scale, 1));
    }
}

TEST_F (GalleryFixture, ProgramGrid)
{
    {
        const EngineLock::ScopedLockType sl (rig.engine->lock);
        rig.engine->banks[0].setProgramName (2, "Glass Choir");
    }

    HlvGrid grid (rig.engine);
    setUpAsBankGrid (grid, 340);
    grid.setSelectedRow (2);
    grid.setTopRow (0);
    grid.setScrollRow (0);

    for (float scale : { 0.5f, 1.0f, 2.0f })
    {
        const auto image = snapshot (grid, scale);
        juce::Image onPanel (juce::Image::RGB, image.getWidth(), image.getHeight(), true);
        {
            juce::Graphics g (onPanel);
            g.fillAll (juce::Colour (0xff1b1d1f));  // the owner's background shows through the grid
            g.drawImageAt (image, 0, 0);
        }
        writeForViewing (onPanel, "ProgramGrid_" + juce::String (scale, 1));
    }
}

// The strips and the pad as the panel shows them: inside the SLIDERS section, which gives them
// its scale.
TEST_F (GalleryFixture, TouchStripsAndPad)
{
    rig.engine->stripSent1 = 90;
    rig.engine->stripSent2 = 40;
    rig.engine->stripSentPress = 60;
    rig.engine->pictures.loadKnobStrip();

    for (float scale : { 0.5f, 0.6f, 1.0f })
    {
        GroupClass sliders (rig.processor.get(), GroupClass::SECTION_SLIDERS);
        sliders.setScale (scale);
        sliders.setBasePosition (0, 0, 130, 317);
        sliders.shown = true;
        writeForViewing (snapshot (sliders), "PerformanceControls_" + juce::String (scale, 1));
    }
}
