/*
 * Compares the edit buffer with the stored program under one hold of the lock, so both belong to
 * the same moment.
 */
#include "librarian/ProgramEdits.h"
#include "engine/host/TavrinAudioProcessor.h"

bool hasUnsavedEdits (TavrinAudioProcessor& processor)
{
    auto& engine = processor.midiState;
    const EngineLock::ScopedLockType sl (engine.lock);
    const auto slot = juce::jmax (0, engine.hostProgram.load());
    return engine.programBank.getEditBuffer() != engine.programBank.getProgram (slot);
}
