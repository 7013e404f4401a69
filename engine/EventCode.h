#pragma once

#include <cstdint>

// A 32-bit event code from the engine to the panel: kind in bits 20-31, payload in bits 0-19.
// The four MIDI kinds are a base plus the channel 1-16, so channel 16 carries into the next base.
using EventCode = std::int32_t;

namespace EventCodes
{
constexpr int kindShift = 20;

constexpr int kindNoteOff = 0x80;
constexpr int kindNoteOn = 0x90;
constexpr int kindController = 0xB0;
constexpr int kindPitchBend = 0xE0;
constexpr int kindParameter = 0x100;
constexpr int kindTransferProgress = 0x170;
constexpr int kindTransferFailed = 0x140;
constexpr int kindCommand = 0x210;

constexpr EventCode EVENT_PROGRAM = 0x11000000;
constexpr EventCode EVENT_ONLINE = 0x12000000;
constexpr EventCode EVENT_OFFLINE = 0x13000000;
constexpr EventCode EVENT_TRANSFER_DONE = 0x16000000;
constexpr EventCode EVENT_BANK_CHANGED = 0x19000000;
constexpr EventCode EVENT_SLIDERS = 0x1A000000;
constexpr EventCode EVENT_STORE_NOTICE = 0x1C000000;  // the bank store's notice changed
constexpr EventCode EVENT_SLIDER_LATCH_1 = 0x1B000000;
constexpr EventCode EVENT_SLIDER_LATCH_2 = 0x1B100000;

// Why a bank send stopped at a dump (bits 16-19 of a kindTransferFailed payload).
constexpr int transferRefused = 0;       // the output had no room for it
constexpr int transferNotDelivered = 1;  // the output gave it up
constexpr int transferTimedOut = 2;      // the output did not deliver it in time
constexpr int transferOutputClosed = 3;  // the output was closed before it left

// Computer-keyboard commands (payloads of kindCommand).
constexpr int commandF9 = 623;
constexpr int commandF7 = 624;
constexpr int commandF8 = 625;
constexpr int commandDigit0 = 726;

constexpr EventCode make (int kind, int payload) { return (EventCode) (((std::uint32_t) kind << kindShift) + (std::uint32_t) payload); }
constexpr int kindOf (EventCode code) { return (int) ((std::uint32_t) code >> kindShift); }
constexpr int payloadOf (EventCode code) { return (int) ((std::uint32_t) code & 0xFFFFF); }

constexpr EventCode noteOff (int channel, int note) { return make (kindNoteOff + channel, note); }
constexpr EventCode noteOn (int channel, int note, int velocity) { return make (kindNoteOn + channel, note * 128 + velocity); }
constexpr EventCode controller (int channel, int number, int value) { return make (kindController + channel, number * 128 + value); }
constexpr EventCode pitchBend (int channel, int value14) { return make (kindPitchBend + channel, value14); }
constexpr EventCode parameter (int id, int value) { return make (kindParameter, id * 256 + value); }
constexpr EventCode transferProgress (int bank, int program) { return make (kindTransferProgress, bank * 256 + program); }
constexpr EventCode transferFailed (int bank, int program, int reason) { return make (kindTransferFailed, reason * 65536 + bank * 256 + program); }
constexpr EventCode command (int number) { return make (kindCommand, number); }
}
