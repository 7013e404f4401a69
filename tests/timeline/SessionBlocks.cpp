#include "engine/host/TavrinAudioProcessor.h"
#include "tests/timeline/Session.h"

// The index-based parameter API is what hosts call through JUCE's clients.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace randomSession
{
struct Session::BlockRun
{
    BlockPlan plan;
    bool offlineBlock = false, bypassedBlock = false;
    int latencyMs = 0, bankSelected = -1;
    bool selects = false;  // a program change among its events, which comes after the value set before it
    juce::MidiBuffer midi;
    std::vector<TimingRule::Played> played;
    HostPlace beforePlace {}, alongsidePlace {};
    int beforeValueBefore = -1, alongsideValueBefore = -1, beforeRead = -1, alongsideRead = -1;
    double calledMs = 0.0, returnedMs = 0.0;
    juce::int64 seqAtBlock = 0;
    size_t handOversAtCall = 0;
};

void Session::playBlocks (int count, double automationChance)
{
    note ("play " + std::to_string (count));
    for (int b = 0; b < count && ! stops(); ++b)
    {
        BlockPlan plan;
        if (chance (automationChance))
            plan.before = randomValue (false);
        playBlock (plan);
    }
}

std::optional<Session::Value> Session::randomValue (bool program)
{
    if (program)
    {
        if (const auto to = unusedLocation(); to.has_value() && programAutomation)
            return Value { PARAM_PROGRAM_NUMBER, to->index() };
        return std::nullopt;
    }
    const auto parameter = parameterOfNrpn (automatedNrpns[pick ((int) std::size (automatedNrpns))]);
    if (const auto value = unusedValue (parameter, true); value >= 0)
        return Value { parameter, value };
    return std::nullopt;
}

// One block on the worker whose turn it is, paced as a host's calls in real time (an offline
// render as fast as it goes), with a value set before it on its worker or on the other worker
// while it plays, and the host's events when the transport rolls.
void Session::playBlock (const BlockPlan& plan)
{
    BlockRun run;
    run.plan = plan;
    run.offlineBlock = offline;
    run.bypassedBlock = bypassed;
    run.latencyMs = latencyMs();
    if (plan.before.has_value())
    {
        run.beforeValueBefore = readBack (plan.before->first);
        run.beforePlace = placeInHostOrder (-1);
    }
    if (plan.alongside.has_value())
        run.alongsideValueBefore = readBack (plan.alongside->first);
    const auto spanFirst = plan.alongside.has_value() ? nextSeq() : 0;  // the other worker's value lies anywhere among the block's events
    TimedEvents events;
    if (plan.withHostEvents && head->playing)
        events = host.eventsForBlock (blockSize, hostMidiReaches() && ! offline && ! bypassed, epoch, outputPort, std::exchange (startNoteDue, false));
    events.insert (events.end(), plan.given.begin(), plan.given.end());
    takeHostEvents (run, std::move (events));
    if (plan.alongside.has_value())
        run.alongsidePlace = { spanFirst, nextSeq(), std::nullopt };
    run.seqAtBlock = nextSeq();
    if (! run.offlineBlock)
        pace();
    followLockForTiming();
    runBlock (run);
    judgeBlock (run);
}

void Session::takeHostEvents (BlockRun& run, TimedEvents events)
{
    std::stable_sort (events.begin(), events.end(), [] (auto& a, auto& b) { return a.first < b.first; });
    for (auto& [position, message] : events)
        takeHostEvent (run, message, position);
}

// The plug-in takes what a block that is not bypassed carries, each at its place in the host's
// order; the host follows what it sent either way.
void Session::takeHostEvent (BlockRun& run, const juce::MidiMessage& m, int position)
{
    run.midi.addEvent (m, position);
    host.sent (m);
    if (run.bypassedBlock)
        return;
    const auto place = placeInHostOrder (position);
    if (m.isControllerOfType (32))
        run.bankSelected = m.getControllerValue();
    if (m.isProgramChange())
    {
        run.selects = true;
        return tookHostSelection (Caller::worker, { run.bankSelected, m.getProgramChangeNumber() }, place);
    }
    const auto name = timedId (m);
    if (name == 0)
        return;
    hostOrder.placed (name, place, m.isNoteOnOrOff(), outputPort);
    took (name, OrderRule::Kind::hostPlaying, 0, place.first, place.last, true);
    if (! run.offlineBlock && hostMidiReaches())
        run.played.push_back ({ name, 1000.0 * position / rate });
}

void Session::runBlock (BlockRun& run)
{
    const auto worker = blocksPlayed++ % 2;
    workers.start (worker, [&]
    {
        if (run.plan.before.has_value())
            run.beforeRead = automate (*run.plan.before);
        run.handOversAtCall = handOvers.size();
        juce::AudioBuffer<float> audio (2, blockSize);
        if (run.plan.alongside.has_value())
            handOvers.holdThisThreadAtTheClock();
        run.calledMs = nowMs();
        if (run.bypassedBlock)
            processor->processBlockBypassed (audio, run.midi);
        else
            processor->processBlock (audio, run.midi);
        run.returnedMs = nowMs();
    });
    if (run.plan.alongside.has_value())
        setWhileTheBlockPlays (1 - worker, run);
    workers.finish (worker);
}

// The block holds the audio side at its first clock reading until the other worker's value has
// been set.
void Session::setWhileTheBlockPlays (int worker, BlockRun& run)
{
    verdict.expect (handOvers.waitUntilHeld (10000), "the session (no rule): a block did not hold the audio side within ten seconds");
    workers.run (worker, [&] { run.alongsideRead = automate (*run.plan.alongside); });
    handOvers.resume();
}

// A bypass or a render begins with its first block: what was handed over before it (the
// automation before the block) went out while the way was still open.
void Session::judgeBlock (BlockRun& run)
{
    if (run.plan.before.has_value())
    {
        tookHostSet (Caller::worker, *run.plan.before, run.beforePlace, run.beforeRead, run.beforeValueBefore);
        if (run.selects)
            agreement->editBufferReplaced();
    }
    if (run.plan.alongside.has_value())
        tookHostSet (Caller::otherWorkerDuringABlock, *run.plan.alongside, run.alongsidePlace, run.alongsideRead, run.alongsideValueBefore);
    if (head->playing)
        head->samplesPlayed += blockSize;
    const auto all = handOvers.entries();
    const std::vector<HandOverLog::HandedOver> handed (all.begin() + (std::ptrdiff_t) std::min (handOversJudged, all.size()), all.end());
    const auto atCall = handed.begin() + (std::ptrdiff_t) (std::max (run.handOversAtCall, handOversJudged) - handOversJudged);
    const bool closes = std::exchange (wayClosesWithNextBlock, false);
    rest.expectNothingPlays ({ handed.begin(), atCall }, closes ? lastBlockOffline : run.offlineBlock, closes ? lastBlockBypassed : run.bypassedBlock);
    if (closes)
        host.wayClosed();
    rest.expectNothingPlays ({ atCall, handed.end() }, run.offlineBlock, run.bypassedBlock);
    lastBlockOffline = run.offlineBlock;
    lastBlockBypassed = run.bypassedBlock;
    timing.blockPlayed ({ run.calledMs, run.returnedMs, 1000.0 * blockSize / rate, run.latencyMs, run.offlineBlock }, run.played, handed, run.seqAtBlock);
    handOversJudged = handOvers.size();
}

// A host calling in real time: each block a block's length after the one before, unless late.
void Session::pace()
{
    nextCallMs = std::max (nextCallMs, nowMs());
    while (nowMs() < nextCallMs)
        juce::Thread::sleep (juce::jmax (0, (int) (nextCallMs - nowMs())));
    nextCallMs += 1000.0 * blockSize / rate;
}

void Session::followLockForTiming()
{
    if (heldLock != nullptr)
        timing.lockHeld (heldLock->takenMs(), heldLock->letGoMs());
}

// The next place in the host's order, at this sample of the next block (-1: before it).
HostPlace Session::placeInHostOrder (int position)
{
    const auto at = nextSeq();
    return { at, at, ClockPlace { ticksThrough (position), epoch, ticksReach() } };
}

// The clock's count of ticks up to and including this sample of the next block, from the
// position the transport gives for it.
juce::int64 Session::ticksThrough (int position) const
{
    const auto quarterNotes = (double) head->samplesPlayed * head->bpm / (60.0 * head->rate);
    const auto quartersPerSample = head->bpm / 60.0 / rate;
    return (juce::int64) std::floor ((quarterNotes + position * quartersPerSample) * 24.0 + 1.0e-9);
}

// As a host sets a value: through the processor's host index, as a fraction of the maximum.
// Returns what the host reads back right after the call, on the same thread.
int Session::automate (const Value& v)
{
    processor->setParameter (access->hostIndexOf (v.first), (float) v.second / (float) access->maximumOf (v.first));
    return readBack (v.first);
}

int Session::readBack (int parameter)
{
    return (int) std::lround (processor->getParameter (access->hostIndexOf (parameter)) * (float) access->maximumOf (parameter));
}

void Session::hostValue (Caller caller, int parameter, int value)
{
    const Value v { parameter, value };
    if (caller == Caller::worker)
        return playBlock ({ v, std::nullopt, true, {} });
    if (caller == Caller::otherWorkerDuringABlock)
    {
        if (! bypassed)
            playBlock ({ std::nullopt, v, true, {} });
        return;
    }
    const auto before = readBack (parameter);
    const auto place = caller == Caller::messageThread ? HostPlace { nextSeq(), seq, std::nullopt } : placeInHostOrder (-1);
    int read = -1;
    if (caller == Caller::messageThread)
        read = automate (v);
    else
        std::thread ([&] { read = automate (v); }).join();
    tookHostSet (caller, v, place, read, before);
    if (caller == Caller::freshWorker && ! audioStopped)
        playBlock ({});
}

void Session::hostProgram (Caller caller, Location to) { hostValue (caller, PARAM_PROGRAM_NUMBER, to.index()); }

std::string Session::nameOf (Caller caller)
{
    switch (caller)
    {
        case Caller::worker: return "worker";
        case Caller::otherWorkerDuringABlock: return "other worker, while a block plays,";
        case Caller::freshWorker: return "fresh worker";
        case Caller::messageThread: return "message thread";
    }
    return {};
}

// A value the host set, read back right after its call: in the plug-in's state when the call
// returns, and holding on the program chosen before it. A choice or dump of the instrument's still
// on its way may be taken between the call's return and the reading.
void Session::tookHostSet (Caller caller, const Value& v, const HostPlace& place, int readValue, int valueBefore)
{
    const auto [parameter, value] = v;
    if (parameter == PARAM_PROGRAM_NUMBER)
    {
        verdict.expect (readValue == value || agreement->instrumentsMessageMayBeTaken(), "rule 4 (agreement): a program the host chose is not read back when its call returns: on the " + nameOf (caller) + " "
                                                + Location::ofIndex (value).text() + ", read back " + Location::ofIndex (readValue).text());
        return tookHostSelection (caller, Location::ofIndex (value), place);
    }
    note (nameOf (caller) + " parameter " + std::to_string (parameter) + " = " + std::to_string (value) + (value == valueBefore ? " (the value in use)" : ""));
    verdict.expect (readValue == value || agreement->instrumentsMessageMayBeTaken(), "rule 4 (agreement): a value the host set is not read back when its call returns: on the " + nameOf (caller)
                                            + ", parameter " + std::to_string (parameter) + " set to " + std::to_string (value) + ", read back " + std::to_string (readValue));
    const auto name = nrpnId (parameter, value);
    valuesUsed[parameter].insert (value);
    took (name, OrderRule::Kind::value, parameter, place.first, place.last, caller == Caller::worker || caller == Caller::freshWorker, false, handOversJudged);
    if (caller != Caller::messageThread)
        hostOrder.placed (name, place, false, channelReaches() ? outputPort : noPort);
    const bool sent = value != valueBefore;
    agreement->valueSet (parameter, value, "the host on the " + nameOf (caller), sent, outputPort, channelReaches(), nowMs(), instrumentAHolds (parameter, value));
    if (sent)
        agreement->editSent (outputPort, channelReaches());
}

void Session::tookHostSelection (Caller caller, Location to, const HostPlace& place)
{
    note (nameOf (caller) + " program " + to.text());
    programsUsed[(size_t) to.program] = true;
    const auto name = programId (to.program);
    const bool audioThread = caller != Caller::messageThread;
    took (name, OrderRule::Kind::selection, 0, place.first, place.last, audioThread && caller != Caller::otherWorkerDuringABlock, false, handOversJudged);
    if (audioThread)
    {
        hostOrder.placed (name, place, false, channelReaches() ? outputPort : noPort);
        timing.hostSelection (nowMs());
    }
    agreement->selectionSent (outputPort, channelReaches(), nowMs());
    agreement->editBufferReplaced();
}

Session::TimedEvents Session::selectionEvents (Location to, int position)
{
    return { { position, juce::MidiMessage::controllerEvent (1, 32, to.bank) }, { position, juce::MidiMessage::programChange (1, to.program) } };
}

// A value set before the block (when given) comes before the program its events choose.
void Session::hostProgramChange (Location to, std::optional<std::pair<int, int>> valueBefore)
{
    note ("host program change to " + to.text() + (valueBefore ? " after a value" : ""));
    playBlock ({ valueBefore, std::nullopt, true, selectionEvents (to, pick (blockSize)) });
}

//==============================================================================
// The way the host plays

void Session::setBypass (bool on, int blocks)
{
    bypassed = on;
    note (on ? "bypass on" : "bypass off");
    if (on)
        wayClosesWithTheNextBlock();
    else
        wayOpens();
    playBlocks (blocks, 0.3);
}

// An offline render of the blocks given, carrying notes, pedals, wheels, controllers, automation
// and now and then a program change, then (when asked) real time again.
void Session::render (int blocks, bool thenRealTime)
{
    if (! offline)
    {
        handedOverBeforeTheRender();
        offline = true;
        note ("offline render starts");
        wayClosesWithTheNextBlock();
        processor->setNonRealtime (true);
    }
    note ("render " + std::to_string (blocks) + " blocks");
    for (int b = 0; b < blocks && ! stops(); ++b)
    {
        BlockPlan plan;
        if (chance (0.3))
            plan.before = randomValue (chance (0.1));
        if (const auto to = unusedLocation(); to.has_value() && chance (0.03))
            plan.given = selectionEvents (*to, pick (blockSize));
        playBlock (plan);
    }
    if (! thenRealTime)
        return;
    offline = false;
    note ("offline render ends");
    processor->setNonRealtime (false);
    wayOpens();
    timing.startsAfresh (nowMs(), latencyMs());
    nextCallMs = nowMs();
}

// The transport stops (the host ends its notes, and maybe its pedals, or simply stops and holds
// them until it sends their note-offs later), stays stopped for a while in which the latency
// may change, and starts again.
void Session::stopAndStart (int stoppedBlocks, bool endingNotes, std::optional<juce::Array<int>> latencyWhileStopped)
{
    note ("stop for " + std::to_string (stoppedBlocks) + " blocks" + (endingNotes ? "" : ", the notes held"));
    playBlock ({ std::nullopt, std::nullopt, false, endingNotes ? host.endingEvents() : TimedEvents() });
    head->playing = false;
    timing.segmentEnds();
    for (int b = 0; b < stoppedBlocks && ! stops(); ++b)
    {
        if (b == 1 && latencyWhileStopped.has_value())
            setLatency (*latencyWhileStopped);
        // Automation only early in the stop, so that its due time has passed when the transport starts.
        BlockPlan plan;
        if (b < stoppedBlocks / 2 && chance (0.2))
            plan.before = randomValue (false);
        playBlock (plan);
    }
    note ("start");
    head->playing = true;
    timing.startsAfresh (nowMs(), latencyMs());
    startNoteDue = true;
    playBlock ({});
}

void Session::setLatency (const juce::Array<int>& delaysMs)
{
    const auto before = latencyMs();
    latencies = delaysMs;
    note ("latency " + std::to_string (delaysMs[0]) + " ms, " + std::to_string (delaysMs[1]) + " ms at 48 kHz");
    access->storeLatencies (delaysMs);
    timing.latencyChanges (nowMs(), before, latencyMs());
}

// The latency set for the sample rate in use: 48 kHz has a setting of its own, every other rate
// here the first.
int Session::latencyMs() const { return latencies[rate == 48000.0 ? 1 : 0]; }

void Session::changeSampleRate()
{
    rate = rate == 44100.0 ? 48000.0 : 44100.0;
    note ("prepared at " + std::to_string ((int) rate));
    wayCloses();  // the host stops its audio on the way
    releaseAudio();
    prepareAudio (blockSize);
    wayOpens();
    auto next = std::make_unique<RollingPlayHead> (120.0, rate);
    next->playing = head->playing;
    next->samplesPlayed = (juce::int64) ((double) head->samplesPlayed * rate / head->rate);
    processor->setPlayHead (next.get());
    head = std::move (next);
}

// A host that prepares again for another block size, without stopping its audio first.
void Session::changeBlockSize (int samples)
{
    note ("prepared for blocks of " + std::to_string (samples));
    blockSize = samples;
    prepareAudio (samples);
}

// The host stops its audio (a device switched off, an audio engine restarting), and prepares
// it again later; meanwhile it plays no block.
void Session::stopAudio (bool stop)
{
    note (stop ? "audio stopped" : "audio prepared again");
    audioStopped = stop;
    if (! stop)
    {
        prepareAudio (blockSize);
        return wayOpens();
    }
    wayCloses();
    releaseAudio();
}

void Session::saveState()
{
    note ("state saved");
    processor->getStateInformation (saved);
}

// The edit buffer is replaced and nothing is sent: neither instrument has it.
void Session::restoreState()
{
    if (saved.isEmpty())
        return saveState();
    note ("state restored");
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    agreement->editBufferReplacedByHost();
    agreement->editBufferReplaced();
}

// The host chooses one of the plug-in's programs from its list: the edit buffer becomes that
// program, which the host reads back at once (unless a choice of the instrument's on its way is
// taken meanwhile), and nothing is sent.
void Session::chooseHostProgram (int index)
{
    note ("host program list: program " + std::to_string (index));
    const auto program = access->hostListProgram (index);
    processor->setCurrentProgram (index);
    const bool mayBeReplaced = agreement->instrumentsMessageMayBeTaken();
    verdict.expect (processor->getCurrentProgram() == index || mayBeReplaced, "rule 4 (agreement): the host reads back another program of its list than it chose: "
                                                                 + std::to_string (index) + ", read back " + std::to_string (processor->getCurrentProgram()));
    for (auto nrpn : automatedNrpns)
    {
        const auto parameter = parameterOfNrpn (nrpn);
        const auto expected = std::min ((int) program[parameter], access->maximumOf (parameter));
        verdict.expect (readBack (parameter) == expected || mayBeReplaced, "rule 4 (agreement): the host reads back another value than the program it chose holds: parameter "
                                                               + std::to_string (parameter) + " holds " + std::to_string (expected) + ", read back " + std::to_string (readBack (parameter)));
    }
    agreement->editBufferReplacedByHost();
    agreement->editBufferReplaced();
}
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
