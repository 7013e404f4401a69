#include "tests/editor/MidiSetupFixture.h"
#include "editor/MIDI_scan.h"
#include "model/AppDataFiles.h"
#include "model/PortSettingsFile.h"

namespace
{
struct OptionCase
{
    const char* caption;
    Check_But MIDI_Setup::* box;
    std::atomic<bool> MidiCntrState::* flag;
    int settingsByte;
};

const OptionCase optionCases[] = {
    { "Clock ON/OFF", &MIDI_Setup::clockCheck, &MidiCntrState::clockEnabled, 7 },
    { "Control Program Change with Automation", &MIDI_Setup::programChangeCheck, &MidiCntrState::programChangeAutomation, 11 },
    { "THRU: Host -> MIDI Out Port", &MIDI_Setup::thruHostToOutCheck, &MidiCntrState::thruHostToOut, 4 },
    { "THRU: MIDI In Port -> Host", &MIDI_Setup::thruInToHostCheck, &MidiCntrState::thruInToHost, 10 },
};

juce::StringArray readPortFile (const TemporarySettingsFolder& folder)
{
    juce::StringArray settings;
    PortSettingsFile::read (folder.read ("dod2plports.dat"), settings);
    return settings;
}
} // namespace

// Each box drives the setting it names, and no other; its byte reaches the settings file at once.
TEST_F (MidiSetupFixture, EachOptionBoxDrivesTheSettingItNames)
{
    auto& engine = start();
    auto& setup = openOverlay();

    for (const auto& c : optionCases)
    {
        SCOPED_TRACE (c.caption);
        auto& box = setup.*c.box;
        EXPECT_EQ (box.getCaption(), c.caption);
        EXPECT_EQ (box.isOn, (engine.*c.flag).load()) << "the box opens showing its own setting";

        for (const bool wanted : { ! box.isOn, box.isOn })
        {
            bool others[std::size (optionCases)];
            for (size_t i = 0; i < std::size (optionCases); ++i)
                others[i] = engine.*optionCases[i].flag;
            instrument.clearReceived();

            MouseDriver (box).click (5, 5);
            ASSERT_TRUE (waitUntil ([&] { return (engine.*c.flag).load() == wanted; }));
            EXPECT_EQ (engine.settingsBlock.getByte (c.settingsByte), wanted ? 1 : 0);
            EXPECT_EQ ((int) folder.read ("dod2plugst.dat")[c.settingsByte], wanted ? 1 : 0);
            EXPECT_TRUE (instrumentReceived (isIdentityRequest));
            for (size_t i = 0; i < std::size (optionCases); ++i)
            {
                if (optionCases[i].flag != c.flag)
                {
                    EXPECT_EQ ((engine.*optionCases[i].flag).load(), others[i]) << optionCases[i].caption;
                }
            }
        }
    }
}

TEST_F (MidiSetupFixture, PortMenusListTheDevicesAndNoneClosesThePort)
{
    auto& engine = start();
    auto& setup = openOverlay();
    EXPECT_EQ (setup.selectedInput, 1);
    EXPECT_TRUE (setup.inputOpen);

    MouseDriver mouse (setup);
    mouse.click (100, 70);  // the In box
    ASSERT_TRUE (menus.isMenuOpen());
    EXPECT_EQ (menus.getItemTexts(), juce::StringArray ("NONE", "Pro 2"));
    menus.choose ("NONE");
    ASSERT_TRUE (waitUntil ([&] { return ! engine.ports->inputOpen; }));
    EXPECT_EQ (setup.selectedInput, 0);
    EXPECT_FALSE (setup.inputOpen);
    EXPECT_TRUE (engine.ports->outputOpen);

    // A dismissed menu reports nothing.
    setup.code = 0;
    mouse.click (100, 120);  // the Out box
    ASSERT_TRUE (menus.isMenuOpen());
    menus.dismiss();
    EXPECT_FALSE (waitUntil ([&] { return setup.code != 0; }, 200));

    // Presses just outside the boxes open nothing.
    const int shown = menus.getNumMenusShown();
    for (auto p : { juce::Point<float> (60, 70), juce::Point<float> (350, 70), juce::Point<float> (100, 84), juce::Point<float> (100, 110) })
        mouse.click (p.x, p.y);
    EXPECT_EQ (menus.getNumMenusShown(), shown);

    mouse.click (100, 70);
    menus.choose ("Pro 2");
    ASSERT_TRUE (waitUntil ([&] { return engine.ports->inputOpen.load(); }));
    EXPECT_TRUE (setup.inputOpen);
}

TEST_F (MidiSetupFixture, NoDevicesNoPortMenu)
{
    instrument.setConnected (false);
    start();
    auto& setup = openOverlay();
    EXPECT_EQ (setup.inputNames, juce::StringArray ("NONE"));
    MouseDriver (setup).click (100, 70);
    MouseDriver (setup).click (100, 120);
    EXPECT_EQ (menus.getNumMenusShown(), 0);
}

// The port choice made in the overlay is what the next engine opens.
TEST_F (MidiSetupFixture, ChosenPortsAndSysexSizeSurviveARestart)
{
    folder.writePortChoice ("NONE", "NONE");
    auto& engine = start();
    auto& setup = openOverlay();
    EXPECT_EQ (setup.selectedInput, 0);

    MouseDriver mouse (setup);
    mouse.click (100, 70);
    menus.choose ("Pro 2");
    ASSERT_TRUE (waitUntil ([&] { return engine.ports->inputOpen.load(); }));
    mouse.click (100, 120);
    menus.choose ("Pro 2");
    ASSERT_TRUE (waitUntil ([&] { return engine.ports->outputOpen.load(); }));

    MouseDriver (setup.sysexSizeLabel).click (50, 8);
    ASSERT_TRUE (waitUntil ([&] { return menus.isMenuOpen(); }));
    EXPECT_EQ (menus.getItemTexts(), juce::StringArray ("256", "SySex Size"));
    menus.choose ("SySex Size");
    EXPECT_EQ (engine.ports->sysexSizeOption.load(), 1);
    EXPECT_EQ (setup.sysexSizeLabel.getText(), "SySex Size");
    EXPECT_EQ (readPortFile (folder)[PortSettingsFile::sysexOption], "0") << "written only on OK";

    pressOk();
    const auto written = readPortFile (folder);
    EXPECT_EQ (written[PortSettingsFile::inputName], "Pro 2");
    EXPECT_EQ (written[PortSettingsFile::outputName], "Pro 2");
    EXPECT_EQ (written[PortSettingsFile::sysexOption], "1");
    const auto settingsBefore = folder.read ("dod2plugst.dat");

    mainComp.reset();
    processor.reset();
    auto& second = start();
    EXPECT_TRUE (second.ports->inputOpen);
    EXPECT_TRUE (second.ports->outputOpen);
    EXPECT_EQ (second.ports->sysexSizeOption.load(), 1);
    auto& reopened = openOverlay();
    EXPECT_EQ (reopened.sysexSizeLabel.getText(), "SySex Size");
    EXPECT_EQ (reopened.selectedInput, 1);
    pressOk();
    EXPECT_EQ (readPortFile (folder), written);
    EXPECT_EQ (folder.read ("dod2plugst.dat"), settingsBefore);
}

TEST_F (MidiSetupFixture, SysexSizeMenuDismissedChangesNothing)
{
    auto& engine = start();
    auto& setup = openOverlay();
    MouseDriver (setup.sysexSizeLabel).click (50, 8);
    ASSERT_TRUE (waitUntil ([&] { return menus.isMenuOpen(); }));
    menus.choose ("256");
    EXPECT_EQ (setup.sysexSizeLabel.getText(), "256");
    MouseDriver (setup.sysexSizeLabel).click (50, 8);
    ASSERT_TRUE (waitUntil ([&] { return menus.isMenuOpen(); }));
    menus.dismiss();
    EXPECT_EQ (engine.ports->sysexSizeOption.load(), 0);
    EXPECT_EQ (setup.sysexSizeLabel.getText(), "256");
}

// A stored port that is not there: the overlay shows it closed, and OK keeps the stored choice.
TEST_F (MidiSetupFixture, StoredPortThatIsGoneIsShownClosedAndKept)
{
    folder.writePortChoice ("Pro 2 USB", "Pro 2 USB");
    start();
    auto& setup = openOverlay();
    EXPECT_EQ (setup.selectedInput, 0);
    EXPECT_FALSE (setup.inputOpen);
    EXPECT_FALSE (setup.outputOpen);
    pressOk();
    EXPECT_EQ (readPortFile (folder)[PortSettingsFile::inputName], "Pro 2 USB");
    EXPECT_EQ (readPortFile (folder)[PortSettingsFile::outputName], "Pro 2 USB");
}

// A device that goes away while the overlay is open: choosing it opens no other device in its
// place, the port shows closed, and the choice is stored as made.
TEST_F (MidiSetupFixture, PortGoneSinceTheListWasShownOpensNoOtherDevice)
{
    folder.writePortChoice ("NONE", "NONE");
    auto& engine = start();
    auto& setup = openOverlay();
    instrument.setPortName ("Another Synth");  // the one device now has another name

    MouseDriver mouse (setup);
    mouse.click (100, 120);
    menus.choose ("Pro 2");
    ASSERT_TRUE (waitUntil ([&] { return setup.code == MIDISETUP_OUTPUT_PORT && mainComp->midiSetup != nullptr; }));
    ASSERT_TRUE (waitUntil ([&] { return engine.portSettings[PortSettingsFile::outputName] == "Pro 2"; }));
    EXPECT_FALSE (engine.ports->outputOpen);
    EXPECT_FALSE (setup.outputOpen);
    EXPECT_EQ (setup.selectedOutput, 1);

    pressOk();
    EXPECT_EQ (readPortFile (folder)[PortSettingsFile::outputName], "Pro 2");
}

TEST_F (MidiSetupFixture, OkWhileTheWriteDialogIsShownSavesButStaysOpen)
{
    auto& engine = start();
    auto& setup = openOverlay();
    mainComp->writeDialogShown = true;  // as the write dialog sets it
    folder.file ("dod2plugst.dat").deleteFile();
    MouseDriver (setup.okButton).click (5, 5);
    EXPECT_TRUE (waitUntil ([&] { return folder.file ("dod2plugst.dat").existsAsFile(); }));
    EXPECT_TRUE (mainComp->midiSetupShown);
    EXPECT_NE (mainComp->midiSetup, nullptr);
    mainComp->writeDialogShown = false;
    juce::ignoreUnused (engine);
}

TEST_F (MidiSetupFixture, StatusLineFollowsTheInstrument)
{
    start();
    auto& setup = openOverlay();
    EXPECT_TRUE (waitUntil ([&] { return setup.statusLabel.getText() == "DSI:  PRO 2 ON-LINE"; }));

    instrument.setConnected (false);
    MouseDriver mouse (setup);
    mouse.click (100, 120);
    ASSERT_TRUE (menus.isMenuOpen());
    menus.choose ("NONE");
    EXPECT_TRUE (waitUntil ([&] { return setup.statusLabel.getText() == "OFF-LINE"; }));
}

// A device that takes nothing (here a hung driver) makes the output give messages up; the
// status line says how many, and goes on following the instrument's status.
TEST_F (MidiSetupFixture, StatusLineCountsWhatTheOutputGaveUp)
{
    start();
    auto& setup = openOverlay();
    ASSERT_TRUE (waitUntil ([&] { return setup.statusLabel.getText() == "DSI:  PRO 2 ON-LINE"; }));

    instrument.setOutputHung (true);
    for (int i = 0; i < 1000000 && engine().getMessagesGivenUp() < 10; ++i)
        engine().sendControllerToDevice (1, 74, i % 128);
    const auto givenUp = engine().getMessagesGivenUp();
    ASSERT_EQ (givenUp, 10u);

    const auto expected = "DSI:  PRO 2 ON-LINE   OUT BUSY: 10 not sent";
    EXPECT_TRUE (waitUntil ([&] { return setup.statusLabel.getText() == expected; }));
    mainComp->setSize (1000, 700);
    PictureTestSupport::writeForViewing (snapshot (*mainComp), "midi-setup-output-busy");
    instrument.setOutputHung (false);
}

// A settings or port file that cannot be written is named in the status line, beside the
// instrument's status, until a later save of that file succeeds. The port file is saved as the
// overlay closes: its failure is told when the overlay opens again.
TEST_F (MidiSetupFixture, StatusLineNamesFilesThatCouldNotBeSavedUntilTheyAre)
{
    start();
    mainComp->setSize (1000, 700);
    openOverlay();
    ASSERT_TRUE (waitUntil ([&] { return overlay().statusLabel.getText() == "DSI:  PRO 2 ON-LINE"; }));
    const auto settingsFile = folder.file ("dod2plugst.dat"), portFile = folder.file ("dod2plports.dat");
    for (const auto& file : { settingsFile, portFile })  // a folder in a file's place is never written over
    {
        file.deleteFile();
        file.createDirectory();
    }
    const auto tells = [this] (const juce::File& file)
    {
        const auto text = overlay().statusLabel.getText();
        return text.contains ("Could not save ") && text.contains (file.getFileName())
            && text.endsWith (" in " + file.getParentDirectory().getFullPathName());
    };

    MouseDriver (overlay().clockCheck).click (5, 5);
    EXPECT_TRUE (waitUntil ([&] { return tells (settingsFile); }));
    EXPECT_TRUE (overlay().statusLabel.getText().startsWith ("DSI:  PRO 2 ON-LINE   "));
    pressOk();
    openOverlay();
    EXPECT_TRUE (waitUntil ([&] { return tells (settingsFile) && tells (portFile); })) << overlay().statusLabel.getText();
    PictureTestSupport::writeForViewing (snapshot (*mainComp), "midi-setup-unsaved-files");

    settingsFile.deleteRecursively();
    portFile.deleteRecursively();
    MouseDriver (overlay().clockCheck).click (5, 5);
    EXPECT_TRUE (waitUntil ([&] { return ! tells (settingsFile) && tells (portFile); })) << overlay().statusLabel.getText();
    pressOk();
    openOverlay();
    EXPECT_TRUE (waitUntil ([&] { return overlay().statusLabel.getText() == "DSI:  PRO 2 ON-LINE"; })) << overlay().statusLabel.getText();
    EXPECT_TRUE (portFile.existsAsFile());
}

// OK saves the settings file and, as the overlay closes, the port file. A save that fails is told
// in the keyboard strip's status line, beside the instrument's status, once the overlay has gone;
// it stays through the instrument's status changes and is told again after a click put it away,
// until a later save of that file succeeds.
TEST_F (MidiSetupFixture, SaveThatFailsOnOkIsToldInTheKeyboardStripUntilASaveSucceeds)
{
    start();
    mainComp->setSize (1000, 700);
    auto& strip = *mainComp->keyboardStrip;
    const juce::String online ("DSI:  PRO 2 ON-LINE");
    ASSERT_TRUE (waitUntil ([&] { return strip.statusText == online; }));
    // OK asks the instrument again: its answer is waited for, so the status line is whole.
    const auto clickOk = [&]
    {
        openOverlay();
        pressOk();
        EXPECT_TRUE (waitUntil ([&] { return strip.statusText == online; }));
    };

    for (const auto* name : { "dod2plugst.dat", "dod2plports.dat" })
    {
        const auto file = folder.file (name);
        const auto tells = [&] { return strip.noticeText.startsWith ("Could not save ") && strip.noticeText.contains (name); };
        file.deleteFile();
        file.createDirectory();  // a folder in the file's place: no one, root included, can write the file

        clickOk();
        EXPECT_TRUE (tells()) << name << ": " << strip.noticeText;
        EXPECT_LE (strip.statusBox().getRight(), strip.noticeBox().getX()) << name;
        PictureTestSupport::writeForViewing (snapshot (strip), "status-line-unsaved-" + juce::File (name).getFileNameWithoutExtension());

        mainComp->handleProcessorEvent (EventCodes::EVENT_OFFLINE);
        mainComp->handleProcessorEvent (EventCodes::EVENT_ONLINE);
        EXPECT_TRUE (tells()) << name << ": " << strip.noticeText;

        const auto onNotice = strip.noticeBox().getCentre().toFloat();
        MouseDriver (strip).click (onNotice.x, onNotice.y);
        EXPECT_EQ (strip.noticeText, "") << name;
        clickOk();
        EXPECT_TRUE (tells()) << name << " failed again: " << strip.noticeText;

        file.deleteRecursively();
        clickOk();
        EXPECT_EQ (strip.noticeText, "") << name;
        EXPECT_TRUE (file.existsAsFile()) << name;
    }
}

TEST_F (MidiSetupFixture, OverlayPicture)
{
    start();
    mainComp->setSize (1000, 700);
    auto& setup = openOverlay();
    waitUntil ([&] { return setup.statusLabel.getText() == "DSI:  PRO 2 ON-LINE"; });
    setup.clockCheck.setState (true);
    const auto picture = snapshot (*mainComp);
    PictureTestSupport::writeForViewing (picture, "midi-setup-overlay");

    // The In box shows the open port's LED lit, the Out box too.
    EXPECT_EQ (picture.getPixelAt (335, 72), juce::Colour (0xffff0000));
    EXPECT_EQ (picture.getPixelAt (335, 122), juce::Colour (0xffff0000));
}

// The connection-check code replaces a running check with a new one.
TEST_F (MidiSetupFixture, ConnectionCheckCodeStartsAFreshCheck)
{
    auto& engine = start();
    openOverlay();
    mainComp->handleMidiSetupEvent (MIDISETUP_CONNECTION_CHECK, 0);
    ASSERT_NE (mainComp->connectionCheck, nullptr);
    EXPECT_TRUE (engine.connectionCheck);
    juce::Component::SafePointer<MIDI_scan> first (mainComp->connectionCheck.get());

    mainComp->handleMidiSetupEvent (MIDISETUP_CONNECTION_CHECK, 0);
    EXPECT_EQ (first, nullptr);
    EXPECT_NE (mainComp->connectionCheck, nullptr);
    EXPECT_TRUE (engine.connectionCheck);
}
