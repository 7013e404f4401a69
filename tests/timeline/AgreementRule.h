#pragma once

#include "tests/timeline/SessionAccess.h"
#include "tests/timeline/Verdict.h"
#include <map>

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
// nothing), an edit of the other instrument's.
class AgreementRule
{
public:
    AgreementRule (Verdict& v, SessionAccess& plugInsInside, juce::AudioProcessor& plugIn) : verdict (v), access (plugInsInside), host (plugIn) {}

    // What reached the instrument of port (noPort: none) from the plug-in: reached is false
    // where the instrument could not take it (another channel).
    void selectionSent (int port, bool reached);
    void editSent (int port, bool reached);
    void dumpSent (int port);
    // What the plug-in took from instrument i.
    void instrumentChose (int i);
    void instrumentEdited (int i);
    // The plug-in takes instrument i's edit buffer (its dump, or its answer to a request).
    void instrumentTold (int i);
    // The output left port i: what was in flight went to the next one, and A may not have it.
    void portLeft (int i);
    void openedInStep (int i, bool program, bool edits);
    // The host replaced the edit buffer without sending it; or the session lost track.
    void editBufferReplacedByHost();
    void allOutOfStep();

    // A value of the host's or an edit of the panel's: it holds until something taken after it
    // replaces the edit buffer or changes its parameter. sent: its NRPN went out (else the plug-in
    // held the value already), to port, where reached says whether the instrument took it. After
    // instrument A chose a program or told its edit buffer, until the next check, the plug-in may
    // take that after the value: the value holds only where it lands on A after A's message.
    void valueSet (int parameter, int value, const std::string& by, bool sent, int port, bool reached);
    void parameterChangedElsewhere (int parameter) { expected.erase (parameter); }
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

    Verdict& verdict;
    SessionAccess& access;
    juce::AudioProcessor& host;
    bool programInStep[2] { false, false }, editsInStep[2] { false, false };
    std::map<int, Expected> expected;
    bool instrumentsMessageInFlight = false;
};
}
