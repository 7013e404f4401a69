#pragma once

#include "engine/host/MidiClockSender.h"
#include "engine/MidiCntrState.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <array>

// The plug-in's audio processor: what a host sees of Pro 2 Tavrin. It presents the engine's
// Program Bank as the host's 99 programs, the parameter table as 879 host parameters, keeps the
// bank in the host's project as a state block, passes host MIDI to the engine and turns the
// host's transport into MIDI clock. Audio passes through.
//
// Parameters use JUCE's index-based API rather than parameter objects: with it both clients give
// hosts exactly the parameter ids, texts and bypass id they have always seen, so automation and
// projects made with earlier builds keep working.
//
// It is also the one CableListener: every parameter change from the panel, the performance
// controls or the instrument reaches the host through cableValueChanged, inside a change gesture
// that ends 200 ms after the last change.
class TavrinAudioProcessor : public juce::AudioProcessor,
                             public juce::ChangeListener,
                             public CableListener,
                             public juce::Timer,
                             public juce::ChangeBroadcaster
{
public:
    TavrinAudioProcessor();
    ~TavrinAudioProcessor() override;

    // Audio callback and clock.
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // The host bypasses the plug-in: audio and host MIDI pass, and nothing reaches the instrument.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    // The host renders offline, or plays in real time again: told from any thread, before the
    // blocks it concerns.
    void setNonRealtime (bool isNonRealtime) noexcept override;
    void updateSampleRate (int rate);

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    // Host programs: the Program Bank.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    // Host parameters.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    using juce::AudioProcessor::getParameterName;
    using juce::AudioProcessor::getParameterText;
    int getNumParameters() override;
    const juce::String getParameterName (int hostIndex) override;
    float getParameter (int hostIndex) override;
    const juce::String getParameterText (int hostIndex) override;
    void setParameter (int hostIndex, float newValue) override;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    // Program location n as the host sees it: U1:1 to U4:99, F1:1 to F4:99.
    static juce::String formatProgramCode (int location);

    // Host state blocks.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;
    static void makeProgramStateBlock (const juce::Array<juce::uint8>& program, juce::MemoryBlock& block);
    // Only the 99 programs of a bank block; the edit buffer and the host program stay as they are.
    // False, changing nothing, when the block is no bank block.
    bool setProgramsFromBankState (const void* data, int sizeInBytes);

    // CableListener, ChangeListener (incoming NRPN pairs) and the gesture timer.
    void cableValueChanged (int parameterId, int value, bool endGestureNow, bool sendNrpn, bool postEvent) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;
    void endHostGesture (int hostIndex);
    // A value the engine has taken already (the instrument's knob): told to the host alone.
    void tellHostOfEngineValue (int parameterId);

    static constexpr int gestureDelayMs = 200;

    juce::AudioPlayHead::CurrentPositionInfo playPosition;  // audio thread
    MidiCntrState midiState;
    const int numHostParameters;

private:
    static BusesProperties stereoInOut();
    static juce::AudioPlayHead::CurrentPositionInfo defaultPosition();
    void followClockOptionAndClearHostQueue();
    void readPlayPosition();
    void runClock (int numSamples);
    void endPlaying (int numSamples, bool inHostBlock);
    void startRendering (int numSamples);
    Change::Block blockOf (int numSamples, bool offline, bool transportStarts) const;
    void clearOutputOnlyChannels (juce::AudioBuffer<float>& buffer);

    int hostIndexOf (int parameterId) const;
    int maximumOf (int parameterId) const;
    int currentValueOf (int parameterId) const;
    float hostValueOf (int parameterId, int value) const;
    bool isReadBack (int parameterId, int current, float hostValue) const;
    int automationValue (int parameterId, float hostValue) const;
    juce::String programNumberText() const;
    void loadHostProgram (int index);
    void openGesture (int hostIndex);
    void scheduleGestureEnd (int hostIndex);

    // One flag per host index; pendingGestureEnds lists each index at most once, so it never
    // outgrows the room reserved for it.
    juce::SpinLock gestureLock;
    std::array<bool, HOST_INDEX_NONE> gestureOpen {};
    std::array<bool, HOST_INDEX_NONE> gestureEndPending {};
    juce::Array<juce::uint16> pendingGestureEnds;

    MidiClockSender clockSender;
    juce::MidiBuffer clockBuffer;
    std::atomic<bool> clockTicksOption { true };  // set when the host prepares or releases
    bool bypassed = false;  // audio thread: the last block was bypassed
    bool renderingOffline = false;  // audio thread: the last block was rendered offline

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinAudioProcessor)
};
