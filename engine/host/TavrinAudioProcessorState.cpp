#include "engine/host/TavrinAudioProcessor.h"
#include "model/HostStateBlock.h"

namespace
{
juce::Array<juce::uint8> bytesOf (const juce::MemoryBlock& block)
{
    return { static_cast<const juce::uint8*> (block.getData()), (int) block.getSize() };
}

// The records are cut out before the engine's lock is taken, so that it is held only for the moves.
juce::Array<juce::Array<juce::uint8>> recordsOf (const HostStateBlock::BankState& state)
{
    juce::Array<juce::Array<juce::uint8>> records;
    for (int slot = 0; slot < HostStateBlock::numPrograms; ++slot)
        records.add ({ state.programs.begin() + slot * HostStateBlock::programSize, HostStateBlock::programSize });
    return records;
}

void setSlots (Bank_Program& bank, juce::Array<juce::Array<juce::uint8>>& records)
{
    for (int slot = 0; slot < records.size(); ++slot)
        bank.setProgram (slot, std::move (records.getReference (slot)));
}
}

// The 99 host programs, the current program and its number. The current program is the edit
// buffer, so that the edits a project was saved with come back with it: hosts keep a plug-in's
// parameters only in this block. Saving never changes a program slot (storing the edit buffer
// into slot 0 while no host program was chosen would overwrite it at every save).
void TavrinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::Array<juce::uint8> bankData, current;
    int number = 0;
    {
        const EngineLock::ScopedLockType sl (midiState.lock);
        bankData = midiState.programBank.getBankData();
        current = midiState.programBank.getEditBuffer();
        number = juce::jmax (0, midiState.hostProgram.load());
    }
    HostStateBlock::writeBankState (destData, bankData, current, number);
}

// Replaces the 99 programs and, when the block holds them, the edit buffer and the host program,
// so the panel shows what the project was saved with; nothing is sent to the instrument.
// Anything that is not a whole bank block changes nothing.
void TavrinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto block = HostStateBlock::readBankState (data, sizeInBytes);
    if (! block.has_value())
        return;
    auto records = recordsOf (*block);
    {
        const EngineLock::ScopedLockType sl (midiState.lock);
        setSlots (midiState.programBank, records);
        if (block->hasCurrentProgram)
            midiState.hostProgram = block->programNumber;
    }
    if (block->hasCurrentProgram)
        midiState.replaceEditBuffer (block->currentProgram.data());
}

bool TavrinAudioProcessor::setProgramsFromBankState (const void* data, int sizeInBytes)
{
    const auto block = HostStateBlock::readBankState (data, sizeInBytes);
    if (! block.has_value())
        return false;
    auto records = recordsOf (*block);
    const EngineLock::ScopedLockType sl (midiState.lock);
    setSlots (midiState.programBank, records);
    return true;
}

// The current program; asking for it also stores the current edit into the host program's slot.
// With no host program chosen yet, no slot is touched and the edit buffer is written.
void TavrinAudioProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    juce::Array<juce::uint8> program;
    {
        const EngineLock::ScopedLockType sl (midiState.lock);
        const int hostProgram = midiState.hostProgram;
        program = hostProgram < 0 ? midiState.programBank.getEditBuffer()
                                  : bytesOf (midiState.programBank.storeEditBuffer (hostProgram));
    }
    HostStateBlock::writeProgramState (destData, program);
}

// The program becomes the current host program's slot and the edit buffer. Anything that is not
// a whole program block changes nothing.
void TavrinAudioProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    const auto program = HostStateBlock::readProgramState (data, sizeInBytes);
    if (! program.has_value())
        return;
    std::array<juce::uint8, ProgramFormat::recordSize> record {};
    std::memcpy (record.data(), program->data(), juce::jmin (record.size(), (size_t) program->size()));
    {
        const EngineLock::ScopedLockType sl (midiState.lock);
        if (midiState.hostProgram < 0)
            midiState.hostProgram = 0;
        midiState.programBank.setProgramBytes (midiState.hostProgram, record.data());
    }
    midiState.replaceEditBuffer (record.data());
}

void TavrinAudioProcessor::makeProgramStateBlock (const juce::Array<juce::uint8>& program, juce::MemoryBlock& block)
{
    block.reset();
    HostStateBlock::writeProgramState (block, program);
}
