/*
 * Answers the host's callbacks with fixed values: stereo in and out, one unnamed program, MIDI
 * both ways and no tail. The block callback is empty, and since JUCE passes buffers that serve as
 * input and output at once, what the host put in goes back out unchanged.
 */
#include "engine/TavrinAudioProcessor.h"
#include "editor/TavrinAudioProcessorEditor.h"

TavrinAudioProcessor::BusesProperties TavrinAudioProcessor::stereoInOut()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

TavrinAudioProcessor::TavrinAudioProcessor() : juce::AudioProcessor (stereoInOut()) {}

TavrinAudioProcessor::~TavrinAudioProcessor() = default;

void TavrinAudioProcessor::prepareToPlay (double, int) {}
void TavrinAudioProcessor::releaseResources() {}

bool TavrinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A mono, surround or disabled main bus compares unequal and is refused. With equal channel
    // counts on both sides, the empty processBlock leaves no output channel without input data
    // behind it.
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void TavrinAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

// The caller owns the returned editor and must delete it before this processor, which the editor
// is given by reference.
juce::AudioProcessorEditor* TavrinAudioProcessor::createEditor() { return new TavrinAudioProcessorEditor (*this); }
bool TavrinAudioProcessor::hasEditor() const { return true; }

const juce::String TavrinAudioProcessor::getName() const { return JucePlugin_Name; }
bool TavrinAudioProcessor::acceptsMidi() const { return true; }
bool TavrinAudioProcessor::producesMidi() const { return true; }
bool TavrinAudioProcessor::isMidiEffect() const { return false; }
double TavrinAudioProcessor::getTailLengthSeconds() const { return 0.0; }

int TavrinAudioProcessor::getNumPrograms() { return 1; }
int TavrinAudioProcessor::getCurrentProgram() { return 0; }
void TavrinAudioProcessor::setCurrentProgram (int) {}
const juce::String TavrinAudioProcessor::getProgramName (int) { return {}; }
void TavrinAudioProcessor::changeProgramName (int, const juce::String&) {}

void TavrinAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void TavrinAudioProcessor::setStateInformation (const void*, int) {}
