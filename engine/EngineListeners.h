#pragma once

class MidiCntrState;

// Told that event codes are waiting in the engine's queue. Called on the posting thread, possibly
// with the engine lock held: implementations must return at once (trigger an async update).
class MidiCntrStateListener
{
public:
    virtual ~MidiCntrStateListener() = default;
    virtual void midiCntrStateChanged (MidiCntrState* source) = 0;
};

// Told that a command was queued by the computer-keyboard player (same rules as above).
class stateListener
{
public:
    virtual ~stateListener() = default;
    virtual void stateChanged() = 0;
    virtual void stateCommand (int code) = 0;
};

// The one route by which a parameter change reaches the processor.
class CableListener
{
public:
    virtual ~CableListener() = default;
    virtual void cableValueChanged (int parameterId, int value, bool endGestureNow, bool sendNrpn, bool postEvent) = 0;
};
