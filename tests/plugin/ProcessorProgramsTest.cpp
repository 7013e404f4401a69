/*
 * Checks the host's program list, which shows the 99 slots of the program bank. Choosing a program
 * copies its slot into the edit buffer and tells the panel; renaming one also makes it current.
 */
#include "tests/plugin/ProcessorTestSupport.h"

using namespace EventCodes;

namespace
{
// The returned array is made before the lock is released.
juce::Array<juce::uint8> slotBytes (MidiCntrState& engine, int slot)
{
    const EngineLock::ScopedLockType sl (engine.lock);
    return engine.programBank.getProgram (slot);
}

}

class ProcessorProgramsTest : public ProcessorFixture {};

TEST_F (ProcessorProgramsTest, PresentsTheProgramBankAsNinetyNineHostPrograms)
{
    auto& p = start();
    Bank_Program factory ("Factory");
    factory.loadFactoryBank (0);  // factory bank 1

    EXPECT_EQ (p.getNumPrograms(), 99);
    for (int i = 0; i < 99; ++i)
        EXPECT_EQ (p.getProgramName (i), factory.getProgramName (i)) << "program " << i;
    // Must come before getCurrentProgram, which turns -1, no program chosen, into 0 and stores it.
    EXPECT_EQ (engine().hostProgram, -1);
    EXPECT_EQ (p.getCurrentProgram(), 0) << "no program chosen yet reads as 0";
    EXPECT_EQ (engine().hostProgram, 0);
}

TEST_F (ProcessorProgramsTest, ChoosingAProgramLoadsItIntoTheEditBufferAndTellsThePanelOnly)
{
    connectInstrument();
    auto& p = start();
    EventRecorder panel (engine());
    instrument.clearReceived();

    p.setCurrentProgram (5);
    EXPECT_EQ (p.getCurrentProgram(), 5);
    EXPECT_EQ (editBuffer (engine()), slotBytes (engine(), 5));
    EXPECT_TRUE (panel.waitFor (EVENT_PROGRAM));
    EXPECT_TRUE (sentUpToMarker().empty()) << "a host program call sends nothing to the instrument";
}

TEST_F (ProcessorProgramsTest, RenamingAProgramMakesItCurrent)
{
    auto& p = start();
    p.setCurrentProgram (1);
    // Renames a slot other than the current one, so that the move from 1 to 7 shows.
    p.changeProgramName (7, "Renamed");

    EXPECT_EQ (p.getProgramName (7), "Renamed");
    EXPECT_EQ (p.getCurrentProgram(), 7);
    EXPECT_EQ (editBuffer (engine()), slotBytes (engine(), 7));

    // Valid indices are 0 to 98, so 99 is the first one to be ignored.
    p.changeProgramName (99, "Nowhere");
    p.setCurrentProgram (99);
    EXPECT_EQ (p.getCurrentProgram(), 7) << "indices past the bank change nothing";
}
