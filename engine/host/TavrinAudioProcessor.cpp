#include "engine/host/TavrinAudioProcessor.h"
#include "editor/TavrinAudioProcessorEditor.h"
#include "model/ParDes.h"

// The index-based parameter API is deprecated in JUCE 7 but is what this processor presents.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
constexpr int numHostPrograms = ProgramFormat::programsPerBank;
constexpr int userBankCount = SynthBankSet::numUserBanks;

// Set while this thread tells the host of a value the engine has already taken: JUCE's
// setParameterNotifyingHost calls setParameter with it, which must not act as the host's own.
thread_local bool tellingHostOfEngineValue = false;
}

TavrinAudioProcessor::BusesProperties TavrinAudioProcessor::stereoInOut()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

TavrinAudioProcessor::TavrinAudioProcessor()
    : juce::AudioProcessor (stereoInOut()),
      playPosition (defaultPosition()),
      numHostParameters (midiState.hostParameterMap.getNumHostParameters())
{
    midiState.addCableListener (this);
    midiState.addChangeListener (this);
    pendingGestureEnds.ensureStorageAllocated (HOST_INDEX_NONE);
    clockBuffer.ensureSize (2048);
    setLatencySamples (0);
}

TavrinAudioProcessor::~TavrinAudioProcessor()
{
    stopTimer();
    for (int h = 0; h < numHostParameters; ++h)
        endHostGesture (h);
    midiState.removeChangeListener (this);
    midiState.removeCableListener (this);
}

bool TavrinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* TavrinAudioProcessor::createEditor() { return new TavrinAudioProcessorEditor (*this); }
bool TavrinAudioProcessor::hasEditor() const { return true; }

const juce::String TavrinAudioProcessor::getName() const { return JucePlugin_Name; }
bool TavrinAudioProcessor::acceptsMidi() const { return true; }
bool TavrinAudioProcessor::producesMidi() const { return true; }
bool TavrinAudioProcessor::isMidiEffect() const { return false; }
double TavrinAudioProcessor::getTailLengthSeconds() const { return 0.0; }

//==============================================================================
// Host programs

int TavrinAudioProcessor::getNumPrograms() { return numHostPrograms; }

int TavrinAudioProcessor::getCurrentProgram()
{
    if (midiState.hostProgram < 0)
        midiState.hostProgram = 0;
    return midiState.hostProgram;
}

void TavrinAudioProcessor::setCurrentProgram (int index)
{
    if (index >= numHostPrograms)
        return;
    loadHostProgram (juce::jmax (0, index));
}

// The edit buffer becomes the host's program, and nothing is sent: the host's changes taken
// before it are left behind (rule 4).
void TavrinAudioProcessor::loadHostProgram (int index)
{
    juce::MemoryBlock program;
    {
        const EngineLock::ScopedLockType sl (midiState.lock);
        midiState.hostProgram = index;
        program = midiState.programBank.getProgramBlock (index);
    }
    midiState.replaceEditBuffer (static_cast<const juce::uint8*> (program.getData()));
}

const juce::String TavrinAudioProcessor::getProgramName (int index)
{
    const EngineLock::ScopedLockType sl (midiState.lock);
    return midiState.programBank.getProgramName (index);
}

void TavrinAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    if (! juce::isPositiveAndBelow (index, numHostPrograms))
        return;
    {
        const EngineLock::ScopedLockType sl (midiState.lock);
        midiState.programBank.setProgramName (index, newName);
    }
    loadHostProgram (index);
}

//==============================================================================
// Host parameters: host index h stands for parameter id hostToParam[h]; its host value is the
// current value divided by the maximum of the id's row.

int TavrinAudioProcessor::getNumParameters() { return numHostParameters; }

int TavrinAudioProcessor::hostIndexOf (int parameterId) const
{
    return midiState.hostParameterMap.hostIndexOfRow (midiState.parameterTable.rowOfParameter (parameterId));
}

int TavrinAudioProcessor::maximumOf (int parameterId) const
{
    return midiState.parameterTable.getMaximum (midiState.parameterTable.rowOfParameter (parameterId));
}

// Hosts read values on their audio thread (the wrappers read one before every automated write),
// so nothing here takes the engine's lock: program bytes come from the published edit buffer.
int TavrinAudioProcessor::currentValueOf (int parameterId) const
{
    switch (parameterId)
    {
        case PARAM_SLIDER_1:       return midiState.slider1Value;
        case PARAM_SLIDER_2:       return midiState.slider2Value;
        case PARAM_SLIDER_PRESS:   return midiState.sliderPressValue;
        case PARAM_SLIDER_LATCH_1: return midiState.latch1Value;
        case PARAM_SLIDER_LATCH_2: return midiState.latch2Value;
        default:                   return midiState.readBack (parameterId);
    }
}

// The value over the row's maximum, kept within 0-1: the instrument can hold bytes above a
// row's maximum (the default program has some), and a host must never read more than 1.
float TavrinAudioProcessor::hostValueOf (int parameterId, int value) const
{
    const auto maximum = maximumOf (parameterId);
    return maximum != 0 ? juce::jlimit (0.0f, 1.0f, (float) value / (float) maximum) : 0.0f;
}

// What getParameter gives for the current value: a host writing back what it read changes
// nothing, even where the byte lies above the row's maximum and so reads as 1.
bool TavrinAudioProcessor::isReadBack (int parameterId, int current, float hostValue) const
{
    return hostValue == hostValueOf (parameterId, current);
}

const juce::String TavrinAudioProcessor::getParameterName (int hostIndex)
{
    const auto id = midiState.hostParameterMap.parameterOfHostIndex (hostIndex);
    return midiState.parameterTable.getName (midiState.parameterTable.rowOfParameter (id));
}

float TavrinAudioProcessor::getParameter (int hostIndex)
{
    const auto id = midiState.hostParameterMap.parameterOfHostIndex (hostIndex);
    if (id == PARAM_NONE)
        return 0.0f;
    return hostValueOf (id, currentValueOf (id));
}

juce::String TavrinAudioProcessor::formatProgramCode (int location)
{
    const auto bank = location / numHostPrograms;
    const auto program = juce::String (location % numHostPrograms + 1);
    return bank < userBankCount ? "U" + juce::String (bank + 1) + ":" + program
                               : "F" + juce::String (bank - userBankCount + 1) + ":" + program;
}

juce::String TavrinAudioProcessor::programNumberText() const
{
    if (! midiState.programChangeAutomation)
        return "Disabled";
    const auto location = midiState.getProgramLocation().index();
    return location <= maximumOf (PARAM_PROGRAM_NUMBER) ? formatProgramCode (location) : juce::String();
}

const juce::String TavrinAudioProcessor::getParameterText (int hostIndex)
{
    const auto id = midiState.hostParameterMap.parameterOfHostIndex (hostIndex);
    switch (id)
    {
        case PARAM_NONE:           return {};
        case PARAM_PROGRAM_NUMBER: return programNumberText();
        case PARAM_SLIDER_1:
        case PARAM_SLIDER_2:
        case PARAM_SLIDER_PRESS:   return juce::String (currentValueOf (id));
        case PARAM_SLIDER_LATCH_1:
        case PARAM_SLIDER_LATCH_2: return currentValueOf (id) != 0 ? "ON" : "OFF";
        default: break;
    }
    return ParDes::formatParameterValue (midiState.parameterTable.getDisplayType (id), currentValueOf (id));
}

// The host value times the row's maximum, halves to even, kept within the row's range: a host
// value outside 0 to 1 must not put a byte into the program that the instrument cannot take.
int TavrinAudioProcessor::automationValue (int parameterId, float hostValue) const
{
    const auto row = midiState.parameterTable.rowOfParameter (parameterId);
    const auto value = (int) std::nearbyint ((float) midiState.parameterTable.getMaximum (row) * juce::jlimit (0.0f, 1.0f, hostValue));
    return juce::jlimit (midiState.parameterTable.getMinimum (row), midiState.parameterTable.getMaximum (row), value);
}

void TavrinAudioProcessor::setParameter (int hostIndex, float newValue)
{
    const auto id = midiState.hostParameterMap.parameterOfHostIndex (hostIndex);
    if (id == PARAM_NONE || ! std::isfinite (newValue) || tellingHostOfEngineValue)
        return;

    if (id == PARAM_PROGRAM_NUMBER && ! midiState.programChangeAutomation)
        return;

    const auto current = currentValueOf (id);
    const auto value = automationValue (id, newValue);
    if (value == current || isReadBack (id, current, newValue))
        return;
    midiState.setParameter (id, value);
}

//==============================================================================
// Changes through the cable, and the host's change gestures

void TavrinAudioProcessor::cableValueChanged (int parameterId, int value, bool endGestureNow, bool sendNrpn, bool postEvent)
{
    if (parameterId < 0 || parameterId > PARAM_SLIDER_LATCH_2)
        return;

    const auto h = hostIndexOf (parameterId);
    const auto hostValue = hostValueOf (parameterId, value);
    const bool isProgramByte = parameterId < ProgramFormat::recordSize;

    if (isProgramByte)
        midiState.takePanelValue (parameterId, value, sendNrpn);

    if (juce::isPositiveAndBelow (h, numHostParameters))
    {
        openGesture (h);
        // A program byte is in the engine already, and the program number is chosen: taken as
        // the host's, either would go the way to the instrument a second time, after what the
        // host set since. The sliders and latches take their value here.
        const juce::ScopedValueSetter<bool> telling (tellingHostOfEngineValue, isProgramByte || parameterId == PARAM_PROGRAM_NUMBER);
        setParameterNotifyingHost (h, hostValue);
    }

    // The program number (0-791) does not fit the event's 8-bit value: its selection has
    // already posted EVENT_PROGRAM, and the panel reads the location from the engine. A program
    // byte's event comes as the engine takes it.
    if (postEvent && parameterId != PARAM_PROGRAM_NUMBER && ! isProgramByte)
        midiState.postEvent (EventCodes::parameter (parameterId, value & 0xFF));

    if (endGestureNow)
        endHostGesture (h);
    else
        scheduleGestureEnd (h);
    startTimer (gestureDelayMs);
}

void TavrinAudioProcessor::openGesture (int hostIndex)
{
    {
        const juce::SpinLock::ScopedLockType sl (gestureLock);
        if (gestureOpen[(size_t) hostIndex])
            return;
        gestureOpen[(size_t) hostIndex] = true;
    }
    beginParameterChangeGesture (hostIndex);
}

void TavrinAudioProcessor::scheduleGestureEnd (int hostIndex)
{
    if (! juce::isPositiveAndBelow (hostIndex, numHostParameters))
        return;
    const juce::SpinLock::ScopedLockType sl (gestureLock);
    if (gestureOpen[(size_t) hostIndex] && ! gestureEndPending[(size_t) hostIndex])
    {
        gestureEndPending[(size_t) hostIndex] = true;
        pendingGestureEnds.add ((juce::uint16) hostIndex);
    }
}

void TavrinAudioProcessor::endHostGesture (int hostIndex)
{
    if (! juce::isPositiveAndBelow (hostIndex, numHostParameters))
        return;
    {
        const juce::SpinLock::ScopedLockType sl (gestureLock);
        if (! gestureOpen[(size_t) hostIndex])
            return;
        gestureOpen[(size_t) hostIndex] = false;
    }
    endParameterChangeGesture (hostIndex);
}

void TavrinAudioProcessor::timerCallback()
{
    std::array<juce::uint16, HOST_INDEX_NONE> ending;
    size_t numEnding = 0;
    {
        const juce::SpinLock::ScopedLockType sl (gestureLock);
        for (auto h : pendingGestureEnds)
        {
            ending[numEnding++] = h;
            gestureEndPending[h] = false;
        }
        pendingGestureEnds.clearQuick();
    }
    for (size_t i = 0; i < numEnding; ++i)
        endHostGesture (ending[i]);
}

// Knobs of the instrument's that the engine took: the host is told, inside a change gesture.
void TavrinAudioProcessor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    for (auto entry : midiState.takeIncomingNrpns())
        tellHostOfEngineValue (IncomingNrpn::parameterOf (entry));
    startTimer (gestureDelayMs);
}

// The host is told the value the plug-in holds now, which a program chosen since may have
// replaced.
void TavrinAudioProcessor::tellHostOfEngineValue (int parameterId)
{
    const auto h = hostIndexOf (parameterId);
    if (! juce::isPositiveAndBelow (h, numHostParameters))
        return;
    openGesture (h);
    const juce::ScopedValueSetter<bool> telling (tellingHostOfEngineValue, true);
    setParameterNotifyingHost (h, hostValueOf (parameterId, currentValueOf (parameterId)));
    scheduleGestureEnd (h);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
