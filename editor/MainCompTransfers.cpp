#include "editor/MainComp.h"
#include "engine/TavrinAudioProcessor.h"

void MainComp::startTransfer (int, int) {}

void MainComp::closeProgress()
{
    engine.transferBusy = false;
    engine.transferReceiving = false;
    if (progressBox != nullptr)
    {
        progressBox->setVisible (false);
        progressBox->exitModalState (0);
    }
    engine.transferOp = MidiCntrState::TRANSFER_NONE;
    progressBox.reset();
    if (engine.transferTimerRunning)
    {
        engine.transferTimerRunning = false;
        stopTimer();
    }
}

void MainComp::timerCallback() { stopTimer(); }
