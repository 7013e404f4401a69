#pragma once

#include "engine/output/MidiOutputSender.h"
#include <juce_core/juce_core.h>

class MidiCntrState;

/** Sends banks to the instrument, one program dump at a time, on a thread of its own.

    The instrument stores each program before it takes the next one, so every dump is followed
    by its wire time (what a DIN link needs to carry it; a faster link is merely early) and a gap.
    Each program that has left and had its pause is reported as EVENT_TRANSFER_PROGRESS; the end,
    once every dump has, as EVENT_BANK_CHANGED and EVENT_TRANSFER_DONE. A dump the output refuses,
    gives up or does not deliver within the send timeout ends the send, reported as
    transferFailed with its slot and why: the rest is not sent, so no dump ever follows one that
    may still be on its way without its pause. So does an output closed before a dump, or while
    one waits to leave.
*/
class BankTransmitter : private juce::Thread
{
public:
    // Time the instrument is given after each dump; generous, since a dropped dump is lost.
    static constexpr int gapAfterDumpMs = 150;
    static constexpr double wireBytesPerSecond = 3125.0;
    // Longest wait for a dump to leave; a dump that takes longer ends the send.
    static constexpr int sendTimeoutMs = 5000;
    // How often a wait for the output looks for a cancel.
    static constexpr int cancelCheckMs = 10;

    explicit BankTransmitter (MidiCntrState& engine);
    ~BankTransmitter() override;

    // Sends banks firstBank to lastBank (each 0-7), every slot 0-98, replacing any transmit
    // still running.
    void start (int firstBank, int lastBank);
    // Stops at once and waits for the thread, which never waits on the device longer than
    // cancelCheckMs; the rest is not sent.
    void cancel();

    // Pacing for tests: bytes per second of the link (0: no wire time), the gap and the send
    // timeout.
    void setPacing (double bytesPerSecond, int gapMs, int timeoutMs = sendTimeoutMs);

private:
    void run() override;
    bool sendProgram (int bank, int slot);
    int whyNotDelivered (MidiOutputSender::Ticket ticket, MidiOutputSender::Outcome outcome) const;
    bool fail (int bank, int slot, int reason);
    MidiOutputSender::Outcome waitUntilSent (MidiOutputSender::Ticket ticket);
    bool pause (int bytes);

    MidiCntrState& engine;
    int firstBank = 0, lastBank = 0;
    std::atomic<double> linkBytesPerSecond { wireBytesPerSecond };
    std::atomic<int> gapMs { gapAfterDumpMs }, timeoutMs { sendTimeoutMs };

    JUCE_DECLARE_NON_COPYABLE (BankTransmitter)
};
