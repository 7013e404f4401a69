/*
 * Turns a seed into a plan, that is a weight for each kind of action and the setup of the session,
 * and then acts on a session at random by that plan. The plan is drawn once, from the seed alone,
 * while the steps draw from the session. Each step offers the kinds that can act at that moment,
 * draws one by weight and hands it to the host's, user's, panel's, instrument's or machine's
 * handler. The order of ActionKind ties it together: the names are indexed by it, and the handler
 * is chosen by its ranges.
 */
#include "tests/timeline/SwarmPlan.h"
#include "model/ParameterTable.h"
#include <random>

namespace randomSession
{
const char* SwarmPlan::nameOf (ActionKind kind)
{
    // In the order of ActionKind, as the kind's value is the index: a kind added there needs its
    // name at the same place here.
    static const char* const names[] = {
        "play", "host program change", "worker program", "value while a block plays", "fresh worker value", "message thread value",
        "bypass", "render", "stop and start", "latency", "sample rate", "block size", "audio", "state", "host program list",
        "THRU host to out", "THRU in to host", "clock", "channel", "program change automation",
        "panel edit", "panel program", "panel dump", "panel Receive", "panel Receive bank", "panel send bank", "panel CANCEL", "editor",
        "instrument notes", "instrument knob", "instrument program", "instrument bank", "instrument same program", "instrument dump",
        "lock", "long wait", "output hung", "output slow", "port", "port lost"
    };
    // Catches a name too many or too few at compile time, but not two names in each other's place.
    static_assert (std::size (names) == (size_t) ActionKind::count);
    return names[(size_t) kind];
}

// Each kind is used by half the seeds, with a weight of 1 to 10; a plan keeps three kinds at least.
SwarmPlan SwarmPlan::forSeed (unsigned seed)
{
    // Local to the call, so that a plan depends on its seed alone. The order of the draws below
    // counts too: one added or moved changes the plans of seeds already known.
    std::mt19937 random (seed ^ 0x2545f491u);
    const auto pick = [&] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); };
    SwarmPlan plan;
    // Every try draws all the weights afresh instead of adding to the last ones. The limit of ten
    // tries ends the loop whatever the draws, the last ones then standing.
    for (int tries = 0; std::count_if (plan.weights.begin(), plan.weights.end(), [] (int w) { return w > 0; }) < 3 && tries < 10; ++tries)
        for (auto& w : plan.weights)
            w = pick (2) == 0 ? 1 + pick (10) : 0;
    // Repeats weight the draw: 0 and 250 each stand twice among the ten, so each comes up two
    // times in ten, the others once.
    static constexpr int latencies[] = { 0, 0, 20, 30, 80, 150, 250, 250, 500, 1000 };
    plan.sessionSetup.latencyMs = latencies[pick ((int) std::size (latencies))];
    plan.sessionSetup.clock = pick (2) == 0;
    plan.sessionSetup.repliesAtWireSpeed = pick (3) == 0;
    return plan;
}

// Kinds of weight 0 are left out, so the text reads, for example, "latency 20 ms, clock on;
// actions: play x4 bypass x2".
std::string SwarmPlan::describe() const
{
    std::string text = "latency " + std::to_string (sessionSetup.latencyMs) + " ms" + (sessionSetup.clock ? ", clock on" : "")
                       + (sessionSetup.repliesAtWireSpeed ? ", replies at wire speed" : "") + "; actions:";
    for (int k = 0; k < (int) ActionKind::count; ++k)
        if (weights[(size_t) k] > 0)
            text += std::string (" ") + nameOf ((ActionKind) k) + " x" + std::to_string (weights[(size_t) k]);
    return text;
}

//==============================================================================
void RandomActions::takeStep()
{
    // Only the kinds that can act now count, so the odds shift with the session's state. With play
    // 4, bypass 2 and port 3 the total is 9 while audio runs, but 3 once it has stopped.
    int total = 0;
    for (int k = 0; k < (int) ActionKind::count; ++k)
        if (canAct ((ActionKind) k))
            total += plan.weightOf ((ActionKind) k);
    // None of the plan's kinds can act now: the step passes without a draw.
    if (total == 0)
        return;
    auto choice = session.pick (total);
    // Walks the same kinds as the sum above, so both must ask canAct with the session unchanged
    // between them. A draw of 5 from play 4, bypass 2 and port 3 passes play, leaving 1, and falls
    // on bypass. A weight of 0 is never chosen, as no draw is below it.
    for (int k = 0; k < (int) ActionKind::count; ++k)
    {
        const auto kind = (ActionKind) k;
        if (! canAct (kind))
            continue;
        if (choice < plan.weightOf (kind))
            return act (kind);
        choice -= plan.weightOf (kind);
    }
}

bool RandomActions::canAct (ActionKind kind) const
{
    const bool playing = session.audioRunning();
    switch (kind)
    {
        case ActionKind::play: case ActionKind::hostProgramChange: case ActionKind::bypass: case ActionKind::render:
        case ActionKind::stopAndStart: case ActionKind::sampleRate: case ActionKind::blockSize:
            return playing;
        case ActionKind::workerProgram: return playing && session.programChangeAutomation();
        case ActionKind::valueWhileABlockPlays: return playing && ! session.isBypassed();
        case ActionKind::panelReceiveBank: case ActionKind::panelSendBank: return ! session.transferRunning();
        case ActionKind::panelCancel: return session.transferRunning();
        // Once in the life of these actions at most. The other conditions match those on which
        // playThroughALongWait returns at once, so that the one chance is not spent on nothing.
        case ActionKind::longWait: return ! longWaitTaken && playing && ! session.isBypassed() && ! session.isRendering() && ! session.lockHeld() && session.port() != noPort;
        // The rest may come at any time; where one has nothing to do, as losePort without an
        // output, the session returns early.
        default: return true;
    }
}

void RandomActions::act (ActionKind kind)
{
    // Each comparison names the last kind of its group. A kind placed in the wrong range reaches a
    // handler whose default ignores it, and its steps silently do nothing.
    if (kind <= ActionKind::hostProgramList)
        return actAsHost (kind);
    if (kind <= ActionKind::programChangeAutomation)
        return actAsUser (kind);
    if (kind <= ActionKind::editor)
        return actAsPanel (kind);
    if (kind <= ActionKind::instrumentDump)
        return actAsInstrument (kind);
    actAsMachine (kind);
}

// A host value, now and then the program, on the caller given.
void RandomActions::setValue (Caller caller, double programChance)
{
    if (session.programChangeAutomation() && session.chance (programChance))
    {
        if (const auto to = session.unusedLocation())
            session.hostProgram (caller, *to);
        // Also where no unused location was found: the step does not fall back on a parameter's
        // value.
        return;
    }
    const auto parameter = session.parameterOfNrpn (Session::automatedNrpns[session.pick ((int) std::size (Session::automatedNrpns))]);
    // A negative answer means there is no value to set.
    if (const auto value = session.unusedValue (parameter, true); value >= 0)
        session.hostValue (caller, parameter, value);
}

juce::Array<int> RandomActions::randomLatencies (Session& session)
{
    static constexpr int latencies[] = { 0, 0, 20, 30, 80, 150, 250, 250, 500, 1000 };
    juce::Array<int> delays;
    // One delay for all seven entries; three times in ten entry 1 is drawn again by itself, so
    // that a change of sample rate can change the latency too.
    delays.insertMultiple (0, latencies[session.pick ((int) std::size (latencies))], 7);
    if (session.chance (0.3))
        delays.set (1, latencies[session.pick ((int) std::size (latencies))]);
    return delays;
}

// A render of a few blocks, of a few seconds, or of minutes of music now and then; most end in
// real time again.
void RandomActions::render()
{
    const auto length = session.pick (10);
    // Of the ten draws, 0 to 5 give 1 to 4 blocks, 6 to 8 give 5 to 60, and 9 gives 400.
    const auto blocks = length < 6 ? 1 + session.pick (4) : length < 9 ? 5 + session.pick (56) : 400;
    session.render (blocks, session.chance (0.7));
}

void RandomActions::actAsHost (ActionKind kind)
{
    auto& s = session;
    switch (kind)
    {
        case ActionKind::play: return s.playBlocks (1 + s.pick (6), 0.3);
        case ActionKind::hostProgramChange: if (const auto to = s.unusedLocation()) s.hostProgramChange (*to); return;
        case ActionKind::workerProgram: return setValue (Caller::worker, 1.0);
        case ActionKind::valueWhileABlockPlays: return setValue (Caller::otherWorkerDuringABlock, 0.3);
        case ActionKind::freshWorkerValue: return setValue (Caller::freshWorker, 0.5);
        case ActionKind::messageThreadValue: return setValue (Caller::messageThread, 0.3);
        case ActionKind::bypass: return s.setBypass (! s.isBypassed(), 1 + s.pick (3));
        case ActionKind::render: return render();
        case ActionKind::stopAndStart:
            return s.stopAndStart (3 + s.pick (28), s.chance (0.67), s.chance (0.5) ? std::optional<juce::Array<int>> (randomLatencies (s)) : std::nullopt);
        case ActionKind::latency: return s.setLatency (randomLatencies (s));
        case ActionKind::sampleRate: return s.changeSampleRate();
        case ActionKind::blockSize: { static constexpr int sizes[] = { 64, 128, 256, 441, 512, 1024 }; return s.changeBlockSize (sizes[s.pick ((int) std::size (sizes))]); }
        case ActionKind::audio: return s.stopAudio (s.audioRunning());
        case ActionKind::state: return s.chance (0.4) ? s.saveState() : s.restoreState();
        case ActionKind::hostProgramList: return s.chooseHostProgram (s.pick (SimulatedInstrument::programsPerBank));
        default: return;
    }
}

void RandomActions::actAsUser (ActionKind kind)
{
    auto& s = session;
    switch (kind)
    {
        case ActionKind::thruHostToOut: return s.setThruHostToOut (! s.thruHostToOut());
        case ActionKind::thruInToHost: return s.setThruInToHost (! s.thruInToHost());
        case ActionKind::clock: return s.setClock (! s.clockOn());
        case ActionKind::channel: return s.setChannel (s.channel() == 1 ? 2 : 1);
        case ActionKind::programChangeAutomation: return s.setProgramChangeAutomation (! s.programChangeAutomation());
        default: return;
    }
}

void RandomActions::actAsPanel (ActionKind kind)
{
    auto& s = session;
    switch (kind)
    {
        case ActionKind::panelEdit:
        {
            // The user turns a knob while the host automates.
            if (s.audioRunning())
                s.playBlocks (1, 1.0);
            const auto parameter = s.parameterOfNrpn (Session::automatedNrpns[s.pick ((int) std::size (Session::automatedNrpns))]);
            if (const auto value = s.unusedValue (parameter, false); value >= 0)
                s.panelEdit (parameter, value);
            return;
        }
        case ActionKind::panelProgram: if (const auto to = s.unusedLocation()) s.panelProgramChoice (*to); return;
        case ActionKind::panelDump: return s.panelDump();
        case ActionKind::panelReceive: return s.panelReceiveEditBuffer();
        case ActionKind::panelReceiveBank: return s.panelReceiveBank (s.pick (4));
        case ActionKind::panelSendBank: return s.panelSendBank (s.pick (4));
        case ActionKind::panelCancel: return s.panelCancel();
        case ActionKind::editor: return s.toggleEditor();
        default: return;
    }
}

void RandomActions::actAsInstrument (ActionKind kind)
{
    auto& s = session;
    switch (kind)
    {
        case ActionKind::instrumentNotes: return s.instrumentPlays (36 + s.pick (48));
        case ActionKind::instrumentKnob:
        {
            // Another value than the plug-in holds, so that the plug-in's taking it shows.
            const auto parameter = s.parameterOfNrpn (Session::knobNrpns[s.pick ((int) std::size (Session::knobNrpns))]);
            const auto maximum = s.maximumOf (parameter);
            // The step added is 1 to maximum, never a full turn of maximum + 1, so the result
            // cannot be the value held. With a maximum of 127, a value of 100 and a draw of 50,
            // 151 wraps to 23.
            return s.instrumentTurnsKnob (parameter, (s.readBack (parameter) + 1 + s.pick (maximum)) % (maximum + 1));
        }
        case ActionKind::instrumentProgram: if (const auto to = s.unusedLocation()) s.instrumentChooses (*to); return;
        case ActionKind::instrumentBank:
        {
            const auto in = s.instrumentLocation();
            // Wraps like the knob above, so the bank always differs while the slot stays.
            return s.instrumentChooses ({ (in.bank + 1 + s.pick (SimulatedInstrument::numBanks - 1)) % SimulatedInstrument::numBanks, in.program });
        }
        case ActionKind::instrumentSameProgram: return s.instrumentChooses (s.instrumentLocation());
        case ActionKind::instrumentDump: return s.instrumentDumpsItsEditBuffer();
        default: return;
    }
}

void RandomActions::actAsMachine (ActionKind kind)
{
    auto& s = session;
    switch (kind)
    {
        case ActionKind::lock: return s.lockHeld() ? s.letGoOfLock() : s.holdLock (20 + s.pick (380));
        case ActionKind::longWait:
            // Set before a location is sought, so the chance is spent even if there is none.
            longWaitTaken = true;
            if (const auto to = s.unusedLocation())
                s.playThroughALongWait (500 + s.pick (1000), *to);
            return;
        case ActionKind::outputHung: return s.setOutputHung (! s.outputHung());
        case ActionKind::outputSlow: return s.setOutputSlow (s.chance (0.5) ? 0 : 1 + s.pick (3));
        // Without an output either instrument is drawn; with one, three times in ten it is closed,
        // else the other is taken. 1 - port relies on the instruments being 0 and 1.
        case ActionKind::port: return s.choosePort (s.port() == noPort ? s.pick (2) : s.chance (0.3) ? noPort : 1 - s.port());
        case ActionKind::portLost: return s.portIsLost() ? s.findPortAgain() : s.losePort();
        default: return;
    }
}
}
