#pragma once

#include <set>
#include <string>

namespace randomSession
{
// What the checks of a session found. Each check's text starts with the rule it holds the
// plug-in to ("rule 4 (agreement): ..."), then says what it checks, a colon, and what it saw.
// The first failure ends the session, unless it keeps going: then the first failure of every
// check (its text up to that colon) is kept.
class Verdict
{
public:
    explicit Verdict (bool keepGoingAfterAFailure) : keepGoing (keepGoingAfterAFailure) {}

    void atStep (int step) { stepNumber = step; }

    void expect (bool condition, const std::string& what)
    {
        if (condition || (failed() && ! keepGoing))
            return;
        if (checksFailed.insert (checkOf (what)).second)
            failures += "step " + std::to_string (stepNumber) + ": " + what + "\n";
    }

    bool failed() const { return ! failures.empty(); }
    // The check (its text up to the colon) failed already: a check that waits for its condition
    // need not wait again.
    bool failedBefore (const std::string& check) const { return checksFailed.count (check) != 0; }
    // The session stops playing: it failed, and does not keep going.
    bool stops() const { return failed() && ! keepGoing; }
    const std::string& text() const { return failures; }

private:
    // The rule and the check's own text, up to the colon after the rule's name.
    static std::string checkOf (const std::string& what)
    {
        const auto ruleEnd = what.find ("): ");
        return what.substr (0, what.find (':', ruleEnd == std::string::npos ? 0 : ruleEnd + 3));
    }

    const bool keepGoing;
    int stepNumber = -1;
    std::string failures;
    std::set<std::string> checksFailed;
};
}
