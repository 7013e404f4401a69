#include "model/ParDes.h"
#include "model/ui/PopupMenuPresenter.h"

// Item ids are the choice + 1, so that 0 stands for a dismissed menu.

void ParDes::showParameterValueMenu (juce::Component* target, int displayType, int maximum,
                                     std::function<void (int value)> onResult)
{
    juce::PopupMenu menu;

    // Every value gets an item, also one whose text is empty, so that item positions match values.
    for (int value = 0; value <= maximum; ++value)
        menu.addItem (value + 1, formatParameterValue (displayType, value));

    PopupMenuPresenter::show (std::move (menu), target, [onResult = std::move (onResult)] (int itemId)
    {
        if (onResult != nullptr)
            onResult (itemId - 1);
    });
}

void ParDes::showCategoryMenu (juce::Component* target, std::function<void (int itemId)> onResult)
{
    juce::PopupMenu menu;

    for (int category = 0; category < NUM_PROGRAM_CATEGORIES; ++category)
        menu.addItem (category + 1, getCategoryName (category));

    PopupMenuPresenter::show (std::move (menu), target, std::move (onResult));
}
