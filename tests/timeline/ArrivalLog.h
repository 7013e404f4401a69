#pragma once

#include "model/NrpnMap.h"
#include "tests/common/SimulatedInstrument.h"
#include "tests/timeline/ArrivalNames.h"
#include <limits>
#include <map>
#include <vector>

namespace randomSession
{
// One message that arrived at an instrument, with its name (0: none) and when it left the output.
struct Arrival
{
    int instrument;
    size_t position;  // in the instrument's log of what it received
    ArrivalId name;
    juce::MidiMessage message;
    double sentMs;
    bool first;  // the first arrival of its name since the last check
};

// What arrived at the two instruments, read as each instrument reads it, and named. The names
// of this check's time keep where and when they arrived.
class ArrivalLog
{
public:
    // What arrived at instrument i since it was read last.
    std::vector<Arrival> read (int i, const SimulatedInstrument& instrument);
    // A new check's time: names may arrive again.
    void newPeriod();

    // When the name arrived last at instrument i in this check's time; minus infinity: never.
    double lastArrivalMs (int i, ArrivalId name) const;
    // Where it arrived first and last; none when it did not.
    std::optional<size_t> firstPosition (int i, ArrivalId name) const;
    std::optional<size_t> lastPosition (int i, ArrivalId name) const;
    // When the last system-exclusive message that arrived before the position began to arrive;
    // minus infinity: none.
    double lastSysexBeforeMs (int i, size_t position) const;

private:
    struct Seen { size_t first, last; double lastMs; };

    static bool resendsTheCurrentProgram (const std::vector<SimulatedInstrument::Received>& received, size_t r);

    const NrpnMap nrpnMap;
    ArrivalReader readers[2] { ArrivalReader (0), ArrivalReader (1) };
    size_t readUpTo[2] {};
    std::map<ArrivalId, Seen> seen[2];
    std::vector<std::pair<size_t, double>> sysexStarts[2];  // where and when each began to arrive
};
}
