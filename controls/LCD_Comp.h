#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "controls/LazyPicture.h"

// The zone of the last click on an LCD_Comp, read back by the listener after the change message.
enum LcdZone
{
    LCD_ZONE_SLOT = 1,
    LCD_ZONE_NAME = 2,
    LCD_ZONE_CATEGORY = 3
};

/** The program display: a 216 x 46 panel with a program's slot text (U1 P 1 to F4 P 99), name,
    category and two short flags. It shows only what its owner gives it; a click on the slot text,
    the name line or the category text is announced with a zone code. Message thread only.
*/
class LCD_Comp : public juce::Component,
                 public juce::ChangeBroadcaster
{
public:
    LCD_Comp();

    void setProgram (int newBank, int newProgram, int newCategory, const juce::String& newName,
                     const juce::String& newCategoryText, const juce::String& newLeftFlag,
                     const juce::String& newRightFlag);
    void setSlot (int newBank, int newProgram);
    void setCategory (int newCategory, const juce::String& newCategoryText);
    void setName (const juce::String& newName);
    void setPosition (int y, float newScale);
    // For a display whose second line is covered: the name and the flags move up between slot
    // and category, and each part takes the clicks on it.
    void setOneLine (bool shouldShowOneLine);

    static juce::String makeSlotText (int bank, int program);

    int getChangeCode() const            { return changeCode; }
    int getBank() const                  { return bank; }
    int getProgram() const               { return program; }
    int getCategory() const              { return category; }
    const juce::String& getName() const  { return name; }
    const juce::String& getSlotText() const { return slotText; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    // Where the one-line display draws its parts, in display pixels.
    struct OneLineBoxes
    {
        juce::Rectangle<int> slot, name, leftFlag, rightFlag, category;
    };

    bool isInZone (int x, int y, float left, float right, float top, float bottom) const;
    int oneLineZoneAt (int x, int y) const;
    OneLineBoxes oneLineBoxes() const;
    void paintOneLine (juce::Graphics&) const;
    void drawText (juce::Graphics&, const juce::String&, float fontHeight, int x, int y, int w, int h,
                   juce::Justification) const;

    float scale = 1.0f;
    bool oneLine = false;
    juce::String name, slotText, categoryText, rightFlag, leftFlag;
    int program = 0, bank = 0;
    int category = 0;
    int changeCode = 0;
    LazyPicture background { "DisplayPanelPicture" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LCD_Comp)
};
