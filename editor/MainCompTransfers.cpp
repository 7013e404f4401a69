#include "editor/MainComp.h"
#include "engine/TavrinAudioProcessor.h"

namespace
{
// After a cancelled receive, the dump already requested still arrives (a dump crosses a DIN link
// in under 400 ms). For this long it is stored in the slot it names only, as during the receive,
// instead of replacing the edit buffer the user may have changed since.
constexpr int lateDumpGraceMs = 2000;
}

void MainComp::startTransfer (int op, int bank)
{
    stopLateDumpGrace();
    progressBox = std::make_unique<ProgBar> (getWidth(), getHeight());
    addAndMakeVisible (*progressBox);
    progressBox->setAlwaysOnTop (true);
    progressBox->cancelButton->addListener (this);
    progressBox->enterModalState (true, nullptr, false);
    engine.startTransfer (op, bank);
}

// A transmit that stopped at a dump says where and why, and the window stays until CANCEL.
void MainComp::showTransferFailure (const juce::String& location, int reason)
{
    if (progressBox == nullptr)
        return;
    const auto cause = reason == EventCodes::transferRefused ? "the MIDI output had no room for it"
                     : reason == EventCodes::transferTimedOut ? "the MIDI output did not deliver it in time"
                     : "the MIDI output gave it up";
    progressBox->showFailure (location + " was not sent: " + cause + ". The rest was not sent.");
}

void MainComp::closeProgress()
{
    engine.endTransfer();
    hideProgressBox();
    stopLateDumpGrace();
}

// CANCEL: no further request or dump goes out, but a receive goes on storing into bank slots
// for a moment, so that the dump already on its way lands where it belongs.
void MainComp::cancelTransfer()
{
    if (! engine.transferReceiving)
    {
        closeProgress();
        return;
    }
    engine.transferBusy = false;
    engine.transferOp = MidiCntrState::TRANSFER_NONE;
    hideProgressBox();
    engine.transferTimerRunning = true;
    startTimer (lateDumpGraceMs);
}

void MainComp::hideProgressBox()
{
    if (progressBox == nullptr)
        return;
    progressBox->setVisible (false);
    progressBox->exitModalState (0);
    progressBox.reset();
}

void MainComp::stopLateDumpGrace()
{
    if (! engine.transferTimerRunning)
        return;
    engine.transferTimerRunning = false;
    stopTimer();
}

void MainComp::timerCallback()
{
    stopLateDumpGrace();
    if (! engine.transferBusy)
        engine.transferReceiving = false;
}
