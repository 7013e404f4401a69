#include "editor/MainComp.h"
#include "editor/EditorPanel.h"
#include "engine/TavrinAudioProcessor.h"
#include "librarian/BankComp.h"
#include "librarian/WriteSnd.h"

void MainComp::showBanks (bool show)
{
    bankViewShown = show;
    if (show)
    {
        panelHeightBeforeBanks = editorPanel->getHeight();
        editorPanel->setBounds (0, 0, editorPanel->getWidth(), getTabBarHeight());
        bankView->setVisible (true);
    }
    else
    {
        bankView->setBounds (-20, getTabBarHeight(), 10, 10);
        bankView->setVisible (false);
        editorPanel->setSize (editorPanel->getWidth(), panelHeightBeforeBanks);
    }
    layoutChildren();
}

void MainComp::showWriteDialog (bool show)
{
    writeDialogShown = show;
    if (! show)
    {
        closeWriteDialog();
        return;
    }

    writeDialog = std::make_unique<WriteSnd> (engine, engine.currentBank, engine.currentProgram, juce::String(), 0);
    addChildComponent (*writeDialog);
    writeDialog->writeButton.addListener (this);
    writeDialog->cancelButton.addListener (this);
    writeDialog->programDisplay.addChangeListener (this);
    writeDialog->layout (getTabBarHeight(), getWidth(), getHeight() - getTabBarHeight());
    writeDialog->toFront (false);
    writeDialog->setVisible (true);
}
