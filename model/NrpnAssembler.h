#pragma once

#include <juce_core/juce_core.h>

/** Assembles NRPNs from incoming controllers: 99 and 98 set the number, 6 the data MSB, and
    38 (the data LSB) completes one NRPN. Numbers and data MSB persist, so a run of controller 38
    messages after one full NRPN yields one NRPN each. Before the first 99 and 98 the number is
    0xFF * 128 + 0xFF, which names no parameter.
*/
class NrpnAssembler
{
public:
    /** Takes one controller; true when it completed an NRPN (getNumber, getValue). */
    bool addController (int controller, int value) noexcept;

    int getNumber() const noexcept { return number; }
    int getValue() const noexcept { return value; }

private:
    juce::uint8 numberMsb = 0xFF, numberLsb = 0xFF, dataMsb = 0;
    juce::uint16 number = 0, value = 0;
};

/** A completed incoming (parameter, value) pair as one int: parameter * 4095 + value. Values of
    4095 and more would carry into the parameter, so they have no entry. */
namespace IncomingNrpn
{
    constexpr int valueRange = 4095;
    constexpr bool canPack (int parameter, int value) noexcept { return parameter >= 0 && value >= 0 && value < valueRange; }
    constexpr int pack (int parameter, int value) noexcept { return parameter * valueRange + value; }
    constexpr int parameterOf (int entry) noexcept { return entry / valueRange; }
    constexpr int valueOf (int entry) noexcept { return entry % valueRange; }
}
