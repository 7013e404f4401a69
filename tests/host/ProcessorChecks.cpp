#include "ProcessorChecks.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int numHostParameters = 879;
constexpr int programNumberIndex = 873, latch1Index = 877;
constexpr const char* extraNames[] = { "Program No.", "Slider 1", "Slider 2", "Slider Press", "SlidLatch 1", "SlidLatch 2" };

// Where a program's name sits in a bank state block: after the 24-byte tag, 1024 bytes a slot,
// 16 characters at byte 378.
constexpr const char* bankTag = "Dod2TavrinBankVersion100";
constexpr int tagSize = 24, programSize = 1024, nameOffset = 378, nameLength = 16;

bool isVst3 (const LoadedModule& module) { return module.description.pluginFormatName == "VST3"; }

juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& p, int index) { return p.getParameters()[index]; }

void checkPrograms (juce::AudioPluginInstance& p, bool vst3, CheckReport& report)
{
    report.expect (p.getNumPrograms() == 99, "99 programs (" + juce::String (p.getNumPrograms()) + ")");
    int named = 0;
    for (int i = 0; i < p.getNumPrograms(); ++i)
        named += p.getProgramName (i).trim().isNotEmpty() ? 1 : 0;
    report.expect (named == 99, "every program has a name (" + juce::String (named) + ")");

    p.setCurrentProgram (5);
    report.expect (p.getCurrentProgram() == 5, "program 5 chosen");

    // VST3 has no program renaming; VST2 renames the current program.
    if (! vst3)
    {
        p.changeProgramName (5, "Host Renamed");
        report.expectEquals (p.getProgramName (5), "Host Renamed", "program 5 renamed");
    }
}

void checkParameterList (juce::AudioPluginInstance& p, CheckReport& report)
{
    const auto& params = p.getParameters();
    // VST3 adds its own bypass and program parameters after the plug-in's.
    report.expect (params.size() >= numHostParameters, "at least 879 parameters (" + juce::String (params.size()) + ")");
    if (params.size() < numHostParameters)
        return;

    int named = 0;
    for (int i = 0; i < numHostParameters; ++i)
        named += params[i]->getName (64).isNotEmpty() ? 1 : 0;
    report.expect (named == numHostParameters, "879 parameters with names (" + juce::String (named) + ")");
    for (int i = 0; i < 6; ++i)
        report.expectEquals (params[programNumberIndex + i]->getName (64), extraNames[i], "parameter " + juce::String (programNumberIndex + i));

    const auto programText = params[programNumberIndex]->getCurrentValueAsText();
    report.expect (programText == "Disabled" || programText.containsChar (':'), "program number text \"" + programText + "\"");
}

// Host to plug-in: values the host sets are read back with their texts. Plug-in to host: the
// values of a program the host chooses are what the host then reads (VST2 reads them live;
// a VST3 controller keeps the values it was last told, so that half is checked for VST2 only).
void checkAutomation (juce::AudioPluginInstance& p, bool vst3, CheckReport& report)
{
    auto* latch = parameter (p, latch1Index);
    auto* first = parameter (p, 0);
    if (latch == nullptr || first == nullptr)
        return;

    latch->setValueNotifyingHost (1.0f);
    report.expect (latch->getValue() == 1.0f, "SlidLatch 1 set to 1.0 reads " + juce::String (latch->getValue()));
    report.expectEquals (latch->getCurrentValueAsText(), "ON", "SlidLatch 1 text");
    latch->setValueNotifyingHost (0.0f);
    report.expectEquals (latch->getCurrentValueAsText(), "OFF", "SlidLatch 1 text after 0.0");

    for (float value : { 1.0f, 0.0f })
    {
        first->setValueNotifyingHost (value);
        report.expect (first->getValue() == value, first->getName (64) + " set to " + juce::String (value) + " reads " + juce::String (first->getValue()));
    }

    if (vst3)
        return;
    std::vector<float> program0, program9;
    p.setCurrentProgram (0);
    for (int i = 0; i < programNumberIndex; ++i)
        program0.push_back (parameter (p, i)->getValue());
    p.setCurrentProgram (9);
    for (int i = 0; i < programNumberIndex; ++i)
        program9.push_back (parameter (p, i)->getValue());
    report.expect (program0 != program9, "the host reads the values of the program it chose");
}

// Every value a host reads lies within 0-1, in every program (the instrument's programs hold
// bytes above their parameter's maximum), and writing back what was read changes no value.
void checkValuesWithinRange (juce::AudioPluginInstance& p, CheckReport& report)
{
    int outside = 0, changed = 0;
    juce::String firstOutside;
    for (int program = 0; program < p.getNumPrograms(); ++program)
    {
        p.setCurrentProgram (program);
        for (int i = 0; i < numHostParameters; ++i)
        {
            auto* param = parameter (p, i);
            const auto value = param->getValue();
            if (value < 0.0f || value > 1.0f)
            {
                if (outside++ == 0)
                    firstOutside = param->getName (64) + " in program " + juce::String (program) + " reads " + juce::String (value);
                continue;
            }
            if (program > 0 || i == programNumberIndex)
                continue;
            const auto text = param->getCurrentValueAsText();
            param->setValueNotifyingHost (value);
            changed += param->getCurrentValueAsText() != text ? 1 : 0;
        }
    }
    report.expect (outside == 0, "every value read lies within 0-1 (" + juce::String (outside) + " outside"
                                     + (outside > 0 ? ", first: " + firstOutside : juce::String()) + ")");
    report.expect (changed == 0, "writing back what was read changes nothing (" + juce::String (changed) + " changed)");
}

juce::MemoryBlock componentState (const juce::MemoryBlock& hostState, bool vst3)
{
    if (! vst3)
        return hostState;
    juce::MemoryBlock inner;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            inner.fromBase64Encoding (component->getAllSubText());
    return inner;
}

juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& inner, bool vst3)
{
    if (! vst3)
        return inner;
    juce::MemoryBlock result;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
        {
            component->deleteAllTextElements();
            component->addTextElement (inner.toBase64Encoding());
            juce::AudioProcessor::copyXmlToBinary (*xml, result);
        }
    return result;
}

// Offset of the bank block inside a host's state, or -1.
int findBankBlock (const juce::MemoryBlock& inner)
{
    const auto* bytes = static_cast<const char*> (inner.getData());
    const auto* tag = std::search (bytes, bytes + inner.getSize(), bankTag, bankTag + tagSize);
    const auto at = (int) (tag - bytes);
    return (int) inner.getSize() >= at + tagSize + 99 * programSize ? at : -1;
}

// A program's name as the plug-in's own state holds it.
juce::String nameInState (juce::AudioPluginInstance& p, bool vst3, int slot)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto inner = componentState (state, vst3);
    const auto at = findBankBlock (inner);
    if (at < 0)
        return "(no bank block)";
    const auto* name = static_cast<const char*> (inner.getData()) + at + tagSize + slot * programSize + nameOffset;
    return juce::String (name, (size_t) nameLength).trimEnd();
}

// The bank state of one instance, with an edited parameter and one program renamed inside it,
// restores into a second.
void checkStateRoundTrip (juce::AudioPluginFormatManager& formats, const LoadedModule& module, CheckReport& report)
{
    auto& first = *module.instance;
    const bool vst3 = isVst3 (module);
    auto* edited = parameter (first, 10);
    if (edited == nullptr)
        return;
    edited->setValueNotifyingHost (0.3f);
    juce::MemoryBlock state;
    first.getStateInformation (state);

    auto inner = componentState (state, vst3);
    const auto tagAt = findBankBlock (inner);
    report.expect (tagAt >= 0, "the host's state holds the bank block");
    if (tagAt < 0)
        return;

    const juce::String name ("Round Trip 42   ");
    inner.copyFrom (name.toRawUTF8(), tagAt + tagSize + 42 * programSize + nameOffset, nameLength);
    const auto changed = withComponentState (state, inner, vst3);

    juce::String error;
    auto second = formats.createPluginInstance (module.description, 44100.0, 512, error);
    report.expect (second != nullptr, "second instance created" + (error.isEmpty() ? juce::String() : ": " + error));
    if (second == nullptr)
        return;

    second->setStateInformation (changed.getData(), (int) changed.getSize());
    report.expectEquals (nameInState (*second, vst3, 42), "Round Trip 42", "program 42 in the second instance's state");
    report.expectEquals (nameInState (*second, vst3, 7), nameInState (first, vst3, 7), "program 7 in the second instance's state");
    // The edit travels with the state, and the plug-in reports it to the host.
    // 0.3 of "Level 3" (0-127) is 38 in the program, which the plug-in reports as 38 / 127.
    const auto restored = parameter (*second, 10)->getValue();
    report.expect (std::abs (restored - 38.0f / 127.0f) < 1.0e-6f, edited->getName (64) + " in the second instance reads " + juce::String (restored));
    // A VST3 host keeps the program names it read when the plug-in was loaded.
    if (! vst3)
        report.expectEquals (second->getProgramName (42), "Round Trip 42", "program 42 as the host lists it");

    const juce::MemoryBlock garbage ("not a state block at all", 24);
    second->setStateInformation (garbage.getData(), (int) garbage.getSize());
    report.expectEquals (nameInState (*second, vst3, 42), "Round Trip 42", "a foreign block changes nothing");
}

/** A transport the host drives: playing at a given tempo, looping over four bars. */
class DrivenPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setIsLooping (true);
        info.setLoopPoints (LoopPoints { 0.0, 16.0 });
        info.setPpqPosition (std::fmod ((double) samples * bpm / (60.0 * 44100.0), 16.0));
        return info;
    }

    double bpm = 120.0;
    bool playing = true;
    juce::int64 samples = 0;
};

// Audio passes unchanged and the host's MIDI is taken in, under a playing, stopped and
// tempo-less transport.
void checkProcessing (juce::AudioPluginInstance& p, CheckReport& report)
{
    constexpr int blockSize = 512;
    DrivenPlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (44100.0, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    bool unchanged = true;
    int midiOut = 0;
    for (int block = 0; block < 400; ++block)
    {
        head.playing = block < 300;
        head.bpm = block < 200 ? 120.0 : 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                audio.setSample (ch, i, (float) ((block + i + ch) % 64) / 64.0f);
        const juce::AudioBuffer<float> input (audio);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 12, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), blockSize / 2);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60 + block % 12), blockSize - 1);
        p.processBlock (audio, midi);
        midiOut += midi.getNumEvents();
        head.samples += blockSize;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                unchanged = unchanged && audio.getSample (ch, i) == input.getSample (ch, i);
    }
    p.releaseResources();
    p.setPlayHead (nullptr);

    report.expect (unchanged, "audio passes unchanged through 400 blocks");
    report.expect (midiOut == 0, "host MIDI is taken in, nothing comes back (" + juce::String (midiOut) + " events out)");
}
}

void checkProcessor (juce::AudioPluginFormatManager& formats, const LoadedModule& module, CheckReport& report)
{
    auto* p = module.instance.get();
    if (p == nullptr)
        return;
    const bool vst3 = isVst3 (module);

    checkPrograms (*p, vst3, report);
    checkParameterList (*p, report);
    checkAutomation (*p, vst3, report);
    checkValuesWithinRange (*p, report);
    checkStateRoundTrip (formats, module, report);
    checkProcessing (*p, report);
}
