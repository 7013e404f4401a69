// Host automation through JUCE's VST2 wrapper, as a VST2 host drives it on its audio thread:
// getParameter and setParameter through the AEffect, events through effProcessEvents, then
// processReplacing, while other threads hold the engine's locks.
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
    static constexpr int capacity = 128;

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

    int numEvents = 0;
    Vst2::VstIntPtr reserved = 0;
    std::array<Vst2::VstEvent*, capacity> pointers {};
    std::array<Vst2::VstMidiEvent, capacity> midi {};
};

class Vst2AutomationTest : public WrapperHostFixture
{
protected:
    Vst2AutomationTest()
    {
        effect = VSTPluginMain (&Vst2Host::callback);
        engine = lastCreatedProcessor();
        engine->midiState.programChangeAutomation = true;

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
        events.set (notesPerBlock, juce::MidiMessage::controllerEvent (1, 7, b % 128).withTimeStamp (62));
        events.set (notesPerBlock + 1, juce::MidiMessage::controllerEvent (1, 1, b % 128).withTimeStamp (62));
        events.set (notesPerBlock + 2, juce::MidiMessage::controllerEvent (1, 32, b % 4).withTimeStamp (63));
        events.set (notesPerBlock + 3, juce::MidiMessage::programChange (1, b % 99).withTimeStamp (63));
        events.numEvents = notesPerBlock + 4;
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
    expectLastAutomationApplied (*engine, run);
}
