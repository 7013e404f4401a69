#include "tests/timeline/SwarmPlan.h"
#include <gtest/gtest.h>

// Random sessions of everything a host, a user, the panel, the instrument and the machine do on
// the way to the instrument (Session, SwarmPlan), judged by the four rules of that way alone:
// timing, order, at rest and agreement (TimingRule, HostOrderRule, OrderRule, RestRule,
// AgreementRule), each with the rule's own numbers.
// A seed replays a session exactly as far as the actions go. The set of seeds run by default is
// fixed and short; a fault a seed found is kept as a named test of the rule it broke
// (SessionRulesTest.cpp). TAVRIN_SESSION_SEEDS=N runs seeds 1 to N (from
// TAVRIN_SESSION_FIRST_SEED when set), TAVRIN_SESSION_SECONDS=T runs seeds for about T seconds,
// TAVRIN_SESSION_SEED=S replays seed S, and TAVRIN_SESSION_KEEP_GOING=1 plays a session to its
// end, reporting the first failure of every check; a failure prints the line that replays it.

namespace randomSession
{
// The seeds run by default, few enough for every test run, whose plans use every kind of action
// several times over, at every latency set and with the instrument's replies at either speed. The
// sanitizers' builds run the test too, more slowly: fewer seeds there.
#if defined (__SANITIZE_THREAD__) || defined (__SANITIZE_ADDRESS__)
const std::vector<unsigned> defaultSeeds { 3, 4, 13 };
#else
const std::vector<unsigned> defaultSeeds { 3, 4, 8, 12, 13, 16, 19, 20, 24, 26, 38, 40, 41, 49, 52, 60, 63, 68, 82, 84, 94 };
#endif
constexpr int stepsPerSession = 70, stepsBetweenChecks = 12;

long environmentNumber (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? std::atol (value) : 0L;
}

std::vector<unsigned> seedsToRun (double& secondsToRun)
{
    secondsToRun = 0.0;
    if (const auto one = environmentNumber ("TAVRIN_SESSION_SEED"); one > 0)
        return { (unsigned) one };
    const auto first = (unsigned) juce::jmax (1L, environmentNumber ("TAVRIN_SESSION_FIRST_SEED"));
    secondsToRun = (double) environmentNumber ("TAVRIN_SESSION_SECONDS");
    if (secondsToRun <= 0.0 && environmentNumber ("TAVRIN_SESSION_SEEDS") <= 0)
        return defaultSeeds;
    const auto count = secondsToRun > 0.0 ? 1000000L : environmentNumber ("TAVRIN_SESSION_SEEDS");
    std::vector<unsigned> seeds;
    for (long s = 0; s < count; ++s)
        seeds.push_back (first + (unsigned) s);
    return seeds;
}

// The failure with the plan and the steps that led to it; empty when every check held.
std::string runSession (unsigned seed, WorkerPair& workers)
{
    const auto plan = SwarmPlan::forSeed (seed);
    Session session (seed, workers, std::getenv ("TAVRIN_SESSION_KEEP_GOING") != nullptr);
    session.open (plan.setup());
    RandomActions actions (session, plan);
    for (int step = 0; step < stepsPerSession && ! session.stops(); ++step)
    {
        session.atStep (step);
        actions.takeStep();
        session.afterStep();
        if (! session.stops() && step % stepsBetweenChecks == stepsBetweenChecks - 1)
            session.settleAndCheck();
    }
    session.atStep (stepsPerSession);
    const auto failure = session.finish();
    return failure.empty() ? failure : "plan: " + plan.describe() + "\n" + failure;
}
}

TEST (RandomSession, EveryRuleHoldsWhateverTheHostTheUserTheInstrumentAndTheMachineDo)
{
    WorkerPair workers;
    double seconds = 0.0;
    const auto seeds = randomSession::seedsToRun (seconds);
    const auto endMs = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    int run = 0;
    for (auto seed : seeds)
    {
        if (seconds > 0.0 && juce::Time::getMillisecondCounterHiRes() > endMs)
            break;
        ++run;
        if (const auto failure = randomSession::runSession (seed, workers); ! failure.empty())
            ADD_FAILURE() << "seed " << seed << ", " << failure << "replay: TAVRIN_SESSION_SEED=" << seed << " " << program << " --gtest_filter=RandomSession.*";
    }
    std::cout << "[ sessions ] " << run << " seeds from " << (seeds.empty() ? 0 : seeds.front()) << std::endl;
}
