#include "tests/librarian/BankPanelFixture.h"
#include "model/BankLibraryImage.h"

// What the panel tells of saves that fail: the user's file saves, and the bank store, in the
// keyboard strip's status line.
class PanelSaves : public BankPanelFixture
{
protected:
    juce::String statusLine() const { return panel->keyboardStrip->statusText; }

    HlvBut& fileCommandButton()
    {
        for (auto* button : panel->editorPanel->appBar.commandButtons)
            if (button->buttonId == CMD_FILE)
                return *button;
        throw std::runtime_error ("no FILE button");
    }

    // A path no file can be written to, even by root: its folder is a regular file.
    juce::File unwritablePath (const juce::String& name) const
    {
        const auto blocker = scratchFile ("a-regular-file");
        blocker.replaceWithText ("not a folder");
        return blocker.getChildFile (name);
    }
};

TEST_F (PanelSaves, FileSavesThatFailSaySo)
{
    struct Case { const char* what; bool bankFile; juce::String fileName; };
    const Case cases[] = { { "bank file", true, "bank.p_2b" }, { "program file", false, "program.p_2p" } };
    // The panel has told that the instrument is on line before the user saves.
    ASSERT_TRUE (pumpUntil ([this] { return statusLine() == "DSI:  PRO 2 ON-LINE"; }, 10000)) << statusLine();
    for (const auto& c : cases)
    {
        if (c.bankFile)
        {
            panel->showBanks (true);
            ASSERT_TRUE (openMenu (bankView().fileButton));
            menus.answer (201);  // Save Program Bank U2
        }
        else
        {
            ASSERT_TRUE (openMenu (fileCommandButton()));
            menus.answer (2);    // Save (the edit buffer)
        }
        ASSERT_TRUE (files.isOpen()) << c.what;
        const auto target = unwritablePath (c.fileName);
        files.answer (target);
        settle();
        EXPECT_TRUE (statusLine().startsWith ("Could not save")) << c.what << ": " << statusLine();
        EXPECT_TRUE (statusLine().contains (c.fileName)) << c.what << ": " << statusLine();
        EXPECT_FALSE (target.exists()) << c.what;
    }

    // The notice stays through a later status of the instrument, until a save succeeds.
    panel->handleProcessorEvent (EventCodes::EVENT_ONLINE);
    EXPECT_TRUE (statusLine().startsWith ("Could not save")) << statusLine();
    ASSERT_TRUE (openMenu (fileCommandButton()));
    menus.answer (2);
    ASSERT_TRUE (files.isOpen());
    const auto saved = scratchFile ("saved.p_2p");
    files.answer (saved);
    settle();
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (statusLine(), "DSI:  PRO 2 ON-LINE");
}

// A bank store that cannot be read is told while the panel is open, above the instrument's
// status, until a later read of the store succeeds.
class PanelWithUnreadableStore : public PanelSaves
{
protected:
    void SetUp() override
    {
        folder.file ("Dod2_data.dat").createDirectory();
        PanelSaves::SetUp();
    }
};

TEST_F (PanelWithUnreadableStore, TheStatusLineTellsOfTheStoreUntilItCanBeRead)
{
    settle();
    EXPECT_TRUE (statusLine().contains ("cannot be read")) << statusLine();
    EXPECT_EQ (statusLine(), engine().getStoreNotice());

    folder.file ("Dod2_data.dat").deleteRecursively();
    SynthBankSet banks;
    for (int k = 0; k < banks.size(); ++k)
        banks[k].loadFactoryBank (k % 4);
    folder.write ("Dod2_data.dat", BankLibraryImage::build (banks));
    EXPECT_TRUE (pumpUntil ([this] { return statusLine() == "DSI:  PRO 2 ON-LINE"; }, 30000)) << statusLine();
}
