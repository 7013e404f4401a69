/*
 * Checks how the processor's indexed parameters look to a host, and how a value moves between the
 * host, the edit buffer, the panel and the instrument. Each test starts a fresh processor through
 * the fixture, with the HostRecorder listening, and then plays one side: it writes as the host,
 * moves a control as the panel or sends controllers as the instrument. It then looks for the value
 * on the other sides, and for echoes that must not occur. Tests that use the instrument connect it
 * before starting the processor. The last two run several threads, against a held lock and against
 * program restores.
 */
#include "tests/plugin/ProcessorTestSupport.h"
#include "model/ParDes.h"
#include "tests/common/LockHolder.h"
#include "tests/common/MessageLoopWait.h"
#include <thread>

using namespace EventCodes;

// JUCE marks the index-based getParameter, setParameter and their relatives as deprecated, so the
// warning is off until the matching end macro at the bottom.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
// Host indices 0 to 872 are program bytes. Six extras follow: the program number, three sliders
// from 874 and two latches from 877, which makes 879.
constexpr int programNumberIndex = 873, slider1Index = 874, latch1Index = 877;
constexpr int bpmId = 276;

// The channel is not compared, so a match on any channel counts.
bool isController (const juce::MidiMessage& m, int number, int value) { return m.isControllerOfType (number) && m.getControllerValue() == value; }
}

class ProcessorParametersTest : public ProcessorFixture {};

TEST_F (ProcessorParametersTest, NamesValuesAndTextsOfTheHostParameters)
{
    auto& p = start();
    const auto& table = engine().parameterTable;
    ASSERT_EQ (p.getNumParameters(), 879);

    for (int h = 0; h < 873; ++h)
    {
        // A program has 1024 bytes, so the id must be below 1024 before it may index the edit
        // buffer.
        const auto id = engine().hostParameterMap.parameterOfHostIndex (h);
        ASSERT_LT (id, 1024);
        EXPECT_EQ (p.getParameterName (h), table.getName (id));
        EXPECT_FLOAT_EQ (p.getParameter (h), juce::jmin (1.0f, (float) editByte (id) / (float) table.getMaximum (id)));
        EXPECT_EQ (p.getParameterText (h), ParDes::formatParameterValue (table.getDisplayType (id), editByte (id)));
    }

    const char* extraNames[] = { "Program No.", "Slider 1", "Slider 2", "Slider Press", "SlidLatch 1", "SlidLatch 2" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (p.getParameterName (873 + i), extraNames[i]);

    // Index 879 is one past the last parameter; it must give empty texts and zero.
    EXPECT_EQ (p.getParameterName (879), "");
    EXPECT_EQ (p.getParameterText (879), "");
    EXPECT_EQ (p.getParameter (879), 0.0f);
}

TEST_F (ProcessorParametersTest, ProgramNumberTextFollowsTheAutomationOption)
{
    auto& p = start();
    engine().programChangeAutomation = false;
    EXPECT_EQ (p.getParameterText (programNumberIndex), "Disabled");

    engine().programChangeAutomation = true;
    // Bank 4, program 0 is location 4 * 99 + 0 = 396. Locations run from 0 to 791, eight banks of
    // 99, so the host reads 396 / 791.
    engine().setProgramLocation (-1, 4, 0);
    EXPECT_EQ (p.getParameterText (programNumberIndex), "F1:1");
    EXPECT_FLOAT_EQ (p.getParameter (programNumberIndex), 396.0f / 791.0f);

    // The pairs sit on bank borders: 98 ends U1 and 99 begins U2, 396 begins the F banks after
    // four U banks, and 791 = 7 * 99 + 98 is the last program.
    const std::pair<int, const char*> codes[] = { { 0, "U1:1" }, { 98, "U1:99" }, { 99, "U2:1" }, { 396, "F1:1" }, { 791, "F4:99" } };
    for (auto [location, text] : codes)
        EXPECT_EQ (TavrinAudioProcessor::formatProgramCode (location), text);
}

TEST_F (ProcessorParametersTest, LatchesReadOnOrOff)
{
    auto& p = start();
    EXPECT_EQ (p.getParameterText (latch1Index), "OFF");
    EXPECT_EQ (p.getParameter (latch1Index), 0.0f);
    p.setParameter (latch1Index, 1.0f);
    EXPECT_EQ (p.getParameterText (latch1Index), "ON");
    EXPECT_EQ (p.getParameter (latch1Index), 1.0f);
}

TEST_F (ProcessorParametersTest, AutomatingTheProgramNumberSelectsOnlyWithTheOption)
{
    auto& p = start();
    engine().programChangeAutomation = false;
    // With the option off the write must have no effect, so the location keeps its starting index
    // 0.
    p.setParameter (programNumberIndex, 0.5f);
    EXPECT_EQ (engine().getProgramLocation().index(), 0);

    engine().programChangeAutomation = true;
    p.setParameter (programNumberIndex, 0.5f);  // 395.5 rounds half to even
    EXPECT_EQ (engine().getProgramLocation().index(), 396);
}

TEST_F (ProcessorParametersTest, AutomationWritesTheEditBufferAndSendsTheNrpnOnlyOnChange)
{
    connectInstrument();
    auto& p = start();
    const int id = engine().hostParameterMap.parameterOfHostIndex (10);
    const int maximum = engine().parameterTable.getMaximum (id);
    // Picks a value in range that differs from the present one, since an equal value would send
    // nothing: with a maximum of 127, 5 gives 6 and 127 wraps to 0. The row's maximum must be
    // above 0.
    const int value = (editByte (id) + 1) % (maximum + 1);
    // Drops what arrived while the processor started, so that the counts below cover the parameter
    // writes alone.
    instrument.clearReceived();

    p.setParameter (10, (float) value / (float) maximum);
    EXPECT_EQ (editByte (id), value);
    const auto sent = sentUpToMarker().size();  // the whole NRPN, not only its first controllers
    ASSERT_GT (sent, 0u);

    // The received list is not cleared between the two writes, so an equal size means that the
    // second one added nothing.
    p.setParameter (10, (float) value / (float) maximum);
    EXPECT_EQ (sentUpToMarker().size(), sent) << "an unchanged value sends nothing";
}

// Hosts write back what they read. Bytes above a row's maximum (the default program holds some)
// read as 1, never above, and survive being written back.
TEST_F (ProcessorParametersTest, WritingBackWhatWasReadChangesAndSendsNothing)
{
    connectInstrument();
    auto& p = start();
    engine().programChangeAutomation = true;
    instrument.clearReceived();

    // The loop takes in the six extras too. With program automation on, the program number is also
    // written back and must leave location 0 selected.
    for (int h = 0; h < p.getNumParameters(); ++h)
    {
        const auto id = engine().hostParameterMap.parameterOfHostIndex (h);
        const bool isByte = id < 1024;
        // Each program byte is tried with all 256 values. With a maximum of 127, a byte of 200
        // reads 1.0, and writing 1.0 back must leave 200 and not turn it into 127.
        for (int byte = 0; byte < (isByte ? 256 : 1); ++byte)
        {
            if (isByte)
            {
                // The lock covers only the store and is released before the parameter calls below.
                const EngineLock::ScopedLockType sl (engine().lock);
                engine().programBank.setEditBufferByte (id, (juce::uint8) byte);
            }
            const auto read = p.getParameter (h);
            // Both comparisons must hold, so a NaN fails here as well.
            ASSERT_TRUE (read >= 0.0f && read <= 1.0f) << "parameter " << h << " byte " << byte << " reads " << read;
            p.setParameter (h, read);
            if (isByte)
            {
                ASSERT_EQ (editByte (id), byte) << "parameter " << h << " read " << read;
            }
        }
    }
    EXPECT_EQ (engine().getProgramLocation().index(), 0);
    EXPECT_TRUE (sentUpToMarker().empty());
}

// Host values outside 0 to 1 (or not numbers at all) must not put out-of-range bytes into the
// program: the value is kept within the parameter's range.
TEST_F (ProcessorParametersTest, AutomationOutsideZeroToOneStaysWithinTheParameterRange)
{
    auto& p = start();
    const auto& table = engine().parameterTable;
    const int bpmIndex = engine().hostParameterMap.hostIndexOfRow (bpmId);
    ASSERT_EQ (table.getName (bpmId), "BPM");

    // The BPM row runs from 30 to 250, and the host value is a fraction of 250, not of the span
    // between them: 0.48 * 250 = 120. Results below 30 are raised to 30, and those above 250 end
    // at 250.
    const std::pair<float, int> cases[] = { { 1.5f, 250 }, { 100.0f, 250 }, { -0.5f, 30 }, { 0.0f, 30 }, { 0.48f, 120 } };
    for (auto [hostValue, expected] : cases)
    {
        p.setParameter (bpmIndex, hostValue);
        EXPECT_EQ (editByte (bpmId), expected) << "host value " << hostValue;
    }
    // Relies on the last case above having left 120: a NaN must keep the present byte, so 120 here
    // means unchanged.
    p.setParameter (bpmIndex, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (editByte (bpmId), 120);

    // The extras have limits of their own: 127 for a slider and 791, the last location, for the
    // program number.
    p.setParameter (slider1Index, 3.0f);
    EXPECT_EQ (engine().slider1Value, 127);
    engine().programChangeAutomation = true;
    p.setParameter (programNumberIndex, 2.0f);
    EXPECT_EQ (engine().getProgramLocation().index(), 791);
}

TEST_F (ProcessorParametersTest, PanelMovesWithinTheDelayShareOneGesture)
{
    connectInstrument();
    auto& p = start();
    const int id = engine().hostParameterMap.parameterOfHostIndex (20);
    const int maximum = engine().parameterTable.getMaximum (id);
    EventRecorder panel (engine());

    // The third argument is the end-of-drag flag. While it is false the gesture stays open, so
    // three moves give one begin and three changes.
    for (int value : { 1, 2, 3 })
        p.cableValueChanged (id, value, false, true, true);

    EXPECT_EQ (host.begins, std::vector<int> { 20 });
    ASSERT_EQ (host.changes.size(), 3u);
    EXPECT_FLOAT_EQ (host.changes[2].value, 3.0f / (float) maximum);
    EXPECT_EQ (editByte (id), 3);
    EXPECT_TRUE (host.ends.empty());
    EXPECT_TRUE (panel.waitFor (parameter (id, 3)));

    // The open gesture is closed from the message loop once the delay has passed, so the loop has
    // to run here.
    EXPECT_TRUE (runMessagesUntil ([&] { return ! host.ends.empty(); }, 5000));
    EXPECT_EQ (host.ends, std::vector<int> { 20 });

    // This move opens a second gesture and closes it within the same call.
    p.cableValueChanged (id, 4, true, true, true);
    EXPECT_EQ (host.begins.size(), 2u);
    EXPECT_EQ (host.ends.size(), 2u) << "the end-of-drag flag ends the gesture at once";
    // Runs the message loop past the gesture delay, to show that no late timer ends the same
    // gesture twice.
    pumpMessages (TavrinAudioProcessor::gestureDelayMs + 100);
    EXPECT_EQ (host.ends.size(), 2u);
}

TEST_F (ProcessorParametersTest, ByteThatIsNoHostParameterChangesTheEditBufferButNotTheHost)
{
    auto& p = start();
    int id = 0;
    // Finds the first byte without a name. The loop has no bound and relies on the table holding
    // at least one.
    while (engine().parameterTable.isNamed (id))
        ++id;
    p.cableValueChanged (id, 9, false, false, true);
    EXPECT_EQ (editByte (id), 9);
    EXPECT_TRUE (host.changes.empty());
    EXPECT_TRUE (host.begins.empty());
}

TEST_F (ProcessorParametersTest, TouchStripReachesTheHostAndTheInstrumentOnce)
{
    connectInstrument();
    auto& p = start();
    instrument.clearReceived();

    // The host is told within this call, so its list is checked without waiting.
    engine().broadcastParameterChange (PARAM_SLIDER_1, 90);
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (host.changes[0].index, slider1Index);
    EXPECT_FLOAT_EQ (host.changes[0].value, 90.0f / 127.0f);
    EXPECT_FLOAT_EQ (p.getParameter (slider1Index), 90.0f / 127.0f);

    const auto received = sentUpToMarker();
    // Exactly one message, with the raw 90: telling the host must not cause a second send.
    ASSERT_EQ (received.size(), 1u);
    EXPECT_TRUE (isController (received[0].message, 14, 90));
}

TEST_F (ProcessorParametersTest, NrpnFromTheInstrumentReachesEditBufferHostAndPanelButIsNotSentBack)
{
    connectInstrument();
    auto& p = start();
    EventRecorder panel (engine());
    const int id = 10;
    const int h = engine().hostParameterMap.hostIndexOfRow (id);
    const int nrpn = engine().nrpnMap.nrpnOfParameter (id);
    instrument.clearReceived();

    // An NRPN arrives as four controllers: 99 and 98 carry the upper and lower seven bits of its
    // number, 6 and 38 those of the value, here 0 * 128 + 64 = 64. The number goes first, as a
    // value applies to the number last selected.
    for (auto [cc, value] : { std::pair { 99, nrpn / 128 }, { 98, nrpn % 128 }, { 6, 0 }, { 38, 64 } })
        instrument.sendToHost (juce::MidiMessage::controllerEvent (1, cc, value));

    // Waits for the edit buffer and the host together, since one may be reached before the other.
    // A timeout shows in the expectations that follow.
    runMessagesUntil ([&] { return editByte (id) == 64 && ! host.changes.empty(); }, 5000);
    EXPECT_EQ (editByte (id), 64);
    ASSERT_FALSE (host.changes.empty());
    EXPECT_EQ (host.changes.back().index, h);
    EXPECT_FLOAT_EQ (p.getParameter (h), 64.0f / (float) engine().parameterTable.getMaximum (id));
    EXPECT_TRUE (panel.waitFor (parameter (id, 64)));
    EXPECT_TRUE (instrument.getReceived().empty());
}

// A value from the instrument above the row's maximum is stored and shown as received, reported
// to the host within 0-1, and the host's echo of it changes nothing and sends nothing.
TEST_F (ProcessorParametersTest, NrpnAboveTheMaximumIsKeptAndReachesTheHostWithinRange)
{
    connectInstrument();
    auto& p = start();
    EventRecorder panel (engine());
    const int id = 10;
    const int h = engine().hostParameterMap.hostIndexOfRow (id);
    const int nrpn = engine().nrpnMap.nrpnOfParameter (id);
    ASSERT_EQ (engine().parameterTable.getMaximum (id), 127);
    instrument.clearReceived();

    // The value is 1 * 128 + 72 = 200, above the maximum of 127 asserted before.
    for (auto [cc, value] : { std::pair { 99, nrpn / 128 }, { 98, nrpn % 128 }, { 6, 1 }, { 38, 72 } })
        instrument.sendToHost (juce::MidiMessage::controllerEvent (1, cc, value));

    runMessagesUntil ([&] { return editByte (id) == 200 && ! host.changes.empty(); }, 5000);
    EXPECT_EQ (editByte (id), 200);
    EXPECT_TRUE (panel.waitFor (parameter (id, 200)));
    EXPECT_EQ (p.getParameterText (h), ParDes::formatParameterValue (engine().parameterTable.getDisplayType (id), 200));
    ASSERT_FALSE (host.changes.empty());
    EXPECT_EQ (host.changes.back().index, h);
    EXPECT_EQ (host.changes.back().value, 1.0f);
    EXPECT_EQ (p.getParameter (h), 1.0f);

    // Plays a host that writes back the 1.0 it was told. Taken at face value that would store 127,
    // so a surviving 200 shows that the echo counted as no change.
    p.setParameter (h, host.changes.back().value);
    EXPECT_EQ (editByte (id), 200);
    EXPECT_TRUE (sentUpToMarker().empty());
}

// The wrappers read a parameter before every automated write, on the audio thread (a thread that
// plays the host's blocks). Reads and writes of every kind of parameter finish there while
// another thread holds the engine's lock, and each read gives what was just written.
TEST_F (ProcessorParametersTest, HostReadsAndWritesNeverWaitForTheEngineLock)
{
    auto& p = start();
    engine().programChangeAutomation = true;
    const int programByte = engine().hostParameterMap.hostIndexOfRow (bpmId);
    // One parameter of each kind. The BPM value is 125 of 250; the program number is 0.25 * 791 =
    // 197.75, which becomes 198.
    const std::pair<int, float> writes[] = { { programByte, 0.5f }, { programNumberIndex, 0.25f },
                                             { slider1Index, 64.0f / 127.0f }, { latch1Index, 1.0f } };
    std::vector<float> readBack;
    {
        // Constructed before the audio thread starts, so that the calls there meet a lock already
        // held.
        LockHolder messageThread (engine().lock);
        std::thread audioThread ([&]
        {
            juce::AudioBuffer<float> audio (2, 64);
            juce::MidiBuffer midi;
            // Comes before the first parameter call, so that this thread already counts as one
            // that plays blocks.
            p.processBlock (audio, midi);
            for (auto [h, value] : writes)
            {
                if (p.getParameter (h) != value)
                    p.setParameter (h, value);
                readBack.push_back (p.getParameter (h));
            }
        });
        // After the join readBack belongs to the test's thread alone, so it needs no lock.
        audioThread.join();
        EXPECT_TRUE (messageThread.releaseInTime()) << "a parameter call waited for the engine's lock";
    }
    ASSERT_EQ (readBack.size(), std::size (writes));
    // The tolerance is half a step of the widest range: location 198 reads 198 / 791, about
    // 0.2503, which is within 0.5 / 791 of the 0.25 written.
    for (size_t i = 0; i < readBack.size(); ++i)
        EXPECT_NEAR (readBack[i], writes[i].second, 0.5f / 791.0f) << "host index " << writes[i].first;

    // The program chosen while the lock was held is selected by the next block.
    juce::AudioBuffer<float> audio (2, 64);
    juce::MidiBuffer midi;
    p.processBlock (audio, midi);
    EXPECT_EQ (engine().getProgramLocation().index(), (int) std::nearbyint (791.0f * 0.25f));
}

// A value the host sets on one of its audio threads is placed by whichever thread finds the
// placer's turn free: here a second audio thread that automates another parameter as fast as it
// can, and so often places the value before the setting call has returned. The program restored
// next replaces it, whoever placed it: a read after the restore never gives the value set before.
TEST_F (ProcessorParametersTest, AValueSetBeforeARestoreNeverReadsBackAfterIt)
{
    // Whether the other thread places the value depends on timing, so the sequence is repeated
    // many times.
    constexpr int restores = 30000;
    auto& p = start();
    const int h = engine().hostParameterMap.hostIndexOfRow (bpmId), other = h + 1;
    juce::MemoryBlock saved;
    p.getCurrentProgramStateInformation (saved);
    const auto savedValue = p.getParameter (h);
    std::atomic<bool> stop { false };
    std::thread otherAudioThread ([&]
    {
        // Alternates between 0 and 1, so that successive writes differ.
        for (int i = 0; ! stop; ++i)
        {
            p.setParameter (other, (float) (i % 2));
            std::this_thread::yield();
        }
    });
    // Written only by the audio thread and read after its join, so a plain int is enough.
    int outlived = 0;
    std::thread audioThread ([&]
    {
        juce::Random random (3);
        for (int i = 0; i < restores; ++i)
        {
            p.setParameter (h, random.nextFloat());
            p.setCurrentProgramStateInformation (saved.getData(), (int) saved.getSize());
            outlived += p.getParameter (h) != savedValue ? 1 : 0;
        }
    });
    audioThread.join();
    // Set only when the restores are finished, so that the second thread competes with them to the
    // end.
    stop = true;
    otherAudioThread.join();
    EXPECT_EQ (outlived, 0) << "of " << restores << " values set before a restore";
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
