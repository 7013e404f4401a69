#include "tests/timeline/HostOrderRule.h"
#include <limits>

namespace randomSession
{
void HostOrderRule::placed (ArrivalId name, const HostPlace& place, bool isNote, int port)
{
    (isNote ? noteOrder : periodOrder)[name] = place;
    if (! isNote)
        periodPorts[name] = port;
}

// Each name at its first arrival: the engine may rightly send a value again.
void HostOrderRule::arrived (const Arrival& a)
{
    const auto i = a.instrument;
    if (a.message.isMidiClock())
        ++ticksSincePlaced[i];
    if (a.name == 0 || ! a.first)
        return;
    auto place = noteOrder.find (a.name);
    if (place == noteOrder.end() && (place = periodOrder.find (a.name)) == periodOrder.end())
        return;
    if (copies && periodPorts.count (a.name) != 0 && periodPorts.at (a.name) != i)
        return;
    const auto text = a.message.getDescription().toStdString() + (place->second.first != place->second.last ? " (set while another worker played a block)" : "");
    verdict.expect (place->second.last > lastArrived[i], "rule 1 (timing): the host's messages arrive out of the host's order: on " + portName (i) + ", " + text
                                                             + " arrived after " + lastArrivedText[i]);
    lastArrived[i] = std::max (lastArrived[i], place->second.first);
    lastArrivedText[i] = text;
    if (place->second.clock.has_value())
        checkTicksBefore (i, *place->second.clock, a.sentMs, text);
}

// Between two messages of the host's that arrived one after the other from the same way, the
// ticks that arrived are those the transport puts between them (none where ticks do not reach
// the instrument), unless the way changed before the second arrived.
void HostOrderRule::checkTicksBefore (int i, const ClockPlace& place, double arrivedMs, const std::string& text)
{
    if (lastPlaced[i].has_value() && lastPlaced[i]->epoch == place.epoch && arrivedMs < endOfEpochMs (place.epoch))
    {
        const auto expected = place.ticksReach ? place.ticks - lastPlaced[i]->ticks : 0;
        verdict.expect (ticksSincePlaced[i] == expected, "rule 1 (timing): the clock's ticks are out of place: on " + portName (i) + ", "
                                                             + std::to_string (ticksSincePlaced[i]) + " arrived between " + lastPlacedText[i] + " and " + text
                                                             + ", where the transport puts " + std::to_string (expected));
    }
    lastPlaced[i] = place;
    lastPlacedText[i] = text;
    ticksSincePlaced[i] = 0;
}

double HostOrderRule::endOfEpochMs (int epoch) const
{
    const auto found = epochEndsMs.find (epoch);
    return found != epochEndsMs.end() ? found->second : std::numeric_limits<double>::infinity();
}
}
