#pragma once

#include "model/ProgramFormat.h"
#include <juce_core/juce_core.h>
#include <array>

// What the instrument holds of the NRPN last sent on each channel, as the messages cross the
// wire: the selected parameter (controllers 99 and 98), the data MSB (6) and the value's LSB
// (38). An NRPN whose parameter is still selected needs no selection, one whose MSB is the same
// needs no data MSB, and one that repeats the value needs nothing at all.
//
// The knowledge lasts only while nothing else can have changed it. A message that selects a
// parameter or enters data (RPN select included), resets the controllers (121), chooses a program
// or replaces a program or the edit buffer (a dump) makes everything unknown, on every channel:
// an instrument set to receive on all channels takes it whatever its channel. So does a change
// made at the instrument itself (forget).
class NrpnWireState
{
public:
    // controllers: 99, 98, 6, 38 on one channel, three bytes each; which = 0-3.
    bool isNeeded (const juce::uint8* controllers, int which) const noexcept
    {
        const auto& held = channels[channelOf (controllers)];
        const bool selected = held.number == numberOf (controllers);
        switch (which)
        {
            case 0:
            case 1:  return ! selected;
            case 2:  return ! selected || held.msb != controllers[8];
            default: return ! selected || held.msb != controllers[8] || held.lsb != controllers[11];
        }
    }

    void sent (const juce::uint8* controllers) noexcept
    {
        channels[channelOf (controllers)] = { numberOf (controllers), controllers[8], controllers[11] };
    }

    // A message sent as it stands.
    void follow (const juce::uint8* data, int size) noexcept
    {
        if (changesWhatIsHeld (data, size))
            forget();
    }

    void forget() noexcept { channels = {}; }

private:
    struct Held
    {
        int number = -1, msb = -1, lsb = -1;
    };

    static bool changesWhatIsHeld (const juce::uint8* data, int size) noexcept
    {
        if (size >= 3 && (data[0] & 0xf0) == 0xb0)
            return isSelectionOrData (data[1]) || data[1] == resetAllControllers;
        if (size >= 2 && (data[0] & 0xf0) == 0xc0)
            return true;
        return isProgramOrEditBufferDump (data, size);
    }

    static bool isSelectionOrData (int controller) noexcept
    {
        return controller == 99 || controller == 98 || controller == 101 || controller == 100 || controller == 6 || controller == 38;
    }

    static bool isProgramOrEditBufferDump (const juce::uint8* data, int size) noexcept
    {
        using namespace ProgramFormat;
        return size > 4 && data[0] == sysexStart && data[1] == manufacturerId && data[2] == deviceId
            && (data[3] == programDumpType || data[3] == editBufferDumpType);
    }

    static constexpr int resetAllControllers = 121;
    static size_t channelOf (const juce::uint8* data) { return (size_t) (data[0] & 0x0f); }
    static int numberOf (const juce::uint8* controllers) { return (controllers[2] << 7) | controllers[5]; }

    std::array<Held, 16> channels;
};
