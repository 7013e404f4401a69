#pragma once

#include "model/Bank_Program.h"
#include <vector>

// The instrument's eight banks: index 0-3 the user banks U1-U4, 4-7 the factory banks F1-F4.
class SynthBankSet
{
public:
    static constexpr int numBanks = 8;
    static constexpr int numUserBanks = 4;

    SynthBankSet()
    {
        banks.reserve (numBanks);
        for (int i = 0; i < numBanks; ++i)
            banks.emplace_back (getBankName (i));
    }

    // Bank indices come from program locations (0-7); anything else is a caller's fault and is
    // kept inside the set rather than read past it.
    Bank_Program& operator[] (int index) noexcept { return banks[(size_t) clamped (index)]; }
    const Bank_Program& operator[] (int index) const noexcept { return banks[(size_t) clamped (index)]; }

    int size() const noexcept { return numBanks; }
    auto begin() noexcept { return banks.begin(); }
    auto end() noexcept { return banks.end(); }
    auto begin() const noexcept { return banks.begin(); }
    auto end() const noexcept { return banks.end(); }

private:
    static juce::String getBankName (int index)
    {
        const bool isUser = index < numUserBanks;
        return juce::String (isUser ? "User Bank " : "Factory Bank ") + juce::String (index % numUserBanks + 1);
    }

    static int clamped (int index) noexcept
    {
        jassert (juce::isPositiveAndBelow (index, numBanks));
        return juce::jlimit (0, numBanks - 1, index);
    }

    std::vector<Bank_Program> banks;
};
