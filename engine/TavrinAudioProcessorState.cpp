#include "engine/TavrinAudioProcessor.h"
#include "model/HostStateBlock.h"

namespace
{
juce::Array<juce::uint8> bytesOf (const juce::MemoryBlock& block)
{
    return { static_cast<const juce::uint8*> (block.getData()), (int) block.getSize() };
}
}

// The 99 host programs, the current program and its number. Until the host has chosen a program
// the edit buffer stands for the current program and the bank is left as it is: saving a project
// must never change a program slot, or reopening and saving again would overwrite slot 0.
void TavrinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::Array<juce::uint8> bankData, current;
    int number = 0;
    {
        const juce::ScopedLock sl (midiState.lock);
        bankData = midiState.programBank.getBankData();
        const int hostProgram = midiState.hostProgram;
        current = hostProgram < 0 ? midiState.programBank.getEditBuffer()
                                  : midiState.programBank.getProgram (hostProgram);
        number = juce::jmax (0, hostProgram);
    }
    HostStateBlock::writeBankState (destData, bankData, current, number);
}

// Replaces the 99 programs; the host program, the edit buffer and the panel stay as they are.
// Anything that is not a whole bank block changes nothing.
void TavrinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto programs = HostStateBlock::readBankState (data, sizeInBytes);
    if (! programs.has_value())
        return;

    juce::Array<juce::Array<juce::uint8>> records;
    for (int slot = 0; slot < HostStateBlock::numPrograms; ++slot)
        records.add ({ programs->begin() + slot * HostStateBlock::programSize, HostStateBlock::programSize });

    const juce::ScopedLock sl (midiState.lock);
    for (int slot = 0; slot < HostStateBlock::numPrograms; ++slot)
        midiState.programBank.setProgram (slot, std::move (records.getReference (slot)));
}

// The current program; asking for it also stores the current edit into the host program's slot.
// With no host program chosen yet, no slot is touched and the edit buffer is written.
void TavrinAudioProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    juce::Array<juce::uint8> program;
    {
        const juce::ScopedLock sl (midiState.lock);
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
    {
        const juce::ScopedLock sl (midiState.lock);
        if (midiState.hostProgram < 0)
            midiState.hostProgram = 0;
        midiState.programBank.setProgramAndEditBuffer (midiState.hostProgram, juce::MemoryBlock (program->begin(), (size_t) program->size()));
    }
    midiState.postEvent (EventCodes::EVENT_PROGRAM);
}

void TavrinAudioProcessor::makeProgramStateBlock (const juce::Array<juce::uint8>& program, juce::MemoryBlock& block)
{
    block.reset();
    HostStateBlock::writeProgramState (block, program);
}
