/*
 * Drives an LCD_Comp display and checks its slot text, stored values, click zones, scaled bounds
 * and painting. Presses go in through MouseDriver, ChangeCounter reports the change messages they
 * cause, and getChangeCode then tells which zone was hit. The counter is attached after the
 * display has been filled or positioned and before the first press.
 */
#include "controls/LCD_Comp.h"
#include "tests/controls/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

TEST (LCD_Comp, SlotTextNamesBankLetterNumberAndProgram)
{
    struct Case { int bank, program; const char* text; };
    // Bank 0 starts the U group and bank 4 the F group, and both numbers print one higher than
    // they are stored: bank 4, program 11 becomes F1 P 12. Bank -1 is not rejected but prints as
    // U0.
    for (const auto& c : { Case { 0, 0, "U1 P 1" }, Case { 4, 11, "F1 P 12" }, Case { 3, 98, "U4 P 99" },
                           Case { 7, 0, "F4 P 1" }, Case { -1, 0, "U0 P 1" } })
        EXPECT_EQ (LCD_Comp::makeSlotText (c.bank, c.program), c.text);
}

TEST (LCD_Comp, SetSlotKeepsNameCategoryAndFlags)
{
    LCD_Comp display;
    display.setProgram (3, 98, 5, "Warm Pad", "Pads", "S-16", "(A)");
    EXPECT_EQ (display.getSlotText(), "U4 P 99");

    display.setSlot (7, 0);
    EXPECT_EQ (display.getSlotText(), "F4 P 1");
    EXPECT_EQ (display.getBank(), 7);
    EXPECT_EQ (display.getProgram(), 0);
    EXPECT_EQ (display.getName(), "Warm Pad");
    EXPECT_EQ (display.getCategory(), 5);
}

TEST (LCD_Comp, ClickZonesAnnounceTheirCode)
{
    struct Case { float x, y; int code; };  // code 0: no message
    for (const auto& c : { Case { 100, 10, LCD_ZONE_CATEGORY }, Case { 100, 5, LCD_ZONE_SLOT },
                           Case { 50, 30, LCD_ZONE_NAME }, Case { 180, 30, 0 }, Case { 200, 10, 0 } })
    {
        LCD_Comp display;
        display.setProgram (0, 0, 0, "Name", "Bass", "", "");
        ChangeCounter changes (display);
        MouseDriver mouse (display);
        mouse.down (c.x, c.y, c.code == LCD_ZONE_SLOT);  // every button counts
        EXPECT_EQ (changes.deliver(), c.code != 0 ? 1 : 0) << c.x << "," << c.y;
        if (c.code != 0)
        {
            EXPECT_EQ (display.getChangeCode(), c.code);
        }
    }
}

TEST (LCD_Comp, ZonesShrinkWithTheScale)
{
    LCD_Comp display;
    display.setPosition (30, 0.5f);
    EXPECT_EQ (display.getBounds(), juce::Rectangle<int> (202, 30, 108, 23));

    ChangeCounter changes (display);
    MouseDriver mouse (display);
    mouse.down (89, 18);
    EXPECT_EQ (changes.deliver(), 1);
    EXPECT_EQ (display.getChangeCode(), LCD_ZONE_NAME);
    mouse.down (4, 18);
    // At half scale x 90 stands for x 180 at full size, a column where the full-size test above
    // finds no zone.
    mouse.down (90, 18);
    mouse.down (50, 19);
    EXPECT_EQ (changes.deliver(), 1);
}

TEST (LCD_Comp, PaintsBackgroundAndTextsAtEveryScale)
{
    for (float scale : { 0.5f, 1.0f, 2.0f })
    {
        LCD_Comp display;
        display.setPosition (0, scale);
        display.setProgram (0, 0, 0, "", "", "", "");
        const auto empty = render (display);
        display.setProgram (4, 11, 3, "WWWWWWWWWWWWWWWW", "Strings", "(A)", "S-16");
        const auto filled = render (display);

        EXPECT_EQ (empty.getPixelAt (0, 0).getAlpha(), 255);
        // The slot text lights pixels in its box only once there is a text.
        bool changed = false;
        // The box is scaled and truncated: at 0.5 it covers x 4 to 29 and y 2 to 8. One differing
        // pixel is enough.
        for (int y = (int) (4 * scale); y < (int) (18 * scale); ++y)
            for (int x = (int) (9 * scale); x < (int) (60 * scale); ++x)
                changed |= empty.getPixelAt (x, y) != filled.getPixelAt (x, y);
        EXPECT_TRUE (changed) << scale;
    }
}
