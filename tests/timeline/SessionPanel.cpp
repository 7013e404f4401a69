#include "tests/timeline/Session.h"

namespace randomSession
{
// A knob of the panel: the edit is in the plug-in when the call returns, and goes out at once.
void Session::panelEdit (int parameter, int value)
{
    note ("panel edit " + std::to_string (parameter) + " = " + std::to_string (value));
    const auto before = readBack (parameter);
    const auto handOversBefore = handOvers.size();
    const auto at = nextSeq();
    valuesUsed[parameter].insert (value);
    access->panelEdit (parameter, value);
    took (nrpnId (parameter, value), OrderRule::Kind::value, parameter, at, at, false, true, handOversBefore);
    const bool sent = value != before;
    agreement->valueSet (parameter, value, "the panel", sent, outputPort, channelReaches(), nowMs(), instrumentAHolds (parameter, value));
    if (sent)
        agreement->editSent (outputPort, channelReaches());
}

void Session::panelProgramChoice (Location to)
{
    note ("panel program change to " + to.text());
    programsUsed[(size_t) to.program] = true;
    const auto at = nextSeq();
    access->panelProgramChoice (to);
    took (programId (to.program), OrderRule::Kind::selection, 0, at, at, false);
    agreement->selectionSent (outputPort, channelReaches(), nowMs());
    agreement->editBufferReplaced();
}

// The panel's "send the edit buffer": a selection on the instrument's side, whatever the channel.
void Session::panelDump()
{
    note ("panel edit-buffer dump");
    const auto at = nextSeq();
    access->panelDump();
    if (outputPort != noPort && sysexNamed)
        took (dumpId (outputPort, dumpsSent[outputPort]++), OrderRule::Kind::selection, 0, at, at, false);
    agreement->dumpSent (outputPort, nowMs());
}

// Receive: the instrument of the output answers with its edit buffer, which the plug-in takes
// only from the input's instrument (A).
void Session::panelReceiveEditBuffer()
{
    note ("panel Receive (edit buffer)");
    const auto at = nextSeq();
    access->panelReceiveEditBuffer();
    if (outputPort != noPort && sysexNamed)
        took (requestId (outputPort, requestsSent[outputPort]++), OrderRule::Kind::selection, 0, at, at, false);
    if (outputPort == instrumentA)
        agreement->instrumentTold (instrumentA, nowMs(), false);
}

void Session::panelReceiveBank (int bank)
{
    if (access->transferRunning())
        return;
    note ("panel Receive of bank " + std::to_string (bank));
    access->panelReceiveBank (bank);
}

void Session::panelSendBank (int bank)
{
    if (access->transferRunning())
        return;
    note ("panel send of bank " + std::to_string (bank));
    access->panelSendBank (bank);
}

// CANCEL: a receive stores the dump already on its way for a moment, and a dump later than that
// the plug-in takes as the instrument's own.
void Session::panelCancel()
{
    if (! access->transferRunning())
        return;
    note ("panel CANCEL");
    receiveCancelled = receiveCancelled || access->transferReceiving();
    access->panelCancel();
}

// Closing the editor ends its transfer as CANCEL does.
void Session::toggleEditor()
{
    note (access->editorOpen() ? "editor closed" : "editor opened");
    if (! access->editorOpen())
        return access->openEditor();
    receiveCancelled = receiveCancelled || access->transferReceiving();
    access->closeEditor();
}

//==============================================================================
// The instrument on the plug-in's input

void Session::instrumentPlays (int key)
{
    note ("instrument A plays key " + std::to_string (key));
    instruments.a.sendToHost (juce::MidiMessage::noteOn (SimulatedInstrument::receiveChannel, key, (juce::uint8) (1 + pick (127))));
    instruments.a.sendToHost (juce::MidiMessage::noteOff (SimulatedInstrument::receiveChannel, key));
}

// The instrument's knob: its edit buffer takes the value, which the plug-in follows.
void Session::instrumentTurnsKnob (int parameter, int value)
{
    note ("instrument A's knob: parameter " + std::to_string (parameter) + " = " + std::to_string (value));
    instruments.a.turnKnob (parameter, value);
    mayBeAnsweredWithThePlugInsOwn (false);
    agreement->parameterChangedElsewhere (parameter);
    agreement->instrumentEdited (instrumentA);
}

// A program or bank chosen on the instrument, or the one in use chosen again: the instrument
// loads it from its memory, and the plug-in follows.
void Session::instrumentChooses (Location to)
{
    note ("instrument A chooses program " + to.text() + (to == instrumentLocation() ? " (the one in use)" : ""));
    programsUsed[(size_t) to.program] = true;
    instruments.a.chooseProgram (to.bank, to.program);
    mayBeAnsweredWithThePlugInsOwn (true);
    agreement->instrumentChose (instrumentA, nowMs());
    agreement->editBufferReplaced();
}

// Where the instrument's change (a choice, or a knob) crossed something of the plug-in's, the
// plug-in sends its own again: its location and edit buffer, or the knob's value. Its edit buffer
// is a dump the session did not count, so the dumps that arrive on the output's port from now
// until the next check go unnamed; a copy of a choice or value may arrive where the original did
// not (the output moved); and on a channel the instrument does not listen to, what is sent again
// does not reach it.
void Session::mayBeAnsweredWithThePlugInsOwn (bool selection)
{
    sysexNamed = false;
    order.copiesMayArrive();
    hostOrder.copiesMayArrive();
    if (channelReaches())
        return;
    if (selection)
        agreement->selectionSent (outputPort, false, nowMs());
    else
        agreement->editSent (outputPort, false);
}

void Session::instrumentDumpsItsEditBuffer()
{
    note ("instrument A sends its edit buffer");
    const auto dump = SimulatedInstrument::makeEditBufferDump (instruments.a.getEditBuffer());
    instruments.a.sendToHost (juce::MidiMessage (dump.getRawDataPointer(), dump.size()));
    // The dump began leaving the instrument its wire time (a DIN link's 3125 bytes a second) ago.
    agreement->instrumentTold (instrumentA, nowMs() - 1000.0 * dump.size() / 3125.0, true);
}
}
