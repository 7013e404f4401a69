#pragma once

#include "tests/common/MessageLoopWait.h"
#include "tests/plugin/ProcessorTestSupport.h"
#include "tests/plugin/WayAccess.h"
#include "tests/timeline/WorkerPair.h"
#include <algorithm>
#include <string>
#include <vector>

// A processor on the simulated instrument, played by two workers of a host's audio pool, the
// instrument holding the same banks as the plug-in and both on one program: where the tests of
// the way to the instrument start, and how they tell that everything has been delivered and what
// each end then holds.
class WayFixture : public ProcessorFixture
{
public:
    static constexpr double audioRate = 44100.0;
    static constexpr int blockSize = 512;
    static constexpr ProgramLocation startProgram { 0, 5 };

protected:
    // A fresh processor at the latency given, each worker having played a block of it, both ends
    // on startProgram, and prepared to play. Fails the test when the two did not agree there.
    TavrinAudioProcessor& prepare (int latencyMs)
    {
        TearDown();  // the case before's
        instrument.setPacedAtWireRate (false);
        instrument.setOutputHung (false);
        connectInstrument();
        auto& p = start();
        way::setLatency (p, latencyMs);
        p.setRateAndBufferSizeDetails (audioRate, blockSize);
        p.prepareToPlay (audioRate, blockSize);
        sentinel = way::parameterOfNrpn (p, sentinelNrpn);
        giveTheInstrumentThePlugInsBanks();
        for (int worker = 0; worker < 2; ++worker)
            workers.run (worker, [this] { playBlock(); });
        way::panelChoosesProgram (p, startProgram);
        EXPECT_TRUE (settle()) << "nothing settled at the start";
        const auto start = holdings ({});
        EXPECT_TRUE (start.agree) << "the two ends differ at the start: " << start.text;
        instrument.clearReceived();
        // The workers' blocks came faster than real time: the host's playing starts afresh.
        p.prepareToPlay (audioRate, blockSize);
        return p;
    }

    void playBlock (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        processor->processBlock (audio, midi);
    }

    void playBypassedBlock (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        processor->processBlockBypassed (audio, midi);
    }

    void onWorker (const std::function<void()>& job, int worker = 0) { workers.run (worker, job); }

    // On a worker, blocks until one finds the engine's lock free and makes what the host left
    // waiting for it.
    void playABlockWithTheLockFree()
    {
        bool played = false;
        onWorker ([&] { played = way::playBlocksUntilOneFindsTheLockFree (*processor, [this] { playBlock(); }); });
        ASSERT_TRUE (played) << "another thread held the engine's lock for 5 s";
    }

    // The host's Bank Select and Program Change, at the start of a block.
    static juce::MidiBuffer programChange (ProgramLocation to)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 32, to.bank), 0);
        midi.addEvent (juce::MidiMessage::programChange (1, to.program), 0);
        return midi;
    }

    // Once delivered: the output has delivered everything, and the plug-in has taken everything
    // it received, which it has once it has a knob turned on the instrument after that. A knob
    // that waited behind the instrument's own dump while something of the plug-in's landed is
    // answered with the plug-in's value, which the instrument then holds: it is turned again.
    bool settle()
    {
        if (! way::outputDeliversEverything (*processor, 10000))
            return false;
        for (int turn = 0; turn < 3; ++turn)
        {
            const auto value = (way::hostReadsBack (*processor, sentinel) + 1) % (way::maximumOf (*processor, sentinel) + 1);
            if (! turnKnobAfterWhatArrived (sentinel, value))
                return false;
            const auto followed = [&] { return way::hostReadsBack (*processor, sentinel) == value; };
            if (! runMessagesUntil ([&] { return followed() || instrument.getEditBuffer()[sentinel] != value; }, 10000))
                return false;
            if (followed())
                return true;
        }
        return false;
    }

    // A knob turned on the instrument once nothing has arrived there for longer than a DIN wire
    // takes to carry a message: it was made after everything of the plug-in's that arrived.
    bool turnKnobAfterWhatArrived (int parameter, int value)
    {
        if (! runMessagesUntil ([&] { return instrument.quietLongerThanAMessageTakes(); }, 10000))
            return false;
        instrument.turnKnob (parameter, value);
        return true;
    }

    // What the two ends and the host hold: the program, the whole edit buffer, and the bytes of
    // the parameters given, as "instrument on 0:12, plug-in on 1:40; the edit buffers differ in
    // 875 bytes; byte 10: instrument 3, plug-in 54, host reads back 54".
    struct Holdings
    {
        bool agree;
        std::string text;
    };

    Holdings holdings (const std::vector<int>& parameters)
    {
        const auto plugIn = way::plugInsProgram (*processor);
        const ProgramLocation onInstrument { instrument.getCurrentBank(), instrument.getCurrentProgram() };
        const auto plugInBytes = way::plugInsEditBuffer (*processor);
        const auto instrumentBytes = instrument.getEditBuffer();
        int differing = 0;
        for (int i = 0; i < instrumentBytes.size(); ++i)
            differing += plugInBytes[i] != instrumentBytes[i] ? 1 : 0;

        Holdings h { plugIn.index() == onInstrument.index() && differing == 0 && plugInBytes.size() == instrumentBytes.size(), {} };
        h.text = "instrument on " + textOf (onInstrument) + ", plug-in on " + textOf (plugIn)
               + (differing == 0 ? "; the edit buffers are equal" : "; the edit buffers differ in " + std::to_string (differing) + " bytes");
        for (const auto parameter : parameters)
        {
            const auto readBack = way::hostReadsBack (*processor, parameter);
            h.agree = h.agree && readBack == instrumentBytes[parameter];
            h.text += "; byte " + std::to_string (parameter) + ": instrument " + std::to_string (instrumentBytes[parameter])
                    + ", plug-in " + std::to_string (plugInBytes[parameter]) + ", host reads back " + std::to_string (readBack);
        }
        return h;
    }

    static std::string textOf (ProgramLocation at) { return std::to_string (at.bank) + ":" + std::to_string (at.program); }

    juce::Array<juce::uint8> stored (ProgramLocation at) { return way::plugInsStoredProgram (*processor, at); }

    // A program byte the instrument takes by NRPN, other than the settling knob's, whose stored
    // value differs between the programs given.
    int parameterThatDiffersBetween (ProgramLocation a, ProgramLocation b)
    {
        for (int nrpn = 0; nrpn < 200; ++nrpn)
            if (const auto parameter = way::parameterOfNrpn (*processor, nrpn);
                parameter >= 0 && parameter != sentinel && way::hostIndexOf (*processor, parameter) >= 0
                    && way::maximumOf (*processor, parameter) >= 100 && stored (a)[parameter] != stored (b)[parameter])
                return parameter;
        ADD_FAILURE() << "no parameter differs between " << textOf (a) << " and " << textOf (b);
        return 0;
    }

    // A value of the parameter that none of the bytes given is.
    int valueOtherThan (int parameter, std::initializer_list<int> bytes)
    {
        for (int value = 3;; value = (value + 37) % (way::maximumOf (*processor, parameter) + 1))
            if (std::find (bytes.begin(), bytes.end(), value) == bytes.end())
                return value;
    }

    WorkerPair workers;
    int sentinel = 0;  // the parameter of the knob settle turns

private:
    static constexpr int sentinelNrpn = 30;

    void giveTheInstrumentThePlugInsBanks()
    {
        for (int bank = 0; bank < SimulatedInstrument::numBanks; ++bank)
            for (int slot = 0; slot < SimulatedInstrument::programsPerBank; ++slot)
                instrument.setProgram (bank, slot, stored ({ bank, slot }));
    }
};
