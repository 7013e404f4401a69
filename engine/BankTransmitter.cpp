#include "engine/BankTransmitter.h"
#include "engine/MidiCntrState.h"
#include "model/InstrumentSysex.h"

BankTransmitter::BankTransmitter (MidiCntrState& e) : juce::Thread ("Bank transmit"), engine (e) {}

BankTransmitter::~BankTransmitter() { cancel(); }

void BankTransmitter::start (int first, int last)
{
    cancel();
    jassert (juce::isPositiveAndBelow (first, InstrumentSysex::numBanks) && first <= last);
    firstBank = juce::jlimit (0, InstrumentSysex::numBanks - 1, first);
    lastBank = juce::jlimit (firstBank, InstrumentSysex::numBanks - 1, last);
    startThread();
}

void BankTransmitter::cancel()
{
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void BankTransmitter::setPacing (double bytesPerSecond, int gap, int timeout)
{
    linkBytesPerSecond = bytesPerSecond;
    gapMs = gap;
    timeoutMs = timeout;
}

void BankTransmitter::run()
{
    for (int bank = firstBank; bank <= lastBank; ++bank)
        for (int slot = 0; slot < ProgramFormat::programsPerBank; ++slot)
            if (! sendProgram (bank, slot))
                return;

    engine.postEvent (EventCodes::EVENT_BANK_CHANGED);
    engine.postEvent (EventCodes::EVENT_TRANSFER_DONE);
}

bool BankTransmitter::sendProgram (int bank, int slot)
{
    if (threadShouldExit())
        return false;
    if (! engine.ports->outputOpen)
        return fail (bank, slot, EventCodes::transferOutputClosed);

    juce::MemoryBlock record;
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        record = engine.banks[bank].getProgramBlock (slot);
    }
    const auto dump = InstrumentSysex::programDump (bank, slot, static_cast<const juce::uint8*> (record.getData()));
    const auto ticket = engine.sendSysex (dump, true);
    const auto outcome = waitUntilSent (ticket);
    if (threadShouldExit())
        return false;
    if (outcome != MidiOutputSender::Outcome::delivered)
        return fail (bank, slot, whyNotDelivered (ticket, outcome));
    engine.postEvent (EventCodes::transferProgress (bank, slot));
    return pause ((int) dump.getSize());
}

// The output closed meanwhile (or before the dump was handed over) is told as such, whatever the
// output made of the dump.
int BankTransmitter::whyNotDelivered (MidiOutputSender::Ticket ticket, MidiOutputSender::Outcome outcome) const
{
    if (! engine.ports->outputOpen)
        return EventCodes::transferOutputClosed;
    if (ticket == MidiOutputSender::noTicket)
        return EventCodes::transferRefused;
    return outcome == MidiOutputSender::Outcome::pending ? EventCodes::transferTimedOut : EventCodes::transferNotDelivered;
}

bool BankTransmitter::fail (int bank, int slot, int reason)
{
    engine.postEvent (EventCodes::transferFailed (bank, slot, reason));
    return false;
}

// The pause counts from when the dump has left, not from when it was handed over. The wait is
// cut into short ones, so that a cancel ends it at once whatever the device does; pending when
// the dump has neither left nor been given up within the timeout.
MidiOutputSender::Outcome BankTransmitter::waitUntilSent (MidiOutputSender::Ticket ticket)
{
    const auto endMs = juce::Time::getMillisecondCounterHiRes() + timeoutMs.load();
    for (;;)
    {
        const auto outcome = engine.getOutput().waitFor (ticket, cancelCheckMs);
        if (outcome != MidiOutputSender::Outcome::pending || threadShouldExit()
            || juce::Time::getMillisecondCounterHiRes() >= endMs)
            return outcome;
    }
}

// Waits for the dump to cross the link and the instrument to store it; false when cancelled.
bool BankTransmitter::pause (int bytes)
{
    const auto rate = linkBytesPerSecond.load();
    const auto wireMs = rate > 0.0 ? bytes * 1000.0 / rate : 0.0;
    const auto endMs = juce::Time::getMillisecondCounterHiRes() + wireMs + gapMs.load();
    for (;;)
    {
        if (threadShouldExit())
            return false;
        const auto remainingMs = endMs - juce::Time::getMillisecondCounterHiRes();
        if (remainingMs <= 0.0)
            return true;
        wait ((int) std::ceil (remainingMs));
    }
}
