/*
 * Runs the settings overlay: port menus, check boxes and OK end in report(), which stores a code
 * and a value and sends a change message for the owner to read them. The SysEx size goes straight
 * to the engine's ports instead. GLOBALS swaps the instructions for a Global_Container, which is
 * deleted by closeGlobals(), directly or from this component's one-shot timer. A second timer,
 * statusRefresh, rebuilds the status line from the stored text and the engine's notices. layout()
 * places the children and makes the overlay visible; the port boxes are painted here, not
 * components.
 */
#include "editor/MIDI_Setup.h"
#include "engine/MidiCntrState.h"
#include "model/ui/PopupMenuPresenter.h"

namespace
{
const juce::Rectangle<int> inPortBox { 60, 60, 290, 24 }, outPortBox { 60, 110, 290, 24 };
// One pixel inside the left and top border: x 61 to 349 and y 61 to 83 react for the input port,
// while the drawn box starts at 60, 60.
const juce::Rectangle<int> inPortClick { 61, 61, 289, 23 }, outPortClick { 61, 111, 289, 23 };

const char* const instructions =
    "Pro 2 Global Settings should be set manually as follows:\n\n"
    "MIDI Channel = ALL\nMIDI Param Send = NRPN\nMIDI Param Receive = NRPN\nMIDI Controller Enable = ON\n"
    "MIDI SysEx Enable = ON\nMIDI SysEx Cable = USB or MIDI depending on connection\n"
    "MIDI Out Select = USB or MIDI depending on connection\n";

void paintRoundedBox (juce::Graphics& g, juce::Rectangle<float> box)
{
    g.setColour (juce::Colour (0xdd15222a));
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (juce::Colour (0xdd457089));
    g.drawRoundedRectangle (box, 10.0f, 3.0f);
}
} // namespace

MIDI_Setup::MIDI_Setup (MidiCntrState& owner)
    : engine (owner)
{
    sysexSizeLabel.setup ("", "Arial", 12.0f);
    showSysexSizeText();
    sysexSizeLabel.setBackground (juce::Colour (0xff000000), juce::Colour (0xff9f9f9f));
    sysexSizeLabel.setBounds (180, 152, 100, 16);
    sysexSizeLabel.addChangeListener (this);
    addAndMakeVisible (sysexSizeLabel);

    for (auto* button : { &okButton, &globalsButton })
    {
        button->setup (0, 0, 74, 18, false);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    statusLabel.setup (statusText, "Arial", 13.0f);
    addAndMakeVisible (statusLabel);
    // Ticks twice a second, since the count and the save notice can change without a call to this
    // component. The lambda holds a bare this, so the destructor stops the timer first.
    statusRefresh.onTick = [this] { showStatus(); };
    statusRefresh.startTimer (500);

    addCheckBox (clockCheck, "Clock ON/OFF", 14.0f);
    addCheckBox (programChangeCheck, "Control Program Change with Automation", 13.0f);
    addCheckBox (thruHostToOutCheck, "THRU: Host -> MIDI Out Port", 13.0f);
    addCheckBox (thruInToHostCheck, "THRU: MIDI In Port -> Host", 13.0f);

    glbLabel.setText (instructions, juce::dontSendNotification);
    glbLabel.setFont (juce::Font ("Arial", 14.0f, juce::Font::plain));
    glbLabel.setJustificationType (juce::Justification::centredLeft);
    glbLabel.setEditable (false);
    glbLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    glbLabel.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    glbLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (glbLabel);

    addAndMakeVisible (latencyBlock);

    // Invisible and deaf to clicks, the anchors only give the port menus a component to open at;
    // the clicks themselves land in mouseDown().
    for (auto* anchor : { &inPortAnchor, &outPortAnchor })
    {
        anchor->setInterceptsMouseClicks (false, false);
        addChildComponent (anchor);
    }
    inPortAnchor.setBounds (inPortBox);
    outPortAnchor.setBounds (outPortBox);

    setSize (750, 250);
}

MIDI_Setup::~MIDI_Setup()
{
    statusRefresh.stopTimer();
    stopTimer();
    // Also takes this component off the window's listener list before the window goes.
    closeGlobals();
}

void MIDI_Setup::addCheckBox (Check_But& box, const juce::String& caption, float fontSize)
{
    box.setup (caption, 0, 300, fontSize);
    box.addChangeListener (this);
    addAndMakeVisible (box);
}

void MIDI_Setup::setPortLists (const juce::StringArray& inputs, const juce::StringArray& outputs)
{
    // NONE takes index 0, so the first real port is 1 and a list with no ports still has one name.
    // The selected indices are left as they are.
    inputNames = juce::StringArray ("NONE");
    inputNames.addArray (inputs);
    outputNames = juce::StringArray ("NONE");
    outputNames.addArray (outputs);
}

void MIDI_Setup::layout (int width, int height)
{
    statusLabel.setBounds (40, 30, 740, 14);  // the box's width: room for an unsaved file after the status
    glbLabel.setBounds (50, 310, 730, 160);
    okButton.setBounds (690, 240, 74, 18);
    globalsButton.setBounds (690, 200, 74, 18);
    clockCheck.setBounds (60, 220, 300, 18);
    programChangeCheck.setBounds (390, 60, 300, 18);
    thruInToHostCheck.setBounds (390, 84, 300, 18);
    thruHostToOutCheck.setBounds (390, 108, 300, 18);
    latencyBlock.setBounds (373, 184, 300, 80);
    latencyBlock.setVisible (true);
    setBounds (0, 0, width, height);
    setVisible (true);
}

void MIDI_Setup::setStatusText (const juce::String& text)
{
    // Only the plain text is stored; showStatus() appends the notices to a copy, so they never
    // pile up from one tick to the next.
    statusText = text;
    showStatus();
}

// Messages given up while the instrument's output did not keep up (see MidiOutputSender): the
// user learns why a note or a change may not have reached the instrument. A settings or port
// file that could not be saved is told until a later save of it succeeds.
void MIDI_Setup::showStatus()
{
    const auto givenUp = engine.getMessagesGivenUp();
    auto text = givenUp == 0 ? statusText : statusText + "   OUT BUSY: " + juce::String (givenUp) + " not sent";
    if (const auto unsaved = engine.getSaveFailureNotice(); unsaved.isNotEmpty())
        text << "   " << unsaved;
    // With 3 messages given up, a status of Ready is followed by OUT BUSY: 3 not sent. An
    // unchanged text is not set again at each tick.
    if (text != statusLabel.getText())
        statusLabel.setText (text);
}

void MIDI_Setup::report (int newCode, int newValue)
{
    // Code and value come before the message because it carries no data. JUCE delivers it later
    // and merges pending ones, so of two reports in quick succession the listeners see the last.
    code = newCode;
    value = newValue;
    sendChangeMessage();
}

//==============================================================================
void MIDI_Setup::showPortMenu (int portCode)
{
    const bool isInput = portCode == MIDISETUP_INPUT_PORT;
    const auto& names = isInput ? inputNames : outputNames;
    if (names.size() < 2)
        return;

    juce::PopupMenu menu;
    // Menu ids start at 1 because JUCE returns 0 for a dismissed menu. Result 1 is therefore NONE,
    // stored as 0, and result 3 is the second real port, stored as 2.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 1, names[i]);

    // The answer may come after this component is gone; the SafePointer is then null and the
    // result is dropped.
    juce::Component::SafePointer<MIDI_Setup> self (this);
    PopupMenuPresenter::show (std::move (menu), isInput ? &inPortAnchor : &outPortAnchor, [self, portCode, isInput] (int result)
    {
        if (self == nullptr || result < 1)
            return;
        (isInput ? self->selectedInput : self->selectedOutput) = result - 1;
        self->report (portCode, result - 1);
    });
}

void MIDI_Setup::showSysexSizeMenu (HlvLabel& label)
{
    juce::PopupMenu menu;
    menu.addItem (1, "256");
    menu.addItem (2, "SySex Size");

    juce::Component::SafePointer<MIDI_Setup> self (this);
    PopupMenuPresenter::show (std::move (menu), &label, [self] (int result)
    {
        if (self == nullptr)
            return;
        // 256 is stored as 0 and the other entry as 1; a dismissed menu leaves the option alone.
        if (result > 0)
            self->engine.ports->sysexSizeOption = result - 1;
        self->showSysexSizeText();
    });
}

void MIDI_Setup::showSysexSizeText()
{
    sysexSizeLabel.setText (engine.ports->sysexSizeOption.load() != 0 ? "SySex Size" : "256");
}

//==============================================================================
void MIDI_Setup::toggleGlobals()
{
    if (globalsOpen)
    {
        closeGlobals();
        return;
    }

    engine.sendIdentityRequest();
    globalsOpen = true;
    // The instructions lie where the window goes, y 310 to 470 against 285 to 635. Hiding the
    // label also drops its rounded box, since paint() draws that only while the label is visible.
    glbLabel.setVisible (false);
    globalWindow = std::make_unique<Global_Container> (engine);
    addAndMakeVisible (*globalWindow);
    globalWindow->setBounds (38, 285, 750, 350);
    globalWindow->addListener (this);
    globalWindow->setAlwaysOnTop (true);
    repaint();
}

void MIDI_Setup::closeGlobals()
{
    // A close box click followed by GLOBALS leaves the deferred close pending: it must not
    // close the window a second time, nor a window opened again meanwhile.
    stopTimer();
    if (globalWindow == nullptr)
        return;

    globalsOpen = false;
    globalWindow->removeListener (this);
    globalWindow.reset();
    glbLabel.setVisible (true);
    repaint();
}

void MIDI_Setup::globalMessage (int globalCode, int)
{
    // The window is deleted later, from the timer, never inside its own mouse handler.
    if (globalCode == GLOBALS_CLOSE)
        startTimer (100);
}

void MIDI_Setup::timerCallback()
{
    stopTimer();
    closeGlobals();
}

//==============================================================================
void MIDI_Setup::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The size label sends its change message as a request for the menu; nothing is reported to
    // the owner for it.
    if (source == &sysexSizeLabel)
    {
        showSysexSizeMenu (sysexSizeLabel);
        return;
    }

    const std::pair<Check_But*, int> boxes[] = { { &clockCheck, MIDISETUP_CLOCK },
                                                 { &programChangeCheck, MIDISETUP_PROGRAM_CHANGE },
                                                 { &thruHostToOutCheck, MIDISETUP_THRU_HOST_TO_OUT },
                                                 { &thruInToHostCheck, MIDISETUP_THRU_IN_TO_HOST } };
    for (const auto& [box, boxCode] : boxes)
        if (source == box)
            report (boxCode, box->isOn ? 1 : 0);
}

void MIDI_Setup::hlvButClicked (HlvBut* button)
{
    // OK has no value of its own and repeats the one from the last report.
    if (button == &okButton)
        report (MIDISETUP_OK, value);
    else if (button == &globalsButton)
        toggleGlobals();
}

void MIDI_Setup::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (inPortClick.contains (p))
        showPortMenu (MIDISETUP_INPUT_PORT);
    else if (outPortClick.contains (p))
        showPortMenu (MIDISETUP_OUTPUT_PORT);
}

//==============================================================================
void MIDI_Setup::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x88000000));
    if (glbLabel.isVisible())
        paintRoundedBox (g, { 40.0f, 310.0f, 749.0f, 160.0f });
    paintRoundedBox (g, { 40.0f, 20.0f, 749.0f, 250.0f });

    g.setColour (juce::Colour (0xfff3f3f3));
    g.setFont (juce::Font ("Arial", 14.0f, juce::Font::plain));
    g.drawSingleLineText ("SysEx Buffer Size:", 60, 164);
    g.setColour (juce::Colour (0xff888888));
    g.setFont (juce::Font ("Arial", 12.0f, juce::Font::plain));
    g.drawSingleLineText ("Change only if receiving causes an error (Receiving SysEx).", 60, 184);

    // The captions are drawn on this component's own surface, so a hidden box has to be skipped by
    // hand or its caption would stay.
    for (auto* box : { &clockCheck, &thruHostToOutCheck, &thruInToHostCheck, &programChangeCheck })
        if (box->isVisible())
            box->paintCaption (g);

    paintInPortBox (g);
    paintOutPortBox (g);
}

// The stored index picks the name; one beyond a list that has become shorter gives an empty string
// from StringArray, so the box is painted without a name.
void MIDI_Setup::paintInPortBox (juce::Graphics& g)  { paintPortBox (g, inPortBox.getY(), inputNames[selectedInput], inputOpen); }
void MIDI_Setup::paintOutPortBox (juce::Graphics& g) { paintPortBox (g, outPortBox.getY(), outputNames[selectedOutput], outputOpen); }

void MIDI_Setup::paintPortBox (juce::Graphics& g, int y, const juce::String& name, bool open)
{
    const juce::Rectangle<int> box (60, y, 290, 24);
    g.setColour (juce::Colour (0xff282626));
    g.fillRect (box);
    g.setColour (juce::Colour (0xfffbffff));
    g.drawRect (box, 1);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ("Arial", 14.0f, juce::Font::plain));
    g.drawSingleLineText (name, 64, y + 16);

    // Eight pixels high in a box of 24, so y + 8 centres the lamp; it is red while the port is
    // open.
    const juce::Rectangle<float> led (330.0f, (float) y + 8.0f, 10.0f, 8.0f);
    g.setColour (juce::Colour (open ? 0xffff0000 : 0xff432d24));
    g.fillRect (led);
    g.setColour (juce::Colour (open ? 0xff432d24 : 0xff000000));
    g.drawRoundedRectangle (led, 2.0f, 1.0f);
}
