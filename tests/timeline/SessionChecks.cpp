#include "tests/timeline/Session.h"

namespace randomSession
{
// Once the output has delivered everything and the plug-in has taken everything it received,
// every rule holds; then a new check's time begins, in which names may be used again.
void Session::settleAndCheck()
{
    note ("check");
    setOutputHung (false);
    letGoOfLock();
    finishTransfers();
    makeWhatWaitsPlay();
    if (! deliverEverything())
        return;
    readArrivals();
    timing.checkIntervals();
    timing.checkStarts ([this] (juce::int64 s) { return lastArrivalTakenBeforeMs (s); });
    checkWays();
    checkNoNoteLost();
    agreement->check (outputPort, outputPort != noPort ? &instrument (outputPort) : nullptr);
    if (outputPort != noPort)
        order.checkPanelEdits (outputPort, portEpoch, arrivals);
    startNewPeriod();
}

// A transfer ends as the panel ends it: a bank send once sent, a receive once received, or by
// CANCEL where the receive would take too long (replies at wire speed) or never ends (the output
// is not the input's instrument), where a send stopped at a dump the output did not deliver, or
// where either is still running after a while.
void Session::finishTransfers()
{
    if (access->transferRunning())
        endTransfer();
    if (std::exchange (receiveCancelled, false))
    {
        // What a cancelled receive requested may arrive after its grace, as a dump of the instrument's own.
        agreement->allOutOfStep();
        agreement->editBufferReplaced();
    }
}

void Session::endTransfer()
{
    if ((access->transferReceiving() && (repliesPaced || outputPort != instrumentA)) || access->transferFailed())
        panelCancel();
    const auto waitForTheEnd = [this]
    {
        for (const auto endMs = nowMs() + 10000.0; access->transferRunning() && ! access->transferFailed() && nowMs() < endMs; juce::Thread::sleep (2))
            drainMessages();
    };
    waitForTheEnd();
    if (access->transferRunning())
        panelCancel();
    waitForTheEnd();
    verdict.expect (! access->transferRunning(), "the session (no rule): a bank transfer did not end after CANCEL");
}

// What waits behind a host selection plays with the first block that finds the engine's lock
// free: a few blocks after the lock was let go, the host reads back the program the plug-in holds.
void Session::makeWhatWaitsPlay()
{
    if (audioStopped)
        return;
    for (int b = 0; b < 2 && ! stops(); ++b)
        playBlock ({});
    for (const auto endMs = nowMs() + 1000.0; ! stops() && nowMs() < endMs && readBack (PARAM_PROGRAM_NUMBER) != access->location().index();)
        playBlock ({});
}

// The audio side's messages reach the output when it next looks for them, and leave when due:
// once the last of them is due, the output has them all, and what it delivers last is a marker
// sent now.
bool Session::deliverEverything()
{
    double lastDueMs = nowMs();
    for (const auto& h : handOvers.entries())
        lastDueMs = std::max (lastDueMs, h.dueMs);
    while (nowMs() < lastDueMs)
        juce::Thread::sleep (juce::jmax (1, (int) (lastDueMs - nowMs())));
    deliverWhatWasHanded();
    verdict.expect (instruments.a.waitUntilRepliesTaken (10000), "the session (no rule): the plug-in did not take what the instrument sent within 10 s");
    // Where a change of the instrument's crossed something of the plug-in's, the plug-in sent
    // its own again as it took it.
    deliverWhatWasHanded();
    drainMessages();
    return ! stops();
}

void Session::deliverWhatWasHanded()
{
    verdict.expect (access->waitUntilDelivered (20000), "the session (no rule): the output did not deliver everything within 20 s");
    if (outputPort != noPort)
    {
        access->sendNow (SimulatedInstrument::marker());
        verdict.expect (instrument (outputPort).receivedBeforeMarker (10000).has_value(), "the session (no rule): the marker never arrived");
    }
}

void Session::readArrivals()
{
    for (int i = 0; i < 2; ++i)
        for (const auto& a : arrivals.read (i, instrument (i)))
        {
            hostOrder.arrived (a);
            order.arrived (a);
            if (a.message.isNoteOn())
                notesArrived[i].insert (a.name);
        }
}

// Where the way is open only the host's held notes sound; where it is closed the instrument is
// at rest (with no output to send a marker through, the rest is waited for).
void Session::checkWays()
{
    for (int i = 0; i < 2; ++i)
    {
        if (wayOpenTo (i))
            rest.expectOnlyHeldNotes (instrument (i), i);
        else
            rest.expectAtRest (instrument (i), i, clockWayEndedTo (i), whyClosedTo (i), outputPort == noPort ? restWithinMs : 0);
    }
}

void Session::checkNoNoteLost()
{
    if (! wayOpenTo (outputPort))
        return;
    for (const auto& [name, n] : host.notesReaching (outputPort, epoch))
        verdict.expect (notesArrived[outputPort].count (name) != 0, "rule 1 (timing): a note the host played through an open way never arrived: on "
                                                                        + portName (outputPort) + ", channel " + std::to_string (n.channel) + " key "
                                                                        + std::to_string (n.key) + " velocity " + std::to_string (n.velocity));
}

double Session::lastArrivalTakenBeforeMs (juce::int64 atSeq) const
{
    return outputPort == noPort ? -1.0e300 : order.lastArrivalTakenBeforeMs (atSeq, outputPort, arrivals);
}

void Session::startNewPeriod()
{
    order.newPeriod();
    hostOrder.newPeriod();
    arrivals.newPeriod();
    host.newPeriod();
    valuesUsed.clear();
    programsUsed.fill (false);
    programsUsed[(size_t) access->location().program] = true;
    programsUsed[(size_t) instrumentLocation().program] = true;
    for (int i = 0; i < 2; ++i)
        dumpsSent[i] = requestsSent[i] = 0;
    sysexNamed = true;
    timing.segmentEnds();  // the check paused the host
    nextCallMs = nowMs();
}
}
