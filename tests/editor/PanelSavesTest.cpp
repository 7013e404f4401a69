#include "tests/librarian/BankPanelFixture.h"
#include "model/BankLibraryImage.h"
#include "controls/CaptionText.h"

// What the panel tells of saves that fail: the user's file saves, and the bank store, in the
// keyboard strip's status line, beside the instrument's status.
class PanelSaves : public BankPanelFixture
{
protected:
    static constexpr const char* onlineText = "DSI:  PRO 2 ON-LINE";

    juce::String statusLine() const { return panel->keyboardStrip->statusText; }
    juce::String notice() const { return panel->keyboardStrip->noticeText; }

    // Both texts are drawn whole, side by side, in the strip's top band.
    void expectBothReadable()
    {
        const auto& strip = *panel->keyboardStrip;
        const auto font = strip.statusFont();
        const auto status = strip.statusBox(), noticeArea = strip.noticeBox();
        EXPECT_TRUE (CaptionText::fits (font, strip.statusText, status, juce::Justification::centredLeft)) << strip.statusText;
        EXPECT_TRUE (CaptionText::fits (font, strip.noticeText, noticeArea, juce::Justification::centredLeft)) << strip.noticeText;
        EXPECT_LE (status.getRight(), noticeArea.getX());
        EXPECT_LE (noticeArea.getRight(), strip.getWidth());
    }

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
    ASSERT_TRUE (pumpUntil ([this] { return statusLine() == onlineText; }, 10000)) << statusLine();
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
        EXPECT_TRUE (notice().startsWith ("Could not save")) << c.what << ": " << notice();
        EXPECT_TRUE (notice().contains (c.fileName)) << c.what << ": " << notice();
        EXPECT_EQ (statusLine(), onlineText) << c.what;
        expectBothReadable();
        EXPECT_FALSE (target.exists()) << c.what;
    }
    PictureTestSupport::writeForViewing (WidgetTestSupport::render (*panel->keyboardStrip), "status-line-save-failed");

    // The notice stays through a later status of the instrument, until a save succeeds.
    panel->handleProcessorEvent (EventCodes::EVENT_OFFLINE);
    EXPECT_TRUE (notice().startsWith ("Could not save")) << notice();
    EXPECT_EQ (statusLine(), "OFF-LINE");
    panel->handleProcessorEvent (EventCodes::EVENT_ONLINE);
    ASSERT_TRUE (openMenu (fileCommandButton()));
    menus.answer (2);
    ASSERT_TRUE (files.isOpen());
    const auto saved = scratchFile ("saved.p_2p");
    files.answer (saved);
    settle();
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (statusLine(), onlineText);
    EXPECT_EQ (notice(), "");
}

TEST_F (PanelSaves, AClickOnTheNoticeDismissesIt)
{
    panel->reportSaveResult (unwritablePath ("bank.p_2b"), false);
    ASSERT_TRUE (notice().startsWith ("Could not save")) << notice();
    auto& strip = *panel->keyboardStrip;

    // A slide of the strip that starts on the notice leaves it.
    const auto onNotice = strip.noticeBox().getCentre().toFloat();
    WidgetTestSupport::MouseDriver slide (strip);
    slide.down (onNotice.x, onNotice.y);
    slide.drag (onNotice.x, onNotice.y - 30.0f);
    slide.up (onNotice.x, onNotice.y - 30.0f);
    EXPECT_TRUE (notice().startsWith ("Could not save")) << notice();

    WidgetTestSupport::MouseDriver (strip).click (onNotice.x, onNotice.y);
    EXPECT_EQ (notice(), "");
    // The panel shows the instrument's answer once it has collected it.
    EXPECT_TRUE (pumpUntil ([this] { return statusLine() == onlineText; }, 10000)) << statusLine();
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
    // The instrument's answer comes through the MIDI threads, in their own time.
    ASSERT_TRUE (pumpUntil ([this] { return statusLine() == onlineText; })) << statusLine();
    EXPECT_TRUE (notice().contains ("cannot be read")) << notice();
    EXPECT_EQ (notice(), engine().getStoreNotice());

    folder.file ("Dod2_data.dat").deleteRecursively();
    SynthBankSet banks;
    for (int k = 0; k < banks.size(); ++k)
        banks[k].loadFactoryBank (k % 4);
    folder.write ("Dod2_data.dat", BankLibraryImage::build (banks));
    EXPECT_TRUE (pumpUntil ([this] { return notice().isEmpty(); }, 30000)) << notice();
    EXPECT_EQ (statusLine(), onlineText);
}

// A store too short to use is kept aside and replaced at start-up; the notice of it ends with
// the next write of the store.
class PanelWithShortStore : public PanelSaves
{
protected:
    void SetUp() override
    {
        folder.write ("Dod2_data.dat", juce::MemoryBlock (1000, true));
        PanelSaves::SetUp();
    }
};

TEST_F (PanelWithShortStore, TheInstrumentsStatusShowsBesideTheNoticeWhichEndsWithTheNextWrite)
{
    ASSERT_TRUE (pumpUntil ([this] { return statusLine() == onlineText; })) << statusLine();
    EXPECT_TRUE (notice().contains ("too short")) << notice();
    expectBothReadable();

    {
        const EngineLock::ScopedLockType sl (engine().lock);
        auto record = engine().banks[0].getProgram (7);
        record.set (0, (juce::uint8) (record[0] ^ 1));
        engine().banks[0].setProgram (7, std::move (record));
    }
    EXPECT_TRUE (pumpUntil ([this] { return notice().isEmpty(); }, 30000)) << notice();
    EXPECT_EQ (statusLine(), onlineText);
    EXPECT_TRUE (folder.file ("Dod2_data.unusable.dat").existsAsFile());
}
