#include "engine/host/TavrinAudioProcessor.h"
#include "tests/timeline/Session.h"

namespace randomSession
{
void Session::wayChanged()
{
    hostOrder.wayChanged (epoch++, nowMs());
    timing.segmentEnds();
}

// Where the way to the instrument closes, the host's notes are ended: none may sound again, and
// the instrument is judged at rest once what is in flight has left.
void Session::wayCloses()
{
    wayChanged();
    host.wayClosed();
    wayJustClosed = true;
}

// A bypass or a render closes the way with its first block (see judgeBlock).
void Session::wayClosesWithTheNextBlock()
{
    wayChanged();
    wayClosesWithNextBlock = true;
    wayJustClosed = true;
}

void Session::wayOpens() { wayChanged(); }

bool Session::hostMidiReaches() const { return outputPort != noPort && ! bypassed && ! offline && ! audioStopped && thruToOut; }

bool Session::ticksReach() const { return clockOption && clockTicks && outputPort != noPort && ! bypassed && ! offline && ! audioStopped; }

bool Session::channelReaches() const { return midiChannel == SimulatedInstrument::receiveChannel; }

bool Session::wayOpenTo (int i) const { return i == outputPort && hostMidiReaches(); }

// The THRU switch ends the host's MIDI's way alone; every other end is the clock's too.
bool Session::clockWayEndedTo (int i) const { return i != outputPort || bypassed || offline || audioStopped; }

std::string Session::whyClosedTo (int i) const
{
    return i != outputPort ? "not the output" : bypassed ? "bypassed" : offline ? "rendering offline" : audioStopped ? "the host's audio stopped" : "THRU: Host -> MIDI Out Port unticked";
}

// Stopping the audio hands the instrument's rest over outside any block.
void Session::releaseAudio()
{
    processor->releaseResources();
    const auto all = handOvers.entries();
    timing.handedOverOutsideBlocks ({ all.begin() + (std::ptrdiff_t) std::min (handOversJudged, all.size()), all.end() });
    handOversJudged = handOvers.size();
}

// What the host set between real-time blocks before it renders is due with the next real-time
// block's start, as if it came: what the render sends comes after it.
void Session::handedOverBeforeTheRender()
{
    const auto all = handOvers.entries();
    timing.handedOverOutsideBlocks ({ all.begin() + (std::ptrdiff_t) std::min (handOversJudged, all.size()), all.end() });
    handOversJudged = handOvers.size();
}

// The host prepares to play: the clock's ticks follow the clock option from here, and the
// blocks start afresh at the latency set.
void Session::prepareAudio (int samples)
{
    processor->setRateAndBufferSizeDetails (rate, samples);
    processor->prepareToPlay (rate, samples);
    clockTicks = clockOption;
    timing.startsAfresh (nowMs(), latencyMs());
    nextCallMs = nowMs();
}

// After every step: where a way ended, the instrument is left at rest once what was in flight
// before has left (the output sends the rest on its own thread).
void Session::afterStep()
{
    drainMessages();
    if (! std::exchange (wayJustClosed, false) || hungPort != noPort || wayClosesWithNextBlock)
        return;
    for (int i = 0; i < 2; ++i)
        if (! wayOpenTo (i))
            rest.expectAtRest (instrument (i), i, clockWayEndedTo (i), whyClosedTo (i), latencyMs() + restWithinMs, slowMs);
}

//==============================================================================
// The user's options

void Session::setThruHostToOut (bool on)
{
    note (on ? "THRU: Host -> MIDI Out Port ticked" : "THRU: Host -> MIDI Out Port unticked");
    access->setOption (SessionAccess::Option::thruHostToOut, on);
    thruToOut = on;
    if (on)
        wayOpens();
    else
        wayCloses();
}

void Session::setThruInToHost (bool on)
{
    note (on ? "THRU: MIDI In Port -> Host ticked" : "THRU: MIDI In Port -> Host unticked");
    access->setOption (SessionAccess::Option::thruInToHost, on);
    thruToHost = on;
}

// The clock's messages follow the option at once; its ticks from the next preparation.
void Session::setClock (bool on)
{
    note (on ? "clock on" : "clock off");
    access->setOption (SessionAccess::Option::clock, on);
    clockOption = on;
    wayChanged();
}

void Session::setChannel (int channel)
{
    note ("MIDI channel " + std::to_string (channel));
    access->setChannel (channel);
    midiChannel = channel;
}

void Session::setProgramChangeAutomation (bool on)
{
    note (on ? "program change automation on" : "program change automation off");
    access->setOption (SessionAccess::Option::programChangeAutomation, on);
    programAutomation = on;
}

//==============================================================================
// The port

// What was in flight for the port left goes to the next one: the port left may miss it.
void Session::choosePort (int next)
{
    note ("output " + portName (next));
    agreement->portLeft (outputPort, next);
    ++portEpoch;
    sysexNamed = false;
    outputPort = next;
    if (! access->chooseOutput (next == noPort ? juce::String() : portDeviceName (next)))
        outputPort = noPort;
    wayChanged();
    wayJustClosed = true;
}

// The output's device goes from the system's list (unplugged): the MIDI settings find it gone
// and the plug-in's output closes.
void Session::losePort()
{
    if (outputPort == noPort || lostPort != noPort)
        return;
    lostPort = outputPort;
    note ("output " + portName (lostPort) + " lost");
    instrument (lostPort).setConnected (false);
    choosePort (lostPort);
}

void Session::findPortAgain()
{
    if (lostPort == noPort)
        return;
    note ("output " + portName (lostPort) + " back");
    instrument (lostPort).setConnected (true);
    choosePort (std::exchange (lostPort, noPort));
}

//==============================================================================
// The machine

// Another thread takes the engine's lock and holds it across slow work, unless the session lets
// it go sooner.
void Session::holdLock (int ms)
{
    if (heldLock != nullptr)
        return;
    note ("another thread holds the engine's lock for up to " + std::to_string (ms) + " ms");
    heldLock = access->holdLock (ms);
    followLockForTiming();
}

void Session::letGoOfLock()
{
    if (heldLock == nullptr)
        return;
    note ("the lock let go");
    heldLock->letGo();
    followLockForTiming();
    heldLock.reset();
}

// Another thread's slow work holds the engine's lock for a long time while the host plays on, a
// program change of its waiting behind it; the host plays on until the wait has had its time to
// come back, so that a delay it left shows.
void Session::playThroughALongWait (int holdMs, Location to)
{
    if (bypassed || offline || audioStopped || heldLock != nullptr || outputPort == noPort)
        return;
    holdLock (holdMs);
    const auto letGoMs = nowMs() + holdMs;
    hostProgramChange (to);
    for (const auto giveUpMs = letGoMs + 10000.0; ! stops() && nowMs() < giveUpMs;)
    {
        playBlock ({ chance (0.3) ? randomValue (false) : std::nullopt, std::nullopt, true, {} });
        if (nowMs() >= letGoMs)
            letGoOfLock();
        if (heldLock == nullptr && timing.settled (nowMs()))
            break;
    }
}

// The output's driver blocks every write (a long system-exclusive message going out at wire
// speed, a driver that hangs) until let go.
void Session::setOutputHung (bool hung)
{
    if (hung == (hungPort != noPort) || (hung && outputPort == noPort))
        return;
    note (hung ? "the output's driver held up" : "the output's driver let go");
    if (hung)
        hungPort = outputPort;
    instrument (hungPort).setOutputHung (hung);
    if (! hung)
        hungPort = noPort;
}

// Every write of the output's driver takes this long.
void Session::setOutputSlow (int msPerMessage)
{
    note ("the output's driver takes " + std::to_string (msPerMessage) + " ms a message");
    slowMs = msPerMessage;
    for (auto* i : { &instruments.a, &instruments.b })
        i->setOutputDelayMs (msPerMessage);
}
}
