#include "KeyboardTestSupport.h"
#include "controls/HlvGrid.h"
#include "controls/KeyBrd.h"
#include "controls/P_Pad.h"
#include "controls/P_Slider.h"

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
        EXPECT_EQ (image.getHeight(), (int) (172 * scale));
        writeForViewing (image, "KeyboardStrip_" + juce::String (scale, 1));
    }
}

TEST_F (GalleryFixture, ProgramGrid)
{
    {
        const juce::ScopedLock sl (rig.engine->lock);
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

TEST_F (GalleryFixture, TouchStripsAndPad)
{
    rig.engine->stripSent1 = 90;
    rig.engine->stripSent2 = 40;
    rig.engine->stripSentPress = 60;

    for (float scale : { 0.5f, 1.0f, 2.0f })
    {
        juce::Component panel;
        panel.setBounds (0, 0, (int) (130 * scale), (int) (320 * scale));
        P_Slider strip1 (*rig.engine, 1), strip2 (*rig.engine, 2);
        P_Pad pad (*rig.engine);
        const std::pair<juce::Component*, juce::Rectangle<int>> places[] {
            { &strip1, { 16, 60, 36, 130 } }, { &strip2, { 72, 60, 36, 130 } }, { &pad, { 18, 210, 90, 90 } } };
        strip1.scale = strip2.scale = pad.scale = scale;
        for (auto [c, r] : places)
        {
            c->setBounds ((r.toFloat() * scale).toNearestInt());
            panel.addAndMakeVisible (c);
        }

        juce::Image image (juce::Image::RGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1b1d1f));
        panel.paintEntireComponent (g, true);
        writeForViewing (image, "PerformanceControls_" + juce::String (scale, 1));
    }
}
