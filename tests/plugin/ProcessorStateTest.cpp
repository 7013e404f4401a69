/*
 * Checks the two state blocks a host saves and restores: one for the whole bank and one for the
 * current program. Both begin with a header that names their kind, and both carry the edit buffer.
 * They differ on saving: a bank block leaves the slots as they are, while a program block first
 * stores the edit buffer into the chosen slot, if there is one. The remaining tests feed the
 * readers cut, foreign or partly usable blocks and compare the engine before and after.
 */
#include "tests/plugin/ProcessorTestSupport.h"
#include "model/HostStateBlock.h"

using namespace EventCodes;

namespace
{
// A whole program of one repeated byte, so that a slot or edit buffer can be recognised by its
// fill.
juce::Array<juce::uint8> record (juce::uint8 fill)
{
    juce::Array<juce::uint8> bytes;
    bytes.insertMultiple (0, fill, 1024);
    return bytes;
}

juce::Array<juce::uint8> bankData (MidiCntrState& engine)
{
    const EngineLock::ScopedLockType sl (engine.lock);
    return engine.programBank.getBankData();
}

// Copies the range without a check, so offset + size must lie within the block.
juce::Array<juce::uint8> slice (const juce::MemoryBlock& block, int offset, int size)
{
    return { static_cast<const juce::uint8*> (block.getData()) + offset, size };
}

juce::Array<juce::uint8> slice (const juce::Array<juce::uint8>& bytes, int offset, int size)
{
    return { bytes.begin() + offset, size };
}

// Changes the edit buffer alone, which leaves it different from the slot it was loaded from.
void setEditBuffer (MidiCntrState& engine, juce::uint8 fill)
{
    const EngineLock::ScopedLockType sl (engine.lock);
    engine.programBank.setEditBuffer (record (fill));
}
}

class ProcessorStateTest : public ProcessorFixture {};

// The current program is the edit buffer, edits included: hosts keep a plug-in's parameters only
// in this block.
TEST_F (ProcessorStateTest, BankBlockHoldsTheProgramsTheEditBufferAndTheProgramNumber)
{
    auto& p = start();
    p.setCurrentProgram (7);
    setEditBuffer (engine(), 0x11);

    juce::MemoryBlock block;
    p.getStateInformation (block);

    // The layout is a 24-byte header, 99 programs, the edit buffer from offset 101400 and one byte
    // for the program number, 102425 bytes in all.
    ASSERT_EQ ((int) block.getSize(), 24 + 99 * 1024 + 1024 + 1);
    EXPECT_EQ (slice (block, 0, 24), slice (juce::MemoryBlock ("Dod2TavrinBankVersion100", 24), 0, 24));
    EXPECT_EQ (slice (block, 24, 99 * 1024), bankData (engine()));
    EXPECT_EQ (slice (block, 24 + 99 * 1024, 1024), record (0x11));
    EXPECT_EQ (block[(int) block.getSize() - 1], 7);
    EXPECT_NE (slice (bankData (engine()), 7 * 1024, 1024), record (0x11)) << "saving stores no edit into a slot";
}

// Saving before any host program was chosen must leave the bank alone; otherwise reopening a
// project and saving it again would overwrite slot 0 with the edit buffer.
TEST_F (ProcessorStateTest, SavingWithNoProgramChosenChangesNoSlot)
{
    auto& p = start();
    const auto before = bankData (engine());
    setEditBuffer (engine(), 0x22);

    juce::MemoryBlock block;
    p.getStateInformation (block);

    EXPECT_EQ (bankData (engine()), before);
    // Saving must not go the way of getCurrentProgram, which would turn -1 into 0; only the
    // block's last byte reads 0.
    EXPECT_EQ (engine().hostProgram, -1);
    EXPECT_EQ (slice (block, 24, 99 * 1024), before);
    EXPECT_EQ (slice (block, 24 + 99 * 1024, 1024), record (0x22));
    EXPECT_EQ (block[(int) block.getSize() - 1], 0);

    juce::MemoryBlock programBlock;
    // Without a chosen program, the program block has no slot to store into and takes its bytes
    // from the edit buffer only.
    p.getCurrentProgramStateInformation (programBlock);
    EXPECT_EQ (bankData (engine()), before);
    EXPECT_EQ (slice (programBlock, 28, 1024), record (0x22));
}

TEST_F (ProcessorStateTest, BankBlockRoundTripsBetweenTwoInstancesWithTheEditAndTheProgramNumber)
{
    auto& first = start();
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        // Each slot is filled with its own number, so a program restored into the wrong slot would
        // show.
        for (int slot = 0; slot < 99; ++slot)
            engine().programBank.setProgram (slot, record ((juce::uint8) slot));
    }
    first.setCurrentProgram (7);
    // Edits the buffer after slot 7 was loaded, so that the second instance can match it only by
    // taking the edit from the block.
    first.setParameter (0, 1.0f);
    juce::MemoryBlock block;
    first.getStateInformation (block);

    TavrinAudioProcessor second;
    // Starts from another program, so that the 7 read later must come from the block.
    second.setCurrentProgram (3);
    EventRecorder panel (second.midiState);
    second.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (bankData (second.midiState), bankData (engine()));
    EXPECT_EQ (second.getCurrentProgram(), 7);
    EXPECT_EQ (editBuffer (second.midiState), editBuffer (engine()));
    EXPECT_EQ (second.getParameter (0), 1.0f);
    EXPECT_TRUE (panel.waitFor (EVENT_PROGRAM));
}

TEST_F (ProcessorStateTest, ProgramBlockStoresTheEditIntoItsSlotAndRestoresIntoTheCurrentProgram)
{
    auto& p = start();
    p.setCurrentProgram (12);
    setEditBuffer (engine(), 0x33);

    juce::MemoryBlock block;
    // With program 12 chosen, this call also writes the edit buffer into slot 12, at byte 12 *
    // 1024 of the bank.
    p.getCurrentProgramStateInformation (block);
    ASSERT_EQ ((int) block.getSize(), 28 + 1024);
    EXPECT_EQ (slice (block, 28, 1024), record (0x33));
    EXPECT_EQ (slice (bankData (engine()), 12 * 1024, 1024), record (0x33));

    juce::MemoryBlock made;
    // The same record must give the same bytes without a processor, so the block holds nothing
    // that belongs to one instance.
    TavrinAudioProcessor::makeProgramStateBlock (record (0x33), made);
    EXPECT_EQ (made, block);

    juce::MemoryBlock other;
    TavrinAudioProcessor::makeProgramStateBlock (record (0x44), other);
    EventRecorder panel (engine());
    // A restore writes both the edit buffer and the current slot, so the two agree afterwards.
    p.setCurrentProgramStateInformation (other.getData(), (int) other.getSize());
    EXPECT_EQ (slice (bankData (engine()), 12 * 1024, 1024), record (0x44));
    EXPECT_EQ (editBuffer (engine()), record (0x44));
    EXPECT_TRUE (panel.waitFor (EVENT_PROGRAM));
}

// A short block, a block of the other kind, or garbage changes nothing.
TEST_F (ProcessorStateTest, ReadersRefuseBlocksThatAreNotTheirOwn)
{
    auto& p = start();
    p.setCurrentProgram (4);
    juce::MemoryBlock bank, program;
    p.getStateInformation (bank);
    p.getCurrentProgramStateInformation (program);

    // As large as a bank block, so that its size alone cannot be the reason to refuse it.
    juce::MemoryBlock garbage (bank.getSize());
    juce::Random (7).fillBitsRandomly (garbage.getData(), garbage.getSize());
    // A full bank block in which only the first 18 bytes of the header are changed, so the refusal
    // must come from the header.
    juce::MemoryBlock retagged (bank);
    retagged.copyFrom ("Dod2TavrinSettings", 0, 18);

    // Taken after both saves, because saving the program block may itself write slot 4.
    const auto bankBefore = bankData (engine());
    const auto editBefore = editBuffer (engine());
    // The first case is one byte short of the 99 programs, the least a bank block must hold.
    const std::pair<const juce::MemoryBlock*, int> bankCases[] = {
        { &bank, 24 + 99 * 1024 - 1 }, { &bank, 24 }, { &bank, 0 }, { &program, (int) program.getSize() },
        { &garbage, (int) garbage.getSize() }, { &retagged, (int) retagged.getSize() } };
    for (auto [block, size] : bankCases)
        p.setStateInformation (block->getData(), size);

    const std::pair<const juce::MemoryBlock*, int> programCases[] = {
        { &program, 28 + 1024 - 1 }, { &program, 28 }, { &program, 0 }, { &bank, (int) bank.getSize() },
        { &garbage, (int) garbage.getSize() } };
    for (auto [block, size] : programCases)
        p.setCurrentProgramStateInformation (block->getData(), size);

    // The size is large enough for a program block, so the null pointer itself has to be noticed.
    p.setStateInformation (nullptr, 100000);
    p.setCurrentProgramStateInformation (nullptr, 100000);

    EXPECT_EQ (bankData (engine()), bankBefore);
    EXPECT_EQ (editBuffer (engine()), editBefore);
    EXPECT_EQ (p.getCurrentProgram(), 4);
}

// A block cut after its 99 programs, or with a program number beyond the bank, still gives the
// programs; the edit buffer and the host program stay.
TEST_F (ProcessorStateTest, ABankBlockWithoutAUsableTrailerGivesItsProgramsOnly)
{
    auto& p = start();
    p.setCurrentProgram (4);
    const auto editBefore = editBuffer (engine());

    juce::MemoryBlock block;
    // Builds the block by hand: the header and 99 programs, 101400 bytes, with no edit buffer or
    // program number behind them.
    HostStateBlock::appendStringBytes (HostStateBlock::makeBankStateHeader(), block);
    for (int slot = 0; slot < 99; ++slot)
        block.append (record (0x55).begin(), 1024);
    p.setStateInformation (block.getData(), (int) block.getSize());
    // Slot 98 is the last, so finding the new fill there shows that the programs were read to the
    // end.
    EXPECT_EQ (slice (bankData (engine()), 98 * 1024, 1024), record (0x55));

    block.append (record (0x66).begin(), 1024);
    // The number counts from 0, so 98 is the last valid one. The block now has its full size, and
    // this byte alone makes the trailer unusable; the 0x66 edit buffer before it must be ignored
    // too.
    const juce::uint8 beyondTheBank = 99;
    block.append (&beyondTheBank, 1);
    p.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (editBuffer (engine()), editBefore);
    EXPECT_EQ (p.getCurrentProgram(), 4);
}
