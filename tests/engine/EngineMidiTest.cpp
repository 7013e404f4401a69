/*
 * Runs the engine against a simulated instrument and checks its MIDI ports from start-up to
 * shutdown: which ones open, what is stored about them and what passes through. A test that needs
 * a certain choice puts it in the port file before starting the engine, because the choice is read
 * at start. It then looks at the port state, at what the instrument received, or at the file.
 * Messages leave on the engine's own output thread, so the tests that expect silence wait for
 * delivery before they look.
 */
#include "tests/common/MidiBytes.h"
#include "tests/common/EngineFixture.h"

using namespace EventCodes;

namespace
{
// Serves both as the exact bytes expected from the engine and as traffic the instrument sends to
// it.
const juce::Array<juce::uint8> identityRequest { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };

}

using EngineMidi = EngineFixture;

TEST_F (EngineMidi, TheSavedPortsOpenAtStartUp)
{
    writePortChoiceForInstrument();
    auto& e = startEngine();
    EXPECT_TRUE (e.ports->inputOpen);
    EXPECT_TRUE (e.ports->outputOpen);
    EXPECT_EQ (e.ports->inputIndex, 0);
    EXPECT_EQ (e.ports->outputIndex, 0);
}

TEST_F (EngineMidi, SavedNamesThatMatchNoDeviceLeaveThePortsClosedAndAreKept)
{
    writePortChoice ("Elsewhere", "NONE");
    auto& e = startEngine();
    EXPECT_FALSE (e.ports->inputOpen);
    EXPECT_FALSE (e.ports->outputOpen);
    stopEngine();

    // Read after the stop, so a write made while closing would show up here too.
    juce::StringArray saved;
    PortSettingsFile::read (folder.read ("dod2plports.dat"), saved);
    EXPECT_EQ (saved[0], "Elsewhere");
}

TEST_F (EngineMidi, AnIdentityRequestIsAnsweredThroughTheMidiInput)
{
    writePortChoiceForInstrument();
    auto& e = startEngine();
    // Listens before the request goes out; otherwise the off-line event, expected first, could be
    // missed.
    EventRecorder panel (e);

    e.sendIdentityRequest();
    ASSERT_TRUE (panel.waitFor (EVENT_ONLINE));
    EXPECT_TRUE (e.instrumentOnline);
    EXPECT_EQ (panel.codes.getFirst(), EVENT_OFFLINE);
    ASSERT_FALSE (instrument.getReceived().empty());
    EXPECT_EQ (bytesOf (instrument.getReceived()[0].message), identityRequest);
}

TEST_F (EngineMidi, RepliesInPiecesAndAtTheWireRateAreAssembled)
{
    writePortChoiceForInstrument();
    instrument.setReplyPieceSize (4);
    instrument.setPacedAtWireRate (true);
    auto& e = startEngine();
    EventRecorder panel (e);

    e.sendIdentityRequest();
    ASSERT_TRUE (panel.waitFor (EVENT_ONLINE));
    EXPECT_TRUE (e.instrumentOnline);
}

TEST_F (EngineMidi, WithoutAnOutputNothingGoesOutAndTheInstrumentStaysOffLine)
{
    writePortChoice (SimulatedInstrument::defaultPortName, "NONE");
    auto& e = startEngine();
    EventRecorder panel (e);
    e.sendIdentityRequest();
    e.sendNoteOnToDevice (1, 60, 100);
    // The wait also ends for messages that found no output to leave by, so the empty list below is
    // not just a look taken too early.
    ASSERT_TRUE (e.getOutput().waitUntilDelivered (5000));
    EXPECT_TRUE (instrument.getReceived().empty());
    EXPECT_FALSE (e.instrumentOnline);
}

TEST_F (EngineMidi, SelectingNoPortsClosesBothAndStoresNone)
{
    writePortChoiceForInstrument();
    auto& e = startEngine();
    e.selectInputPort (0);
    // The second choice finds the input already closed and must change nothing.
    e.selectInputPort (0);
    e.selectOutputPort (0);
    EXPECT_FALSE (e.ports->inputOpen);
    EXPECT_FALSE (e.ports->outputOpen);
    EXPECT_EQ (e.portSettings[0], "NONE");
    EXPECT_EQ (e.portSettings[1], "NONE");

    e.sendNoteOnToDevice (1, 60, 100);
    instrument.sendToHost (juce::MidiMessage (identityRequest.getRawDataPointer(), identityRequest.size()));
    ASSERT_TRUE (e.getOutput().waitUntilDelivered (5000));
    EXPECT_TRUE (instrument.getReceived().empty());
    EXPECT_FALSE (e.instrumentOnline);

    // Entry 0 of a port menu is no port and devices start at 1, so entry 1 is the device at index
    // 0. The names are listed again before choosing by entry.
    e.ports->refreshInputNames();
    e.ports->refreshOutputNames();
    e.selectInputPort (1);
    e.selectOutputPort (1);
    EXPECT_TRUE (e.ports->inputOpen && e.ports->outputOpen);
    EXPECT_EQ (e.portSettings[1], "Pro 2");
}

TEST_F (EngineMidi, ADeviceNameOutsideAsciiIsFoundAgainAfterARestart)
{
    // The literal is split after \x9c because a hex escape takes in every hex digit that follows:
    // the b and e of "ber" would become part of it.
    const juce::String name (juce::CharPointer_UTF8 ("Pro 2 \xc3\x9c" "ber \xe2\x86\x92 USB"));
    instrument.setPortName (name);
    auto& e = startEngine();
    e.ports->refreshInputNames();
    e.ports->refreshOutputNames();
    e.selectInputPort (1);
    e.selectOutputPort (1);
    e.initPortSettings (1);
    stopEngine();

    auto& restarted = startEngine();
    EXPECT_EQ (restarted.portSettings[0], name);
    EXPECT_TRUE (restarted.ports->inputOpen);
    EXPECT_TRUE (restarted.ports->outputOpen);
}

TEST_F (EngineMidi, PortFilesTooShortAreRewrittenAndTheSizeOptionIsRead)
{
    folder.write ("dod2plports.dat", juce::MemoryBlock ("ab", 2));
    startEngine();
    // Compared while the engine still runs, so the defaults must be written at start, not at
    // closing.
    EXPECT_EQ (folder.read ("dod2plports.dat"), PortSettingsFile::build ({ "NONE", "NONE", "NONE", "0" }));
    stopEngine();

    writePortChoice ("In", "Out", "1");
    auto& e = startEngine();
    EXPECT_EQ (e.ports->getSysexChunkSize(), 6000);
    e.initPortSettings (1);
    // Done twice to show that the settings are replaced, not appended: there are still four
    // entries.
    e.initPortSettings (1);
    EXPECT_EQ (e.portSettings.size(), 4);
    EXPECT_EQ (folder.read ("dod2plports.dat"), PortSettingsFile::build ({ "In", "Out", "NONE", "1" }));
}

// A port file that exists but cannot be read whole (here its read comes up short of the size the
// file system gives) may hold a choice this instance never saw: the defaults are used, every save
// is told as failed, and the file is never written over.
TEST_F (EngineMidi, AnUnreadablePortFileIsNeverWrittenOver)
{
    const juce::File unreadable ("/proc/self/stat");
    const auto portFile = folder.file ("dod2plports.dat");
    // The folder has to exist before a link can be made in it.
    getSettingsFolder().createDirectory();
    ASSERT_TRUE (unreadable.createSymbolicLink (portFile, true));
    ASSERT_EQ (readFileContent (portFile).state, FileContent::State::unreadable);

    auto& e = startEngine();
    EXPECT_EQ (e.portSettings[0], "NONE");
    EXPECT_FALSE (e.ports->inputOpen);
    e.selectInputPort (0);
    e.initPortSettings (1);   // the MIDI settings overlay closing
    EXPECT_TRUE (e.getSaveFailureNotice().contains ("dod2plports.dat")) << e.getSaveFailureNotice();
    stopEngine();

    // A save that swapped in a new file would leave an ordinary file here instead of the link.
    EXPECT_TRUE (portFile.isSymbolicLink());
    EXPECT_EQ (portFile.getLinkedTarget(), unreadable);
}

TEST_F (EngineMidi, ShutDownWhileTheInstrumentKeepsSendingIsSafe)
{
    writePortChoiceForInstrument();
    startEngine();
    std::atomic<bool> stop { false };
    std::thread chatter ([&]
    {
        const auto reply = juce::MidiMessage (identityRequest.getRawDataPointer(), identityRequest.size());
        while (! stop)
        {
            instrument.sendToHost (reply);
            instrument.sendToHost (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1));
            juce::Thread::yield();
        }
    });
    juce::Thread::sleep (30);
    stopEngine();
    // Set only once the engine is gone, so messages keep arriving all through the shutdown and
    // after it.
    stop = true;
    chatter.join();
    // The full size shows that the data file was written whole despite the traffic.
    EXPECT_EQ (folder.read ("Dod2_data.dat").getSize(), 811034u);
}

TEST (EngineWithoutDevices, StartsAndStopsWithThePortsClosed)
{
    // Declared before the engine, so it is destroyed after it and the folder still exists while
    // the engine closes.
    TemporarySettingsFolder folder;
    folder.writePortChoice ("Pro 2", "Pro 2");
    MidiCntrState engine;
    EXPECT_FALSE (engine.ports->inputOpen);
    EXPECT_FALSE (engine.ports->outputOpen);
    engine.sendIdentityRequest();
}
