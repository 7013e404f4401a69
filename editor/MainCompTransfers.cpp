#include "editor/MainComp.h"
#include "engine/host/TavrinAudioProcessor.h"

namespace
{
juce::String transferLocationText (int bank, int program)
{
    const bool userBank = bank <= 3;
    return juce::String (userBank ? "U" : "F") + juce::String (userBank ? bank + 1 : bank - 3) + ":" + juce::String (program + 1);
}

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

void MainComp::showTransferProgress (int bank, int program)
{
    if (progressBox != nullptr)
        progressBox->setProgress (program, transferLocationText (bank, program));
}

// A transmit that stopped at a dump says where and why, and the window stays until CANCEL.
void MainComp::showTransferFailure (int failureCode)
{
    if (progressBox == nullptr)
        return;
    const auto payload = EventCodes::payloadOf (failureCode);
    const auto reason = payload >> 16;
    const auto cause = reason == EventCodes::transferRefused ? "the MIDI output had no room for it"
                     : reason == EventCodes::transferTimedOut ? "the MIDI output did not deliver it in time"
                     : reason == EventCodes::transferOutputClosed ? "the MIDI output was closed"
                     : "the MIDI output gave it up";
    const auto message = transferLocationText ((payload >> 8) & 0xFF, payload & 0xFF) + " was not sent: " + cause + ". The rest was not sent.";
    if (progressBox->getText() != message)
        progressBox->showFailure (message);
}

// The engine keeps how the transfer ended: its window follows that too, so that it never goes on
// showing progress when the codes that tell the end were lost.
void MainComp::followTransferOutcome()
{
    if (progressBox == nullptr)
        return;
    if (engine.transferFinished)
        closeProgress();
    else if (const auto failure = engine.transferFailure.load(); failure != 0)
        showTransferFailure (failure);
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
