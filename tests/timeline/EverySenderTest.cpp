#include "engine/host/AudioThreads.h"
#include "model/HostStateBlock.h"
#include "tests/common/MidiBytes.h"
#include "tests/common/RollingPlayHead.h"
#include "tests/common/SoundingNotes.h"
#include "tests/common/TwoInstruments.h"
#include "tests/plugin/ProcessorTestSupport.h"
#include "tests/timeline/HandOverLog.h"
#include "tests/timeline/WorkerPair.h"
#include <map>
#include <thread>

// Every sender on the way to the instrument at once, through the real processor and the engine's
// output thread to two simulated instruments: host notes, automation and program changes played
// by two workers of the host's pool in turn, automation from the message thread between blocks,
// the panel's edits on a thread of their own, a bank send, a change of output port and back,
// host bypass, an offline render, and a host state save and restore. What holds whatever the
// machine's load: no note is left sounding and none is turned round, the host's order is kept,
// the instrument ends on what was set last, and the bank arrives whole.

// The index-based parameter API is what hosts call through JUCE's clients.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace everySender
{
// The panel's knob turned over and over, as fast as a hand turns it, until told to stop.
class PanelEdits
{
public:
    PanelEdits (TavrinAudioProcessor& processor, int parameterId, int maximum)
        : thread ([this, &processor, parameterId, maximum]
          {
              while (! stopping)
              {
                  const int value = 1 + edits % maximum;
                  processor.cableValueChanged (parameterId, value, true, true, true);
                  lastValue = value;
                  ++edits;
                  juce::Thread::sleep (1);
              }
          })
    {
    }

    ~PanelEdits() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> edits { 0 }, lastValue { -1 };

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};

enum class Way { played, bypassed, offline };

struct HostNote
{
    int key;
    bool passes;     // played in a block that reaches the instrument
    bool mayBeLost;  // could still wait for its time when the port changed: whole or not at all
};

std::vector<int> noteOnKeys (const std::vector<SimulatedInstrument::Received>& received)
{
    std::vector<int> keys;
    for (auto& r : received)
        if (r.message.isNoteOn())
            keys.push_back (r.message.getNoteNumber());
    return keys;
}

// Keys whose note-off reached the instrument before their note-on.
std::vector<int> turnedRound (const std::vector<SimulatedInstrument::Received>& received)
{
    std::map<int, bool> offSeen;
    std::vector<int> keys;
    for (auto& r : received)
        if (r.message.isNoteOff())
            offSeen[r.message.getNoteNumber()] = true;
        else if (r.message.isNoteOn() && offSeen[r.message.getNoteNumber()])
            keys.push_back (r.message.getNoteNumber());
    return keys;
}

}

using everySender::Way;

class EverySender : public ProcessorFixture
{
protected:
    static constexpr double audioRate = 44100.0;
    static constexpr int blockSize = 2048;

    void SetUp() override
    {
        folder.writePortChoice ("Pro 2 A", "Pro 2 A");
        auto& p = start();
        p.setRateAndBufferSizeDetails (audioRate, blockSize);
        engine().programChangeAutomation = true;
        engine().bankTransmitter.setPacing (0.0, 2);
        engine().ports->refreshOutputNames();
        portA = engine().ports->outputNames.indexOf ("Pro 2 A") + 1;
        portB = engine().ports->outputNames.indexOf ("Pro 2 B") + 1;
        handOvers.realClock = true;
        engine().setProbe (&handOvers);
        hostParameter = engine().nrpnMap.parameterOfNrpn (19);
        messageThreadParameter = engine().nrpnMap.parameterOfNrpn (20);
        panelParameter = engine().nrpnMap.parameterOfNrpn (18);
    }

    void TearDown() override
    {
        panel.reset();
        processor->setPlayHead (nullptr);
        engine().setProbe (nullptr);
        ProcessorFixture::TearDown();
    }

    int maximumOf (int parameterId) { return engine().parameterTable.getMaximum (engine().parameterTable.rowOfParameter (parameterId)); }

    // As a host sets a value: through the processor's host index, as a fraction of the maximum.
    void automate (int parameterId, int value)
    {
        const auto row = engine().parameterTable.rowOfParameter (parameterId);
        processor->setParameter (engine().hostParameterMap.hostIndexOfRow (row), (float) value / (float) maximumOf (parameterId));
    }

    static int keyOf (int block) { return 20 + block; }

    // Block b ends the note of the block before (sample 300) and starts its own (sample 1500), so a
    // note sounds across every gap between blocks. With automated true, the worker automates a
    // value before the block and the message thread another after it. No clock tick is handed
    // over in a bypassed or offline block.
    void playBlock (Way way, std::function<void (juce::MidiBuffer&)> addEvents = nullptr, bool automated = true)
    {
        const int b = blocksPlayed++;
        ASSERT_LT (keyOf (b), 127) << "a round plays too many blocks for a key of its own each";
        juce::MidiBuffer midi;
        if (b > 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, keyOf (b - 1)), 300);
        midi.addEvent (juce::MidiMessage::noteOn (1, keyOf (b), (juce::uint8) 100), 1500);
        if (addEvents != nullptr)
            addEvents (midi);
        notes.push_back ({ keyOf (b), way == Way::played, false });

        const int value = 1 + b % maximumOf (hostParameter);
        const auto handedBefore = handOvers.size();
        workers.run (b % 2, [&]
        {
            if (automated)
                automate (hostParameter, value);
            juce::AudioBuffer<float> audio (2, blockSize);
            if (way == Way::bypassed)
                processor->processBlockBypassed (audio, midi);
            else
                processor->processBlock (audio, midi);
            if (head->playing)
                head->samplesPlayed += blockSize;
        });
        for (auto h = handedBefore; h < handOvers.size() && way != Way::played; ++h)
            EXPECT_FALSE (handOvers.at (h).message.isMidiClock()) << "a tick in block " << b << (way == Way::bypassed ? ", bypassed" : ", offline");
        if (! automated)
            return;
        lastHostValue = value;
        lastMessageThreadValue = 1 + (b * 7) % maximumOf (messageThreadParameter);
        automate (messageThreadParameter, lastMessageThreadValue);
    }

    // The last note played has reached instrument A, and with it everything due before it: no
    // note waits for its time.
    void settle()
    {
        const auto key = keyOf (blocksPlayed - 1);
        EXPECT_TRUE (eventually ([&] { for (auto& r : instruments.a.getReceived()) if (r.message.isNoteOn() && r.message.getNoteNumber() == key) return true;
                                       return false; }, 10000)) << "key " << key << " never arrived";
        settledNotes = notes.size();
    }

    // The output port changes without waiting: a note-on still waiting for its time may be lost
    // whole.
    void choosePort (int port)
    {
        for (auto n = settledNotes; n < notes.size(); ++n)
            notes[n].mayBeLost = true;
        engine().selectOutputPort (port);
    }

    // A host program change that found the engine's lock taken is made with a later block: blocks,
    // paced ever more slowly so that whoever holds the lock can let go of it, until it has been;
    // false when thirty (over four seconds) were not enough.
    bool playUntilChosen (ProgramLocation chosen)
    {
        for (int tries = 0; engine().getProgramLocation().index() != chosen.index(); ++tries)
        {
            if (tries == 30)
                return false;
            juce::Thread::sleep (tries * 10);
            playBlock (Way::played);
        }
        return true;
    }

    static auto programChange (ProgramLocation to)
    {
        return [to] (juce::MidiBuffer& midi)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 32, to.bank), 50);
            midi.addEvent (juce::MidiMessage::programChange (1, to.program), 50);
        };
    }

    // The notes that passed reach the instruments in the host's order, each whole, and every one
    // that may not be lost arrives; none is turned round or left sounding.
    void expectNotesWhole (const std::vector<SimulatedInstrument::Received>& onA, const std::vector<SimulatedInstrument::Received>& onB)
    {
        std::map<int, int> arrivals;
        for (const auto* received : { &onA, &onB })
        {
            const auto keys = everySender::noteOnKeys (*received);
            EXPECT_TRUE (std::is_sorted (keys.begin(), keys.end()) && std::adjacent_find (keys.begin(), keys.end()) == keys.end())
                << "out of the host's order: " << testing::PrintToString (keys);
            for (auto key : keys)
                ++arrivals[key];
            EXPECT_TRUE (everySender::turnedRound (*received).empty()) << "note-off before note-on, key " << everySender::turnedRound (*received).front();
            EXPECT_TRUE (soundingNotes (*received).empty()) << soundingNotes (*received).size() << " notes left sounding, "
                                                            << (received == &onA ? "A" : "B");
        }
        for (const auto& note : notes)
        {
            const int expected = note.passes ? 1 : 0;
            if (! note.passes || ! note.mayBeLost)
            {
                EXPECT_EQ (arrivals[note.key], expected) << "key " << note.key << (note.passes ? "" : ", played while bypassed or offline");
            }
        }
    }

    WorkerPair workers;
    HandOverLog handOvers;
    std::unique_ptr<everySender::PanelEdits> panel;
    TwoInstruments instruments;
    ScopedMidiDeviceBackend twoInstruments { instruments };  // in place of the fixture's one
    RollingPlayHead* head = nullptr;
    int portA = 0, portB = 0, hostParameter = 0, messageThreadParameter = 0, panelParameter = 0;
    int blocksPlayed = 0, lastHostValue = -1, lastMessageThreadValue = -1;
    std::vector<everySender::HostNote> notes;
    size_t settledNotes = 0;
};

TEST_F (EverySender, AllAtOnceLeaveTheInstrumentWhereTheyLeftThePlugIn)
{
    auto& p = *processor;
    const struct { bool clock; int latencyMs; } rounds[] { { true, 0 }, { false, 30 }, { true, 250 }, { false, 0 }, { true, 30 }, { false, 250 } };
    for (const auto& round : rounds)
    {
        SCOPED_TRACE ((round.clock ? "clock on, " : "clock off, ") + juce::String (round.latencyMs) + " ms");
        RollingPlayHead transport (120.0, audioRate);
        head = &transport;
        p.setPlayHead (head);
        engine().clockEnabled = round.clock;
        setLatency (round.latencyMs);
        p.prepareToPlay (audioRate, blockSize);
        engine().selectOutputPort (portA);
        instruments.a.clearReceived();
        instruments.b.clearReceived();
        handOvers.clear();
        blocksPlayed = 0;
        notes.clear();
        settledNotes = 0;
        panel = std::make_unique<everySender::PanelEdits> (p, panelParameter, maximumOf (panelParameter));

        // Another port and back, while notes sound and wait.
        playBlock (Way::played);
        playBlock (Way::played);
        settle();
        engine().selectOutputPort (portB);
        playBlock (Way::played);
        playBlock (Way::played, programChange ({ 0, 11 }));
        playBlock (Way::played);
        choosePort (portA);

        // A bank send, and meanwhile a program chosen by automation, bypass and an offline render.
        engine().startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, 1);
        playBlock (Way::played);
        playBlock (Way::played);
        const auto programParameter = [&] (ProgramLocation to) { return [this, to] { automate (PARAM_PROGRAM_NUMBER, to.index()); }; };
        workers.run (1, programParameter ({ 2, 22 }));
        playBlock (Way::played);
        settle();
        for (int b = 0; b < 3; ++b)
            playBlock (Way::bypassed);
        playBlock (Way::played);
        playBlock (Way::played);
        settle();
        p.setNonRealtime (true);
        for (int b = 0; b < 3; ++b)
            playBlock (Way::offline);
        p.setNonRealtime (false);
        playBlock (Way::played);
        ASSERT_TRUE (eventually ([&] { return engine().transferFinished.load(); }, 20000));
        EXPECT_EQ (engine().transferFailure.load(), 0);
        engine().endTransfer();

        // The host saves, plays on with a program change and automation, and restores.
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        const auto savedBlock = HostStateBlock::readBankState (saved.getData(), (int) saved.getSize());
        ASSERT_TRUE (savedBlock.has_value() && savedBlock->hasCurrentProgram);
        auto savedEdits = savedBlock->currentProgram;
        const ProgramLocation beforeRestore { 0, 33 };
        playBlock (Way::played, programChange (beforeRestore));
        playBlock (Way::played);
        ASSERT_TRUE (playUntilChosen (beforeRestore));
        p.setStateInformation (saved.getData(), (int) saved.getSize());
        // The panel's knob turns on meanwhile: its byte may already have moved on.
        const auto withoutPanel = [&] (juce::Array<juce::uint8> bytes) { bytes.set (panelParameter, 0); return bytes; };
        EXPECT_EQ (withoutPanel (editBuffer (engine())), withoutPanel (savedEdits));
        playBlock (Way::played, nullptr, false);
        playBlock (Way::played, nullptr, false);
        EXPECT_EQ (withoutPanel (editBuffer (engine())), withoutPanel (savedEdits))
            << differingBytes (withoutPanel (editBuffer (engine())), withoutPanel (savedEdits));

        // The host's last choice of program, in the bank just sent, then the last values.
        const ProgramLocation last { 1, 40 + round.latencyMs % 7 };
        workers.run (0, programParameter (last));
        ASSERT_TRUE (playUntilChosen (last));
        const int panelEditsBefore = panel->edits;
        ASSERT_TRUE (eventually ([&] { return panel->edits > panelEditsBefore + 1; }));
        panel->stop();
        playBlock (Way::played);
        playBlock (Way::played);

        // The transport stops; a marker after the last note-off.
        transport.playing = false;
        workers.run (blocksPlayed % 2, [&]
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOff (1, keyOf (blocksPlayed - 1)), 300);
            midi.addEvent (SimulatedInstrument::marker(), 400);
            juce::AudioBuffer<float> audio (2, blockSize);
            p.processBlock (audio, midi);
        });
        const auto onA = instruments.a.receivedBeforeMarker (10000);
        ASSERT_TRUE (onA.has_value()) << "the marker never arrived";
        expectNotesWhole (*onA, instruments.b.getReceived());

        int ticks = 0;
        for (auto& h : handOvers.entries())
            ticks += h.message.isMidiClock() ? 1 : 0;
        if (round.clock)
            EXPECT_GT (ticks, 0);
        else
            EXPECT_EQ (ticks, 0);

        for (int slot = 0; slot < 99; ++slot)
        {
            const EngineLock::ScopedLockType sl (engine().lock);
            ASSERT_EQ (instruments.a.getProgram (1, slot), engine().banks[1].getProgram (slot)) << "slot " << slot;
        }
        EXPECT_EQ (instruments.a.getCurrentBank(), last.bank);
        EXPECT_EQ (instruments.a.getCurrentProgram(), last.program);
        const auto edits = editBuffer (engine());
        EXPECT_EQ (edits[hostParameter], lastHostValue);
        EXPECT_EQ (edits[messageThreadParameter], lastMessageThreadValue);
        EXPECT_EQ (edits[panelParameter], panel->lastValue.load());
        EXPECT_EQ (instruments.a.getEditBuffer(), edits) << differingBytes (instruments.a.getEditBuffer(), edits);
        panel.reset();
        head = nullptr;
    }
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
