// The host's values wait for the latency on their way to the instrument; the panel's edits and
// selections leave at once. A panel edit waits only for what it must: the host's value of the
// same parameter still in flight, and a program selection in flight. A selection from the panel
// (a program change, an edit-buffer dump) waits for every value in flight, which would otherwise
// land on the program it selects on the instrument but not in the plug-in. Checked by the order in which the simulated
// instrument receives them, which no busy machine changes.
#include "tests/plugin/ProcessorTestSupport.h"
#include "tests/common/LockHolder.h"
#include "tests/plugin/WayAccess.h"
#include <thread>

// The index-based parameter API is what hosts call through JUCE's clients.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

class EditOrder : public ProcessorFixture
{
protected:
    static constexpr double audioRate = 44100.0;
    static constexpr int blockSize = 512;
    static constexpr int latencyMs = 1000;

    void SetUp() override
    {
        connectInstrument();
        auto& p = start();
        setLatency (latencyMs);
        p.setRateAndBufferSizeDetails (audioRate, blockSize);
        p.prepareToPlay (audioRate, blockSize);
        hostParameter = engine().nrpnMap.parameterOfNrpn (19);
        otherParameter = engine().nrpnMap.parameterOfNrpn (20);
    }

    // As a host's worker thread does, one that may never have played a block of the plug-in.
    static void onWorker (const std::function<void()>& job)
    {
        std::thread worker (job);
        worker.join();
    }

    void playBlock (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        processor->processBlock (audio, midi);
    }

    // As a host sets a value: through the processor's host index, as a fraction of the maximum.
    void automate (int parameterId, int value)
    {
        const auto row = engine().parameterTable.rowOfParameter (parameterId);
        processor->setParameter (engine().hostParameterMap.hostIndexOfRow (row), (float) value / (float) engine().parameterTable.getMaximum (row));
    }

    // On a worker of the host's audio pool: a block, the value automated, another block, which
    // makes what waited behind a program change the first block could not make at once.
    void automateOnWorker (int parameterId, int value, juce::MidiBuffer midi = {})
    {
        bool played = false;
        onWorker ([&]
        {
            playBlock (midi);
            automate (parameterId, value);
            played = playABlockWithTheLockFree ([this] { playBlock(); });
        });
        ASSERT_TRUE (played) << "another thread held the engine's lock for 5 s";
    }

    // The edit buffer sent from the panel, as its menu sends it.
    void sendEditBufferFromPanel() { way::panelSendsEditBuffer (*processor); }

    void editOnPanel (int parameterId, int value) { processor->cableValueChanged (parameterId, value, true, true, true); }

    // What the instrument received since the last call, one text per NRPN value, program change,
    // dump or note: "nrpn19=5 pc7 dump on60 off60". The output leaves out the selection the
    // instrument already holds, so each value is read against the selection before it.
    std::string received()
    {
        juce::StringArray texts;
        for (const auto& r : sentUpToMarker())
        {
            const auto& m = r.message;
            if (m.isController() && m.getControllerNumber() == 99)
                selectionMsb = m.getControllerValue();
            else if (m.isController() && m.getControllerNumber() == 98)
                selectionLsb = m.getControllerValue();
            else if (m.isController() && m.getControllerNumber() == 38)
                texts.add ("nrpn" + juce::String (selectionMsb * 128 + selectionLsb) + "=" + juce::String (m.getControllerValue()));
            else if (m.isProgramChange())
                texts.add ("pc" + juce::String (m.getProgramChangeNumber()));
            else if (m.isNoteOnOrOff())
                texts.add ((m.isNoteOn() ? "on" : "off") + juce::String (m.getNoteNumber()));
            else if (m.isSysEx() && m.getSysExDataSize() > 3 && m.getSysExData()[2] == 0x03)
                texts.add ("dump");
        }
        instrument.clearReceived();
        return texts.joinIntoString (" ").toStdString();
    }

    // Runs a job on its own thread from inside the block, while the block holds the audio side;
    // looks into the ports' blocks while it lives.
    struct DuringTheBlock : WayToTheInstrument::Probe
    {
        explicit DuringTheBlock (MidiCntrState& e) : engine (e) { engine.setProbe (this); }
        ~DuringTheBlock() override { engine.setProbe (nullptr); }
        double nowMs() override
        {
            if (auto job = std::exchange (duringNextBlock, nullptr))
                onWorker (job);
            return MidiOutputQueue::nowMs();
        }
        void handedOver (const juce::uint8*, int, double) override {}
        MidiCntrState& engine;
        std::function<void()> duringNextBlock;
    };

    // On a worker, a block that finds the engine's lock free and makes what waited for it.
    void playABlockOnAWorkerWithTheLockFree()
    {
        bool played = false;
        onWorker ([&] { played = playABlockWithTheLockFree ([this] { playBlock(); }); });
        ASSERT_TRUE (played) << "another thread held the engine's lock for 5 s";
    }

    // While another thread holds the engine's lock, a worker plays a block with a host program
    // change (to 12), which waits, then a block during which another worker runs the job, truly at
    // once; then a block finds the lock free and makes what waited.
    void playWhileAProgramChangeWaits (const std::function<void()>& job)
    {
        DuringTheBlock probe { engine() };
        juce::MidiBuffer programChange;
        programChange.addEvent (juce::MidiMessage::programChange (1, 12), 0);
        {
            LockHolder held (engine().lock);
            onWorker ([&]
            {
                playBlock (programChange);
                probe.duringNextBlock = job;
                playBlock();
            });
            ASSERT_TRUE (held.releaseInTime());
        }
        playABlockOnAWorkerWithTheLockFree();
    }

    int hostParameter = 0, otherParameter = 0;
    int selectionMsb = -1, selectionLsb = -1;  // the NRPN the instrument has selected
};

TEST_F (EditOrder, APanelEditWaitsOnlyForItsOwnParameterAndAProgramSelection)
{
    // Another parameter automated: the panel's edit overtakes it.
    automateOnWorker (hostParameter, 5);
    editOnPanel (otherParameter, 6);
    EXPECT_EQ (received(), "nrpn20=6 nrpn19=5");

    // The same parameter: the host's value first, then the panel's, which the instrument keeps.
    automateOnWorker (hostParameter, 7);
    editOnPanel (hostParameter, 8);
    EXPECT_EQ (received(), "nrpn19=7 nrpn19=8");
    EXPECT_EQ (instrument.getEditBuffer()[hostParameter], 8);
    EXPECT_EQ (editByte (hostParameter), 8);

    // A program the host chose: the panel's edit lands on it, on the instrument as in the plug-in,
    // and still overtakes the automation of another parameter after it.
    juce::MidiBuffer programChange;
    programChange.addEvent (juce::MidiMessage::programChange (1, 12), 0);
    automateOnWorker (hostParameter, 9, programChange);
    editOnPanel (otherParameter, 10);
    EXPECT_EQ (received(), "pc12 nrpn20=10 nrpn19=9");
    EXPECT_EQ (instrument.getEditBuffer()[otherParameter], 10);
    EXPECT_EQ (editByte (otherParameter), 10);
}

TEST_F (EditOrder, APanelSelectionWaitsForTheHostsValuesInFlight)
{
    const struct { const char* name; std::function<void()> select; const char* expected; } cases[] {
        { "program chosen on the panel", [this] { engine().selectProgram (ProgramLocation { 0, 21 }.index(), true, false); }, "nrpn19=11 pc21" },
        { "edit buffer sent from the panel", [this] { sendEditBufferFromPanel(); }, "nrpn19=11 dump" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        automateOnWorker (hostParameter, 11);
        c.select();
        EXPECT_EQ (received(), c.expected);
    }
}

// The host sets a value on the message thread while its workers play: it waits for the latency in
// the host's order, and a panel edit of the same parameter after it waits for it.
TEST_F (EditOrder, APanelEditWaitsForTheHostsValueSetOnTheMessageThread)
{
    onWorker ([&] { playBlock(); });
    automate (hostParameter, 13);
    editOnPanel (hostParameter, 14);
    EXPECT_EQ (received(), "nrpn19=13 nrpn19=14");
    EXPECT_EQ (instrument.getEditBuffer()[hostParameter], 14);
    EXPECT_EQ (editByte (hostParameter), 14);
}

// The instrument chooses a program by itself while a value the host set is still on its way to
// it: the instrument takes the value after its choice, so the plug-in keeps it on the program
// chosen too, whether that is another program or the one in use chosen again.
TEST_F (EditOrder, AValueStillOnItsWayHoldsOnAProgramTheInstrumentChooses)
{
    const struct { const char* name; ProgramLocation to; int value; } cases[] {
        { "another program", { 1, 40 }, 15 },
        { "the program in use", { 1, 40 }, 16 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        received();
        automate (hostParameter, c.value);
        instrument.chooseProgram (c.to.bank, c.to.program);
        EXPECT_EQ (received(), "nrpn19=" + std::to_string (c.value));
        EXPECT_EQ (instrument.getEditBuffer()[hostParameter], c.value);
        EXPECT_EQ (engine().getProgramLocation().index(), c.to.index());
        EXPECT_EQ (editByte (hostParameter), c.value);
    }
}

// The host automates a value, the panel sends the edit buffer, and the host automates the value
// again before its next block: the dump waits for the first value, and the second for the dump.
TEST_F (EditOrder, TheHostsValuesAfterAPanelSelectionComeAfterIt)
{
    onWorker ([&] { playBlock(); automate (hostParameter, 11); });
    sendEditBufferFromPanel();
    onWorker ([&] { automate (hostParameter, 12); playBlock(); });
    EXPECT_EQ (received(), "nrpn19=11 dump nrpn19=12");
    EXPECT_EQ (instrument.getEditBuffer()[hostParameter], 12);
    EXPECT_EQ (editByte (hostParameter), 12);
}

// The host's program change waits behind another thread's hold on the engine's lock; then the host
// sets a value on the message thread and the panel sends the edit buffer. The plug-in took the
// program change first: the value comes after it and holds on the program chosen, and the panel's
// dump, a selection, comes after both; in the plug-in, on the instrument and in what the host
// reads back.
TEST_F (EditOrder, AHostProgramChangeThatWaitedComesBeforeWhatTheHostAndThePanelSentAfterIt)
{
    auto& p = *processor;
    juce::MidiBuffer programChange;
    programChange.addEvent (juce::MidiMessage::programChange (1, 12), 0);
    {
        way::AnotherThreadHoldsTheEnginesLock held (p);
        onWorker ([&] { playBlock (programChange); });
        ASSERT_TRUE (held.releaseInTime());
    }
    way::hostSets (p, otherParameter, 10);
    way::panelSendsEditBuffer (p);
    playABlockOnAWorkerWithTheLockFree();
    EXPECT_EQ (received(), "pc12 nrpn20=10 dump") << "rule 2 (order)";
    EXPECT_EQ (way::plugInsProgram (p).program, 12) << "rule 4 (agreement)";
    EXPECT_EQ (instrument.getCurrentProgram(), 12) << "rule 4 (agreement)";
    EXPECT_EQ (way::plugInsEditBuffer (p)[otherParameter], 10) << "rule 4 (agreement): the plug-in";
    EXPECT_EQ (instrument.getEditBuffer()[otherParameter], 10) << "rule 4 (agreement): the instrument";
    EXPECT_EQ (way::hostReadsBack (p, otherParameter), 10) << "rule 4 (agreement): what the host reads back";
}

// A worker of the host's pool that has never played a block of the plug-in sets the program
// between two blocks another worker plays: the program change keeps its place between their notes.
TEST_F (EditOrder, AFreshWorkersFirstAutomationKeepsItsPlaceAmongTheNotes)
{
    engine().programChangeAutomation = true;
    const ProgramLocation chosen { 2, 33 };
    const auto playNote = [&] (int key)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 100);
        midi.addEvent (juce::MidiMessage::noteOff (1, key), 400);
        playBlock (midi);
    };
    onWorker ([&] { playNote (60); });
    onWorker ([&]
    {
        // Held here, so that no other thread (the bank store's, on a busy machine) holds it and
        // the program is made at once, as it is on an idle machine.
        const EngineLock::ScopedLockType sl (engine().lock);
        automate (PARAM_PROGRAM_NUMBER, chosen.index());
    });
    onWorker ([&] { playNote (62); });
    EXPECT_EQ (received(), "on60 off60 pc33 on62 off62");
    EXPECT_EQ (engine().getProgramLocation().index(), chosen.index());
}

// A host program change waits on one worker of the host's pool while another thread holds the
// engine's lock. The host then automates a value on another worker while the first plays its next
// block, truly at once. The value keeps its place behind the program change: it reads back at
// once, and lands on the program chosen, in the plug-in and on the instrument.
TEST_F (EditOrder, AValueAutomatedWhileAnotherWorkerPlaysComesAfterAWaitingProgramChange)
{
    constexpr int value = 42;
    const auto row = engine().parameterTable.rowOfParameter (hostParameter);
    const auto index = engine().hostParameterMap.hostIndexOfRow (row);
    float readBack = -1.0f;
    playWhileAProgramChangeWaits ([&] { automate (hostParameter, value); readBack = processor->getParameter (index); });
    EXPECT_FLOAT_EQ (readBack, (float) value / (float) engine().parameterTable.getMaximum (row));

    EXPECT_EQ (engine().getProgramLocation().program, 12);
    EXPECT_EQ (received(), "pc12 nrpn19=42");
    EXPECT_EQ (editByte (hostParameter), value);
    EXPECT_EQ (instrument.getEditBuffer()[hostParameter], value);
}

// As above, and after the value the other worker chooses another program, while the first still
// plays that block: the value lands on the program chosen before it, then the later choice comes.
TEST_F (EditOrder, AValueAutomatedBehindAWaitingProgramChangeComesBeforeTheNextOneOfAnotherWorker)
{
    engine().programChangeAutomation = true;
    constexpr int value = 43, laterProgram = 20;
    playWhileAProgramChangeWaits ([&] { automate (hostParameter, value); automate (PARAM_PROGRAM_NUMBER, laterProgram); });

    EXPECT_EQ (received(), "pc12 nrpn19=43 pc" + std::to_string (laterProgram));
    EXPECT_EQ (engine().getProgramLocation().index(), laterProgram);
}

// Another worker's program choice, made while a block plays, then the message thread's: both reach
// the instrument in that order. While another thread then holds the engine's lock, a value
// automated on a worker while another plays a block keeps its place before the next block's note,
// and lands on the program the message thread chose.
TEST_F (EditOrder, AValueAutomatedAfterTheMessageThreadsChoiceWaitsForNothing)
{
    engine().programChangeAutomation = true;
    constexpr int value = 44, replacedProgram = 20, chosenProgram = 30;
    DuringTheBlock probe { engine() };
    probe.duringNextBlock = [&] { automate (PARAM_PROGRAM_NUMBER, replacedProgram); };
    onWorker ([&] { playBlock(); });
    automate (PARAM_PROGRAM_NUMBER, chosenProgram);
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    {
        LockHolder held (engine().lock);
        onWorker ([&]
        {
            probe.duringNextBlock = [&] { automate (hostParameter, value); };
            playBlock();
            playBlock (note);
        });
        ASSERT_TRUE (held.releaseInTime());
    }

    EXPECT_EQ (received(), "pc" + std::to_string (replacedProgram) + " pc" + std::to_string (chosenProgram) + " nrpn19=" + std::to_string (value) + " on60");
    playABlockOnAWorkerWithTheLockFree();
    EXPECT_EQ (engine().getProgramLocation().index(), chosenProgram);
    EXPECT_EQ (editByte (hostParameter), value);
    EXPECT_EQ (instrument.getEditBuffer()[hostParameter], value);
}

// The instrument chooses a program while the engine's lock is held (by another thread's slow
// work; here by the thread that then chooses), and the host chooses a program just after: the
// instrument takes the host's choice after its own, so the plug-in keeps the host's too (rule 4d),
// whether that is a block's program change (due with the latency) or the message thread's (sent
// at once).
TEST_F (EditOrder, AProgramTheInstrumentChoseGivesWayToTheHostsChoiceMadeAfterIt)
{
    engine().programChangeAutomation = true;
    const struct { const char* name; ProgramLocation instrumentChoice; int hostChoice; bool inABlock; } cases[] {
        { "a block's program change", { 5, 74 }, 12, true },
        { "the message thread's program parameter", { 6, 50 }, 30, false },
    };
    int knob = 70;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto choose = [&]
        {
            const EngineLock::ScopedLockType sl (engine().lock);
            instrument.chooseProgram (c.instrumentChoice.bank, c.instrumentChoice.program);
            if (! c.inABlock)
                return automate (PARAM_PROGRAM_NUMBER, c.hostChoice);
            juce::MidiBuffer programChange;
            programChange.addEvent (juce::MidiMessage::programChange (1, c.hostChoice), 0);
            playBlock (programChange);
        };
        c.inABlock ? onWorker (choose) : choose();
        received();

        // A knob turned after the choices: once the plug-in has it, it has taken the choice too.
        ASSERT_TRUE (eventually ([&] { return instrument.quietLongerThanAMessageTakes(); }));
        instrument.turnKnob (otherParameter, ++knob);
        ASSERT_TRUE (eventually ([&] { pumpMessages (2); return editByte (otherParameter) == knob; }));
        // A block's Program Change names a slot of the bank in use: the instrument's bank, where
        // its choice came first, else the plug-in's. Either way both end on the host's slot.
        const auto onInstrument = ProgramLocation { instrument.getCurrentBank(), instrument.getCurrentProgram() }.index();
        EXPECT_EQ (engine().getProgramLocation().index(), onInstrument);
        EXPECT_EQ (c.inABlock ? onInstrument % 99 : onInstrument, c.hostChoice);
    }
}

// A worker that finds the engine's lock taken plays block after block until it is free, far
// faster than real time. What the host plays after that burst is due at its block's call plus the
// latency, not a tenth of the burst later: the panel's next edit and the host's next values reach
// the instrument before a marker sent after them, whether the burst played behind values
// automated before it or behind a program change that waited through it.
TEST_F (EditOrder, ABurstOfBlocksWhileTheLockIsTakenHoldsNothingAfterItBack)
{
    const struct { const char* name; bool programChangeWaits; } cases[] { { "values automated before it", false }, { "a program change that waited", true } };
    int program = 11;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MidiBuffer programChange;
        programChange.addEvent (juce::MidiMessage::programChange (1, ++program), 0);
        {
            LockHolder held (engine().lock, 50);
            automateOnWorker (hostParameter, program, c.programChangeWaits ? programChange : juce::MidiBuffer {});
        }
        received();
        programChange.clear();
        programChange.addEvent (juce::MidiMessage::programChange (1, ++program), 0);
        automateOnWorker (hostParameter, 9, programChange);
        editOnPanel (otherParameter, program);
        EXPECT_EQ (received(), "pc" + std::to_string (program) + " nrpn20=" + std::to_string (program) + " nrpn19=9");
    }
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
