/*
 * Keeps a model of which of two instruments should agree with the plug-in, and tests it against
 * the real state at each check. The event methods only move flags, times and expected values, so
 * they must be called in the order things happened: valueSet, for one, judges a value by the flags
 * as they stand. check() then reads the plug-in, host and instrument, and reports to the verdict.
 * In-step flags, expected values and unreached edits carry over from check to check, while the
 * marks for messages still on their way end there.
 */
#include "tests/timeline/AgreementRule.h"
#include "model/ParameterTable.h"
#include "tests/common/MidiBytes.h"

// The index-based parameter API is what hosts call through JUCE's clients.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace randomSession
{
void AgreementRule::selectionSent (int port, bool reached, double atMs)
{
    if (port != noPort)
    {
        sentAt (port, atMs);
        // Overwritten by each selection, so a later one that reaches the instrument lifts the mark
        // of one that did not.
        unreachedSelectionSinceCheck[port] = ! reached;
    }
    // One instrument at most is in step afterwards: the other has not heard of the new program,
    // and without a port or a landing neither has.
    for (int i = 0; i < 2; ++i)
        programInStep[i] = editsInStep[i] = i == port && reached;
    if (port != noPort && reached)
        inStepFromThePlugIn (port);
}

void AgreementRule::sentAt (int i, double atMs)
{
    lastSelectionMs[i] = atMs;
    sentSinceCheck[i] = true;
    // What goes out now carries the present edit buffer, so an earlier replacement by the host no
    // longer matters to a message that crosses it.
    replacedBehindWhatWasSent[i] = false;
}

void AgreementRule::inStepFromThePlugIn (int i)
{
    unreachedEdits[i].clear();
    excused[i].clear();
}

// An edit that lands leaves its instrument's flag as it was and never sets it, since one byte
// cannot mend a buffer that already differs.
void AgreementRule::editSent (int port, bool reached)
{
    for (int i = 0; i < 2; ++i)
        if (i != port || ! reached)
            editsInStep[i] = false;
}

// A dump brings edit bytes but no program choice, so programInStep stays as it is.
void AgreementRule::dumpSent (int port, double atMs)
{
    if (port != noPort)
    {
        sentAt (port, atMs);
        editsInStep[port] = true;
        inStepFromThePlugIn (port);
    }
}

void AgreementRule::instrumentChose (int i, double sinceMs)
{
    instrumentsMessageInFlight = true;
    // Where a selection the instrument could not take is pending, the plug-in stays on that one
    // and the two programs part. The edit buffer can agree only if the program does.
    programInStep[i] = ! unreachedSelectionSinceCheck[i];
    editsInStep[i] = programInStep[i] && ! replacedBehindWhatWasSent[i];
    programInStep[1 - i] = editsInStep[1 - i] = false;
    excuseUnreachedEdits (i, sinceMs);
}

// The plug-in keeps its edits that may land after the instrument's message over what it told,
// those it could not take too.
void AgreementRule::excuseUnreachedEdits (int i, double sinceMs)
{
    // Built afresh for each message, so bytes excused for an earlier one are compared again unless
    // they still qualify.
    excused[i].clear();
    for (const auto& [parameter, takenMs] : unreachedEdits[i])
        if (takenMs + longestLandingMs >= sinceMs)
            excused[i].insert (parameter);
}

void AgreementRule::instrumentEdited (int i) { editsInStep[1 - i] = false; }

// The values A does not have no longer hold.
void AgreementRule::instrumentTold (int i, double sinceMs, bool unprompted)
{
    instrumentsMessageInFlight = true;
    // An answer to a request counts whatever was sent before. An unprompted dump counts only if
    // the last selection must have landed earlier: one sent at 1000 lands by 4000, so a dump dated
    // 4000 leaves the instrument out of step and one dated 4001 does not.
    editsInStep[i] = (! unprompted || lastSelectionMs[i] + longestLandingMs < sinceMs) && ! replacedBehindWhatWasSent[i];
    excuseUnreachedEdits (i, sinceMs);
    editsInStep[1 - i] = false;
    for (auto e = expected.begin(); e != expected.end();)
        e = e->second.onInstrumentA ? std::next (e) : expected.erase (e);
}

void AgreementRule::portLeft (int i, int next)
{
    if (i != noPort)
        programInStep[i] = editsInStep[i] = false;
    // The next output inherits the unreached edits, each with the later of the two times, which
    // keeps it excusable for longest.
    if (i != noPort && next != noPort && next != i)
        for (const auto& [parameter, takenMs] : unreachedEdits[i])
            unreachedEdits[next][parameter] = std::max (unreachedEdits[next][parameter], takenMs);
    for (auto e = expected.begin(); e != expected.end();)
    {
        e->second.onInstrumentA = false;
        // With a message of the instrument's pending, a value no longer known to be on A could be
        // overwritten at any moment, so it is dropped. Otherwise it stays expected until
        // instrumentTold removes it.
        e = instrumentsMessageInFlight ? expected.erase (e) : std::next (e);
    }
}

void AgreementRule::openedInStep (int i, bool program, bool edits)
{
    programInStep[i] = program;
    editsInStep[i] = edits;
}

void AgreementRule::editBufferReplacedByHost()
{
    for (int i = 0; i < 2; ++i)
    {
        editsInStep[i] = false;
        // Stays set through further replacements until something new is sent or the check ends the
        // period.
        replacedBehindWhatWasSent[i] = replacedBehindWhatWasSent[i] || sentSinceCheck[i];
    }
}

void AgreementRule::allOutOfStep()
{
    for (int i = 0; i < 2; ++i)
        programInStep[i] = editsInStep[i] = false;
}

void AgreementRule::valueSet (int parameter, int value, const std::string& by, bool sent, int port, bool reached, double atMs, bool heldByA)
{
    if (sent && port != noPort)
    {
        if (reached)
        {
            unreachedEdits[port].erase (parameter);
            excused[port].erase (parameter);
        }
        else
            unreachedEdits[port][parameter] = atMs;
    }
    // A value equal to the one in use does nothing: A has it only where A holds it already. While
    // A's message is on its way, being in step means being so once the plug-in takes it.
    const bool onA = sent ? port == instrumentA && reached : editsInStep[instrumentA] && (! instrumentsMessageInFlight || heldByA);
    // Here the pending message may replace the value, so nothing can be expected of this
    // parameter, and an older expectation for it is out of date too.
    if (instrumentsMessageInFlight && ! onA)
        expected.erase (parameter);
    else
        expected[parameter] = { value, by, onA };
}

// A non-null instrument needs a real port, since port indexes the arrays. The marks are cleared
// last because they describe only what was on its way before this check.
void AgreementRule::check (int port, const SimulatedInstrument* instrument)
{
    const auto plugIn = access.editBuffer();
    const auto location = access.location();
    checkHostReadBack (plugIn, location);
    if (instrument != nullptr)
        checkInstrument (port, *instrument, plugIn, location);
    checkValuesHold (plugIn);
    instrumentsMessageInFlight = false;
    for (int i = 0; i < 2; ++i)
        sentSinceCheck[i] = replacedBehindWhatWasSent[i] = unreachedSelectionSinceCheck[i] = false;
}

int AgreementRule::readBack (int parameter)
{
    // The host holds a fraction of the maximum: 64 of 127 comes back as about 0.504, and rounding,
    // unlike truncating, makes it 64 again despite float error.
    return (int) std::lround (host.getParameter (access.hostIndexOf (parameter)) * (float) access.maximumOf (parameter));
}

// Every edit byte the host has a parameter for, and the program location.
void AgreementRule::checkHostReadBack (const juce::Array<juce::uint8>& plugIn, Location location)
{
    std::string differing;
    int count = 0;
    for (int parameter = 0; parameter < plugIn.size(); ++parameter)
    {
        const auto maximum = access.maximumOf (parameter);
        if (maximum <= 0 || access.hostIndexOf (parameter) < 0 || access.hostIndexOf (parameter) >= host.getNumParameters())
            continue;
        // count++ runs only for a differing byte, so six differences give a count of six but only
        // the first four are listed.
        if (const auto read = readBack (parameter); read != std::min ((int) plugIn[parameter], maximum) && count++ < 4)
            differing += " parameter " + std::to_string (parameter) + ": plug-in " + std::to_string (plugIn[parameter]) + ", host " + std::to_string (read) + ";";
    }
    verdict.expect (count == 0, "rule 4 (agreement): the host reads back other values than the plug-in holds:" + differing + " (" + std::to_string (count) + " in all)");
    const auto program = readBack (PARAM_PROGRAM_NUMBER);
    verdict.expect (program == location.index(), "rule 4 (agreement): the host reads back another program than the plug-in holds: plug-in " + location.text()
                                                     + ", host " + Location::ofIndex (program).text());
}

void AgreementRule::checkInstrument (int port, const SimulatedInstrument& instrument, const juce::Array<juce::uint8>& plugIn, Location location)
{
    const Location onInstrument { instrument.getCurrentBank(), instrument.getCurrentProgram() };
    if (programInStep[port])
        verdict.expect (onInstrument == location, "rule 4 (agreement): the instrument holds another program than the plug-in: " + portName (port) + " on "
                                                      + onInstrument.text() + ", the plug-in on " + location.text());
    if (editsInStep[port])
    {
        auto edits = instrument.getEditBuffer();
        // Excused bytes are overwritten in the copy with the plug-in's own, so they compare equal
        // while the rest are still tested.
        for (const auto parameter : excused[port])
            edits.set (parameter, plugIn[parameter]);
        verdict.expect (edits == plugIn, "rule 4 (agreement): the instrument's edit buffer differs from the plug-in's: " + portName (port) + ": "
                                             + differingBytes (edits, plugIn).toStdString());
    }
}

void AgreementRule::checkValuesHold (const juce::Array<juce::uint8>& plugIn)
{
    for (const auto& [parameter, e] : expected)
    {
        const auto held = std::min ((int) plugIn[parameter], access.maximumOf (parameter));
        const auto read = readBack (parameter);
        verdict.expect (held == e.value && read == e.value, "rule 4 (agreement): a value does not hold on the program chosen before it: parameter "
                                                                + std::to_string (parameter) + " set to " + std::to_string (e.value) + " by " + e.by
                                                                + "; the plug-in holds " + std::to_string (held) + ", the host reads back " + std::to_string (read));
    }
}
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
