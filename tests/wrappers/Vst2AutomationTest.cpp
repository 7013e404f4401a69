// Host automation through JUCE's VST2 wrapper, as a VST2 host drives it on its audio thread:
// getParameter and setParameter through the AEffect, events (notes, controllers, Bank Select,
// Program Change and a system-exclusive message) through effProcessEvents, then processReplacing,
// with the transport playing and the MIDI clock on: while other threads hold the engine's locks,
// and with every system call of the audio thread counted.
#include "tests/wrappers/WrapperHostFixture.h"
#include <array>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wcpp")
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

extern "C" Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback);

namespace
{
// The few host calls JUCE's wrapper makes while it plays, answered without allocating.
struct Vst2Host
{
    static Vst2::VstIntPtr callback (Vst2::AEffect*, int opcode, int, Vst2::VstIntPtr, void* const, float)
    {
        switch (opcode)
        {
            case Vst2::audioMasterVersion:                return kVstVersion;
            case Vst2::audioMasterGetTime:                return (Vst2::VstIntPtr) &time;
            case Vst2::audioMasterGetCurrentProcessLevel: return Vst2::kVstProcessLevelRealtime;
            case Vst2::audioMasterProcessEvents:          return 1;
            default:                                      return 0;
        }
    }

    static inline Vst2::VstTimeInfo time {};
};

// A block's events, in the layout the host hands over: a count and that many event pointers.
struct EventBlock
{
    static constexpr int capacity = 130;

    void set (int index, const juce::MidiMessage& message)
    {
        auto& e = midi[(size_t) index];
        e = {};
        e.type = Vst2::kVstMidiType;
        e.byteSize = sizeof (e);
        e.deltaFrames = (int) message.getTimeStamp();
        std::copy_n (message.getRawData(), message.getRawDataSize(), e.midiData);
        pointers[(size_t) index] = reinterpret_cast<Vst2::VstEvent*> (&e);
    }

    // The block's one system-exclusive event, over bytes the host keeps.
    void setSysex (int index, const juce::uint8* data, int size, int position)
    {
        sysex = {};
        sysex.type = Vst2::kVstSysExType;
        sysex.byteSize = sizeof (sysex);
        sysex.deltaFrames = position;
        sysex.dumpBytes = size;
        sysex.sysexDump = reinterpret_cast<char*> (const_cast<juce::uint8*> (data));
        pointers[(size_t) index] = reinterpret_cast<Vst2::VstEvent*> (&sysex);
    }

    int numEvents = 0;
    Vst2::VstIntPtr reserved = 0;
    std::array<Vst2::VstEvent*, capacity> pointers {};
    std::array<Vst2::VstMidiEvent, capacity> midi {};
    Vst2::VstMidiSysexEvent sysex {};
};

class Vst2AutomationTest : public WrapperHostFixture
{
protected:
    Vst2AutomationTest()
    {
        effect = VSTPluginMain (&Vst2Host::callback);
        engine = lastCreatedProcessor();
        setUpEngine (*engine);

        dispatch (Vst2::effOpen);
        dispatch (Vst2::effSetSampleRate, 0, 0, rate);
        dispatch (Vst2::effSetBlockSize, 0, blockSize);
        dispatch (Vst2::effMainsChanged, 0, 1);

        Vst2Host::time.sampleRate = rate;
        Vst2Host::time.tempo = 120.0;
        Vst2Host::time.flags = Vst2::kVstTransportPlaying | Vst2::kVstTempoValid | Vst2::kVstPpqPosValid;
    }

    ~Vst2AutomationTest() override
    {
        closeEditor();
        dispatch (Vst2::effMainsChanged, 0, 0);
        dispatch (Vst2::effClose);
    }

    Vst2::VstIntPtr dispatch (int opcode, int index = 0, Vst2::VstIntPtr value = 0, float opt = 0.0f, void* ptr = nullptr)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    // A VST2 host reads a parameter and writes it only when its automation differs.
    void automate (int index, float value)
    {
        if (effect->getParameter (effect, index) != value)
            effect->setParameter (effect, index, value);
    }

    void runBlock (int b)
    {
        for (int i = 0; i < automatedPerBlock; ++i)
        {
            const auto [index, value] = automationPoint (b, i);
            automate (index, value);
        }

        for (int i = 0; i < notesPerBlock; ++i)
            events.set (i, note (b, i).withTimeStamp (i / 2));
        int count = notesPerBlock;
        for (const auto& [message, position] : controllers (b))
            events.set (count++, message.withTimeStamp (position));
        const auto& bytes = hostSysex (b);
        events.setSysex (count++, bytes.data(), (int) bytes.size(), sysexPosition);
        play (count);
    }

    void playEmptyBlock() override { play (0); }

    // A VST2 host's own calls for values and state: the chunk of the whole bank.
    HostCalls effectCalls()
    {
        return { [this] (int index) { return effect->getParameter (effect, index); },
                 [this] (int index, float value) { effect->setParameter (effect, index, value); },
                 [this]
                 {
                     void* chunk = nullptr;
                     const auto size = dispatch (Vst2::effGetChunk, 0, 0, 0.0f, &chunk);
                     return std::vector<char> (static_cast<const char*> (chunk), static_cast<const char*> (chunk) + size);
                 },
                 [this] (const std::vector<char>& bytes)
                 {
                     dispatch (Vst2::effSetChunk, 0, (Vst2::VstIntPtr) bytes.size(), 0.0f, const_cast<char*> (bytes.data()));
                 } };
    }

    // The first `numEvents` events, then the block's audio; the transport moves on.
    void play (int numEvents)
    {
        events.numEvents = numEvents;
        dispatch (Vst2::effProcessEvents, 0, 0, 0.0f, &events);
        float* channels[] = { left.data(), right.data() };
        effect->processReplacing (effect, channels, channels, blockSize);
        Vst2Host::time.samplePos += blockSize;
        Vst2Host::time.ppqPos = Vst2Host::time.samplePos * Vst2Host::time.tempo / (60.0 * rate);
    }

    Vst2::AEffect* effect = nullptr;
    TavrinAudioProcessor* engine = nullptr;
    EventBlock events;
    std::array<float, blockSize> left {}, right {};
};
}

TEST_F (Vst2AutomationTest, BlocksFinishWhileOtherThreadsHoldTheEngineLocks)
{
    ASSERT_NE (effect, nullptr);
    ASSERT_NE (engine, nullptr);
    const auto run = [this] (int b) { runBlock (b); };
    playWhileLocksAreHeld (*engine, run);
    expectDeferredAutomationApplied (*engine, [this] (int index, float value) { automate (index, value); });
}

// With the editor open and the message thread refreshing it, the audio thread makes no system
// call at all: no lock it waits for, no wake-up of another thread, no memory from the system.
TEST_F (Vst2AutomationTest, AudioThreadMakesNoSystemCallWithTheEditorOpen)
{
    if (! SystemCallCounter::countsOnlyTheWork())
        GTEST_SKIP() << "the sanitizer's runtime makes system calls of its own";
    ASSERT_NE (engine, nullptr);
    ASSERT_EQ (engine->midiState.hostParameterMap.parameterOfHostIndex (programIndex), PARAM_PROGRAM_NUMBER);
    expectNoSystemCallWithTheEditorOpen (*engine, [this] (int b) { runBlock (b); });
}

TEST_F (Vst2AutomationTest, AudioThreadMakesNoSystemCallWhileOtherThreadsHoldEveryEngineLock)
{
    if (! SystemCallCounter::countsOnlyTheWork())
        GTEST_SKIP() << "the sanitizer's runtime makes system calls of its own";
    ASSERT_NE (engine, nullptr);
    expectNoSystemCallWhileEveryLockIsHeld (*engine, [this] (int b) { runBlock (b); });
}

// pluginval's state test, through the effect as a VST2 host drives it while the engine's lock is
// taken and let go: every value the state holds comes back. The performance controls are no part
// of a state.
TEST_F (Vst2AutomationTest, StateRestoresEveryValueWhileTheLockIsTakenAndLetGo)
{
    ASSERT_NE (engine, nullptr);
    engine->midiState.programChangeAutomation = false;  // as a new instance has it
    std::vector<int> parameters;
    for (int i = 0; i < effect->numParams; ++i)
        if (isInTheState (*engine, i))
            parameters.push_back (i);
    ASSERT_EQ (parameters.size(), (size_t) 874);
    expectEveryValueRestored (*engine, parameters, effectCalls());
}
