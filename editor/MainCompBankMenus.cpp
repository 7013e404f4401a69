/*
 * Builds the bank view's three popup menus and carries out the chosen item: filling a bank,
 * starting a MIDI transfer, or loading and saving a bank file. Each menu gives its items ids in
 * separate ranges, and the callback turns the id back into a zero-based bank index with offsetIn.
 * Bank contents are read and changed under engine.lock, while dialogs, file writing and list
 * updates run after the lock is released.
 */
#include "editor/MainComp.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "librarian/BankComp.h"
#include "model/AppDataFiles.h"
#include "model/InstrumentSysex.h"
#include "model/ui/PopupMenuPresenter.h"

namespace
{
constexpr int numUserBanks = SynthBankSet::numUserBanks;

// PRESETS
constexpr int initialiseBankId = 99, firstFactoryLoadId = 100;
// MIDI
constexpr int firstReceiveId = 1, receiveAllId = 200, firstTransmitId = 100, transmitAllId = 300;
// FILE
constexpr int firstLoadFileId = 100, firstSaveFileId = 200;

// Ids count from firstId with zero-based banks while the text counts from one: with firstId 100,
// "User Bank 3" has id 102, which offsetIn turns back into bank 2.
juce::PopupMenu userBankItems (int firstId)
{
    juce::PopupMenu menu;
    for (int k = 0; k < numUserBanks; ++k)
        menu.addItem (firstId + k, "User Bank " + juce::String (k + 1));
    return menu;
}

// Rejects -1 as well, so a result of offsetIn can be tested here directly.
bool isUserBank (int bank) { return juce::isPositiveAndBelow (bank, numUserBanks); }

// The chosen id's offset from firstId when it lies in [firstId, firstId + span), else -1.
int offsetIn (int id, int firstId, int span)
{
    // With firstId 200 and span 10, id 203 gives 3, while id 103 gives -97 and so -1.
    return juce::isPositiveAndBelow (id - firstId, span) ? id - firstId : -1;
}
}

// The factory library fills the current bank, user or factory: a factory bank's local copy,
// once changed by a paste, a load or a dump, can so be restored. Only user banks are initialised.
void MainComp::showBankMenu()
{
    // A list filtered by category shows no single bank that these items could act on.
    if (bankView->programList.mode != HlvGrid::GRID_MODE_BANK)
        return;

    // Captured by value below, so the chosen item acts on the bank its text named even if the
    // current program changes while the menu is open.
    const int bank = engine.getProgramLocation().bank;
    juce::PopupMenu library;
    for (int k = 0; k < numUserBanks; ++k)
        library.addItem (firstFactoryLoadId + k, "User Bank " + juce::String (k + 1));

    juce::PopupMenu menu;
    menu.addSubMenu ("Load Factory Presets to", library);
    if (isUserBank (bank))
    {
        menu.addSeparator();
        menu.addItem (initialiseBankId, "Initialize User Program Bank " + juce::String (bank + 1));
    }

    PopupMenuPresenter::show (menu, &bankView->presetsButton, [this, bank] (int id)
    {
        if (! juce::isPositiveAndBelow (bank, SynthBankSet::numBanks) || id == 0)
            return;
        {
            // The inner block ends the lock before the list is updated; the return for an unknown
            // id releases it too.
            const EngineLock::ScopedLockType sl (engine.lock);
            if (id == initialiseBankId && isUserBank (bank))
                engine.banks[bank].initialise (false);
            else if (const int library = offsetIn (id, firstFactoryLoadId, 100); library >= 0)
                engine.banks[bank].loadFactoryBank (library);
            else
                return;
        }
        bankView->programList.setMode (bankView->programList.mode, bankView->programList.modeValue);
    });
}

void MainComp::showTransferMenu()
{
    juce::PopupMenu menu;
    menu.addSubMenu ("Receive Program Bank ", userBankItems (firstReceiveId));
    menu.addItem (receiveAllId, "Receive All User Banks");
    menu.addSeparator();
    menu.addSubMenu ("Transmit Program Bank ", userBankItems (firstTransmitId));
    menu.addItem (transmitAllId, "Transmit All Banks");

    PopupMenuPresenter::show (menu, &bankView->midiButton, [this] (int id)
    {
        // The ranges must not overlap, because the first match wins. Id 102 is outside 1 to 9, so
        // it becomes offset 2 from 100 and transmits bank 2; 200 and 300 fall outside both spans
        // and reach the tests for all banks.
        if (const int bank = offsetIn (id, firstReceiveId, 9); bank >= 0)
            startTransfer (MidiCntrState::TRANSFER_RECEIVE_BANK, bank);
        else if (const int sent = offsetIn (id, firstTransmitId, 100); sent >= 0)
            startTransfer (MidiCntrState::TRANSFER_TRANSMIT_BANK, sent);
        else if (id == receiveAllId)
            startTransfer (MidiCntrState::TRANSFER_RECEIVE_ALL, 0);
        else if (id == transmitAllId)
            startTransfer (MidiCntrState::TRANSFER_TRANSMIT_ALL, 0);
    });
}

void MainComp::showBankFileMenu()
{
    // Indexed by user bank in both loops below, so it needs at least numUserBanks entries.
    static const char* const bankTexts[] { "U1", "U2", "U3", "U4" };
    juce::PopupMenu menu;
    for (int k = 0; k < numUserBanks; ++k)
        menu.addItem (firstLoadFileId + k, juce::String ("Load Program Bank To Bank ") + bankTexts[k]);
    menu.addSeparator();
    for (int k = 0; k < numUserBanks; ++k)
        menu.addItem (firstSaveFileId + k, juce::String ("Save Program Bank ") + bankTexts[k]);

    PopupMenuPresenter::show (menu, &bankView->fileButton, [this] (int id)
    {
        // The span of 10 keeps load and save ids apart, and isUserBank drops -1 and offsets past
        // the last user bank. Id 201 fails the load test and saves bank 1, shown as U2.
        if (const int bank = offsetIn (id, firstLoadFileId, 10); isUserBank (bank))
            loadBankFile (bank);
        else if (const int saved = offsetIn (id, firstSaveFileId, 10); isUserBank (saved))
            saveBankFile (saved);
    });
}

// A file without a complete program dump leaves the bank as it was; a file of more than 99
// dumps fills the bank and no more.
void MainComp::loadBankFile (int bank)
{
    fileManager.browseAndReadBank ([this, bank] (bool read)
    {
        if (! read)
            return;
        {
            const EngineLock::ScopedLockType sl (engine.lock);
            engine.banks[bank].loadFromSysexBank (juce::Array<juce::uint8> (fileManager.fileBytes));
        }
        // A hidden list needs no update, since showBanks sets its mode afresh when the view opens.
        if (bankViewShown)
            bankView->programList.setMode (bankView->programList.mode, bankView->programList.modeValue);
    });
}

// 99 program dumps addressed to the bank's own slots, what the load items read back.
void MainComp::saveBankFile (int bank)
{
    juce::MemoryBlock file;
    {
        // One lock spans the whole loop, so every slot in the file comes from the same state of
        // the bank.
        const EngineLock::ScopedLockType sl (engine.lock);
        for (int slot = 0; slot < ProgramFormat::programsPerBank; ++slot)
        {
            const auto record = engine.banks[bank].getProgramBlock (slot);
            file.append (InstrumentSysex::programDump (bank, slot, static_cast<const juce::uint8*> (record.getData())).getData(),
                         ProgramFormat::programDumpSize);
        }
    }

    const auto defaultName = "Pro2_U" + juce::String (bank + 1) + ".p_2b";
    // The callback holds its own copy of the finished file, so edits made while the dialog is open
    // do not reach it.
    fileManager.browse (FileMan::saveDialog, FileMan::saveProgramBank, defaultName, [this, file] (bool chosen)
    {
        // A cancelled dialog leaves the failure notice alone; a completed attempt sets or clears
        // it.
        if (const juce::File chosenFile (fileManager.chosenPath); chosen)
            reportSaveResult (chosenFile, replaceFileWithData (chosenFile, file));
    });
}
