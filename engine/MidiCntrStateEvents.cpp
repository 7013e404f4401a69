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

// Codes are kept only while a panel is registered to take them: a panel created later rebuilds
// from the engine's state, so nothing it needs is lost, and the queue does not fill for nobody.
// How a transfer ended is kept too, so that its window never waits for a code that was lost.
void MidiCntrState::postEvent (EventCode code)
{
    if (code == EventCodes::EVENT_TRANSFER_DONE)
        transferFinished = true;
    else if (EventCodes::kindOf (code) == EventCodes::kindTransferFailed)
        transferFailure = code;
    if (numPanels.load (std::memory_order_relaxed) > 0)
        eventQueue.post (code);
}

void MidiCntrState::postCommand (EventCode code) { postEvent (code); }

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

juce::Array<EventCode> MidiCntrState::takeEvents()
{
    juce::Array<EventCode> codes;
    eventQueue.takeAll ([&codes] (EventCode code) { codes.add (code); });
    return codes;
}

//==============================================================================
void MidiCntrState::addListener (MidiCntrStateListener* listener)
{
    const juce::ScopedLock sl (eventLock);
    midiCntrStateListeners.addIfNotAlreadyThere (listener);
    countPanels();
}

void MidiCntrState::removeListener (MidiCntrStateListener* listener)
{
    const juce::ScopedLock sl (eventLock);
    midiCntrStateListeners.removeFirstMatchingValue (listener);
    countPanels();
}

void MidiCntrState::addStateListener (stateListener* listener)
{
    const juce::ScopedLock sl (eventLock);
    stateListeners.addIfNotAlreadyThere (listener);
    countPanels();
}

void MidiCntrState::removeStateListener (stateListener* listener)
{
    const juce::ScopedLock sl (eventLock);
    stateListeners.removeFirstMatchingValue (listener);
    countPanels();
}

// With the last panel gone, what waits is dropped: the next panel starts from the engine's state.
void MidiCntrState::countPanels()
{
    numPanels = midiCntrStateListeners.size() + stateListeners.size();
    if (numPanels == 0)
    {
        eventQueue.takeAll ([] (EventCode) {});
        eventQueue.wasAnyLost();
    }
}

void MidiCntrState::addCableListener (CableListener* listener)
{
    const EngineLock::ScopedLockType sl (lock);
    cableListeners.addIfNotAlreadyThere (listener);
}

void MidiCntrState::removeCableListener (CableListener* listener)
{
    const EngineLock::ScopedLockType sl (lock);
    cableListeners.removeFirstMatchingValue (listener);
}

void MidiCntrState::broadcastParameterChange (int parameterId, int value)
{
    // The processor's callback reaches into the host, so it runs without the lock.
    juce::Array<CableListener*> listeners;
    {
        const EngineLock::ScopedLockType sl (lock);
        listeners = cableListeners;
    }
    callLastRegisteredFirst (listeners, [=] (auto& l) { l.cableValueChanged (parameterId, value, false, true, true); });
}
