#include "engine/MidiCntrState.h"
#include "engine/MidiBytes.h"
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

// In a bank receive, a program dump goes to its bank slot. Otherwise the instrument's dump is its
// edit buffer, or a program of its memory that becomes the plug-in's current program: taken as
// the instrument took it (rule 4d), since it began to send it at the earliest its wire time
// before it arrived.
void MidiCntrState::handleProgramDump (const juce::Array<juce::uint8>& message, double arrivalMs)
{
    const auto decoded = InstrumentSysex::decode (message.getRawDataPointer(), message.size());
    const bool isProgramDump = decoded.kind == InstrumentSysex::Kind::programDump;
    if (! isProgramDump && decoded.kind != InstrumentSysex::Kind::editBufferDump)
        return;

    Change::DeviceRecord dump;
    ProgramCodec::unpack (decoded.packed, dump.record);

    if (isProgramDump && transferReceiving)
    {
        {
            const EngineLock::ScopedLockType sl (lock);
            banks[decoded.bank].setProgramBytes (decoded.program, dump.record);
        }
        if (transferBusy)
            continueBankReceive (decoded.bank, decoded.program);
        return;
    }

    dump.arrivalMs = arrivalMs;
    dump.sent = sent;
    dump.bank = decoded.bank;
    dump.program = decoded.program;
    dump.isProgramDump = isProgramDump;
    way.takeDeviceRecord (dump);
    takeWaitingIfFree();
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
    if (! toBank)
    {
        std::array<juce::uint8, ProgramFormat::recordSize> bytes {};
        std::memcpy (bytes.data(), record.getData(), juce::jmin (record.getSize(), bytes.size()));
        return replaceEditBuffer (bytes.data());
    }
    if (! juce::isPositiveAndBelow (bank, SynthBankSet::numBanks))
        return;
    {
        const EngineLock::ScopedLockType sl (lock);
        banks[bank].setProgramFromBlock (slot, record);
    }
    postEvent (EVENT_BANK_CHANGED);
    postEvent (EVENT_PROGRAM);
}
