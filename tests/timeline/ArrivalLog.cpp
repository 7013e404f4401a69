/*
 * Turns each instrument's growing log of received messages into named arrivals, and remembers
 * where and when each name came first and last. read() continues where it stopped, because the
 * reader keeps NRPN state and counts and must see each message once, in order. The queries know
 * only what read() has taken in since newPeriod(), which forgets the names but not the reading
 * place, so positions stay indexes into the whole log.
 */
#include "tests/timeline/ArrivalLog.h"

namespace randomSession
{
std::vector<Arrival> ArrivalLog::read (int i, const SimulatedInstrument& instrument)
{
    const auto received = instrument.getReceived();
    std::vector<Arrival> arrivals;
    for (auto r = readUpTo[i]; r < received.size(); ++r)
    {
        if (received[r].message.getRawDataSize() > 0 && received[r].message.getRawData()[0] == 0xf0)
            sysexStarts[i].push_back ({ r, received[r].sentMs });
        auto name = readers[i].read (received[r].message, nrpnMap);
        // The message is still returned, but without a name it cannot pass for a second arrival of
        // the earlier program change.
        if (resendsTheCurrentProgram (received, r))
            name = 0;
        bool first = false;
        if (name != 0)
        {
            // insert leaves an existing entry alone, so a name seen at 5 and again at 9 keeps
            // first at 5 while last moves to 9.
            const auto [at, isNew] = seen[i].insert ({ name, { r, r, received[r].sentMs } });
            first = isNew;
            at->second.last = r;
            at->second.lastMs = received[r].sentMs;
        }
        arrivals.push_back ({ i, r, name, received[r].message, received[r].sentMs, first });
    }
    readUpTo[i] = received.size();
    return arrivals;
}

void ArrivalLog::newPeriod()
{
    for (int i = 0; i < 2; ++i)
    {
        seen[i].clear();
        sysexStarts[i].clear();
        readers[i].newPeriod();
    }
}

double ArrivalLog::lastArrivalMs (int i, ArrivalId name) const
{
    const auto found = seen[i].find (name);
    return found != seen[i].end() ? found->second.lastMs : -std::numeric_limits<double>::infinity();
}

std::optional<size_t> ArrivalLog::firstPosition (int i, ArrivalId name) const
{
    const auto found = seen[i].find (name);
    return found != seen[i].end() ? std::optional<size_t> (found->second.first) : std::nullopt;
}

std::optional<size_t> ArrivalLog::lastPosition (int i, ArrivalId name) const
{
    const auto found = seen[i].find (name);
    return found != seen[i].end() ? std::optional<size_t> (found->second.last) : std::nullopt;
}

double ArrivalLog::lastSysexBeforeMs (int i, size_t position) const
{
    // Entries are stored in order of position, so the last match is the latest. With starts at 3
    // and 8, position 8 gives the time of the one at 3.
    auto latest = -std::numeric_limits<double>::infinity();
    for (const auto& [at, ms] : sysexStarts[i])
        if (at < position)
            latest = ms;
    return latest;
}

// A Bank Select of another bank selects the current program there, then the Program Change the
// one named: the first program change of the two belongs to the Bank Select and names a program
// that may have been sent before.
bool ArrivalLog::resendsTheCurrentProgram (const std::vector<SimulatedInstrument::Received>& received, size_t r)
{
    const auto isBankSelect = [&] (size_t at) { return at < received.size() && received[at].message.isControllerOfType (32); };
    // Matches the second message of Bank Select, Program Change, Bank Select, Program Change. It
    // looks two messages ahead, so a group cut short at the log's end does not match and the
    // message keeps its name.
    return received[r].message.isProgramChange() && r >= 1 && isBankSelect (r - 1) && isBankSelect (r + 1)
        && r + 2 < received.size() && received[r + 2].message.isProgramChange();
}
}
