#pragma once

#include <juce_core/juce_core.h>
#include <array>

// What the instrument holds of the NRPN last sent on each channel, as the messages cross the
// wire: the selected parameter (controllers 99 and 98), the data MSB (6) and the value's LSB
// (38). An NRPN whose parameter is still selected needs no selection, one whose MSB is the same
// needs no data MSB, and one that repeats the value needs nothing at all. Anything else that
// touches those controllers makes the channel's state unknown.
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
        if (size >= 3 && (data[0] & 0xf0) == 0xb0 && isNrpnController (data[1]))
            channels[channelOf (data)] = {};
    }

private:
    struct Held
    {
        int number = -1, msb = -1, lsb = -1;
    };

    static bool isNrpnController (int controller) { return controller == 99 || controller == 98 || controller == 6 || controller == 38; }
    static size_t channelOf (const juce::uint8* data) { return (size_t) (data[0] & 0x0f); }
    static int numberOf (const juce::uint8* controllers) { return (controllers[2] << 7) | controllers[5]; }

    std::array<Held, 16> channels;
};
