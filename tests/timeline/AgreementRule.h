#pragma once

#include "tests/timeline/SessionAccess.h"
#include "tests/timeline/Verdict.h"
#include <map>
#include <set>

namespace randomSession
{
// Rule 4 (agreement), from the rule: once delivered (the output has delivered everything and the
// plug-in has taken everything it received), the plug-in, the instrument and what the host reads
// back hold the same program (bank and slot) and every edit byte, also when the plug-in's and
// the instrument's choices cross on the wire or a value lands on the instrument after it told
// its edit buffer. A value the host sets holds on the program the host chose before it, as does
// an edit of the panel's (a bypass between changes nothing).
//
// An instrument is in step with the plug-in from a selection or dump that reached it, or its own
// choice or edit the plug-in took; it falls out of step where by design it cannot follow: an edit
// sent while another output (or none) is chosen or on a channel it does not listen to, a host
// state restore or a choice from the host's program list (which replace the edit buffer and send
// nothing), an edit of the other instrument's. An edit the instrument could not take (another
// channel) that the plug-in may count as landing after the instrument began telling its edit
// buffer is the plug-in's, not the instrument's, until the plug-in sends that byte again.
class AgreementRule
{
public:
    AgreementRule (Verdict& v, SessionAccess& plugInsInside, juce::AudioProcessor& plugIn) : verdict (v), access (plugInsInside), host (plugIn) {}

    // What reached the instrument of port (noPort: none) from the plug-in: reached is false
    // where the instrument could not take it (another channel).
    void selectionSent (int port, bool reached, double atMs);
    void editSent (int port, bool reached);
    void dumpSent (int port, double atMs);
    // What the plug-in took from instrument i: its choice arrived at sinceMs.
    void instrumentChose (int i, double sinceMs);
    void instrumentEdited (int i);
    // The plug-in takes instrument i's edit buffer (its dump, or its answer to a request), in which
    // every edit that landed before sinceMs (on the instrument's clock) is. An unprompted dump is
    // dated by its time on a DIN wire, however fast the link: where a selection or dump of the
    // plug-in's may have landed after that, the plug-in keeps its own edit buffer over it.
    void instrumentTold (int i, double sinceMs, bool unprompted);
    // The output left port i for next: what was in flight went to the next one, and A may not have
    // it; an edit the instrument left could not take (another channel), the next cannot either.
    void portLeft (int i, int next);
    void openedInStep (int i, bool program, bool edits);
    // The host replaced the edit buffer without sending it; or the session lost track. A selection
    // or dump of the plug-in's sent before and still on its way carries the edit buffer replaced:
    // where the instrument's choice or dump crosses it, the instrument ends on what it carried.
    void editBufferReplacedByHost();
    void allOutOfStep();

    // A value of the host's or an edit of the panel's: it holds until something taken after it
    // replaces the edit buffer or changes its parameter. sent: its NRPN went out (else the plug-in
    // held the value already), to port, where reached says whether the instrument took it. After
    // instrument A chose a program or told its edit buffer, until the next check, the plug-in may
    // take that after the value: the value holds only where it lands on A after A's message.
    // heldByA: A's edit buffer holds the value as it is set.
    void valueSet (int parameter, int value, const std::string& by, bool sent, int port, bool reached, double atMs, bool heldByA);
    void parameterChangedElsewhere (int parameter) { expected.erase (parameter); }
    // Instrument A chose a program or told its edit buffer since the last check: the plug-in may
    // take that at any moment until then.
    bool instrumentsMessageMayBeTaken() const { return instrumentsMessageInFlight; }
    void editBufferReplaced() { expected.clear(); }

    // Once delivered; instrument: the output's (nullptr: none is open). A new check's time begins.
    void check (int port, const SimulatedInstrument* instrument);

private:
    // A value holds also where the plug-in takes instrument A's edit buffer, if A has it.
    struct Expected { int value; std::string by; bool onInstrumentA; };

    void checkHostReadBack (const juce::Array<juce::uint8>& plugIn, Location location);
    void checkInstrument (int port, const SimulatedInstrument& instrument, const juce::Array<juce::uint8>& plugIn, Location location);
    void checkValuesHold (const juce::Array<juce::uint8>& plugIn);
    int readBack (int parameter);

    // The most an edit taken lands after it: the longest latency the setting allows, and the time
    // a wait for the engine's lock is gone in.
    static constexpr double longestLandingMs = 1000.0 + 2000.0;

    void inStepFromThePlugIn (int i);
    void excuseUnreachedEdits (int i, double sinceMs);
    void sentAt (int i, double atMs);

    Verdict& verdict;
    SessionAccess& access;
    juce::AudioProcessor& host;
    bool programInStep[2] { false, false }, editsInStep[2] { false, false };
    std::map<int, Expected> expected;
    bool instrumentsMessageInFlight = false;
    // Per instrument: the edits it could not take, when each was taken; and the bytes not compared
    // since it told its edit buffer.
    std::map<int, double> unreachedEdits[2];
    double lastSelectionMs[2] { -1.0e300, -1.0e300 };  // when the plug-in last sent one to it
    bool sentSinceCheck[2] { false, false }, replacedBehindWhatWasSent[2] { false, false };
    // A selection it could not take (another channel) on its way: the plug-in, which cannot know,
    // keeps it over a choice of the instrument's it crosses.
    bool unreachedSelectionSinceCheck[2] { false, false };
    std::set<int> excused[2];
};
}
