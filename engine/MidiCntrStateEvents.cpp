#include "engine/MidiCntrState.h"

namespace
{
bool isDataByte (int value) { return juce::isPositiveAndBelow (value, 128); }
bool isChannel (int channel) { return channel >= 1 && channel <= 16; }

template <typename Listener, typename Call>
void callLastRegisteredFirst (const juce::Array<Listener*>& listeners, Call&& call)
{
    for (int i = listeners.size(); --i >= 0;)
        call (*listeners.getUnchecked (i));
}
}

// Codes are kept only while a panel is registered to drain them: a panel created later rebuilds
// from the engine's state, so nothing it needs is lost, and the queue cannot grow without bound.
bool MidiCntrState::hasPanel() const
{
    return ! midiCntrStateListeners.isEmpty() || ! stateListeners.isEmpty();
}

void MidiCntrState::postEvent (EventCode code)
{
    const juce::ScopedLock sl (eventLock);
    if (! hasPanel())
        return;
    eventQueue.add (code);
    callLastRegisteredFirst (midiCntrStateListeners, [this] (auto& l) { l.midiCntrStateChanged (this); });
}

void MidiCntrState::postCommand (EventCode code)
{
    const juce::ScopedLock sl (eventLock);
    if (! hasPanel())
        return;
    eventQueue.add (code);
    callLastRegisteredFirst (stateListeners, [] (auto& l) { l.stateChanged(); });
}

void MidiCntrState::postKeyCommand (int command, int digit)
{
    using namespace EventCodes;
    if (command == commandF9 || command == commandF7 || command == commandF8)
        postCommand (EventCodes::command (command));
    else if (command == commandDigit0 && juce::isPositiveAndBelow (digit, 10))
        postCommand (EventCodes::command (commandDigit0 + digit));
}

void MidiCntrState::postNoteOffEvent (int channel, int note)
{
    if (isChannel (channel) && isDataByte (note))
        postEvent (EventCodes::noteOff (channel, note));
}

void MidiCntrState::postNoteOnEvent (int channel, int note, int velocity)
{
    if (isChannel (channel) && isDataByte (note) && isDataByte (velocity))
        postEvent (EventCodes::noteOn (channel, note, velocity));
}

void MidiCntrState::postControllerEvent (int channel, int controller, int value)
{
    if (isChannel (channel) && isDataByte (controller) && isDataByte (value))
        postEvent (EventCodes::controller (channel, controller, value));
}

void MidiCntrState::postPitchBendEvent (int channel, int value14)
{
    if (isChannel (channel) && juce::isPositiveAndBelow (value14, 0x4000))
        postEvent (EventCodes::pitchBend (channel, value14));
}

// The queue keeps its storage, so the audio thread's posts do not allocate after each drain.
juce::Array<EventCode> MidiCntrState::takeEvents()
{
    const juce::ScopedLock sl (eventLock);
    juce::Array<EventCode> codes (eventQueue);
    eventQueue.clearQuick();
    return codes;
}

//==============================================================================
void MidiCntrState::addListener (MidiCntrStateListener* listener)
{
    const juce::ScopedLock sl (eventLock);
    midiCntrStateListeners.addIfNotAlreadyThere (listener);
}

void MidiCntrState::removeListener (MidiCntrStateListener* listener)
{
    const juce::ScopedLock sl (eventLock);
    midiCntrStateListeners.removeFirstMatchingValue (listener);
    if (! hasPanel())
        eventQueue.clearQuick();
}

void MidiCntrState::addStateListener (stateListener* listener)
{
    const juce::ScopedLock sl (eventLock);
    stateListeners.addIfNotAlreadyThere (listener);
}

void MidiCntrState::removeStateListener (stateListener* listener)
{
    const juce::ScopedLock sl (eventLock);
    stateListeners.removeFirstMatchingValue (listener);
    if (! hasPanel())
        eventQueue.clearQuick();
}

void MidiCntrState::addCableListener (CableListener* listener)
{
    const juce::ScopedLock sl (lock);
    cableListeners.addIfNotAlreadyThere (listener);
}

void MidiCntrState::removeCableListener (CableListener* listener)
{
    const juce::ScopedLock sl (lock);
    cableListeners.removeFirstMatchingValue (listener);
}

void MidiCntrState::broadcastParameterChange (int parameterId, int value)
{
    // The processor's callback reaches into the host, so it runs without the lock.
    juce::Array<CableListener*> listeners;
    {
        const juce::ScopedLock sl (lock);
        listeners = cableListeners;
    }
    callLastRegisteredFirst (listeners, [=] (auto& l) { l.cableValueChanged (parameterId, value, false, true, true); });
}
