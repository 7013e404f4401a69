#include "engine/MidiCntrState.h"
#include "model/InstrumentSysex.h"
#include "model/ProgramCodec.h"

using namespace EventCodes;

// A transmit of a bank beyond the eight sends nothing and waits for the cancel, as a receive
// from such a bank does, which the instrument never answers.
void MidiCntrState::startTransfer (int op, int bank)
{
    transferBusy = true;
    transferFinished = false;
    transferFailure = 0;
    transferOp = op;
    const bool isBank = juce::isPositiveAndBelow (bank, SynthBankSet::numBanks);
    switch (op)
    {
        case TRANSFER_RECEIVE_BANK:
        case TRANSFER_RECEIVE_ALL:
            transferReceiving = true;
            sendDumpRequest (DUMP_REQUEST_PROGRAM, bank, 0);
            break;
        case TRANSFER_TRANSMIT_BANK: if (isBank) bankTransmitter.start (bank, bank); break;
        case TRANSFER_TRANSMIT_ALL:  if (isBank) bankTransmitter.start (bank, juce::jmax (bank, lastUserBank)); break;
        default: break;
    }
}

void MidiCntrState::endTransfer()
{
    bankTransmitter.cancel();
    transferBusy = false;
    transferReceiving = false;
    transferOp = TRANSFER_NONE;
}

void MidiCntrState::handleProgramDump (const juce::Array<juce::uint8>& message)
{
    const auto decoded = InstrumentSysex::decode (message.getRawDataPointer(), message.size());
    const bool isProgramDump = decoded.kind == InstrumentSysex::Kind::programDump;
    if (! isProgramDump && decoded.kind != InstrumentSysex::Kind::editBufferDump)
        return;

    juce::Array<juce::uint8> record;
    record.resize (ProgramFormat::recordSize);
    ProgramCodec::unpack (decoded.packed, record.getRawDataPointer());

    if (isProgramDump && transferReceiving)
    {
        {
            const EngineLock::ScopedLockType sl (lock);
            banks[decoded.bank].setProgram (decoded.program, std::move (record));
        }
        if (transferBusy)
            continueBankReceive (decoded.bank, decoded.program);
        return;
    }

    const EngineLock::ScopedLockType sl (lock);
    if (isProgramDump)
    {
        placeProgramLocation (-1, decoded.bank, decoded.program);
        banks[decoded.bank].setProgram (decoded.program, juce::Array<juce::uint8> (record));
        postEvent (EVENT_BANK_CHANGED);
    }
    dropPendingEditBytes();
    programBank.setEditBuffer (std::move (record));
    postEvent (EVENT_PROGRAM);
}

// A receive answers every stored dump with the request for the next slot. Receiving all banks
// goes on to the next bank up to the last user bank; a receive that began above it, or a dump
// naming a bank above it, ends with that bank instead of requesting banks that never end.
void MidiCntrState::continueBankReceive (int bank, int program)
{
    postEvent (transferProgress (bank, program));
    if (program < ProgramFormat::programsPerBank - 1)
        sendDumpRequest (DUMP_REQUEST_PROGRAM, bank, program + 1);
    else if (transferOp == TRANSFER_RECEIVE_ALL && bank < lastUserBank)
        sendDumpRequest (DUMP_REQUEST_PROGRAM, bank + 1, 0);
    else
    {
        postEvent (EVENT_BANK_CHANGED);
        postEvent (EVENT_TRANSFER_DONE);
    }
}

void MidiCntrState::storeProgramData (bool toBank, int bank, int slot, const juce::MemoryBlock& record)
{
    const EngineLock::ScopedLockType sl (lock);
    if (toBank)
    {
        if (! juce::isPositiveAndBelow (bank, SynthBankSet::numBanks))
            return;
        banks[bank].setProgramFromBlock (slot, record);
        postEvent (EVENT_BANK_CHANGED);
    }
    else
    {
        dropPendingEditBytes();
        programBank.setEditBuffer (juce::Array<juce::uint8> (static_cast<const juce::uint8*> (record.getData()),
                                                             (int) juce::jmin (record.getSize(), (size_t) ProgramFormat::recordSize)));
    }
    postEvent (EVENT_PROGRAM);
}
