/*
 * Paints the widgets in a range of states and sizes onto one tall sheet and writes it as an image
 * for a person to look at. Each helper builds a widget, puts it into a state and hands it to the
 * sheet, which renders it at once and keeps only the picture, caption and position. The sheet
 * itself is drawn last, when all rows are placed and its height is known. The shared picture store
 * has to be loaded before the first widget is painted. Apart from the sheet's height, nothing is
 * checked automatically.
 */
#include "controls/Check_But.h"
#include "controls/CorButton.h"
#include "controls/Envel.h"
#include "controls/HlvBut.h"
#include "controls/HlvCont.h"
#include "controls/HlvLabel.h"
#include "controls/HlvResor.h"
#include "controls/HorScrollClass.h"
#include "controls/LCD_Comp.h"
#include "controls/ProgBar.h"
#include "controls/RateSlider.h"
#include "controls/RenameCnt.h"
#include "controls/ShapeClass.h"
#include "controls/SimpleLabel.h"
#include "controls/StBut.h"
#include "controls/SwitchLED.h"
#include "controls/WinMovCan.h"
#include "tests/controls/PictureTestSupport.h"
#include "tests/controls/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

namespace
{
/** Lays widgets out in rows on one sheet, each drawn as it paints itself, with a caption. */
class GallerySheet
{
public:
    explicit GallerySheet (int width) : sheetWidth (width) {}

    /** Adds the widget as it paints itself, magnified by `zoom` (a display scale, for the
        widgets that have no panel scale of their own). */
    void add (juce::Component& widget, const juce::String& caption, float zoom = 1.0f)
    {
        // Rendered here rather than in draw(), so the widget may be changed or destroyed as soon
        // as this returns. The callers rely on that with widgets that live for one loop pass.
        const auto picture = zoom == 1.0f ? render (widget) : renderZoomed (widget, zoom);
        // Wraps when the picture would cross the right margin, but not at the start of a row,
        // where a new row would gain nothing. On the 1400 sheet an 800-pixel picture at x 12 moves
        // x to 824; a second would reach 1624, past 1388, and goes below.
        if (x + picture.getWidth() > sheetWidth - margin && x > margin)
            newRow();

        entries.push_back ({ picture, caption, x, y });
        // A cell is at least 90 wide to leave room for the caption under a small picture: one 32
        // pixels wide still moves x by 102.
        x += juce::jmax (picture.getWidth(), 90) + margin;
        rowHeight = juce::jmax (rowHeight, picture.getHeight());
    }

    void newRow()
    {
        // With nothing in the row there is nothing to close, so repeated calls, or a heading right
        // after a wrap, add no empty space.
        if (x == margin)
            return;
        x = margin;
        // A row 65 pixels high at y 12 puts the next one at 12 + 65 + 16 + 12 = 105.
        y += rowHeight + captionHeight + margin;
        rowHeight = 0;
    }

    void heading (const juce::String& text)
    {
        // Closes the open row first, so the heading gets a line of its own and the next widget
        // starts at the left margin beneath it.
        newRow();
        headings.push_back ({ text, y });
        y += captionHeight + 4;
    }

    juce::Image draw() const
    {
        // Counts the last row although no newRow() has closed it, so the final pictures and their
        // captions are not cut off.
        const int height = y + rowHeight + captionHeight + margin;
        juce::Image sheet (juce::Image::RGB, sheetWidth, height, true);
        juce::Graphics g (sheet);
        HlvResor pictures;
        pictures.renderBackground (sheetWidth, height);
        g.drawImageAt (pictures.getPanelBackground(), 0, 0);

        g.setFont (juce::Font ("Arial", 13.0f, juce::Font::bold));
        g.setColour (juce::Colour (0xfff0d090));
        for (const auto& h : headings)
            g.drawText (h.text, margin, h.y, sheetWidth, captionHeight, juce::Justification::centredLeft);

        g.setFont (juce::Font ("Arial", 11.0f, juce::Font::plain));
        for (const auto& e : entries)
        {
            // drawImageAt uses the opacity of the current colour. Both the heading colour and the
            // caption colour are fully opaque, so every picture is shown at full strength.
            g.drawImageAt (e.picture, e.x, e.y);
            g.setColour (juce::Colour (0xffa0a0a0));
            // The caption may run into the gap after its cell but stops four pixels short of the
            // next one, and is shortened with an ellipsis if it is longer.
            g.drawText (e.caption, e.x, e.y + e.picture.getHeight() + 2, juce::jmax (e.picture.getWidth(), 90) + margin - 4,
                        captionHeight - 2, juce::Justification::topLeft, true);
        }
        return sheet;
    }

private:
    static juce::Image renderZoomed (juce::Component& widget, float zoom)
    {
        // Each side is at least one pixel, so a tiny or empty widget still gives a valid image.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, (int) ((float) widget.getWidth() * zoom)),
                           juce::jmax (1, (int) ((float) widget.getHeight() * zoom)), true);
        juce::Graphics g (image);
        // The widget paints through the scaled context, so text and lines are drawn at the target
        // size instead of being enlarged from finished pixels.
        g.addTransform (juce::AffineTransform::scale (zoom));
        widget.paintEntireComponent (g, true);
        return image;
    }

    struct Entry { juce::Image picture; juce::String caption; int x, y; };
    struct Heading { juce::String text; int y; };
    static constexpr int margin = 12, captionHeight = 16;

    int sheetWidth;
    int x = margin, y = margin, rowHeight = 0;
    std::vector<Entry> entries;
    std::vector<Heading> headings;
};

// Parameter controls need a listener to be constructed. The gallery only shows values, so this one
// drops whatever it is told.
struct IgnoringCable : public CableListener
{
    void cableValueChanged (int, int, bool, bool, bool) override {}
};

void addParameterControls (GallerySheet& sheet, HlvResor& pictures, CableListener& cable, float scale)
{
    struct Sample { int kind, w, h, minimum, maximum, value; const char* caption; const char* text; };
    // The knob is shown at the bottom, middle and top of its range, where 140 is halfway between
    // 30 and 250. The two-state and three-state kinds appear once in each state.
    const Sample samples[] = {
        { HLVCONT_KNOB, 65, 65, 30, 250, 30, "BPM", "30" },
        { HLVCONT_KNOB, 65, 65, 30, 250, 140, "BPM", "140" },
        { HLVCONT_KNOB, 65, 65, 30, 250, 250, "BPM", "250" },
        { HLVCONT_MENU, 100, 34, 0, 3, 1, "Osc 1 Shape", "Sawtooth" },
        { HLVCONT_TOGGLE, 100, 20, 0, 1, 0, "Sync", "" },
        { HLVCONT_TOGGLE, 100, 20, 0, 1, 1, "Sync", "" },
        { HLVCONT_SWITCH3, 64, 20, 0, 2, 0, "", "" },
        { HLVCONT_SWITCH3, 64, 20, 0, 2, 1, "", "" },
        { HLVCONT_SWITCH3, 64, 20, 0, 2, 2, "", "" },
        { HLVCONT_BUTTON, 64, 32, 0, 1, 0, "Latch", "" },
        { HLVCONT_BUTTON, 64, 32, 0, 1, 1, "Latch", "" },
    };

    for (const auto& s : samples)
    {
        HlvCont control (cable, pictures);
        control.setup (1, s.caption, 0, 16, s.w, s.h, s.minimum, s.maximum, s.kind, 0);
        control.setScale (scale);
        control.forgetShownValue();
        control.showValue (s.value, s.text);
        sheet.add (control, juce::String (s.caption) + " " + juce::String (s.value));
    }
}

void addEnvelopesShapesAndDisplay (GallerySheet& sheet, HlvResor& pictures, float scale)
{
    const int envelopes[][4] = { { 30, 30, 30, 30 }, { 0, 20, 127, 10 }, { 127, 127, 127, 127 } };
    for (const auto& v : envelopes)
    {
        Envel envel (pictures);
        // Takes the scaled size here as well as the scale below: at 0.5 the 214 by 80 field
        // becomes 107 by 40.
        envel.setBounds (0, 0, (int) (214 * scale), (int) (80 * scale));
        envel.setScale (scale);
        envel.setValues (v[0], v[1], v[2], v[3]);
        sheet.add (envel, juce::String::formatted ("ADSR %d %d %d %d", v[0], v[1], v[2], v[3]));
    }

    sheet.newRow();
    // Pairs of type and value chosen across the drawing kinds: 0 is the flat line, 3 a pulse, 5 a
    // wave table, 18 to 29 are icons and 31 is a noise slope.
    const int shapes[][2] = { { 0, 0 }, { 1, 64 }, { 3, 40 }, { 4, 64 }, { 5, 50 }, { 18, 0 }, { 23, 0 }, { 29, 0 }, { 31, 100 } };
    for (const auto& s : shapes)
    {
        ShapeClass shape (0);
        shape.setScale (scale);
        shape.setShape (s[0], s[1]);
        sheet.add (shape, juce::String::formatted ("shape %d/%d", s[0], s[1]));
    }

    LCD_Comp display;
    display.setPosition (0, scale);
    display.setProgram (0, 7, 2, "Warm Strings", "Strings", "S-32", "(A)");
    sheet.add (display, "program display");
}

void addFixedSizeWidgets (GallerySheet& sheet, float zoom)
{
    for (int value : { 0, 250, 1000 })
    {
        RateSlider slider;
        slider.showValue (value);
        sheet.add (slider, "rate " + juce::String (value), zoom);
    }
    RateSlider pressed;
    // x 5 is inside the minus box, which ends at 18. No release follows and no messages run before
    // the picture is taken, so the slider is caught held down, before its first tick.
    MouseDriver (pressed).down (5, 5);
    sheet.add (pressed, "rate, minus held", zoom);

    sheet.newRow();
    LCD_Comp display;
    display.setProgram (4, 11, 3, "Glass Harmonics", "Keys", "S-16", "(A)");
    sheet.add (display, "program display", zoom);

    RenameCnt rename (0, 0, "Glass Harmonics");
    sheet.add (rename, "rename box", zoom);

    HlvLabel label;
    label.setup ("FILTER 1", "Arial", 13.0f);
    label.setBackground (juce::Colour (0xff000000), juce::Colour (0xff9f9f9f));
    label.setSize (90, 18);
    sheet.add (label, "label, boxed", zoom);

    SimpleLabel simple (16.0f, juce::Colour (0xff303030), juce::Font::bold, juce::Justification::centredLeft);
    simple.setText ("Category");
    sheet.add (simple, "simple label", zoom);

    sheet.newRow();
    for (int height : { 16, 18, 20, 22 })
    {
        HlvBut button ("WRITE", 1);
        button.setup (0, 0, height == 22 ? 120 : 70, height, true);
        sheet.add (button, "button " + juce::String (height), zoom);
    }
    HlvBut hovered ("OK", 2);
    hovered.setup (0, 0, 70, 18, true);
    // The pointer enters before it presses, as a real mouse would, and the button is painted
    // without a release.
    MouseDriver (hovered).enter (5, 5);
    MouseDriver (hovered).down (5, 5);
    sheet.add (hovered, "button pressed", zoom);

    StBut category ("Bass", 3);
    category.setup();
    sheet.add (category, "state button", zoom);

    sheet.newRow();
    // The LED and the check box are added in pairs, first off and then on, so the two states stand
    // next to each other.
    for (bool on : { false, true })
    {
        SwitchLED led ("Use Loaded Data", 10.0f);
        led.isOn = on;
        sheet.add (led, on ? "LED on" : "LED off", zoom);

        Check_But check;
        check.setup ("Clock", 0, 40, 13.0f);
        check.setState (on);
        sheet.add (check, on ? "check on" : "check off", zoom);
    }
    Check_But held;
    held.setup ("Clock", 0, 40, 13.0f);
    MouseDriver (held).down (5, 5);
    sheet.add (held, "check pressed", zoom);

    CorButton corner;
    corner.percent = 125;
    sheet.add (corner, "size handle", zoom);

    sheet.newRow();
    WinMovCan three (true, true);
    sheet.add (three, "window strip", zoom);
    WinMovCan hoverStrip (true, true);
    // x 45 falls on the last button of the strip, which covers x 37 to 54 in the window button
    // picture.
    MouseDriver (hoverStrip).move (45, 5);
    sheet.add (hoverStrip, "close hovered", zoom);
    WinMovCan closeOnly (false, false);
    sheet.add (closeOnly, "close strip", zoom);

    for (int position : { 0, 5, 11 })
    {
        HorScrollClass bar;
        bar.setSize (400, 14);
        bar.position = position;
        sheet.add (bar, "scroll " + juce::String (position), zoom);
    }

    sheet.newRow();
    // The area is wider than the box itself, so the darkened surroundings show too; the track
    // starts at (520 - 400) / 2 = 60.
    ProgBar progress (520, 120);
    progress.setProgress (60, "U2:61");
    sheet.add (progress, "progress box", zoom);
}
} // namespace

// The first group is resized by the widgets' own panel scale, the second by a display scale
// applied while painting. One picture store serves every pass, and it and the listener outlive all
// the controls that refer to them.
TEST (WidgetGallery, WritesEveryWidgetInItsStatesAtThreeScales)
{
    HlvResor pictures;
    pictures.loadKnobStrip();
    pictures.buildEnvelopeBackground();
    IgnoringCable cable;

    GallerySheet sheet (1400);
    for (float scale : { 0.5f, 1.0f, 2.0f })
    {
        sheet.heading ("Parameter controls, envelopes and wave shapes at scale " + juce::String (scale, 1));
        addParameterControls (sheet, pictures, cable, scale);
        sheet.newRow();
        addEnvelopesShapesAndDisplay (sheet, pictures, scale);
    }
    for (float zoom : { 0.5f, 1.0f, 2.0f })
    {
        sheet.heading ("Fixed-size widgets at display scale " + juce::String (zoom, 1));
        addFixedSizeWidgets (sheet, zoom);
    }

    const auto image = sheet.draw();
    PictureTestSupport::writeForViewing (image, "WidgetGallery");
    EXPECT_GT (image.getHeight(), 400);
}
