/*
 * Collects the 7-bit halves of an NRPN's number and value as controllers arrive, joining them when
 * controller 38 comes in.
 */
#include "model/NrpnAssembler.h"

bool NrpnAssembler::addController (int controller, int v) noexcept
{
    const auto byte = (juce::uint8) (v & 0x7F);
    switch (controller)
    {
        case 99: numberMsb = byte; return false;
        case 98: numberLsb = byte; return false;
        case 6:  dataMsb = byte; return false;
        case 38:
            // Halves 8 and 3 give 8 * 128 + 3 = 1027.
            number = (juce::uint16) (numberMsb * 128 + numberLsb);
            value = (juce::uint16) (dataMsb * 128 + byte);
            return true;
        default:
            return false;
    }
}
