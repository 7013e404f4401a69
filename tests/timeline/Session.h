#pragma once

#include "tests/common/RollingPlayHead.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/common/TwoInstruments.h"
#include "tests/timeline/AgreementRule.h"
#include "tests/timeline/HostOrderRule.h"
#include "tests/timeline/OrderRule.h"
#include "tests/timeline/RestRule.h"
#include "tests/timeline/TimingRule.h"
#include "tests/timeline/WorkerPair.h"
#include <random>

class TavrinAudioProcessor;

namespace randomSession
{
// Where a host sets a value: on the worker about to play the next block, on the other worker
// while a block plays, on a worker that never played a block, or on the message thread.
enum class Caller { worker, otherWorkerDuringABlock, freshWorker, messageThread };

// How a session starts.
struct SessionSetup
{
    int latencyMs = 0;
    bool clock = false;
    bool repliesAtWireSpeed = false;  // the instrument's replies cross a DIN wire's 3125 bytes a second
};

// A session of everything a host, a user, the instrument and the machine do on the way to the
// instrument, through the real processor and the engine's output thread to two simulated
// instruments, with every rule of the way checked as it goes: rule 1 (timing) on every block,
// rule 3 (at rest) after every step that ends a way once what is in flight has left, and all
// four once everything is delivered (settleAndCheck). Every action acts at once, whatever is in
// flight or waits. The actions take their arguments; the random choices are the driver's.
class Session
{
public:
    Session (unsigned seed, WorkerPair& workers, bool keepGoing);
    ~Session();

    void open (const SessionSetup& setup);
    // Plays on until every wait and latency change has had its time to come back, checks, closes
    // the plug-in and checks the instruments are at rest; the failures with the steps that led to
    // them, or nothing.
    std::string finish();
    void atStep (int step);
    bool stops() const { return verdict.stops(); }

    int pick (int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int> (0, n - 1) (random); }
    bool chance (double p) { return std::uniform_real_distribution<double> (0.0, 1.0) (random) < p; }

    // The host's calls.
    void playBlocks (int count, double automationChance);
    // valueBefore: a parameter and the value the host sets it to before the block.
    void hostProgramChange (Location to, std::optional<std::pair<int, int>> valueBefore = std::nullopt);
    void hostValue (Caller caller, int parameter, int value);
    void hostProgram (Caller caller, Location to);
    void setBypass (bool on, int blocks);
    void render (int blocks, bool thenRealTime);
    void stopAndStart (int stoppedBlocks, bool endingNotes, std::optional<juce::Array<int>> latencyWhileStopped);
    void setLatency (const juce::Array<int>& delaysMs);
    void changeSampleRate();
    void changeBlockSize (int samples);
    void stopAudio (bool stop);
    void saveState();
    void restoreState();
    void chooseHostProgram (int index);

    // The user's options.
    void setThruHostToOut (bool on);
    void setThruInToHost (bool on);
    void setClock (bool on);
    void setChannel (int channel);
    void setProgramChangeAutomation (bool on);

    // The panel.
    void panelEdit (int parameter, int value);
    void panelProgramChoice (Location to);
    void panelDump();
    void panelReceiveEditBuffer();
    void panelReceiveBank (int bank);
    void panelSendBank (int bank);
    void panelCancel();
    void toggleEditor();

    // The instrument on the plug-in's input (A).
    void instrumentPlays (int key);
    void instrumentTurnsKnob (int parameter, int value);
    void instrumentChooses (Location to);
    void instrumentDumpsItsEditBuffer();

    // The machine: another thread holding the engine's lock, the output's driver, the port.
    void holdLock (int ms);
    void letGoOfLock();
    void playThroughALongWait (int holdMs, Location to);
    void setOutputHung (bool hung);
    void setOutputSlow (int msPerMessage);
    void choosePort (int port);
    void losePort();
    void findPortAgain();

    void settleAndCheck();
    // After every step: what the message thread has to do, and the rest where a way ended.
    void afterStep();

    // What the driver's choices read.
    bool audioRunning() const { return ! audioStopped; }
    bool isBypassed() const { return bypassed; }
    bool isRendering() const { return offline; }
    bool lockHeld() const { return heldLock != nullptr; }
    bool outputHung() const { return hungPort != noPort; }
    bool transferRunning() const;
    bool thruHostToOut() const { return thruToOut; }
    bool thruInToHost() const { return thruToHost; }
    bool clockOn() const { return clockOption; }
    bool programChangeAutomation() const { return programAutomation; }
    bool portIsLost() const { return lostPort != noPort; }
    int port() const { return outputPort; }
    int channel() const { return midiChannel; }
    int latencyMs() const;
    Location instrumentLocation() const;
    std::optional<Location> unusedLocation();
    // A value of the parameter not sent in this check's time; now and then the value the host
    // reads back now; -1 when none is found.
    int unusedValue (int parameter, bool mayBeTheOneInUse);
    int readBack (int parameter);
    int maximumOf (int parameter) const { return access->maximumOf (parameter); }
    // The value a program of the plug-in's banks holds.
    int storedValue (Location at, int parameter) const { return std::min ((int) access->bankProgram (at.bank, at.program)[parameter], maximumOf (parameter)); }

    static constexpr int automatedNrpns[] = { 18, 19, 20, 21 };
    static constexpr int knobNrpns[] = { 22, 27, 28 };  // turned on the instrument, never automated
    // How long the output's thread may take to send the rest where a way ended, after what was in
    // flight before: the session waits on the condition itself, no longer.
    static constexpr int restWithinMs = 1000;
    int parameterOfNrpn (int nrpn) const { return nrpnMap.parameterOfNrpn (nrpn); }

private:
    using TimedEvents = HostPlaying::TimedEvents;
    using Value = std::pair<int, int>;  // a parameter and its value; for the program parameter, a location's index
    struct BlockPlan
    {
        std::optional<Value> before, alongside;  // set on the block's worker before it, or on the other while it plays
        bool withHostEvents = true;
        TimedEvents given;
    };
    struct BlockRun;

    // Blocks and the host's values (SessionBlocks.cpp).
    void playBlock (const BlockPlan& plan);
    std::optional<Value> randomValue (bool program);
    void takeHostEvents (BlockRun& run, TimedEvents events);
    void takeHostEvent (BlockRun& run, const juce::MidiMessage& m, int position);
    void runBlock (BlockRun& run);
    void setWhileTheBlockPlays (int worker, BlockRun& run);
    void judgeBlock (BlockRun& run);
    void pace();
    HostPlace placeInHostOrder (int position);
    juce::int64 ticksThrough (int position) const;
    int automate (const Value& value);
    void tookHostSet (Caller caller, const Value& value, const HostPlace& place, int readValue, int valueBefore);
    void tookHostSelection (Caller caller, Location to, const HostPlace& place);
    TimedEvents selectionEvents (Location to, int position);
    static std::string nameOf (Caller caller);
    void followLockForTiming();

    // The way (SessionWay.cpp).
    void wayChanged();
    void wayCloses();
    void wayClosesWithTheNextBlock();
    void wayOpens();
    bool wayOpenTo (int i) const;
    bool clockWayEndedTo (int i) const;
    std::string whyClosedTo (int i) const;
    bool hostMidiReaches() const;
    bool ticksReach() const;
    bool channelReaches() const;
    void releaseAudio();
    void handedOverBeforeTheRender();
    void prepareAudio (int samples);

    // Checks once delivered (SessionChecks.cpp).
    void makeWhatWaitsPlay();
    void finishTransfers();
    void endTransfer();
    bool deliverEverything();
    void readArrivals();
    void deliverWhatWasHanded();
    void mayBeAnsweredWithThePlugInsOwn (bool selection);
    void checkWays();
    void checkNoNoteLost();
    void startNewPeriod();
    double lastArrivalTakenBeforeMs (juce::int64 seq) const;

    void note (const std::string& what);
    juce::int64 nextSeq() { return ++seq; }
    void took (ArrivalId name, OrderRule::Kind kind, int parameter, juce::int64 first, juce::int64 last, bool audioSide, bool panelEdit = false,
               std::optional<size_t> handOversBefore = std::nullopt);
    void playOnUntilTimingComesBack();
    void closePlugIn();
    SimulatedInstrument& instrument (int i) { return i == instrumentA ? instruments.a : instruments.b; }
    bool instrumentAHolds (int parameter, int value) { return instrument (instrumentA).getEditBuffer()[parameter] == value; }
    static juce::String portDeviceName (int i) { return i == instrumentA ? "Pro 2 A" : "Pro 2 B"; }
    void drainMessages();

    std::mt19937 random;
    WorkerPair& workers;
    Verdict verdict;
    std::vector<std::string> log;
    int stepNumber = -1;
    double openedMs = 0.0;

    TemporarySettingsFolder folder;
    TwoInstruments instruments;
    ScopedMidiDeviceBackend backend { instruments };
    HandOverLog handOvers;
    std::unique_ptr<TavrinAudioProcessor> processor;
    std::unique_ptr<SessionAccess> access;
    std::unique_ptr<RollingPlayHead> head;
    std::unique_ptr<HeldLock> heldLock;
    const NrpnMap nrpnMap;

    // The rules.
    HostPlaying host { random };
    TimingRule timing { verdict };
    HostOrderRule hostOrder { verdict };
    OrderRule order { verdict, handOvers };
    RestRule rest { verdict, host };
    std::unique_ptr<AgreementRule> agreement;
    ArrivalLog arrivals;

    // The host.
    double rate = 44100.0, nextCallMs = 0.0;
    int blockSize = 512, blocksPlayed = 0;
    bool bypassed = false, offline = false, audioStopped = false;
    bool startNoteDue = false;
    juce::Array<int> latencies;
    juce::MemoryBlock saved;
    size_t handOversJudged = 0;  // the probe's log up to here belongs to blocks judged, or to no block
    bool lastBlockOffline = false, lastBlockBypassed = false, wayClosesWithNextBlock = false;

    // The user's options.
    bool thruToOut = true, thruToHost = false, clockOption = false, clockTicks = false, programAutomation = true;
    int midiChannel = SimulatedInstrument::receiveChannel;

    // The way and the machine.
    int outputPort = instrumentA, lostPort = noPort, hungPort = noPort, slowMs = 0;
    int epoch = 0, portEpoch = 0;
    bool wayJustClosed = false;
    bool repliesPaced = false;
    bool receiveCancelled = false;
    // No port change, and no change of the instrument's, in this check's time: dumps and requests
    // arrive where they were counted.
    bool sysexNamed = true;

    // What names what arrives, in this check's time.
    juce::int64 seq = 0;
    std::array<bool, SimulatedInstrument::programsPerBank> programsUsed {};
    std::map<int, std::set<int>> valuesUsed;
    int dumpsSent[2] {}, requestsSent[2] {};
    std::set<ArrivalId> notesArrived[2];
};
}
