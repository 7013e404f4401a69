/*
 * Paints the program display and turns clicks on its texts into zone codes. The setters store what
 * they are given and repaint; a click leaves its zone in changeCode and sends a change message,
 * which JUCE delivers later, so the listener reads the code back then. The layout is in unscaled
 * pixels of a 216 x 46 picture, multiplied by scale when drawing or testing a click. In the
 * one-line layout oneLineBoxes measures the texts for both painting and click tests, which keeps
 * the two in step.
 */
#include "controls/LCD_Comp.h"
#include "controls/CaptionText.h"
#include "model/SynthBankSet.h"

// Unscaled boxes of the display picture.
namespace
{
constexpr int slotX = 9, firstLineY = 4, slotFontHeight = 14, categoryRight = 206, categoryFontHeight = 12;
constexpr int flagFontHeight = 12;
constexpr juce::uint32 textColour = 0xffdddddd, leftFlagColour = 0xffffc2a6, rightFlagColour = 0xffff5e5e;
// On one line: the gap between parts, between the two flags, and a short word's room for the
// category; a click above the second line's top counts for the part above it.
constexpr int oneLineGap = 6, flagGap = 4, oneLineCategoryLeast = 40, secondLineTop = 26;

// Measured at scale 1, because oneLineBoxes lays out in unscaled pixels and scales the finished
// boxes.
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
    // Both numbers arrive counted from 0. With four user banks, bank 0 program 0 gives U1 P 1, and
    // bank 5 program 11 gives F2 P 12.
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
    // The left edge stays at 202 whatever the scale. Sizes are cut to whole pixels: scale 1.5
    // gives 324 x 69.
    setBounds (202, y, (int) (216 * newScale), (int) (46 * newScale));
    scale = newScale;
    repaint();
}

void LCD_Comp::setOneLine (bool shouldShowOneLine)
{
    oneLine = shouldShowOneLine;
    repaint();
}

// On one line the slot comes first, then the name, the flags and the category. The name takes
// the room it needs, less what the flags need and a short word's room for the category, which
// takes what is left.
LCD_Comp::OneLineBoxes LCD_Comp::oneLineBoxes() const
{
    const auto box = [this] (float x, float y, float w, float h)
    {
        // Widths round up while positions are cut, so at scale 1 a text measured at 40.2 pixels
        // gets 41 instead of 40.
        return juce::Rectangle<int> ((int) (x * scale), (int) (y * scale), (int) std::ceil (w * scale), (int) (h * scale));
    };
    const float slotWidth = unscaledWidth (slotText, slotFontHeight);
    const float leftFlagWidth = unscaledWidth (leftFlag, flagFontHeight);
    const float rightFlagWidth = unscaledWidth (rightFlag, flagFontHeight);
    const float betweenFlags = leftFlag.isNotEmpty() && rightFlag.isNotEmpty() ? (float) flagGap : 0.0f;
    const float flagsWidth = leftFlagWidth + betweenFlags + rightFlagWidth;
    // Without flags this is 0, gap included, so the category starts where the flags would have.
    const float flagsRoom = flagsWidth > 0.0f ? flagsWidth + (float) oneLineGap : 0.0f;

    const float nameLeft = (float) slotX + slotWidth + (float) oneLineGap;
    // With a slot text 50 wide and no flags, the name starts at 65 and may take 206 - 6 - 40 - 65
    // = 95. A name 120 wide is cut to 95, flagsLeft and categoryLeft become 166, and the category
    // keeps its 40.
    const float room = (float) (categoryRight - oneLineGap - oneLineCategoryLeast) - flagsRoom - nameLeft;
    // The inner jmax keeps the upper limit from falling below 0 when slot and flags use up the
    // room; the name then gets no width.
    const float nameWidth = juce::jlimit (0.0f, juce::jmax (0.0f, room), unscaledWidth (name, slotFontHeight));
    const float flagsLeft = nameLeft + nameWidth + (float) oneLineGap;
    const float categoryLeft = flagsLeft + flagsRoom;

    return { box ((float) slotX, (float) firstLineY, slotWidth, (float) slotFontHeight),
             box (nameLeft, (float) firstLineY, nameWidth, (float) slotFontHeight),
             box (flagsLeft, 5.0f, leftFlagWidth, 13.0f),
             box (flagsLeft + leftFlagWidth + betweenFlags, 5.0f, rightFlagWidth, 13.0f),
             box (categoryLeft, 5.0f, (float) categoryRight - categoryLeft, 13.0f) };
}

// The part under x, anywhere above the second line; the flags take no clicks.
int LCD_Comp::oneLineZoneAt (int x, int y) const
{
    if (y < 0 || (float) y >= (float) secondLineTop * scale)
        return 0;
    const auto boxes = oneLineBoxes();
    // Half-open, so a box without width, such as that of an empty name, takes no clicks.
    const auto spans = [x] (juce::Rectangle<int> box) { return box.getX() <= x && x < box.getRight(); };
    if (spans (boxes.name))
        return LCD_ZONE_NAME;
    if (spans (boxes.category))
        return LCD_ZONE_CATEGORY;
    if (spans (boxes.slot))
        return LCD_ZONE_SLOT;
    return 0;
}

bool LCD_Comp::isInZone (int x, int y, float left, float right, float top, float bottom) const
{
    // The edges themselves are outside: at scale 1 a zone from 9 to 179 takes x from 10 to 178.
    return left * scale < x && x < right * scale && top * scale < y && y < bottom * scale;
}

void LCD_Comp::mouseDown (const juce::MouseEvent& e)
{
    if (oneLine)
    {
        // A miss sets the code back to 0 and sends nothing; in the two-line layout a miss leaves
        // the previous code in place.
        changeCode = oneLineZoneAt (e.x, e.y);
        if (changeCode != 0)
            sendChangeMessage();
        return;
    }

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
    // JUCE draws images with the current colour's opacity, so an opaque colour has to be set
    // first.
    g.setColour (juce::Colours::black);
    g.drawImage (background, 0, 0, (int) (216 * scale), (int) (46 * scale), 0, 0, 216, 46);

    g.setColour (juce::Colour (textColour));
    // Drawn here for both layouts. paintOneLine leaves the slot out and draws the name in the
    // colour still set from here.
    drawText (g, slotText, slotFontHeight, slotX, firstLineY, 104, 14, juce::Justification::left);
    if (oneLine)
    {
        paintOneLine (g);
        return;
    }
    drawText (g, categoryText, categoryFontHeight, 76, 5, 130, 13, juce::Justification::right);
    drawText (g, name, 16, 9, 26, 170, 12, juce::Justification::left);

    g.setColour (juce::Colour (leftFlagColour));
    drawText (g, leftFlag, flagFontHeight, 156, 26, 30, 12, juce::Justification::centred);
    g.setColour (juce::Colour (rightFlagColour));
    drawText (g, rightFlag, flagFontHeight, 190, 26, 20, 12, juce::Justification::centred);
}

void LCD_Comp::paintOneLine (juce::Graphics& g) const
{
    const auto boxes = oneLineBoxes();
    const auto font = [this] (int height) { return juce::Font ("Arial", (float) height * scale, juce::Font::plain); };
    // The boxes are already in display pixels, so only the fonts are scaled here.
    g.setFont (font (slotFontHeight));
    CaptionText::draw (g, name, boxes.name, juce::Justification::left);
    g.setFont (font (flagFontHeight));
    g.setColour (juce::Colour (leftFlagColour));
    CaptionText::draw (g, leftFlag, boxes.leftFlag, juce::Justification::left);
    g.setColour (juce::Colour (rightFlagColour));
    CaptionText::draw (g, rightFlag, boxes.rightFlag, juce::Justification::left);
    g.setColour (juce::Colour (textColour));
    g.setFont (font (categoryFontHeight));
    CaptionText::draw (g, categoryText, boxes.category, juce::Justification::right);
}
