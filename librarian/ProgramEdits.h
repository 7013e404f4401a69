#pragma once

class TavrinAudioProcessor;

// The edit buffer differs from the slot of the current host program (slot 0 while none is
// chosen): replacing the edit buffer now would lose those edits. Takes the engine's lock.
bool hasUnsavedEdits (TavrinAudioProcessor& processor);
