#include "engine/host/AudioThreads.h"
#include "model/DSI_Program.h"
#include "tests/common/LockHolder.h"
#include "tests/common/MidiBytes.h"
#include "tests/common/RollingPlayHead.h"
#include "tests/common/SoundingNotes.h"
#include "tests/common/TwoInstruments.h"
#include "tests/plugin/ProcessorTestSupport.h"
#include "tests/timeline/ArrivalNames.h"
#include "tests/timeline/HandOverLog.h"
#include "tests/timeline/HostTiming.h"
#include "tests/timeline/OtherThreadsPlacement.h"
#include "tests/timeline/WorkerPair.h"
#include <map>
#include <numeric>
#include <random>
#include <sstream>

// Random sessions of everything a host and a user do on the way to the instrument, through the
// real processor and the engine's output thread to two simulated instruments: the host's notes
// with pedals, wheels, expression and pressure, its program changes as MIDI, as the program
// parameter and from its program list, automation on two workers of the host's pool in turn,
// on one while the other plays a block, on a worker that has never played a block and on the
// message thread, the panel's edits, program changes and edit-buffer dumps, a bank send, the
// instrument's own notes, knobs and program changes, the output port changed to the other
// instrument, to none and back, bypass, offline renders, the transport stopped and started (with
// or without note-offs), latency and sample-rate changes, the host's audio stopped and prepared
// again, a state save and restore, the editor opened and closed, and another thread holding the
// engine's lock meanwhile, for a while.
// Whenever the output has delivered everything, the rules hold:
// - no note sounds on an instrument unless the host holds it there through an open way: the
//   instrument of the current port, not bypassed, not rendering offline, the host's audio
//   running, and no note whose notes were ended since the host played it;
// - where the notes were ended, every channel used is at rest as MIDI's recommended practice for
//   Reset All Controllers lists it: pedals up, wheels back, expression full, no channel or key
//   pressure;
// - what the host's threads other than the message thread sent arrives in the host's order (a
//   note-off never before its note-on; pedals, wheels, expression and pressure among the notes),
//   the clock's ticks in their places among it, and no note played on an open way is lost;
// - while the host renders offline nothing that shapes a sound is handed over;
// - the latency in effect is exact from a transport start after it changed;
// - what waited behind a host program selection has played, the instrument's edit buffer equals
//   the plug-in's, and the host reads back every value it set right after its call;
// - no panel edit waits for the host's automation of another parameter.
// A seed replays a session exactly as far as the host's and the user's actions go. The set of
// seeds run by default is fixed; TAVRIN_SESSION_SEEDS=N runs seeds 1 to N (from
// TAVRIN_SESSION_FIRST_SEED when set), TAVRIN_SESSION_SECONDS=T runs seeds for about T seconds,
// and TAVRIN_SESSION_SEED=S replays seed S; a failure prints the line that replays it.

// The index-based parameter API is what hosts call through JUCE's clients.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace randomSession
{
// The seeds run by default, few enough for every test run. The sanitizers' builds run the test
// too, more slowly: fewer seeds there.
#if defined (__SANITIZE_THREAD__) || defined (__SANITIZE_ADDRESS__)
const std::vector<unsigned> defaultSeeds { 1, 2, 3234 };
#else
const std::vector<unsigned> defaultSeeds { 1, 2, 3, 4, 5, 6, 2641, 3234, 3712, 1546700047, 1546700053, 1546700177, 1546700333, 7100019, 7130049, 7310023, 1547290249, 1547440172, 1547690020, 1547785009, 1547875267, 1548390098, 1549020113, 1549025320, 1549050311, 1549430202, 1549440411, 1550240353, 1550505036, 1551470370, 1551475440, 1552445147, 1553035737, 1554355368, 1555415035, 1557845082 };
#endif
constexpr int stepsPerSession = 70;

constexpr int blockSize = 512;
constexpr double rates[] = { 44100.0, 48000.0 };  // sample-rate indices 0 and 1
constexpr int latenciesMs[] = { 0, 20, 30, 80, 150, 250 };
constexpr int automatedNrpns[] = { 18, 19, 20, 21 };
constexpr int knobNrpns[] = { 22, 27, 28 };  // turned on the instrument, never automated
constexpr int channelsUsed[] = { 1, 2 };
constexpr int noPort = -1;
constexpr double dueSlackMs = 0.01;

double nowMs() { return MidiOutputQueue::nowMs(); }

// Where a message of the host's lies against the transport's clock: the ticks the transport puts
// up to it (a sample's tick before the sample's own messages, as MidiClockSender places them),
// the way it was played in (see Session::epoch), and whether ticks reached the instrument there.
struct ClockPlace
{
    juce::int64 ticks;
    int epoch;
    bool ticksReach;
};

// The place of a message in the host's order: one for a message sent in the host's turn, a span
// for one that lies anywhere among a block's messages; and its place against the clock, when
// the host gave it one.
struct HostPlace
{
    juce::int64 first, last;
    std::optional<ClockPlace> clock;
};

struct HostNote
{
    int channel, key, velocity;
    bool reachable;  // played through an open way, and its notes not ended since
    int epoch;       // the way's, when it was played (see Session::epoch)
    int port;
};

// A panel edit, for the check that it waited for no automation of another parameter.
struct PanelEdit
{
    int parameter, value;
    size_t placed;  // its number in OtherThreadsPlacement
    size_t handOversBefore;
    int portChanges;
};

class Session
{
public:
    Session (unsigned sessionSeed, WorkerPair& pool) : random (sessionSeed), workers (pool), seed (sessionSeed) {}

    // The failure, with the steps that led to it; empty when every check held.
    std::string run (int steps)
    {
        open();
        // A tenth of the sessions play through a long wait at one step, chosen apart from the
        // session's own draws so that the other sessions stay as they were.
        std::mt19937 longWaits (seed ^ 0x5bd1e995u);
        const bool withLongWait = std::uniform_real_distribution<double> (0.0, 1.0) (longWaits) < 0.1;
        const int longWaitStep = withLongWait ? std::uniform_int_distribution<int> (0, steps - 1) (longWaits) : -1;
        const int longWaitMs = std::uniform_int_distribution<int> (500, 1500) (longWaits);
        for (int step = 0; step < steps && failure.empty(); ++step)
        {
            stepNumber = step;
            if (step == longWaitStep)
                playThroughALongWait (longWaitMs);
            else
                takeStep();
            drainMessages();
            if (failure.empty() && (step % 12 == 11 || step + 1 == steps))
                settleAndCheck();
        }
        if (failure.empty())
            playOnUntilTimingComesBack();
        if (failure.empty())
            close();
        if (failure.empty())
            failure = failuresSeen;
        if (failure.empty())
            return {};
        std::ostringstream text;
        text << failure << "\nsteps:\n";
        for (auto& line : log)
            text << "  " << line << "\n";
        return text.str();
    }

private:
    //==============================================================================
    // The plug-in opened on instrument A, with both instruments holding its banks, and the
    // panel's edit buffer sent to A.
    void open()
    {
        folder.writePortChoice ("Pro 2 A", "Pro 2 A");
        processor = std::make_unique<TavrinAudioProcessor>();
        rate = rates[0];
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        engine().programChangeAutomation = true;
        engine().bankTransmitter.setPacing (0.0, 2);
        engine().ports->refreshOutputNames();
        portNumbers[0] = engine().ports->outputNames.indexOf ("Pro 2 A") + 1;
        portNumbers[1] = engine().ports->outputNames.indexOf ("Pro 2 B") + 1;
        port = 0;
        handOvers.realClock = true;
        engine().setProbe (&handOvers);
        clockEnabled = chance (0.5);
        engine().clockEnabled = clockEnabled;
        setLatency ("opened");
        lastBlockLatencyMs = latencyInEffect();
        processor->prepareToPlay (rate, blockSize);
        head = std::make_unique<RollingPlayHead> (120.0, rate);
        processor->setPlayHead (head.get());
        for (int bank = 0; bank < SimulatedInstrument::numBanks; ++bank)
            for (int slot = 0; slot < SimulatedInstrument::programsPerBank; ++slot)
            {
                const auto record = [&] { const EngineLock::ScopedLockType sl (engine().lock); return engine().banks[bank].getProgram (slot); }();
                for (auto* instrument : { &instruments.a, &instruments.b })
                    instrument->setProgram (bank, slot, record);
            }
        for (auto& p : programsUsed)
            p = false;
        panelDump();
        settleAndCheck();
        latencyAtExactPoint = latencyInEffect();
    }

    // The plug-in closed: every note ends on both instruments, and they are left at rest.
    void close()
    {
        note ("plug-in closed");
        editor.reset();
        lockHolder.reset();
        if (engine().transferBusy)
            engine().endTransfer();
        processor->setPlayHead (nullptr);
        engine().setProbe (nullptr);
        processor.reset();
        for (int i = 0; i < 2; ++i)
            expectSilentAndAtRest (i, true, "after the plug-in closed");
    }

    //==============================================================================
    void takeStep()
    {
        // While another thread holds the engine's lock, a host program change waits with what
        // follows it; bypass and offline renders are then more likely, to end what waits. The
        // message thread's actions wait for the lock, which the other thread soon lets go. While
        // the host's audio is stopped it plays no block.
        struct Action
        {
            const char* name;
            int weight, weightWhileLockHeld, weightWhileAudioStopped;
            std::function<void()> run;
        };
        const Action actions[] = {
            { "play", 30, 30, 0, [this] { playBlocks (1 + pick (6)); } },
            { "host program change", 6, 8, 0, [this] { hostProgramChange(); } },
            { "worker program automation", 4, 4, 0, [this] { playBlock (Automation::program); } },
            { "automation while a block plays", 4, 4, 0, [this] { automateAlongsideABlock(); } },
            { "fresh worker automation", 4, 4, 0, [this] { freshWorkerAutomation(); } },
            { "message thread automation", 4, 4, 4, [this] { messageThreadAutomation(); } },
            { "panel edit", 8, 8, 8, [this] { panelEdit(); } },
            { "panel program change", 3, 3, 3, [this] { panelProgramChange(); } },
            { "panel dump", 2, 2, 2, [this] { panelDump(); } },
            { "bank send", 1, 1, 1, [this] { bankSend(); } },
            { "host program list", 2, 2, 2, [this] { chooseFromTheHostsProgramList(); } },
            { "instrument input", 3, 2, 3, [this] { instrumentInput(); } },
            { "port change", 4, 4, 4, [this] { changePort(); } },
            { "bypass", 4, 8, 0, [this] { toggleBypass(); } },
            { "offline render", 3, 8, 0, [this] { toggleOffline(); } },
            { "stop and start", 4, 0, 0, [this] { stopAndStart (true); } },
            { "stop without note-offs", 2, 0, 0, [this] { stopAndStart (false); } },
            { "latency change", 3, 0, 3, [this] { setLatency ("latency changed"); } },
            { "sample rate change", 2, 0, 0, [this] { changeSampleRate(); } },
            { "audio stopped or prepared", 2, 2, 12, [this] { toggleAudio(); } },
            { "state save or restore", 2, 0, 2, [this] { saveOrRestore(); } },
            { "editor", 1, 0, 1, [this] { toggleEditor(); } },
            { "lock held", 4, 4, 4, [this] { toggleLockHolder(); } },
        };
        const auto weightOf = [&] (const Action& a)
        {
            return audioStopped ? a.weightWhileAudioStopped : lockHolder != nullptr ? a.weightWhileLockHeld : a.weight;
        };
        int total = 0;
        for (auto& a : actions)
            total += weightOf (a);
        auto choice = pick (total);
        for (auto& a : actions)
        {
            if (choice < weightOf (a))
                return a.run();
            choice -= weightOf (a);
        }
    }

    //==============================================================================
    // The host's blocks

    enum class Automation { none, parameter, program };

    // A block that is not bypassed (only the first bypassed block holds the audio side), and the
    // other worker's automation, a value or now and then the program, while it plays.
    void automateAlongsideABlock()
    {
        if (! bypassed)
            playBlock (Automation::none, true, {}, chance (0.3) ? Automation::program : Automation::parameter);
    }

    void playBlocks (int count)
    {
        note ("play " + std::to_string (count));
        for (int b = 0; b < count && failure.empty(); ++b)
            playBlock (chance (0.3) ? Automation::parameter : Automation::none);
    }

    using TimedEvents = std::vector<std::pair<int, juce::MidiMessage>>;

    // One block on the worker whose turn it is, paced as a host's calls in real time (an offline
    // render as fast as it goes), with the worker's automation before it, and the host's events
    // (when asked for and the transport rolls) and those given. Or, with automation alongside,
    // the other worker automates while the block holds the audio side.
    void playBlock (Automation automation, bool withHostEvents = true, TimedEvents given = {}, Automation alongside = Automation::none,
                    bool findingTheLockFree = false)
    {
        const bool offlineBlock = offline, bypassedBlock = bypassed;
        const auto automated = chooseAutomation (automation);
        if (automated.has_value())
            noteAutomation (automated->first, automated->second, "worker", placeInHostOrder (-1));
        const auto atOnce = chooseAutomation (alongside);
        const auto spanFirst = atOnce.has_value() ? ++hostSequence : 0;  // the other worker's value lies anywhere among the block's events
        auto events = withHostEvents && head->playing ? hostEvents (! offlineBlock && ! bypassedBlock) : TimedEvents();
        events.insert (events.end(), given.begin(), given.end());
        std::stable_sort (events.begin(), events.end(), [] (auto& a, auto& b) { return a.first < b.first; });
        juce::MidiBuffer midi;
        for (auto& [position, message] : events)
            addHostEvent (midi, message, position);
        if (atOnce.has_value())
            noteAutomation (atOnce->first, atOnce->second, "other worker, while the block plays,", HostPlace { spanFirst, ++hostSequence, std::nullopt });
        if (! offlineBlock)
            pace();
        followWaits (nowMs());
        if (! offlineBlock && ! bypassedBlock)
            for (auto& [position, message] : events)
                if (const auto id = timedName (message); id != 0)
                    timing.notePlayed (id, segment, 1000.0 * (double) (head->samplesPlayed + position) / rate, blocksPlayed);

        const auto handOversBefore = handOvers.size();
        auto handOversBeforeBlock = handOversBefore;
        blockStreams.push_back ({ handOversBefore, blocksStreamMs });
        blocksStreamMs += 1000.0 * blockSize / rate;
        const auto latency = latencyInEffect();
        double calledMs = 0.0, returnedMs = 0.0;
        int readValue = -1;
        const auto worker = blocksPlayed++ % 2;
        workers.start (worker, [&]
        {
            if (automated.has_value())
                readValue = automate (automated->first, automated->second);
            handOversBeforeBlock = handOvers.size();
            juce::AudioBuffer<float> audio (2, blockSize);
            if (atOnce.has_value())
                handOvers.holdThisThreadAtTheClock();
            std::optional<EngineLock::ScopedLockType> held;  // as on an idle machine: no other thread has it
            if (findingTheLockFree)
                held.emplace (engine().lock);
            calledMs = nowMs();
            if (bypassedBlock)
                processor->processBlockBypassed (audio, midi);
            else
                processor->processBlock (audio, midi);
            returnedMs = nowMs();
        });
        const auto atOnceReturnedMs = atOnce.has_value() ? automateWhileTheBlockPlays (1 - worker, *atOnce) : 0.0;
        workers.finish (worker);
        if (atOnce.has_value() && atOnce->first != PARAM_PROGRAM_NUMBER)
            placement.hostValue (nrpnOf (atOnce->first), nrpnId (atOnce->first, atOnce->second), atOnceReturnedMs);
        if (automated.has_value())
            expectReadBack (automated->first, automated->second, readValue, "worker");
        if (head->playing)
            head->samplesPlayed += blockSize;
        // A bypass or a render begins with its first block: what the automation before it handed
        // over (what waited behind a program change, played once the lock was free) went out
        // while the way was still open.
        const bool wayClosed = std::exchange (wayClosesWithNextBlock, false);
        checkHandOvers (handOversBefore, handOversBeforeBlock, wayClosed ? lastBlockOffline : offlineBlock, wayClosed ? lastBlockBypassed : bypassedBlock);
        if (wayClosed)
            notesEnded (true);
        checkHandOvers (handOversBeforeBlock, handOvers.size(), offlineBlock, bypassedBlock);
        lastBlockOffline = offlineBlock;
        lastBlockBypassed = bypassedBlock;
        lastBlockLatencyMs = latency;
        if (std::exchange (checkLatencyAtStart, false))
            checkLatencyAtTransportStart (handOversBefore, latency, calledMs, returnedMs);
        followWaits (calledMs);
        if (! offlineBlock)
            checkTiming (handOversBefore, latency, calledMs, returnedMs);
    }

    // What the audio side handed over for this block, its automation included, is due no later
    // than the host's timing allows (HostTiming); its notes and named performance messages are
    // kept for the check of their distances.
    void checkTiming (size_t from, int latency, double calledMs, double returnedMs)
    {
        // A host that calls a block early (sooner than a block's length after the one before, as
        // after a check) has it played where the block before ended: its stream of blocks goes on.
        const auto blockMs = 1000.0 * blockSize / rate;
        const auto onTimeMs = std::max (calledMs, streamMs + blockMs);
        streamMs = onTimeMs;
        const auto latestMs = timing.latestDue (onTimeMs, returnedMs + (onTimeMs - calledMs), latency, blockMs);
        lastBlockLatestEndMs = latestMs;
        for (auto h = from; h < handOvers.size(); ++h)
        {
            const auto& handed = handOvers.at (h);
            if (handed.dueMs > latestMs)
                note (describeBlockDues (from, calledMs, returnedMs));
            expect (handed.dueMs <= latestMs, "a message is due later than its block's time and the latency in effect allow: " + describe (handed.message)
                                                  + " due " + std::to_string (handed.dueMs - calledMs) + " ms after its block's call, at a latency of "
                                                  + std::to_string (latency) + " ms (allowed: " + std::to_string (latestMs - calledMs) + " ms)");
            if (const auto id = timedName (handed.message); id != 0)
                timing.noteHandedOver (id, handed.dueMs, blocksPlayed - 1);
        }
    }

    // Every message the block handed over with its due time, relative to the block's call.
    std::string describeBlockDues (size_t from, double calledMs, double returnedMs) const
    {
        std::string all = "the block's messages, due after its call:";
        for (auto k = from; k < handOvers.size(); ++k)
            all += "\n   " + describe (handOvers.at (k).message) + " " + std::to_string (handOvers.at (k).dueMs - calledMs) + " ms";
        return all + "\n   the block returned after " + std::to_string (returnedMs - calledMs) + " ms";
    }

    // A host selection that waits for the engine's lock begins a wait; what waited playing ends it.
    void followWaits (double atMs)
    {
        if (hostSelectionWaits())
            timing.waitBegan (atMs);
        else
            timing.lockLetGo (atMs);
    }

    static ArrivalId timedName (const juce::MidiMessage& m)
    {
        if (m.isNoteOn())
            return noteOnId (m.getChannel(), m.getNoteNumber(), m.getVelocity());
        if (m.isNoteOff() && m.getVelocity() > 0 && ! isMarker (m))
            return noteOffId (m.getChannel(), m.getNoteNumber(), m.getVelocity());
        return performanceId (m);
    }

    // The host plays on, automating, until every wait for the engine's lock and every latency
    // change has had its time to come back: a delay that lasts is then seen in what follows.
    void playOnUntilTimingComesBack()
    {
        if (bypassed || offline || audioStopped)
            return;
        const auto blockMs = 1000.0 * blockSize / rate;
        const auto untilMs = timing.comesBackByMs() + 2.0 * blockMs;
        if (nowMs() >= untilMs)
            return;
        note ("play on until the timing comes back");
        while (nowMs() < untilMs && failure.empty())
            playBlock (Automation::parameter);
        settleAndCheck();
    }

    // A host calling in real time: each block a block's length after the one before, unless late.
    void pace()
    {
        nextCallMs = std::max (nextCallMs, nowMs());
        while (nowMs() < nextCallMs)
            juce::Thread::sleep (juce::jmax (0, (int) (nextCallMs - nowMs())));
        nextCallMs += 1000.0 * blockSize / rate;
    }

    // Notes, pedals, wheels, expression and pressure, on the channels used, at random places in
    // the block.
    TimedEvents hostEvents (bool passes)
    {
        TimedEvents events;
        const auto at = [&] { return pick (blockSize); };
        for (auto& [index, held] : heldNotes)
            if (chance (0.3))
                events.push_back ({ at(), juce::MidiMessage::noteOff (held.channel, held.key, (juce::uint8) held.velocity) });
        if (chance (0.6) || checkLatencyAtStart)
            if (auto n = newNote (passes))
            {
                events.push_back ({ checkLatencyAtStart ? 0 : at(), juce::MidiMessage::noteOn (n->channel, n->key, (juce::uint8) n->velocity) });
                startNote = noteOnId (n->channel, n->key, n->velocity);
            }
        const auto add = [&] (double probability, int kind, int low, int high, int rest, auto make)
        {
            const auto channel = channelsUsed[pick (2)];
            if (chance (probability))
                if (const auto value = performanceValue (channel, kind, low, high, rest); value >= 0)
                    events.push_back ({ at(), make (channel, value) });
        };
        const auto controller = [] (int number) { return [number] (int channel, int value) { return juce::MidiMessage::controllerEvent (channel, number, value); }; };
        const auto pedal = [&] (double probability, int number)
        {
            const bool down = chance (0.5);
            add (probability, number, down ? 64 : 0, down ? 127 : 63, 0, controller (number));
        };
        pedal (0.12, PerformanceState::sustain);
        pedal (0.05, PerformanceState::portamento);
        pedal (0.05, PerformanceState::sostenuto);
        pedal (0.05, PerformanceState::soft);
        add (0.15, bendKind, 0, 16383, PerformanceState::bendCentre, [] (int channel, int value) { return juce::MidiMessage::pitchWheel (channel, value); });
        add (0.12, PerformanceState::modWheel, 0, 127, 0, controller (PerformanceState::modWheel));
        add (0.1, PerformanceState::expression, 0, 127, 127, controller (PerformanceState::expression));
        add (0.1, pressureKind, 0, 127, 0, [] (int channel, int value) { return juce::MidiMessage::channelPressureChange (channel, value); });
        const auto key = 36 + pick (48);
        add (0.1, keyPressureKind + key, 0, 127, 0, [key] (int channel, int value) { return juce::MidiMessage::aftertouchChange (channel, key, value); });
        return events;
    }

    // A new note on a key the host does not sound on that channel, or none.
    std::optional<HostNote> newNote (bool passes)
    {
        for (int tries = 0; tries < 8; ++tries)
        {
            const int id = nextNoteId++;
            const HostNote n { channelsUsed[pick (4) == 0 ? 1 : 0], 36 + id % 48, 1 + (id / 48) % 127, passes, epoch, port };
            if (hostState.sounding().count (n.channel * 128 + n.key) == 0 && notesByKey.count (noteOnId (n.channel, n.key, n.velocity)) == 0)
            {
                notesByKey[noteOnId (n.channel, n.key, n.velocity)] = n;
                return n;
            }
        }
        return std::nullopt;
    }

    // A value off rest not sent before in this check's time on the channel for this kind of
    // message (a controller number, or one of the kinds below), or now and then the value at
    // rest; -1 when none is found.
    static constexpr int bendKind = 128, pressureKind = 129, keyPressureKind = 130;

    int performanceValue (int channel, int kind, int low, int high, int rest)
    {
        if (rest >= low && rest <= high && chance (0.25))
            return rest;
        auto& used = performanceValuesUsed[channel * 1024 + kind];
        for (int tries = 0; tries < 20; ++tries)
            if (const int value = low + pick (high - low + 1); value != rest && used.insert (value).second)
                return value;
        return -1;
    }

    // Every event is put in the host's order, against the clock, and followed on the host's side.
    void addHostEvent (juce::MidiBuffer& midi, const juce::MidiMessage& m, int position)
    {
        midi.addEvent (m, position);
        if (m.isNoteOn())
        {
            const auto id = noteOnId (m.getChannel(), m.getNoteNumber(), m.getVelocity());
            hostOrder[id] = placeInHostOrder (position);
            heldNotes[m.getChannel() * 128 + m.getNoteNumber()] = notesByKey[id];
            noteAtKey[m.getChannel() * 128 + m.getNoteNumber()] = id;
        }
        else if (m.isNoteOff())
        {
            hostOrder[noteOffId (m.getChannel(), m.getNoteNumber(), m.getVelocity())] = placeInHostOrder (position);
            heldNotes.erase (m.getChannel() * 128 + m.getNoteNumber());
        }
        else if (m.isProgramChange())
        {
            segmentOrder[programId (m.getProgramChangeNumber())] = placeInHostOrder (position);
        }
        else if (const auto id = performanceId (m); id != 0)
        {
            segmentOrder[id] = placeInHostOrder (position);
        }
        hostState.apply (m);
    }

    // The next place in the host's order, at this sample of the next block (-1: before it).
    HostPlace placeInHostOrder (int position)
    {
        ++hostSequence;
        return { hostSequence, hostSequence, ClockPlace { ticksThrough (position), epoch, ticksReachTheInstrument() } };
    }

    // The clock's count of ticks up to and including this sample of the next block, from the
    // position the transport gives for it, computed as MidiClockSender does (the engine holds the
    // rate as a whole number).
    juce::int64 ticksThrough (int position) const
    {
        const auto quarterNotes = (double) head->samplesPlayed * head->bpm / (60.0 * head->rate);
        const auto quartersPerSample = head->bpm / 60.0 / (double) (int) rate;
        return (juce::int64) std::floor ((quarterNotes + position * quartersPerSample) * 24.0 + 1.0e-9);
    }

    bool ticksReachTheInstrument() const { return clockEnabled && ! bypassed && ! offline && ! audioStopped && port != noPort; }

    void hostProgramChange()
    {
        const auto to = newProgramLocation();
        if (! to.has_value())
            return;
        note ("host program change to " + std::to_string (to->bank) + ":" + std::to_string (to->program));
        const auto position = pick (blockSize);
        programSent (to->program, ! bypassed);
        playBlock (Automation::none, true, { { position, juce::MidiMessage::controllerEvent (1, 32, to->bank) },
                                             { position, juce::MidiMessage::programChange (1, to->program) } });
    }

    //==============================================================================
    // Automation

    // A parameter and a value no sender has sent it since the last check, or the program
    // parameter and a program location.
    std::optional<std::pair<int, int>> chooseAutomation (Automation kind)
    {
        if (kind == Automation::none)
            return std::nullopt;
        if (kind == Automation::program)
        {
            const auto to = newProgramLocation();
            if (! to.has_value())
                return std::nullopt;
            return std::pair { (int) PARAM_PROGRAM_NUMBER, to->index() };
        }
        const auto parameter = engine().nrpnMap.parameterOfNrpn (automatedNrpns[pick ((int) std::size (automatedNrpns))]);
        const auto value = newValue (parameter);
        if (value < 0)
            return std::nullopt;
        return std::pair { parameter, value };
    }

    // As a host sets a value: through the processor's host index, as a fraction of the maximum.
    // On a worker: in the host's order with the blocks. Returns what the host reads back right
    // after the call, on the same thread.
    int automate (int parameter, int value)
    {
        processor->setParameter (hostIndexOf (parameter), (float) value / (float) maximumOf (parameter));
        return readBack (parameter);
    }

    int readBack (int parameter) { return (int) std::lround (processor->getParameter (hostIndexOf (parameter)) * (float) maximumOf (parameter)); }
    int hostIndexOf (int parameter) { return engine().hostParameterMap.hostIndexOfRow (engine().parameterTable.rowOfParameter (parameter)); }

    // The host reads back the value it set (for a program byte, also while it waits behind a
    // program selection; for the program parameter, the location chosen).
    void expectReadBack (int parameter, int value, int readValue, const char* where)
    {
        expect (readValue == value, std::string ("a host value read back otherwise than set: on the ") + where + ", parameter " + std::to_string (parameter)
                                        + " set to " + std::to_string (value) + " read back " + std::to_string (readValue));
    }

    // A value the host sets, at its place in the host's order, if it has one.
    void noteAutomation (int parameter, int value, const std::string& where, std::optional<HostPlace> place)
    {
        note (where + (parameter == PARAM_PROGRAM_NUMBER ? " program " + std::to_string (value)
                                                         : " parameter " + std::to_string (parameter) + " = " + std::to_string (value)));
        if (parameter == PARAM_PROGRAM_NUMBER)
            programSent (value % ProgramFormat::programsPerBank, true);
        if (place.has_value())
            segmentOrder[parameter == PARAM_PROGRAM_NUMBER ? programId (value % ProgramFormat::programsPerBank) : nrpnId (parameter, value)] = *place;
    }

    // The block holds the audio side until the other worker's automation has returned; returns
    // when that returned.
    double automateWhileTheBlockPlays (int worker, std::pair<int, int> automated)
    {
        expect (handOvers.waitUntilHeld (10000), "a block did not hold the audio side within ten seconds: automation alongside it");
        int readValue = -1;
        double returnedMs = 0.0;
        workers.run (worker, [&]
        {
            readValue = automate (automated.first, automated.second);
            returnedMs = nowMs();
        });
        handOvers.resume();
        expectReadBack (automated.first, automated.second, readValue, "other worker");
        return returnedMs;
    }

    // A worker of the host's pool that has never played a block of the plug-in automates
    // before the next block, as a host applies a block's automation on the worker that plays it.
    void freshWorkerAutomation()
    {
        const auto automated = chooseAutomation (chance (0.5) ? Automation::program : Automation::parameter);
        if (! automated.has_value())
            return;
        noteAutomation (automated->first, automated->second, "fresh worker", placeInHostOrder (-1));
        int readValue = -1;
        std::thread fresh ([&] { readValue = automate (automated->first, automated->second); });
        fresh.join();
        expectReadBack (automated->first, automated->second, readValue, "fresh worker");
        playBlock (Automation::none);
    }

    void messageThreadAutomation()
    {
        const auto automated = chooseAutomation (chance (0.3) ? Automation::program : Automation::parameter);
        if (! automated.has_value())
            return;
        noteAutomation (automated->first, automated->second, "message thread", std::nullopt);
        timing.otherThreadPlaced (nowMs(), latencyInEffect());
        // Where the audio side's timeline stands: with the end of the last block while the host
        // plays on, else at the latency set.
        messageThreadValueDueMs = std::max (nowMs() + latencyInEffect() + MidiOutputSender::audioPollMs, lastBlockLatestEndMs);
        expectReadBack (automated->first, automated->second, automate (automated->first, automated->second), "message thread");
        if (automated->first == PARAM_PROGRAM_NUMBER)
            placement.selection (nowMs());
        else
            placement.hostValue (nrpnOf (automated->first), nrpnId (automated->first, automated->second), nowMs());
    }

    //==============================================================================
    // The panel

    // The user turns a knob while the host automates: a block with automation, then the edit.
    void panelEdit()
    {
        if (! audioStopped)
            playBlock (Automation::parameter);
        const auto parameter = engine().nrpnMap.parameterOfNrpn (automatedNrpns[pick ((int) std::size (automatedNrpns))]);
        const auto value = newValue (parameter);
        if (value < 0)
            return;
        note ("panel edit " + std::to_string (parameter) + " = " + std::to_string (value));
        const auto before = handOvers.size();
        processor->cableValueChanged (parameter, value, true, true, true);
        panelEdits.push_back ({ parameter, value, placement.panelEdit (nrpnOf (parameter), nowMs()), before, portChanges });
    }

    void panelProgramChange()
    {
        const auto to = newProgramLocation();
        if (! to.has_value())
            return;
        note ("panel program change to " + std::to_string (to->bank) + ":" + std::to_string (to->program));
        programSent (to->program, true);
        engine().selectProgram (to->index(), true, true);
        placement.selection (nowMs());
    }

    // As the panel's "send the edit buffer": the host's automated bytes first.
    void panelDump()
    {
        note ("panel edit-buffer dump");
        juce::Array<juce::uint8> dump;
        {
            const EngineLock::ScopedLockType sl (engine().lock);
            dump = DSI_Program::toEditBufferDump (engine().programBank.getEditBuffer());
        }
        engine().sendSysex (juce::MemoryBlock (dump.getRawDataPointer(), (size_t) dump.size()));
        placement.selection (nowMs());
        if (port != noPort)
            inStep[port] = true;
    }

    // A user sends a bank from the editor, whose closing ends the transfer.
    void bankSend()
    {
        if (engine().transferBusy)
            return;
        if (editor == nullptr)
            toggleEditor();
        const int bank = pick (SynthBankSet::numUserBanks);
        note ("bank send " + std::to_string (bank));
        transferPortChanges = portChanges;
        transferBank = bank;
        engine().startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, bank);
    }

    void toggleEditor()
    {
        note (editor == nullptr ? "editor opened" : "editor closed");
        if (editor == nullptr)
            editor.reset (processor->createEditor());
        else
            editor.reset();
    }

    // Timers and change messages of the editor, as the message thread runs them between the steps.
    void drainMessages()
    {
        for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

    //==============================================================================
    // The way to the instrument

    void changePort()
    {
        const auto next = port == noPort ? pick (2) : chance (0.3) ? noPort : 1 - port;
        note ("port " + std::string (next == noPort ? "none" : next == 0 ? "A" : "B"));
        if (port != noPort)
            inStep[port] = false;
        port = next;
        ++portChanges;
        wayChanged();
        engine().selectOutputPort (next == noPort ? 0 : portNumbers[next]);
    }

    void toggleBypass()
    {
        bypassed = ! bypassed;
        note (bypassed ? "bypass on" : "bypass off");
        wayChanges (bypassed);
        playBlocks (1 + pick (3));
    }

    void toggleOffline()
    {
        offline = ! offline;
        note (offline ? "offline render on" : "offline render off");
        wayChanges (offline);
        processor->setNonRealtime (offline);
        if (! offline)
        {
            timelineRestarts();
            nextCallMs = nowMs();
        }
        playBlocks (1 + pick (4));
    }

    // A way that closes does so with the next block, which already plays nothing of the clock;
    // one that opens is open for it.
    void wayChanges (bool closes)
    {
        if (! closes)
            return notesEnded (false);
        wayChanged();
        wayClosesWithNextBlock = true;
    }

    void wayChanged()
    {
        epochEndsMs[epoch++] = nowMs();
        ++segment;
    }

    // The timeline may start afresh, yet never before what was handed out: up to a block at the
    // latency before, or later where an offline render handed it out (its blocks take no time,
    // yet each keeps its messages' spacing, and the next comes after them). It then runs later
    // than the latency set, and comes back to it.
    void timelineRestarts()
    {
        const auto blockMs = 1000.0 * blockSize / rate;
        const auto atMs = nowMs();
        auto fromMs = lastBlockLatencyMs + (int) std::ceil (blockMs * (1.0 + AudioBlockTimeline::latencyChangeRate)) + MidiOutputSender::audioPollMs;
        for (const auto& handed : handOvers.entries())
            fromMs = std::max (fromMs, (int) std::ceil (handed.dueMs - atMs));
        timing.latencyChanged (atMs, fromMs);
        ++segment;
    }

    // Where the way closes, the notes the host played are ended: none of them may sound again.
    void notesEnded (bool wayCloses)
    {
        wayChanged();
        if (wayCloses)
            for (auto& [id, n] : notesByKey)
                n.reachable = false;
    }

    // The transport stops (the host ends its notes, and maybe its pedals, or simply stops and
    // holds them until it sends their note-offs later), stays stopped for a while in which the
    // latency may change, and starts again.
    void stopAndStart (bool endingNotes)
    {
        const int stoppedBlocks = 3 + pick (28);
        note ("stop for " + std::to_string (stoppedBlocks) + " blocks" + (endingNotes ? "" : ", the notes held"));
        TimedEvents stop;
        if (endingNotes)
            for (auto& [index, held] : heldNotes)
                stop.push_back ({ 0, juce::MidiMessage::noteOff (held.channel, held.key, (juce::uint8) held.velocity) });
        if (endingNotes && chance (0.5))
            for (auto channel : channelsUsed)
                stop.push_back ({ 0, juce::MidiMessage::controllerEvent (channel, PerformanceState::sustain, 0) });
        playBlock (Automation::none, false, stop);
        head->playing = false;
        ++segment;
        for (int b = 0; b < stoppedBlocks && failure.empty(); ++b)
        {
            if (b == 1 && chance (0.5))
                setLatency ("latency changed while stopped");
            // Automation only early in the stop, so that its due time, on the timeline as it
            // stood, has passed when the transport starts.
            playBlock (b < stoppedBlocks / 2 && chance (0.2) ? Automation::parameter : Automation::none);
        }
        note ("start");
        timelineRestarts();
        head->playing = true;
        startNote = 0;
        checkLatencyAtStart = true;
        playBlock (Automation::none);
    }

    // Each sample rate its own latency, or one for all.
    void setLatency (const char* why)
    {
        juce::Array<int> delays;
        delays.insertMultiple (0, latenciesMs[pick ((int) std::size (latenciesMs))], 7);
        if (chance (0.3))
            delays.set (1, latenciesMs[pick ((int) std::size (latenciesMs))]);
        note (std::string (why) + ": " + std::to_string (delays[0]) + " ms, " + std::to_string (delays[1]) + " ms at 48 kHz");
        timing.latencyChanged (nowMs(), lastBlockLatencyMs);
        engine().storeSyncSettings (0, delays);
    }

    int latencyInEffect() { return engine().getLatencyMs (engine().sampleRateIndex); }

    void changeSampleRate()
    {
        rate = rate == rates[0] ? rates[1] : rates[0];
        note ("prepared at " + std::to_string ((int) rate));
        notesEnded (true);  // the host stops its audio on the way
        releaseResources();
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        timelineRestarts();
        auto next = std::make_unique<RollingPlayHead> (120.0, rate);
        next->playing = head->playing;
        next->samplesPlayed = (juce::int64) ((double) head->samplesPlayed * rate / head->rate);
        processor->setPlayHead (next.get());
        head = std::move (next);
    }

    // The host stops its audio (a device switched off, an audio engine restarting), and prepares
    // it again later; meanwhile it plays no block. The way to the instrument ends with it: the
    // instrument is left at rest there, and the notes played before never sound again.
    void toggleAudio()
    {
        audioStopped = ! audioStopped;
        note (audioStopped ? "audio stopped" : "audio prepared again");
        notesEnded (audioStopped);
        if (! audioStopped)
        {
            processor->prepareToPlay (rate, blockSize);
            timelineRestarts();
            nextCallMs = nowMs();
            return;
        }
        releaseResources();
        if (port != noPort)
            expectSilentAndAtRest (port, true, "the host stopped its audio");
    }

    // Stopping the audio hands the instrument's rest over on the timeline, which may start
    // afresh there at the latency set now: what follows is placed after it.
    void releaseResources()
    {
        processor->releaseResources();
        lastBlockLatencyMs = std::max (lastBlockLatencyMs, latencyInEffect());
    }

    void saveOrRestore()
    {
        if (saved.isEmpty() || chance (0.4))
        {
            note ("state saved");
            processor->getStateInformation (saved);
            return;
        }
        note ("state restored");
        processor->setStateInformation (saved.getData(), (int) saved.getSize());
        // The edit buffer is replaced and nothing is sent: neither instrument has it.
        inStep[0] = inStep[1] = false;
    }

    // Another thread takes the engine's lock and holds it across slow work, as the bank store's
    // thread does, for up to a few hundred milliseconds, unless the session lets it go sooner.
    void toggleLockHolder()
    {
        if (lockHolder != nullptr)
        {
            note ("the lock let go");
            return releaseLock();
        }
        const int holdMs = 20 + pick (380);
        note ("another thread holds the engine's lock for up to " + std::to_string (holdMs) + " ms");
        lockHolder = std::make_unique<LockHolder<EngineLock>> (engine().lock, holdMs);
    }

    void releaseLock() { lockHolder.reset(); }

    // Another thread's slow work holds the engine's lock for a long time while the host plays
    // on, a program change of its waiting behind it; the host plays on until the timing has had
    // its time to come back from the wait, so that a delay the wait left behind shows.
    void playThroughALongWait (int holdMs)
    {
        if (bypassed || offline || audioStopped || lockHolder != nullptr || port == noPort)
            return takeStep();
        note ("another thread holds the engine's lock for " + std::to_string (holdMs) + " ms while the host plays on");
        const auto letGoMs = nowMs() + holdMs;
        lockHolder = std::make_unique<LockHolder<EngineLock>> (engine().lock, holdMs);
        hostProgramChange();
        const auto blockMs = 1000.0 * blockSize / rate;
        for (const auto giveUpMs = letGoMs + 10000.0; failure.empty() && nowMs() < giveUpMs;)
        {
            playBlock (chance (0.3) ? Automation::parameter : Automation::none);
            if (nowMs() >= letGoMs && lockHolder != nullptr)
                releaseLock();
            if (lockHolder == nullptr && ! hostSelectionWaits() && nowMs() >= timing.comesBackByMs() + 2.0 * blockMs)
                break;
        }
    }

    bool hostSelectionWaits() { return engine().readBack (PARAM_PROGRAM_NUMBER) != engine().getProgramLocation().index(); }

    // The host chooses one of the plug-in's programs from its list: the edit buffer becomes that
    // program, which the host reads back at once, and nothing is sent, so neither instrument has
    // it; what of the host's changes still waited belonged to the edit buffer replaced.
    void chooseFromTheHostsProgramList()
    {
        const int index = pick (processor->getNumPrograms());
        note ("host program list: program " + std::to_string (index));
        const auto program = [&] { const EngineLock::ScopedLockType sl (engine().lock); return engine().programBank.getProgram (index); }();
        processor->setCurrentProgram (index);
        expect (processor->getCurrentProgram() == index, "the host's program read back otherwise than chosen: " + std::to_string (index) + ", read back "
                                                             + std::to_string (processor->getCurrentProgram()));
        for (auto nrpn : automatedNrpns)
        {
            const auto parameter = engine().nrpnMap.parameterOfNrpn (nrpn);
            expectReadBack (parameter, std::min ((int) program[parameter], maximumOf (parameter)), readBack (parameter), "message thread, from the program chosen,");
        }
        inStep[0] = inStep[1] = false;
    }

    // The instrument plays through the plug-in's input, which is instrument A's: a note, a knob
    // turned or a program chosen there. The plug-in's edit buffer follows the knob and the
    // program, and neither goes back out, so instrument B no longer has the plug-in's edit
    // buffer. Done once the output has delivered what it was given, so that the two sides change
    // their edit buffers one after the other; not while a bank is sent, whose dumps are delivered
    // meanwhile, so that the output's count of what it delivered would say nothing of the rest.
    void instrumentInput()
    {
        if (engine().transferBusy)
            return;
        expect (engine().getOutput().waitUntilDelivered (20000), "the output did not deliver everything within 20 s");
        auto& a = instruments.a;
        switch (pick (3))
        {
            case 0:
            {
                const int key = 36 + pick (48);
                note ("instrument A plays key " + std::to_string (key));
                a.sendToHost (juce::MidiMessage::noteOn (SimulatedInstrument::receiveChannel, key, (juce::uint8) (1 + pick (127))));
                a.sendToHost (juce::MidiMessage::noteOff (SimulatedInstrument::receiveChannel, key));
                return;
            }
            case 1:
            {
                const auto parameter = engine().nrpnMap.parameterOfNrpn (knobNrpns[pick ((int) std::size (knobNrpns))]);
                // Another value than the plug-in holds, so that reading it back shows the knob taken.
                const int value = (readBack (parameter) + 1 + pick (maximumOf (parameter))) % (maximumOf (parameter) + 1);
                note ("instrument A's knob: parameter " + std::to_string (parameter) + " = " + std::to_string (value));
                a.turnKnob (parameter, value);
                expect (eventually ([&] { drainMessages(); return readBack (parameter) == value; }, 5000),
                        "the plug-in did not follow the instrument's knob within 5 s: parameter " + std::to_string (parameter) + " = " + std::to_string (value));
                break;
            }
            default:
            {
                const ProgramLocation to { pick (SynthBankSet::numBanks), pick (ProgramFormat::programsPerBank) };
                note ("instrument A chooses program " + std::to_string (to.bank) + ":" + std::to_string (to.program));
                programsUsed[(size_t) to.program] = true;  // the plug-in's Bank Select of another bank would send it again
                a.chooseProgram (to.bank, to.program);
                expect (eventually ([&] { return engine().getProgramLocation().index() == to.index(); }, 5000),
                        "the plug-in did not follow the instrument's program within 5 s: " + std::to_string (to.bank) + ":" + std::to_string (to.program));
                inStep[0] = inStep[0] || port == 0;  // edits made while A is not the output never reach it
                break;
            }
        }
        inStep[1] = false;
    }

    //==============================================================================
    // Program locations and values that name what arrives

    std::optional<ProgramLocation> newProgramLocation()
    {
        std::vector<int> free;
        for (int p = 0; p < ProgramFormat::programsPerBank; ++p)
            if (! programsUsed[(size_t) p])
                free.push_back (p);
        if (free.empty())
            return std::nullopt;
        return ProgramLocation { pick (SynthBankSet::numBanks), free[(size_t) pick ((int) free.size())] };
    }

    // The program numbers of this check's time: none is sent twice. A host's Bank Select alone
    // sends the current program again, so the current program is taken too. A program change
    // that reaches the instrument brings it in step with the plug-in (see expectEditBuffersEqual).
    void programSent (int program, bool reaches)
    {
        programsUsed[(size_t) program] = true;
        if (reaches && port != noPort)
            inStep[port] = true;
    }

    int newValue (int parameter)
    {
        auto& used = valuesUsed[parameter];
        const int maximum = maximumOf (parameter);
        for (int tries = 0; tries < 20; ++tries)
            if (const int value = 1 + pick (maximum); used.insert (value).second)
                return value;
        return -1;
    }

    int maximumOf (int parameter) { return engine().parameterTable.getMaximum (engine().parameterTable.rowOfParameter (parameter)); }
    int nrpnOf (int parameter) { return engine().nrpnMap.nrpnOfParameter (parameter); }

    //==============================================================================
    // Checks as the blocks are played, on what the audio side hands over and its due times

    // While the host renders offline, nothing that shapes a sound; in a bypassed block no tick;
    // and no note-on but of a note the host played through an open way and whose notes were not
    // ended since.
    void checkHandOvers (size_t from, size_t to, bool offlineBlock, bool bypassedBlock)
    {
        for (auto h = from; h < to; ++h)
        {
            const auto& m = handOvers.at (h).message;
            if (m.isNoteOn())
            {
                const auto found = notesByKey.find (noteOnId (m.getChannel(), m.getNoteNumber(), m.getVelocity()));
                expect (found != notesByKey.end() && found->second.reachable,
                        "a note-on was handed over that the host did not play through an open way, or whose notes were ended since: " + describe (m));
            }
            if (offlineBlock)
                expect (! shapesSound (m), "an offline block handed over: " + describe (m));
            if (bypassedBlock || offlineBlock)
                expect (! m.isMidiClock(), "a tick in a bypassed or offline block");
        }
    }

    static bool shapesSound (const juce::MidiMessage& m)
    {
        if (m.isNoteOn() || m.isChannelPressure() || m.isAftertouch() || m.isMidiClock() || m.isMidiStart() || m.isMidiContinue() || m.isSongPositionPointer())
            return true;
        if (m.isPitchWheel())
            return m.getPitchWheelValue() != PerformanceState::bendCentre;
        if (m.isController())
            for (auto c : PerformanceState::restControllers)
                if (m.getControllerNumber() == c)
                    return m.getControllerValue() != PerformanceState::restValue (c);
        return false;
    }

    // At a transport start after the latency in effect changed, the block's first note is due
    // where the call and the latency put it, unless what was handed over before is due later,
    // or so near that the block keeps a tenth of its distance in the host's playing from it
    // (the fastest catch-up's interval). That distance is taken from the start of the block in
    // which a message was handed over: never less than the timeline's own.
    void checkLatencyAtTransportStart (size_t from, int latency, double calledMs, double returnedMs)
    {
        if (latency == latencyAtExactPoint || offline || bypassed)
            return;
        double dueBefore = messageThreadValueDueMs;  // what the host set before comes first
        const auto thisBlockStreamMs = blockStreams.back().second;
        auto block = blockStreams.begin();
        for (size_t h = 0; h < from; ++h)
        {
            while (std::next (block) != blockStreams.end() && std::next (block)->first <= h)
                ++block;
            const auto keptMs = AudioBlockTimeline::shortestIntervalFraction * std::max (0.0, thisBlockStreamMs - block->second);
            dueBefore = std::max (dueBefore, handOvers.at (h).dueMs + keptMs);
        }
        for (auto h = from; h < handOvers.size(); ++h)
        {
            const auto& m = handOvers.at (h);
            if (! m.message.isNoteOn() || noteOnId (m.message.getChannel(), m.message.getNoteNumber(), m.message.getVelocity()) != startNote
                || dueBefore >= calledMs + latency)
                continue;
            const auto earliest = calledMs + latency - dueSlackMs;
            const auto latest = returnedMs + latency + MidiOutputSender::audioPollMs + dueSlackMs;
            expect (m.dueMs >= earliest && m.dueMs <= latest,
                    "at a transport start after the latency changed the first note is off its time: due " + std::to_string (m.dueMs - calledMs) + " ms after the call, at a latency of "
                        + std::to_string (latency) + " ms (" + std::to_string (latencyAtExactPoint) + " ms at the last exact start)");
            latencyAtExactPoint = latency;
            return;
        }
    }

    //==============================================================================
    // Checks once the output has delivered everything

    void settleAndCheck()
    {
        note ("check");
        releaseLock();
        finishBankSend();
        // What waits behind a host program change plays with the first block that finds the
        // engine's lock free (a bypassed block plays nothing). What waited behind one that was
        // replaced waits for that block too, though no selection waits any longer.
        const auto drained = [&] { return ! hostSelectionWaits(); };
        for (const auto endMs = nowMs() + 5000.0; ! bypassed && ! audioStopped && nowMs() < endMs && failure.empty();)
        {
            playBlock (Automation::none, false);
            if (drained())
                break;
        }
        const bool nothingWaits = drained();
        expect (nothingWaits || bypassed || audioStopped, "what waited behind a host program selection did not play within 5 s of blocks");
        // What of it was left when a replace dropped the selection (its notes) plays with the
        // next block that finds the lock free.
        if (nothingWaits && ! bypassed && ! audioStopped)
            playBlock (Automation::none, false, {}, Automation::none, true);
        const auto distances = timing.checkDistances();
        expect (distances.empty(), "the host's playing is made closer than the fastest catch-up allows: " + distances);
        expect (engine().getOutput().waitUntilDelivered (20000), "the output did not deliver everything within 20 s");
        const bool outputOpen = port != noPort;
        if (outputOpen)
        {
            const auto marker = SimulatedInstrument::marker();
            engine().sendSysex (juce::MemoryBlock (marker.getRawData(), (size_t) marker.getRawDataSize()));
            expect (instrument (port).receivedBeforeMarker (10000).has_value(), "the marker never arrived");
        }
        if (! failure.empty())
            return;

        for (int i = 0; i < 2; ++i)
            readArrivals (i);
        for (int i = 0; i < 2; ++i)
        {
            const bool wayOpen = i == port && ! bypassed && ! offline && ! audioStopped;
            if (wayOpen)
                expectOnlyHeldNotes (i);
            else
                expectSilentAndAtRest (i, ! outputOpen, i != port ? "not the output" : bypassed ? "bypassed" : offline ? "rendering offline" : "the host's audio stopped");
        }
        if (outputOpen && nothingWaits && ! bypassed && ! offline && ! audioStopped)
            expectNoNoteLost();
        if (outputOpen && nothingWaits)
            expectEditBuffersEqual();
        checkPanelEdits (outputOpen, placement.placeAll ([&] (ArrivalId id) { return lastArrivalMs (id); }));

        // A new time: program numbers and values may be sent again, unless something still
        // waits behind a program change.
        panelEdits.clear();
        if (nothingWaits)
        {
            for (auto& p : programsUsed)
                p = false;
            valuesUsed.clear();
            performanceValuesUsed.clear();
            segmentOrder.clear();
            arrivals[0].clear();
            arrivals[1].clear();
            programsUsed[(size_t) engine().getProgramLocation().program] = true;
        }
        latencyAtExactPoint = latencyInEffect();  // the pause starts the timeline afresh
        nextCallMs = nowMs();
    }

    void finishBankSend()
    {
        if (! engine().transferBusy)
            return;
        expect (eventually ([&] { return engine().transferFinished.load() || engine().transferFailure.load() != 0; }, 30000),
                "the bank send did not end within 30 s");
        const bool failed = engine().transferFailure.load() != 0;
        engine().endTransfer();
        if (port == noPort || portChanges != transferPortChanges)
            return;
        expect (! failed, "the bank send failed while the port stayed as it was");
        for (int slot = 0; slot < SimulatedInstrument::programsPerBank && failure.empty(); ++slot)
        {
            const auto record = [&] { const EngineLock::ScopedLockType sl (engine().lock); return engine().banks[transferBank].getProgram (slot); }();
            expect (instrument (port).getProgram (transferBank, slot) == record, "the bank sent differs: slot " + std::to_string (slot));
        }
    }

    // The names of what arrived since the last check, in the order of arrival: what the host's
    // threads other than the message thread sent keeps the host's order, each name at its first
    // arrival (the engine may rightly send a value again, see checkPanelEdits), and the clock's
    // ticks keep their places among it.
    void readArrivals (int i)
    {
        const auto received = instrument (i).getReceived();
        for (auto r = readUpTo[i]; r < received.size() && failure.empty(); ++r)
        {
            if (received[r].message.isMidiClock())
                ++ticksSincePlaced[i];
            const auto id = readers[i].read (received[r].message, engine().nrpnMap);
            if (id == 0 || resendsTheCurrentProgram (received, r))
                continue;
            auto& positions = arrivals[i][id];
            positions.push_back (r);
            if (positions.size() > 1)
                continue;
            if (received[r].message.isNoteOn())
                notesArrived[i].insert (id);
            auto place = hostOrder.find (id);
            if (place == hostOrder.end() && (place = segmentOrder.find (id)) == segmentOrder.end())
                continue;
            const auto text = describeArrival (id, received[r].message) + (place->second.first != place->second.last ? " (set while another worker played a block)" : "");
            expect (place->second.last > lastArrived[i], "out of the host's order on " + name (i) + ": " + text + " arrived after " + lastArrivedText[i]);
            lastArrived[i] = std::max (lastArrived[i], place->second.first);
            lastArrivedText[i] = text;
            if (place->second.clock.has_value())
                checkTicksBefore (i, *place->second.clock, received[r].sentMs, text);
        }
        readUpTo[i] = received.size();
    }

    // Between two messages of the host's that arrived one after the other from the same way, the
    // ticks that arrived are those the transport puts between them (none where ticks do not
    // reach the instrument), unless the way changed before the second arrived.
    void checkTicksBefore (int i, const ClockPlace& place, double arrivedMs, const std::string& text)
    {
        if (lastPlaced[i].has_value() && lastPlaced[i]->epoch == place.epoch && arrivedMs < endOfEpochMs (place.epoch))
        {
            const auto expected = place.ticksReach ? place.ticks - lastPlaced[i]->ticks : 0;
            expect (ticksSincePlaced[i] == expected, "the clock's ticks out of place on " + name (i) + ": " + std::to_string (ticksSincePlaced[i]) + " arrived between "
                                                         + lastPlacedText[i] + " and " + text + ", where the transport puts " + std::to_string (expected));
        }
        lastPlaced[i] = place;
        lastPlacedText[i] = text;
        ticksSincePlaced[i] = 0;
    }

    double endOfEpochMs (int e) const
    {
        const auto found = epochEndsMs.find (e);
        return found != epochEndsMs.end() ? found->second : std::numeric_limits<double>::infinity();
    }

    // A host's Bank Select of another bank selects the current program there, then its Program
    // Change the one it names: the first program change of the two is the Bank Select's, in its
    // order, and names a program that may have been sent before.
    static bool resendsTheCurrentProgram (const std::vector<SimulatedInstrument::Received>& received, size_t r)
    {
        const auto isBankSelect = [&] (size_t at) { return at < received.size() && received[at].message.isControllerOfType (32); };
        return received[r].message.isProgramChange() && r >= 1 && isBankSelect (r - 1) && isBankSelect (r + 1)
            && r + 2 < received.size() && received[r + 2].message.isProgramChange();
    }

    PerformanceState stateOf (int i)
    {
        PerformanceState state;
        for (auto& r : instrument (i).getReceived())
            state.apply (r.message);
        return state;
    }

    // A note the instrument holds under a pedal may also be one the host released while its own
    // pedal is down: the host may have put that pedal down while the way was closed (bypass, a
    // render, another port), so that the instrument, at rest, takes its next pedal-down as the
    // first and holds the notes down then.
    void expectOnlyHeldNotes (int i)
    {
        const auto reachable = [&] (int key)
        {
            const auto at = noteAtKey.find (key);
            return at != noteAtKey.end() && notesByKey[at->second].reachable;
        };
        const auto hostSounding = hostState.sounding();
        const auto instrumentState = stateOf (i);
        for (int channel = 1; channel <= 16; ++channel)
        {
            const auto& held = instrumentState.channel (channel);
            const auto& host = hostState.channel (channel);
            const auto expectHeld = [&] (const std::set<int>& keys, bool hostPedalDown)
            {
                for (auto key : keys)
                    expect (reachable (channel * 128 + key) && (hostSounding.count (channel * 128 + key) != 0 || hostPedalDown),
                            "a note sounds on " + name (i) + " that the host does not hold there: channel " + std::to_string (channel) + " key " + std::to_string (key));
            };
            expectHeld (held.keys, false);
            expectHeld (held.sustained, host.controllers[PerformanceState::sustain] >= 64);
            expectHeld (held.sostenutoHeld, host.controllers[PerformanceState::sostenuto] >= 64);
        }
    }

    // Where the way is closed, nothing sounds and every channel used is at rest: pedals up, wheels
    // back, expression full, no pressure. With no output open no marker can follow the change of
    // way, so the condition is waited for.
    void expectSilentAndAtRest (int i, bool waitForIt, const std::string& why)
    {
        std::string trouble;
        const auto holds = [&]
        {
            const auto state = stateOf (i);
            trouble.clear();
            for (auto key : state.sounding())
                trouble += " note " + std::to_string (key / 128) + "/" + std::to_string (key % 128) + " sounds;";
            for (auto channel : channelsUsed)
                if (const auto& c = state.channel (channel); ! c.atRest())
                    trouble += " channel " + std::to_string (channel) + ": " + c.restText() + ";";
            return trouble.empty();
        };
        const bool atRest = waitForIt ? eventually (holds, 3000) : holds();
        expect (atRest, name (i) + " is not silent and at rest (" + why + "):" + trouble);
    }

    void expectNoNoteLost()
    {
        for (auto& [id, n] : notesByKey)
            if (n.reachable && n.epoch == epoch && n.port == port)
                expect (notesArrived[port].count (id) != 0, "a note played through an open way never arrived on " + name (port) + ": channel "
                                                            + std::to_string (n.channel) + " key " + std::to_string (n.key) + " velocity " + std::to_string (n.velocity));
    }

    // The instrument has the plug-in's edit buffer once everything in flight has landed, when
    // it has had every change since it was last brought in step: by the panel's dump or a
    // program change sent to it while it was the output. Edits made while another port (or
    // none) was chosen never reach it, and a state restore replaces the plug-in's edit buffer
    // without sending it, so after either it is in step again only from its next dump or
    // program change.
    void expectEditBuffersEqual()
    {
        if (! inStep[port])
            return;
        const auto plugIn = [&] { const EngineLock::ScopedLockType sl (engine().lock); return engine().programBank.getEditBuffer(); }();
        const auto onInstrument = instrument (port).getEditBuffer();
        expect (onInstrument == plugIn, "the edit buffer of " + name (port) + " differs from the plug-in's: " + differingBytes (onInstrument, plugIn).toStdString());
    }

    // A panel edit waits only for what it rightly waits for (OtherThreadsPlacement): it arrives
    // before every value of another parameter that the audio side handed over before it and
    // that is due after that time. The output takes in what was handed over between every two
    // messages it delivers, so this holds on a busy machine too.
    // A value the engine rightly sends again (the host's newer value in the place of each older
    // one that waited) arrives as often as it was handed over, less the repeats that follow each
    // other on the wire, which the output leaves out. So a hand-over arrived after the edit when
    // at least as many arrivals of its name follow the edit as there are runs of that name from
    // it on among the audio side's hand-overs, in the order of their due times.
    void checkPanelEdits (bool outputOpen, const std::vector<double>& rightfulMs)
    {
        if (! outputOpen)
            return;
        const auto dueOrder = handOversInDueOrder();
        for (auto& edit : panelEdits)
        {
            if (edit.portChanges != portChanges)
                continue;
            const auto own = arrivals[port].find (nrpnId (edit.parameter, edit.value));
            if (own == arrivals[port].end())
                continue;
            for (size_t h = 0; h < edit.handOversBefore; ++h)
            {
                const auto other = nrpnHandedOver (h);
                if (other == 0 || parameterOfNrpnId (other) == edit.parameter || handOvers.at (h).dueMs <= rightfulMs[edit.placed] + dueSlackMs)
                    continue;
                expect (arrivalsAfter (other, own->second.front()) >= runsFrom (dueOrder, h),
                        "a panel edit waited for the host's automation of another parameter: parameter " + std::to_string (edit.parameter) + ", the other due "
                            + std::to_string (handOvers.at (h).dueMs - rightfulMs[edit.placed]) + " ms after the edit's rightful time");
            }
        }
    }

    // The name of the NRPN value whose first controller is the hand-over, or 0.
    ArrivalId nrpnHandedOver (size_t h) const
    {
        const auto log = handOvers.entries();
        if (! log[h].message.isControllerOfType (99) || h + 3 >= log.size())
            return 0;
        const auto nrpn = log[h].message.getControllerValue() * 128 + log[h + 1].message.getControllerValue();
        return nrpnId (processor->midiState.nrpnMap.parameterOfNrpn (nrpn), log[h + 2].message.getControllerValue() * 128 + log[h + 3].message.getControllerValue());
    }

    // The audio side's hand-overs in the order the output delivers them: by due time, equal
    // times in the order handed over.
    std::vector<size_t> handOversInDueOrder() const
    {
        std::vector<size_t> order (handOvers.size());
        std::iota (order.begin(), order.end(), (size_t) 0);
        std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return handOvers.at (a).dueMs < handOvers.at (b).dueMs; });
        return order;
    }

    // Hand-overs of h's name from h on leave as one run unless another NRPN, a program change or
    // a reset of the controllers comes between them.
    int runsFrom (const std::vector<size_t>& dueOrder, size_t h) const
    {
        const auto name = nrpnHandedOver (h);
        int runs = 0;
        bool inRun = false;
        for (auto at = std::find (dueOrder.begin(), dueOrder.end(), h); at != dueOrder.end(); ++at)
        {
            const auto other = nrpnHandedOver (*at);
            const auto& m = handOvers.at (*at).message;
            if (other == name)
                runs += std::exchange (inRun, true) ? 0 : 1;
            else if (other != 0 || m.isProgramChange() || m.isControllerOfType (121))
                inRun = false;
        }
        return runs;
    }

    // When the name arrived last on the current output, or never.
    double lastArrivalMs (ArrivalId name)
    {
        if (port == noPort)
            return -std::numeric_limits<double>::infinity();
        const auto found = arrivals[port].find (name);
        if (found == arrivals[port].end())
            return -std::numeric_limits<double>::infinity();
        return instrument (port).getReceived()[found->second.back()].sentMs;
    }

    int arrivalsAfter (ArrivalId name, size_t position)
    {
        const auto found = arrivals[port].find (name);
        if (found == arrivals[port].end())
            return 0;
        return (int) std::count_if (found->second.begin(), found->second.end(), [&] (size_t at) { return at > position; });
    }

    //==============================================================================
    MidiCntrState& engine() { return processor->midiState; }
    SimulatedInstrument& instrument (int i) { return i == 0 ? instruments.a : instruments.b; }
    static std::string name (int i) { return i == 0 ? "A" : "B"; }
    static std::string describe (const juce::MidiMessage& m) { return m.getDescription().toStdString(); }
    static std::string describeArrival (ArrivalId id, const juce::MidiMessage& m)
    {
        if ((id >> 40) != (nrpnId (0, 0) >> 40))
            return describe (m);
        return "parameter " + std::to_string (parameterOfNrpnId (id)) + " = " + std::to_string (id & 0xffff);
    }

    int pick (int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int> (0, n - 1) (random); }
    bool chance (double p) { return std::uniform_real_distribution<double> (0.0, 1.0) (random) < p; }

    void note (const std::string& what)
    {
        log.push_back (std::to_string (stepNumber) + ": " + what + (bypassed ? " [bypassed]" : "") + (offline ? " [offline]" : "")
                       + (lockHolder != nullptr ? " [lock held]" : "") + " [port " + (port == noPort ? "none" : name (port)) + ", "
                       + std::to_string (latencyInEffectIfOpen()) + " ms]");
    }

    int latencyInEffectIfOpen() { return processor != nullptr ? latencyInEffect() : 0; }

    // The first failure ends the session; with TAVRIN_SESSION_KEEP_GOING set it goes on, and
    // the first failure of each check (named by its text up to a colon) is reported.
    void expect (bool condition, const std::string& what)
    {
        if (condition)
            return;
        const auto text = "step " + std::to_string (stepNumber) + ": " + what;
        if (std::getenv ("TAVRIN_SESSION_KEEP_GOING") == nullptr)
        {
            if (failure.empty())
                failure = text;
            return;
        }
        if (checksFailed.insert (what.substr (0, what.find (':'))).second)
            failuresSeen += text + "\n";
    }

    std::mt19937 random;
    WorkerPair& workers;
    const unsigned seed;
    TemporarySettingsFolder folder;
    TwoInstruments instruments;
    ScopedMidiDeviceBackend backend { instruments };
    HandOverLog handOvers;
    HostTiming timing { latenciesMs[std::size (latenciesMs) - 1] };
    std::unique_ptr<RollingPlayHead> head;
    std::unique_ptr<TavrinAudioProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<LockHolder<EngineLock>> lockHolder;

    std::string failure, failuresSeen;
    std::set<std::string> checksFailed;
    std::vector<std::string> log;
    int stepNumber = -1;

    // The host.
    double rate = rates[0], nextCallMs = 0.0;
    int blocksPlayed = 0, nextNoteId = 0;
    bool bypassed = false, offline = false, audioStopped = false, checkLatencyAtStart = false;
    bool wayClosesWithNextBlock = false, lastBlockOffline = false, lastBlockBypassed = false;
    double messageThreadValueDueMs = -1.0e300;  // at most, of the message thread's last host value
    double lastBlockLatestEndMs = -1.0e300;     // where the last real-time block ended at the latest
    int lastBlockLatencyMs = 0, segment = 0;  // segment: see HostTiming::notePlayed
    double streamMs = -1.0e300;  // when the last real-time block was due to be called
    // Where each block began in the host's playing, counting every block (the audio side counts
    // no more), with the first hand-over logged from its call on.
    std::vector<std::pair<size_t, double>> blockStreams;
    double blocksStreamMs = 0.0;
    ArrivalId startNote = 0;  // the first note after the transport starts
    int latencyAtExactPoint = 0;
    PerformanceState hostState;                   // what the host sent, followed as an instrument would
    std::map<int, HostNote> heldNotes;            // keys held, by channel x 128 + key
    std::map<ArrivalId, HostNote> notesByKey;     // every note played, by its note-on's name
    std::map<int, ArrivalId> noteAtKey;           // the note played last on each channel x 128 + key
    // What keeps the host's order, and its place in it: the notes of the session, and the
    // program changes and values of this check's time.
    std::map<ArrivalId, HostPlace> hostOrder, segmentOrder;
    juce::int64 hostSequence = 0;
    bool clockEnabled = false;
    juce::MemoryBlock saved;

    // The way, and the senders' names for what arrives.
    int portNumbers[2] {}, port = 0, portChanges = 0;
    int epoch = 0;  // counts the changes of the way: port, bypass and offline render, on or off
    std::map<int, double> epochEndsMs;  // when each way before this one changed
    bool inStep[2] { false, false };
    std::array<bool, ProgramFormat::programsPerBank> programsUsed {};
    std::map<int, std::set<int>> valuesUsed, performanceValuesUsed;
    std::vector<PanelEdit> panelEdits;
    OtherThreadsPlacement placement { handOvers };
    int transferPortChanges = 0, transferBank = 0;

    // What arrived, read so far.
    ArrivalReader readers[2];
    size_t readUpTo[2] {};
    std::map<ArrivalId, std::vector<size_t>> arrivals[2];  // the positions where each name arrived this check's time
    std::set<ArrivalId> notesArrived[2];
    juce::int64 lastArrived[2] {};
    std::string lastArrivedText[2] { "nothing", "nothing" };
    std::optional<ClockPlace> lastPlaced[2];  // of the host's message that arrived last with a place against the clock
    std::string lastPlacedText[2];
    juce::int64 ticksSincePlaced[2] {};
};

std::vector<unsigned> seedsToRun (double& secondsToRun)
{
    secondsToRun = 0.0;
    const auto env = [] (const char* name) { const char* value = std::getenv (name); return value != nullptr ? std::atol (value) : 0L; };
    if (const auto one = env ("TAVRIN_SESSION_SEED"); one > 0)
        return { (unsigned) one };
    const auto first = (unsigned) juce::jmax (1L, env ("TAVRIN_SESSION_FIRST_SEED"));
    secondsToRun = (double) env ("TAVRIN_SESSION_SECONDS");
    if (secondsToRun <= 0.0 && env ("TAVRIN_SESSION_SEEDS") <= 0)
        return defaultSeeds;
    const auto count = secondsToRun > 0.0 ? 1000000L : env ("TAVRIN_SESSION_SEEDS");
    std::vector<unsigned> seeds;
    for (long s = 0; s < count; ++s)
        seeds.push_back (first + (unsigned) s);
    return seeds;
}
}

TEST (RandomSession, EveryRuleHoldsWhateverTheHostAndTheUserDo)
{
    WorkerPair workers;
    double seconds = 0.0;
    const auto seeds = randomSession::seedsToRun (seconds);
    const auto endMs = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    int run = 0;
    for (auto seed : seeds)
    {
        if (seconds > 0.0 && juce::Time::getMillisecondCounterHiRes() > endMs)
            break;
        ++run;
        randomSession::Session session (seed, workers);
        if (const auto failure = session.run (randomSession::stepsPerSession); ! failure.empty())
            ADD_FAILURE() << "seed " << seed << ", " << failure << "replay: TAVRIN_SESSION_SEED=" << seed << " " << program
                          << " --gtest_filter=RandomSession.*";
    }
    std::cout << "[ sessions ] " << run << " seeds from " << (seeds.empty() ? 0 : seeds.front()) << std::endl;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
