#pragma once

#include <juce_graphics/juce_graphics.h>

// One picture the generator draws: its file name (without .png), its pixel size and its painter.
struct PictureRecipe
{
    const char* name;
    int width;
    int height;
    bool opaque;                      // saved without an alpha channel
    void (*paint) (juce::Image&);     // draws the whole picture into a cleared image of the size above
};

// Every picture of the catalogue, in catalogue order.
const std::vector<PictureRecipe>& allPictures();

// Painters, grouped by where the pictures are used.
namespace ControlPictures
{
    void knobStrip (juce::Image&);
    void menuBar (juce::Image&);
    void menuCap (juce::Image&);
    void menuHighlight (juce::Image&);
    void switchStrip (juce::Image&);
    void shapeFrame (juce::Image&);
    void shapeIconStrip (juce::Image&);
    void rateSlider (juce::Image&);
    void rateSliderAlt (juce::Image&);
    void buttonFace (juce::Image&);
    void ledStrip (juce::Image&);
    void checkOff (juce::Image&);
    void checkOn (juce::Image&);
    void checkPressed (juce::Image&);
    void scrollBar (juce::Image&);
    void gridPanel (juce::Image&);
    void gridThumb (juce::Image&);
    void displayPanel (juce::Image&);
    void resizeHandle (juce::Image&);
    void windowButtons (juce::Image&);
    void ledYellowOn (juce::Image&);
    void ledYellowDim (juce::Image&);
    void ledYellowPressed (juce::Image&);
    void ledRedOn (juce::Image&);
    void ledRedDim (juce::Image&);
    void ledRedPressed (juce::Image&);
    void windowLights (juce::Image&);
    void windowLightsHover (juce::Image&);
}

namespace KeyboardPictures
{
    void whiteKeyUp (juce::Image&);
    void whiteKeyDown (juce::Image&);
    void blackKeyUp (juce::Image&);
    void blackKeyDown (juce::Image&);
    void touchStrip (juce::Image&);
    void pad (juce::Image&);
    void wheelStrip (juce::Image&);
    void wheelFrame (juce::Image&);
    void keyboardHeader (juce::Image&);
    void velocityBox (juce::Image&);
    void octaveKeyboard (juce::Image&);
}

namespace PanelPictures
{
    void panelTile (juce::Image&);
    void envelopeGrid (juce::Image&);
    void topShadow (juce::Image&);
    void instrumentLogo (juce::Image&);
    void makerLogo (juce::Image&);
    void about (juce::Image&);
    void closeButton (juce::Image&);
    void listLine (juce::Image&);
    void listTrack (juce::Image&);
    void listBackground (juce::Image&);
    void listThumb (juce::Image&);
    void libButtonBody (juce::Image&);
    void libButtonEnd (juce::Image&);
    void libButtonBodyLit (juce::Image&);
    void libButtonEndLit (juce::Image&);
    void glowOverlay (juce::Image&);
}
