/*
 * Asks the instrument for its identity on a timer until the engine marks it online or the passes
 * run out, then shows the outcome. An online instrument leads through waitForGlobals to
 * checkGlobals, an exhausted pass count to showNotConnected. The engine's online flag and dump
 * counter are polled on the ticks. Painting looks at scanning first, then at notConnected, then at
 * warningLines, so scanning has to be cleared before a result can show.
 */
#include "editor/MIDI_scan.h"
#include "engine/MidiCntrState.h"

namespace
{
const juce::URL hostSettingsPage ("https://www.halvane.com/pro2tavrin/host-settings");

const juce::Colour boxFill (0xee15222a), boxOutline (0xddffffff);

void drawBox (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (boxFill);
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (boxOutline);
    g.drawRoundedRectangle (area, 10.0f, 3.0f);
}

void drawTitle (juce::Graphics& g, const juce::String& title)
{
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ("Arial", 17.0f, juce::Font::bold));
    g.drawSingleLineText (title, 10, 30);
}
}

MIDI_scan::MIDI_scan (MidiCntrState* owner)
    : engine (owner),
      hostSettingsLink ("Host settings", hostSettingsPage)
{
    hostSettingsLink.setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xcc8ed3ff));
    hostSettingsLink.setBounds (350, 10, 150, 24);
    // Added hidden; only showNotConnected reveals it. As a child it takes its own clicks, so
    // following the link does not reach mouseDown and close the box.
    addChildComponent (hostSettingsLink);
}

MIDI_scan::~MIDI_scan()
{
    stopTimer();
}

void MIDI_scan::start (int passes, int requestsEachPass, juce::Rectangle<int> box, int periodMs)
{
    passLimit = passes;
    requestsPerPass = requestsEachPass;
    pass = request = 0;
    boxBounds = box;
    setBounds (boxBounds);
    // The first request goes out at once, ahead of the timer and outside the request count.
    startScan();
    startTimer (periodMs);
}

void MIDI_scan::startScan()
{
    scanning = true;
    engine->sendIdentityRequest();
}

// One step per tick. A pass takes its requests plus one tick that only advances the pass: with 2
// passes of 3 requests, eight ticks send six requests, and the ninth reports no connection. The
// online flag is tested first, so an answer still counts when the passes are already used up.
void MIDI_scan::timerCallback()
{
    if (engine->instrumentOnline)
    {
        if (waitForGlobals())
            return;
        stopTimer();
        checkGlobals();
    }
    else if (pass >= passLimit)
    {
        stopTimer();
        showNotConnected();
    }
    else if (request < requestsPerPass)
    {
        scanning = true;
        engine->sendIdentityRequest();
        ++request;
    }
    else
    {
        request = 0;
        ++pass;
    }
}

// The instrument has answered: its global parameters are asked for once, and the check waits
// for them as long as it would have waited for the answer. True while it is still waiting.
bool MIDI_scan::waitForGlobals()
{
    if (! globalsRequested)
    {
        globalsRequested = true;
        // Read before the request is sent, so that even an immediate reply changes the count and
        // is recognised as new.
        globalDumpsBeforeRequest = engine->globalDumpCount;
        // The same number of ticks as the passes take: 2 passes of 3 requests give 2 * (3 + 1) =
        // 8. At least 1, so the countdown starts from a positive number.
        globalsTicksLeft = juce::jmax (1, passLimit * (requestsPerPass + 1));
        engine->sendDumpRequest (MidiCntrState::DUMP_REQUEST_GLOBALS, 0, 0);
        return true;
    }
    // The countdown runs only while the dump count is unchanged. Both a new dump and the last tick
    // return false; checkGlobals tells them apart by comparing the count again.
    return engine->globalDumpCount == globalDumpsBeforeRequest && --globalsTicksLeft > 0;
}

void MIDI_scan::showNotConnected()
{
    hostSettingsLink.setVisible (true);
    scanning = false;
    notConnected = true;
    setBounds (boxBounds);
    repaint();
}

// Judges only the globals of a dump that arrived after the request, and of those only the
// bytes it held: with nothing received there is nothing to warn about.
void MIDI_scan::checkGlobals()
{
    controllersWrong = sendWrong = receiveWrong = false;
    warningLines.clear();
    scanning = false;

    // Zero after a timeout, which leaves all three values below empty, so the check ends without
    // warnings.
    const int received = globalsRequested && engine->globalDumpCount != globalDumpsBeforeRequest ? engine->globalDumpSize.load() : 0;
    auto global = [this, received] (int index) -> std::optional<int>
    {
        // A short dump is judged as far as it reaches: with 6 bytes, index 5 is read while 6 and 7
        // stay empty.
        if (index >= received)
            return std::nullopt;
        // Held for the read of a single byte, since the engine's global block is shared.
        const EngineLock::ScopedLockType sl (engine->lock);
        return (int) static_cast<const juce::int8*> (engine->globals.getData())[index];
    };

    // Controllers must be on; parameters must go out as NRPN (0); they must be received as
    // NRPN, which both "All" (0) and "NRPN only" (1) do.
    const auto controllers = global (GLOBAL_CONTROLLERS);
    const auto send = global (GLOBAL_PARAM_SEND);
    const auto receive = global (GLOBAL_PARAM_RECEIVE);
    controllersWrong = controllers.has_value() && *controllers != 1;
    sendWrong = send.has_value() && *send != 0;
    receiveWrong = receive.has_value() && *receive != 0 && *receive != 1;

    if (controllersWrong) warningLines.add ("- MIDI Controller Send/Receive = ON");
    if (sendWrong)        warningLines.add ("- Parameter send = NRPN");
    if (receiveWrong)     warningLines.add ("- Parameter Receive = ALL");

    // Reached with correct settings and also when no dump arrived; either way the listener is told
    // that the check is over.
    if (warningLines.isEmpty())
    {
        stopTimer();
        sendChangeMessage();
        return;
    }

    // Room for the heading plus 20 pixels a line: three warnings give 110, with the last baseline
    // at 90. Painting takes its size from boxBounds, so the component's bounds must follow it.
    boxBounds.setHeight (20 * warningLines.size() + 50);
    setBounds (boxBounds);
    repaint();
}

void MIDI_scan::mouseDown (const juce::MouseEvent&)
{
    stopTimer();
    // Asynchronous, so a listener may destroy this component in response: the handler has returned
    // by then.
    sendChangeMessage();
}

void MIDI_scan::paint (juce::Graphics& g)
{
    const auto w = (float) boxBounds.getWidth(), h = (float) boxBounds.getHeight();
    const juce::Rectangle<float> box (1.0f, 1.0f, w - 2.0f, h - 2.0f);

    if (scanning)
    {
        // The fill is translucent, so the top strip, covered again by the full box, looks denser
        // than the rest.
        drawBox (g, { 1.0f, 1.0f, w - 2.0f, 30.0f });
        drawBox (g, box);
        drawTitle (g, "Scanning...");
    }
    else if (notConnected)
    {
        drawBox (g, box);
        drawTitle (g, "NOT CONNECTED!");
        g.setFont (juce::Font ("Arial", 15.0f, juce::Font::plain));
        g.drawSingleLineText ("- Check USB/MIDI cables.", 30, 55);
        g.drawSingleLineText ("- Pro 2 global setting: SYSEX send/receive should be set to ON.", 30, 75);
    }
    else if (! warningLines.isEmpty())
    {
        drawBox (g, box);
        drawTitle (g, "WARNING!");
        g.setFont (juce::Font ("Arial", 14.0f, juce::Font::plain));
        g.drawSingleLineText ("Pro 2 Global settings should be set MANUALLY as follows:", 100, 30);
        for (int i = 0; i < warningLines.size(); ++i)
            g.drawSingleLineText (warningLines[i], 120, 50 + 20 * i);
    }
}
