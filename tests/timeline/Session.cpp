/*
 * Runs a test session's life from opening the plug-in to its failure report. Opening builds the
 * processor, attaches the probe, gives both instruments the same programs and checks that the two
 * sides agree; finishing plays on, settles, closes the plug-in and returns the logged steps if a
 * rule failed. In between, what was sent is recorded with the state of the way at that moment, and
 * helpers pick programs and values not yet used, so that arrivals can be told apart.
 */
#include "engine/host/TavrinAudioProcessor.h"
#include "tests/timeline/Session.h"
#include <sstream>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace randomSession
{
Session::Session (unsigned seed, WorkerPair& pool, bool keepGoing) : random (seed), workers (pool), verdict (keepGoing) {}

Session::~Session()
{
    // The holder refers to the engine's lock inside the processor, so it goes first; access closes
    // through the processor and must go before it. After closePlugIn these pointers are already
    // null, hence the test below.
    heldLock.reset();
    for (auto* i : { &instruments.a, &instruments.b })
        i->setOutputHung (false);
    if (processor != nullptr)
        processor->setPlayHead (nullptr);
    access.reset();
    processor.reset();
}

// The plug-in opened on instrument A, with both instruments holding its banks, and the panel's
// edit buffer sent to A.
void Session::open (const SessionSetup& setup)
{
    openedMs = nowMs();
    // Written before the processor is made, so that the choice is already there when it starts.
    folder.writePortChoice (portDeviceName (instrumentA), portDeviceName (instrumentA));
    processor = std::make_unique<TavrinAudioProcessor>();
    access = std::make_unique<SessionAccess> (*processor);
    agreement = std::make_unique<AgreementRule> (verdict, *access, *processor);
    access->open (handOvers, setup.clock);
    clockOption = setup.clock;
    repliesPaced = setup.repliesAtWireSpeed;
    for (auto* i : { &instruments.a, &instruments.b })
        i->setPacedAtWireRate (repliesPaced);
    latencies.insertMultiple (0, setup.latencyMs, 7);
    access->storeLatencies (latencies);
    note ("opened at a latency of " + std::to_string (setup.latencyMs) + " ms" + (setup.clock ? ", clock on" : "") + (repliesPaced ? ", replies at wire speed" : ""));
    prepareAudio (blockSize);
    head = std::make_unique<RollingPlayHead> (120.0, rate);
    processor->setPlayHead (head.get());
    // Both instruments get identical records, so a program choice means the same on either port.
    for (int bank = 0; bank < SimulatedInstrument::numBanks; ++bank)
        for (int slot = 0; slot < SimulatedInstrument::programsPerBank; ++slot)
        {
            const auto record = access->bankProgram (bank, slot);
            instruments.a.setProgram (bank, slot, record);
            instruments.b.setProgram (bank, slot, record);
        }
    panelDump();
    agreement->openedInStep (instrumentA, access->location() == instrumentLocation(), true);
    settleAndCheck();
}

std::string Session::finish()
{
    // Once the verdict stops the session, the remaining stages are skipped and the destructor
    // takes the plug-in down instead.
    if (! stops())
        playOnUntilTimingComesBack();
    if (! stops())
        settleAndCheck();
    if (! stops())
        closePlugIn();
    if (! verdict.failed())
        return {};
    std::ostringstream text;
    text << verdict.text() << "steps:\n";
    for (auto& line : log)
        text << "  " << line << "\n";
    return text.str();
}

// The host plays on, automating, until every wait and latency change has had its time to come
// back: a delay that lasts then shows in what follows.
void Session::playOnUntilTimingComesBack()
{
    if (bypassed || offline || audioStopped || timing.settled (nowMs()))
        return;
    note ("play on until the timing has come back");
    // Gives up after ten seconds, so timing that never settles cannot hang the session.
    for (const auto giveUpMs = nowMs() + 10000.0; ! timing.settled (nowMs()) && nowMs() < giveUpMs && ! stops();)
        playBlock ({ randomValue (false), std::nullopt, true, {} });
    for (int b = 0; b < 2 && ! stops(); ++b)
        playBlock ({ randomValue (false), std::nullopt, true, {} });
}

// Every note ends on both instruments, and they are left at rest.
void Session::closePlugIn()
{
    note ("plug-in closed");
    heldLock.reset();
    setOutputHung (false);
    // The editor and the probe come off while the processor still lives, and agreement, which was
    // built on access and processor, goes before both.
    access->close();
    processor->setPlayHead (nullptr);
    agreement.reset();
    access.reset();
    processor.reset();
    for (int i = 0; i < 2; ++i)
        rest.expectAtRest (instrument (i), i, true, "after the plug-in closed", restWithinMs);
}

void Session::atStep (int step)
{
    stepNumber = step;
    verdict.atStep (step);
}

void Session::note (const std::string& what)
{
    log.push_back (std::to_string (stepNumber) + " at " + std::to_string ((int) (nowMs() - openedMs)) + " ms: " + what + (bypassed ? " [bypassed]" : "") + (offline ? " [offline]" : "")
                   + (audioStopped ? " [audio stopped]" : "") + (heldLock != nullptr ? " [lock held]" : "") + (hungPort != noPort ? " [output hung]" : "") + (slowMs > 0 ? " [output slow]" : "") + (thruToOut ? "" : " [thru off]")
                   + " [port " + portName (outputPort) + ", " + std::to_string (latencies.isEmpty() ? 0 : latencyMs()) + " ms]");
}

void Session::took (ArrivalId name, OrderRule::Kind kind, int parameter, juce::int64 first, juce::int64 last, bool audioSide, bool panelEdit,
                    std::optional<size_t> handOversBefore)
{
    // Without a count from the caller, the hand-over log's present size is used; epoch, port and
    // channel reach are those of this moment.
    order.took ({ name, kind, parameter, first, last, audioSide, panelEdit, nowMs(), handOversBefore.value_or (handOvers.size()), portEpoch, outputPort,
                  ! channelReaches() });
}

// Timers and change messages of the editor and the processor, as the message thread runs them
// between the steps.
void Session::drainMessages()
{
    // The cap of 1000 keeps messages that post new ones from holding the session here forever.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

Location Session::instrumentLocation() const { return { instruments.a.getCurrentBank(), instruments.a.getCurrentProgram() }; }

bool Session::transferRunning() const { return access->transferRunning(); }

// A location whose program number no one sent in this check's time.
std::optional<Location> Session::unusedLocation()
{
    // programsUsed is kept by program number alone: once 5 is marked, it is left out for every
    // bank. Nothing is marked here, unlike in unusedValue.
    std::vector<int> free;
    for (int p = 0; p < SimulatedInstrument::programsPerBank; ++p)
        if (! programsUsed[(size_t) p])
            free.push_back (p);
    if (free.empty())
        return std::nullopt;
    // The braces fix the order of the two draws, bank first, so the random sequence stays
    // repeatable for a seed.
    return Location { pick (SimulatedInstrument::numBanks), free[(size_t) pick ((int) free.size())] };
}

int Session::unusedValue (int parameter, bool mayBeTheOneInUse)
{
    auto& used = valuesUsed[parameter];
    // insert().second is true only for a value not used before, so the test also claims the value.
    if (mayBeTheOneInUse && chance (0.2))
        if (const auto inUse = readBack (parameter); used.insert (inUse).second)
            return inUse;
    const int maximum = access->maximumOf (parameter);
    // Draws from 1 to maximum, never 0. With a maximum of 1, once 1 is taken all 20 tries fail and
    // -1 is returned.
    for (int tries = 0; tries < 20; ++tries)
        if (const int value = 1 + pick (maximum); used.insert (value).second)
            return value;
    return -1;
}
}
