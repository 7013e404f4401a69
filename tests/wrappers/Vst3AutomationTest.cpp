// Host automation through JUCE's VST3 wrapper, as a VST3 host drives it: the component and the
// edit controller made by the module's factory and connected; on the audio thread the controller
// kept in step with the automation (which reaches the engine while the transport is stopped) and
// process() with the automation as parameter changes, and as events the notes, the controllers
// with Bank Select and Program Change (as legacy MIDI events, which JUCE's client passes on) and a
// system-exclusive message, with the MIDI clock on: while other threads hold the engine's locks,
// and with every system call of the audio thread counted.
#include "tests/wrappers/WrapperHostFixture.h"
#include <array>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

using namespace Steinberg;

extern "C" IPluginFactory* PLUGIN_API GetPluginFactory();
extern "C" bool ModuleEntry (void*);
extern "C" bool ModuleExit();

namespace
{
// JUCE 7.0.5's VST3 client copies each input bus's channel map, a std::vector, in every process()
// call (ClientBufferMapperData::setUpInputChannels takes it by value): one malloc and one free per
// block for the plug-in's stereo input. It also turns each system-exclusive event into a
// juce::MidiMessage (MidiEventList::toMidiMessage) before adding it to its MidiBuffer, through
// MidiMessage::createSysExMessage, which frames the bytes in a HeapBlock of its own and copies
// that into the message: two mallocs and two frees for the host's message of every block.
// Anything the plug-in allocated would come on top.
constexpr int juceInputMapCopyHeapCalls = 2, juceSysexCopyHeapCalls = 4;

// The host's objects live as long as the test: no reference counting.
template <typename Interface>
struct HostObject : public Interface
{
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// One automation point of one parameter, at the start of the block.
struct PointQueue : public HostObject<Vst::IParamValueQueue>
{
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& v) override
    {
        if (index != 0)
            return kResultFalse;
        sampleOffset = 0;
        v = value;
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    Vst::ParamID id = 0;
    Vst::ParamValue value = 0.0;
};

template <size_t capacity>
struct ParameterChanges : public HostObject<Vst::IParameterChanges>
{
    int32 PLUGIN_API getParameterCount() override { return count; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < count ? &queues[(size_t) index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    std::array<PointQueue, capacity> queues;
    int32 count = 0;
};

// Events in, and events out (the messages for the host, kept up to the capacity).
template <size_t capacity>
struct EventList : public HostObject<Vst::IEventList>
{
    int32 PLUGIN_API getEventCount() override { return count; }
    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= count)
            return kResultFalse;
        e = events[(size_t) index];
        return kResultTrue;
    }
    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        if (count >= (int32) capacity)
            return kResultFalse;
        events[(size_t) count++] = e;
        return kResultTrue;
    }

    void add (const juce::MidiMessage& m, int offset)
    {
        Vst::Event e {};
        e.sampleOffset = offset;
        if (m.isNoteOn())
        {
            e.type = Vst::Event::kNoteOnEvent;
            e.noteOn = { (int16) (m.getChannel() - 1), (int16) m.getNoteNumber(), 0.0f, m.getFloatVelocity(), 0, -1 };
        }
        else
        {
            e.type = Vst::Event::kNoteOffEvent;
            e.noteOff = { (int16) (m.getChannel() - 1), (int16) m.getNoteNumber(), 0.0f, -1, 0.0f };
        }
        addEvent (e);
    }

    // A controller or Program Change as the legacy MIDI event JUCE's client turns back into one.
    void addLegacy (const juce::MidiMessage& m, int offset)
    {
        Vst::Event e {};
        e.type = Vst::Event::kLegacyMIDICCOutEvent;
        e.sampleOffset = offset;
        e.midiCCOut.channel = (int8) (m.getChannel() - 1);
        e.midiCCOut.controlNumber = (uint8) (m.isProgramChange() ? Vst::kCtrlProgramChange : m.getControllerNumber());
        e.midiCCOut.value = (int8) (m.isProgramChange() ? m.getProgramChangeNumber() : m.getControllerValue());
        addEvent (e);
    }

    // A system-exclusive message travels without its first and last bytes (F0 and F7), which
    // JUCE's client puts back.
    void addSysex (const juce::uint8* message, int size, int offset)
    {
        Vst::Event e {};
        e.type = Vst::Event::kDataEvent;
        e.sampleOffset = offset;
        e.data = { (uint32) size - 2, Vst::DataEvent::kMidiSysEx, message + 1 };
        addEvent (e);
    }

    std::array<Vst::Event, capacity> events {};
    int32 count = 0;
};

// A host's state stream: the bytes written, read back from where the stream stands.
struct StateStream : public HostObject<IBStream>
{
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = (int32) std::min ((size_t) juce::jmax (0, numBytes), bytes.size() - position);
        std::copy_n (bytes.data() + position, n, static_cast<char*> (buffer));
        position += (size_t) n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultTrue;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto* from = static_cast<const char*> (buffer);
        bytes.resize (std::max (bytes.size(), position + (size_t) numBytes));
        std::copy_n (from, numBytes, bytes.data() + position);
        position += (size_t) numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultTrue;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? (int64) position : (int64) bytes.size();
        position = (size_t) juce::jlimit ((int64) 0, (int64) bytes.size(), base + pos);
        if (result != nullptr)
            *result = (int64) position;
        return kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = (int64) position;
        return kResultTrue;
    }

    std::vector<char> bytes;
    size_t position = 0;
};

class Vst3AutomationTest : public WrapperHostFixture
{
protected:
    Vst3AutomationTest()
    {
        ModuleEntry (nullptr);
        factory = GetPluginFactory();
        component = create<Vst::IComponent> (audioModuleClass().toTUID());
        component->initialize (nullptr);
        TUID controllerClass;
        component->getControllerClassId (controllerClass);
        controller = create<Vst::IEditController> (controllerClass);
        controller->initialize (nullptr);
        connect();
        engine = lastCreatedProcessor();
        setUpEngine (*engine);

        for (int i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            parameterIds.push_back (info.id);
            parameterFlags.push_back (info.flags);
        }

        component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);
        component->activateBus (Vst::kEvent, Vst::kInput, 0, true);
        component->activateBus (Vst::kEvent, Vst::kOutput, 0, true);
        const auto inputs = component->getBusCount (Vst::kAudio, Vst::kInput);
        for (int32 i = 0; i < inputs; ++i)
            component->activateBus (Vst::kAudio, Vst::kInput, i, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, rate };
        processor->setupProcessing (setup);
        component->setActive (true);
        processor->setProcessing (true);
        prepareProcessData (inputs > 0);
    }

    ~Vst3AutomationTest() override
    {
        closeEditor();
        processor->setProcessing (false);
        component->setActive (false);
        processor->release();
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
        controller->terminate();
        component->terminate();
        controller->release();
        component->release();
        factory->release();
        ModuleExit();
    }

    FUID audioModuleClass()
    {
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            factory->getClassInfo (i, &info);
            if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                return FUID::fromTUID (info.cid);
        }
        return {};
    }

    template <typename Interface>
    Interface* create (const TUID cid)
    {
        Interface* object = nullptr;
        factory->createInstance (cid, Interface::iid, (void**) &object);
        return object;
    }

    // Hosts connect a single module's component and controller directly.
    void connect()
    {
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }

    void prepareProcessData (bool hasInput)
    {
        bus.numChannels = 2;
        bus.channelBuffers32 = channels.data();
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = hasInput ? 1 : 0;
        data.inputs = hasInput ? &bus : nullptr;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputParameterChanges = &changes;
        data.inputEvents = &input;
        data.outputEvents = &output;
        data.processContext = &context;
        context.sampleRate = rate;
        context.tempo = 120.0;
    }

    // A host keeps the controller in step with the automation it plays; the controller passes
    // what it is given to the engine itself while the transport is stopped.
    void runBlock (int b)
    {
        changes.count = 0;
        for (int i = 0; i < automatedPerBlock; ++i)
        {
            const auto [index, value] = automationPoint (b, i);
            automate (index, value);
        }

        input.count = 0;
        for (int i = 0; i < notesPerBlock; ++i)
            input.add (note (b, i), i / 2);
        for (const auto& [message, position] : controllers (b))
            input.addLegacy (message, position);
        const auto& bytes = hostSysex (b);
        input.addSysex (bytes.data(), (int) bytes.size(), sysexPosition);
        play (b % 2 == 1);
    }

    // One automation point of this block, with the controller kept in step.
    void automate (int index, float value)
    {
        auto& queue = changes.queues[(size_t) changes.count++];
        queue.id = parameterIds[(size_t) index];
        queue.value = value;
        if (controller->getParamNormalized (queue.id) != value)
            controller->setParamNormalized (queue.id, value);
    }

    // A block with nothing but one automation point, and a block with nothing at all.
    void automateAlone (int index, float value)
    {
        changes.count = input.count = 0;
        automate (index, value);
        play (false);
    }

    // The component's state, and a state given to the component and then to the controller, as
    // hosts keep the two in step (a controller takes its values from the component's state).
    std::vector<char> saveState()
    {
        StateStream stream;
        component->getState (&stream);
        return stream.bytes;
    }

    void restoreState (const std::vector<char>& bytes)
    {
        StateStream stream;
        stream.bytes = bytes;
        component->setState (&stream);
        stream.seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&stream);
    }

    // A host reads and writes a VST3 plug-in's values through its controller.
    HostCalls controllerCalls()
    {
        return { [this] (int index) { return (float) controller->getParamNormalized (parameterIds[(size_t) index]); },
                 [this] (int index, float value) { controller->setParamNormalized (parameterIds[(size_t) index], value); },
                 [this] { return saveState(); },
                 [this] (const std::vector<char>& bytes) { restoreState (bytes); } };
    }

    void playEmptyBlock() override
    {
        changes.count = input.count = 0;
        play (false);
    }

    void play (bool playing)
    {
        context.state = Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kProjectTimeMusicValid
                      | (playing ? Vst::ProcessContext::kPlaying : 0);
        output.count = 0;
        processor->process (data);
        context.projectTimeSamples += blockSize;
        context.projectTimeMusic = (double) context.projectTimeSamples * context.tempo / (60.0 * rate);
    }

    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    TavrinAudioProcessor* engine = nullptr;
    std::vector<Vst::ParamID> parameterIds;
    std::vector<int32> parameterFlags;

    std::array<float, blockSize> left {}, right {};
    std::array<float*, 2> channels { left.data(), right.data() };
    Vst::AudioBusBuffers bus {};
    ParameterChanges<automatedPerBlock> changes;
    EventList<notesPerBlock + controllersPerBlock + 1> input;
    EventList<256> output;
    Vst::ProcessContext context {};
    Vst::ProcessData data {};
};
}

TEST_F (Vst3AutomationTest, BlocksFinishWhileOtherThreadsHoldTheEngineLocks)
{
    ASSERT_NE (engine, nullptr);
    ASSERT_GT (parameterIds.size(), (size_t) 877);
    const auto run = [this] (int b) { runBlock (b); };
    playWhileLocksAreHeld (*engine, run, juceInputMapCopyHeapCalls + juceSysexCopyHeapCalls);
    expectDeferredAutomationApplied (*engine, [this] (int index, float value) { automateAlone (index, value); });
}

// With the editor open and the message thread refreshing it, the audio thread makes no system
// call at all: no lock it waits for, no wake-up of another thread, no memory from the system.
TEST_F (Vst3AutomationTest, AudioThreadMakesNoSystemCallWithTheEditorOpen)
{
    if (! SystemCallCounter::countsOnlyTheWork())
        GTEST_SKIP() << "the sanitizer's runtime makes system calls of its own";
    ASSERT_NE (engine, nullptr);
    ASSERT_EQ (engine->midiState.hostParameterMap.parameterOfHostIndex (programIndex), PARAM_PROGRAM_NUMBER);
    expectNoSystemCallWithTheEditorOpen (*engine, [this] (int b) { runBlock (b); });
}

TEST_F (Vst3AutomationTest, AudioThreadMakesNoSystemCallWhileOtherThreadsHoldEveryEngineLock)
{
    if (! SystemCallCounter::countsOnlyTheWork())
        GTEST_SKIP() << "the sanitizer's runtime makes system calls of its own";
    ASSERT_NE (engine, nullptr);
    expectNoSystemCallWhileEveryLockIsHeld (*engine, [this] (int b) { runBlock (b); });
}

// pluginval's state test, through the controller as a host drives it on its message thread while
// the engine's lock is taken and let go: every value the state holds comes back, the client's
// program parameter included. The performance controls are no part of a state.
TEST_F (Vst3AutomationTest, StateRestoresEveryValueWhileTheLockIsTakenAndLetGo)
{
    ASSERT_NE (engine, nullptr);
    engine->midiState.programChangeAutomation = false;  // as a new instance has it
    restoreState (saveState());  // a host gives the controller the component's values first
    std::vector<int> parameters;
    for (int i = 0; i < (int) parameterIds.size(); ++i)
        if ((parameterFlags[(size_t) i] & Vst::ParameterInfo::kIsBypass) == 0 && isInTheState (*engine, i))
            parameters.push_back (i);
    ASSERT_GE (parameters.size(), (size_t) 874);
    expectEveryValueRestored (*engine, parameters, controllerCalls());
}
