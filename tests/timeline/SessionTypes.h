#pragma once

#include "tests/common/SimulatedInstrument.h"
#include <string>

namespace randomSession
{
// The clock the simulated instrument stamps its arrivals with (Received::sentMs): the session
// times everything it does on it.
inline double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// A bank and slot of the instrument's memory.
struct Location
{
    int bank = 0, program = 0;

    int index() const { return bank * SimulatedInstrument::programsPerBank + program; }
    static Location ofIndex (int index) { return { index / SimulatedInstrument::programsPerBank, index % SimulatedInstrument::programsPerBank }; }
    bool operator== (const Location& other) const { return bank == other.bank && program == other.program; }
    bool operator!= (const Location& other) const { return ! (*this == other); }
    std::string text() const { return std::to_string (bank) + ":" + std::to_string (program); }
};

// The two instruments, by the output port that reaches each; the plug-in's input is A's.
constexpr int instrumentA = 0, instrumentB = 1, noPort = -1;
inline std::string portName (int port) { return port == instrumentA ? "A" : port == instrumentB ? "B" : "none"; }
}
