/*
 * Asks the instrument for its identity and dumps, and sorts what it sends back. An incoming
 * message is first dated against what was sent, then queued for the host, followed as a channel
 * message, or joined to a system-exclusive message in progress. A whole one is decoded: program
 * dumps go to handleProgramDump, while an identity reply or global dump puts the instrument
 * online.
 */
#include "engine/MidiCntrState.h"
#include "model/InstrumentSysex.h"

void MidiCntrState::sendIdentityRequest()
{
    // Lowered before the request leaves, so that a quick reply cannot be overwritten by this
    // false.
    instrumentOnline = false;
    postEvent (EventCodes::EVENT_OFFLINE);
    sendSysex (InstrumentSysex::identityRequest());
}

void MidiCntrState::sendDumpRequest (int type, int bank, int program)
{
    if (! ports->outputOpen || type == DUMP_REQUEST_NONE)
        return;

    switch (type)
    {
        case DUMP_REQUEST_PROGRAM:     sendSysex (InstrumentSysex::programRequest (bank, program)); break;
        case DUMP_REQUEST_EDIT_BUFFER: sendSysex (InstrumentSysex::editBufferRequest()); break;
        case DUMP_REQUEST_GLOBALS:     sendSysex (InstrumentSysex::globalRequest()); break;
        // An unlisted type still sends something: the bare header.
        default:                       sendSysex (InstrumentSysex::bareHeader()); break;
    }
}

Change::Resending MidiCntrState::resending() const
{
    return { channel(), ports->getSysexChunkSize() };
}

// A message longer than the chunk size leaves in plain slices, in its turn among the others.
MidiOutputSender::Ticket MidiCntrState::sendSysex (const juce::MemoryBlock& message, bool tracked)
{
    return way.takeMessage (static_cast<const juce::uint8*> (message.getData()), (int) message.getSize(), ports->getSysexChunkSize(), tracked);
}

void MidiCntrState::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const auto size = message.getRawDataSize();
    const bool isChannelMessage = size > 0 && data[0] >= 0x80 && data[0] < ProgramFormat::sysexStart;
    const auto arrivalMs = MIDI_PORTS_Control::arrivalMsOf (message);
    // Set before any dispatch, because the controller and program change handlers read it from the
    // member.
    sent = sendTimes.sentSince (data, size, arrivalMs);

    // A controller or program change from the instrument: its values changed there.
    if (isChannelMessage && ((data[0] & 0xf0) == 0xb0 || (data[0] & 0xf0) == 0xc0))
        getOutput().instrumentEdited();

    // The filter itself follows bank and program changes, so a forwarded message skips
    // handleChannelMessage. Refused ones go on: controller 99 to the NRPN handling, a lone F7 to
    // the assembler.
    if (thruInToHost && isDeviceMessageForwardable (message))
        addToHostQueue (message);
    else if (isChannelMessage)
        handleChannelMessage (message);
    else
        assembleSysex (data, size, arrivalMs);
}

void MidiCntrState::handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double)
{
    if (sysexBuffer.flush())
        handleSysex (sysexBuffer.getMessage(), nowMs());
}

void MidiCntrState::assembleSysex (const juce::uint8* data, int size, double arrivalMs)
{
    // A message in pieces is dated by the piece that completes it.
    if (sysexBuffer.addPiece (data, size))
        handleSysex (sysexBuffer.getMessage(), arrivalMs);
}

void MidiCntrState::handleSysex (juce::Array<juce::uint8> message, double arrivalMs)
{
    using Kind = InstrumentSysex::Kind;
    const auto decoded = InstrumentSysex::decode (message.getRawDataPointer(), message.size());
    switch (decoded.kind)
    {
        case Kind::identityReply:  goOnline(); break;
        case Kind::globalDump:     storeGlobals (decoded.globals, decoded.numGlobals); goOnline(); break;
        case Kind::programDump:
        case Kind::editBufferDump: handleProgramDump (message, arrivalMs); break;
        case Kind::ignored:        break;
    }
}

void MidiCntrState::storeGlobals (const juce::uint8* data, int size)
{
    // A longer dump is cut to the block's size; a shorter one leaves the bytes after it as they
    // were.
    const auto stored = juce::jmin (size, (int) globals.getSize());
    {
        const EngineLock::ScopedLockType sl (lock);
        globals.copyFrom (data, 0, (size_t) stored);
    }
    globalDumpSize = stored;
    ++globalDumpCount;
}

void MidiCntrState::goOnline()
{
    instrumentOnline = true;
    // The two bytes must be in the settings block before loadSaveSettings runs.
    if (connectionCheck)
    {
        settingsBlock.setByte (0, connectionCheckByte0);
        settingsBlock.setByte (1, connectionCheckByte1);
        loadSaveSettings (1);
    }
    postEvent (EventCodes::EVENT_ONLINE);
}
