#pragma once

#include "tests/timeline/Session.h"
#include <array>
#include <functional>

namespace randomSession
{
// Every kind of action a session takes: the host's calls, the user's options, the panel's
// actions, the instrument's messages and the machine's faults.
enum class ActionKind
{
    play, hostProgramChange, workerProgram, valueWhileABlockPlays, freshWorkerValue, messageThreadValue,
    bypass, render, stopAndStart, latency, sampleRate, blockSize, audio, state, hostProgramList,
    thruHostToOut, thruInToHost, clock, channel, programChangeAutomation,
    panelEdit, panelProgram, panelDump, panelReceive, panelReceiveBank, panelSendBank, panelCancel, editor,
    instrumentNotes, instrumentKnob, instrumentProgram, instrumentBank, instrumentSameProgram, instrumentDump,
    lock, longWait, outputHung, outputSlow, port, portLost,
    count
};

// Swarm testing: each seed uses its own few kinds of action, each as often as its own weight,
// so that rare combinations come up (a seed of only renders and THRU toggles), and starts with
// its own latency, clock and reply speed.
class SwarmPlan
{
public:
    static SwarmPlan forSeed (unsigned seed);

    int weightOf (ActionKind kind) const { return weights[(size_t) kind]; }
    const SessionSetup& setup() const { return sessionSetup; }
    std::string describe() const;
    static const char* nameOf (ActionKind kind);

private:
    std::array<int, (size_t) ActionKind::count> weights {};
    SessionSetup sessionSetup;
};

// The random choices of a session: which action next, among the plan's that can act now, and
// its arguments.
class RandomActions
{
public:
    RandomActions (Session& s, const SwarmPlan& p) : session (s), plan (p) {}

    void takeStep();
    static juce::Array<int> randomLatencies (Session& session);

private:
    bool canAct (ActionKind kind) const;
    void act (ActionKind kind);
    void actAsHost (ActionKind kind);
    void actAsUser (ActionKind kind);
    void actAsPanel (ActionKind kind);
    void actAsInstrument (ActionKind kind);
    void actAsMachine (ActionKind kind);
    void setValue (Caller caller, double programChance);
    void render();

    Session& session;
    const SwarmPlan& plan;
    bool longWaitTaken = false;
};
}
