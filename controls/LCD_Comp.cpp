#include "controls/LCD_Comp.h"
#include "controls/CaptionText.h"
#include "model/SynthBankSet.h"

// Unscaled boxes of the display picture.
namespace
{
constexpr int slotX = 9, firstLineY = 4, slotFontHeight = 14, categoryRight = 206, categoryFontHeight = 12;
constexpr int oneLineGap = 8, oneLineCategoryLeast = 40;

float unscaledWidth (const juce::String& text, int fontHeight)
{
    return juce::Font ("Arial", (float) fontHeight, juce::Font::plain).getStringWidthFloat (text);
}
}

LCD_Comp::LCD_Comp()
{
    setSize (216, 46);
}

juce::String LCD_Comp::makeSlotText (int bank, int program)
{
    // The user banks U1-U4 come first, then the factory banks F1-F4.
    const bool user = bank < SynthBankSet::numUserBanks;
    return juce::String (user ? "U" : "F") + juce::String (user ? bank + 1 : bank - SynthBankSet::numUserBanks + 1)
         + " P " + juce::String (program + 1);
}

void LCD_Comp::setProgram (int newBank, int newProgram, int newCategory, const juce::String& newName,
                           const juce::String& newCategoryText, const juce::String& newLeftFlag,
                           const juce::String& newRightFlag)
{
    program = newProgram;
    bank = newBank;
    category = newCategory;
    slotText = makeSlotText (bank, program);
    name = newName;
    categoryText = newCategoryText;
    leftFlag = newLeftFlag;
    rightFlag = newRightFlag;
    repaint();
}

void LCD_Comp::setSlot (int newBank, int newProgram)
{
    program = newProgram;
    bank = newBank;
    slotText = makeSlotText (bank, program);
    repaint();
}

void LCD_Comp::setCategory (int newCategory, const juce::String& newCategoryText)
{
    category = newCategory;
    categoryText = newCategoryText;
    repaint();
}

void LCD_Comp::setName (const juce::String& newName)
{
    name = newName;
    repaint();
}

void LCD_Comp::setPosition (int y, float newScale)
{
    setBounds (202, y, (int) (216 * newScale), (int) (46 * newScale));
    scale = newScale;
    repaint();
}

void LCD_Comp::setOneLine (bool shouldShowOneLine)
{
    oneLine = shouldShowOneLine;
    repaint();
}

// On one line the name comes first: it takes the room it needs after the slot, and the category
// what is left, at least a short word's room.
juce::Rectangle<int> LCD_Comp::oneLineNameBox() const
{
    const auto s = [this] (float length) { return (int) (length * scale); };
    const float left = (float) slotX + unscaledWidth (slotText, slotFontHeight) + oneLineGap;
    const float room = (float) categoryRight - left - oneLineGap - (float) oneLineCategoryLeast;
    const float width = juce::jlimit (0.0f, juce::jmax (0.0f, room), unscaledWidth (name, slotFontHeight));
    return { s (left), s ((float) firstLineY), s (width), s ((float) slotFontHeight) };
}

juce::Rectangle<int> LCD_Comp::oneLineCategoryBox() const
{
    const int left = oneLineNameBox().getRight() + (int) ((float) oneLineGap * scale);
    return { left, (int) (5 * scale), juce::jmax (0, (int) ((float) categoryRight * scale) - left), (int) (13 * scale) };
}

bool LCD_Comp::isInZone (int x, int y, float left, float right, float top, float bottom) const
{
    return left * scale < x && x < right * scale && top * scale < y && y < bottom * scale;
}

void LCD_Comp::mouseDown (const juce::MouseEvent& e)
{
    // The category zone overlaps the slot zone and is tested first.
    if (isInZone (e.x, e.y, 9, 179, 26, 38))
        changeCode = LCD_ZONE_NAME;
    else if (isInZone (e.x, e.y, 76, 184, 5, 18))
        changeCode = LCD_ZONE_CATEGORY;
    else if (isInZone (e.x, e.y, 9, 113, 4, 18))
        changeCode = LCD_ZONE_SLOT;
    else
        return;

    sendChangeMessage();
}

void LCD_Comp::drawText (juce::Graphics& g, const juce::String& text, float fontHeight, int x, int y, int w, int h,
                         juce::Justification justification) const
{
    const auto s = [this] (int length) { return (int) ((float) length * scale); };
    g.setFont (juce::Font ("Arial", fontHeight * scale, juce::Font::plain));
    g.drawText (text, s (x), s (y), s (w), s (h), justification, true);
}

void LCD_Comp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::black);
    g.drawImage (background, 0, 0, (int) (216 * scale), (int) (46 * scale), 0, 0, 216, 46);

    g.setColour (juce::Colour (0xffdddddd));
    drawText (g, slotText, slotFontHeight, slotX, firstLineY, 104, 14, juce::Justification::left);
    if (oneLine)
    {
        g.setFont (juce::Font ("Arial", (float) slotFontHeight * scale, juce::Font::plain));
        CaptionText::draw (g, name, oneLineNameBox(), juce::Justification::left);
        g.setFont (juce::Font ("Arial", (float) categoryFontHeight * scale, juce::Font::plain));
        CaptionText::draw (g, categoryText, oneLineCategoryBox(), juce::Justification::right);
        return;  // the flags' line is covered
    }
    drawText (g, categoryText, categoryFontHeight, 76, 5, 130, 13, juce::Justification::right);
    drawText (g, name, 16, 9, 26, 170, 12, juce::Justification::left);

    g.setColour (juce::Colour (0xffffc2a6));
    drawText (g, leftFlag, 12, 156, 26, 30, 12, juce::Justification::centred);
    g.setColour (juce::Colour (0xffff5e5e));
    drawText (g, rightFlag, 12, 190, 26, 20, 12, juce::Justification::centred);
}
