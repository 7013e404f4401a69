#pragma once

// A panel that takes the engine's event codes (MidiCntrState::takeEvents) on the message thread,
// at its own pace. The engine keeps the codes it posts only while such a panel is registered;
// posting never calls the panel, since it happens on the audio and MIDI input threads.
class MidiCntrStateListener
{
public:
    virtual ~MidiCntrStateListener() = default;
};

// A panel that also takes the computer-keyboard player's commands, which come as event codes.
class stateListener
{
public:
    virtual ~stateListener() = default;
    virtual void stateCommand (int code) = 0;
};

// The one route by which a parameter change reaches the processor.
class CableListener
{
public:
    virtual ~CableListener() = default;
    virtual void cableValueChanged (int parameterId, int value, bool endGestureNow, bool sendNrpn, bool postEvent) = 0;
};
