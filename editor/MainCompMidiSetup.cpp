#include "editor/MainComp.h"
#include "editor/MIDI_Setup.h"
#include "engine/TavrinAudioProcessor.h"

void MainComp::handleMidiSetupEvent (int code, int)
{
    if (code != MIDISETUP_OK)
        return;

    engine.sendIdentityRequest();
    engine.loadSaveSettings (1);
    // While the write dialog is open the overlay stays, and so does its flag: clearing the flag
    // would leave an overlay on screen that no command can close any more.
    if (! writeDialogShown)
        showMidiSetup (false);
}
