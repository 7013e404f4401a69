#include "controls/LCD_Comp.h"
#include "model/SynthBankSet.h"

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
    drawText (g, slotText, 14, 9, 4, 104, 14, juce::Justification::left);
    drawText (g, name, 16, 9, 26, 170, 12, juce::Justification::left);
    drawText (g, categoryText, 12, 76, 5, 130, 13, juce::Justification::right);

    g.setColour (juce::Colour (0xffffc2a6));
    drawText (g, leftFlag, 12, 156, 26, 30, 12, juce::Justification::centred);
    g.setColour (juce::Colour (0xffff5e5e));
    drawText (g, rightFlag, 12, 190, 26, 20, 12, juce::Justification::centred);
}
