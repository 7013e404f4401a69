/*
 * Drives the bank view's two menus as a user would, with scripted answers in place of the popup
 * and the file dialog, and then compares the engine's local banks byte for byte. Each test starts
 * from the fixture's connected processor and panel, with the banks showing. Helpers click a
 * button, answer the menu by item id and run the waiting messages before the data is read. Bank
 * and slot indices count from 0, so bank 1 is the one labelled U2. Several tests also require that
 * the instrument received nothing, since these actions change local data only.
 */
#include "tests/librarian/BankPanelFixture.h"
#include "model/BankFolder.h"

// The PRESETS and FILE menus of the bank view: whole local banks from the factory library and
// from program-bank files, and user banks saved to files.
class BankMenus : public BankPanelFixture
{
protected:
    // The base has to run first, because it creates the panel that showBanks is called on.
    void SetUp() override
    {
        BankPanelFixture::SetUp();
        panel->showBanks (true);
    }

    juce::Array<juce::uint8> bankData (int bank)
    {
        // The engine's threads run during the tests, so the bank is read under its lock. The
        // returned array is built before the lock is released.
        const EngineLock::ScopedLockType sl (engine().lock);
        return engine().banks[bank].getBankData();
    }

    // Chooses an item of the FILE menu and answers the file dialog with `file`.
    void fileMenu (int itemId, const juce::File& file)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE (openMenu (bankView().fileButton));
        menus.answer (itemId);
        ASSERT_TRUE (files.isOpen());
        files.answer (file);
        settle();
    }

    // A program-bank file of `count` program dumps, programs recordOf (seed + i).
    juce::File bankFile (const juce::String& name, int count, int seed)
    {
        juce::MemoryBlock bytes;
        for (int i = 0; i < count; ++i)
        {
            // Program numbers wrap after 99 while the contents go on: in a file of 120, dump 99 is
            // numbered 0 again but holds recordOf (seed + 99). A loader that went by number
            // instead of file order would overwrite slot 0.
            const auto dump = SimulatedInstrument::makeProgramDump (0, i % 99, recordOf (seed + i));
            bytes.append (dump.getRawDataPointer(), (size_t) dump.size());
        }
        auto file = scratchFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
};

TEST_F (BankMenus, PresetsOpensNothingWhileTheListShowsACategory)
{
    click (*bankView().categoryButtons[4]);
    click (bankView().presetsButton);
    // Runs the messages the clicks left behind, so that a menu opened by one of them would be
    // counted.
    settle();
    EXPECT_EQ (menus.getNumMenusShown(), 0);
}

TEST_F (BankMenus, PresetsInitialisesOrLoadsAFactoryBankIntoTheCurrentUserBank)
{
    engine().setProgramLocation (-1, 1, 0);
    panel->showBanks (true);
    ASSERT_TRUE (openMenu (bankView().presetsButton));
    EXPECT_EQ (menus.getItemTexts(), juce::StringArray ({ "Load Factory Presets to", "", "Initialize User Program Bank 2" }));
    writeMenuPicture ("bank-menu-presets-user-bank");
    menus.answer (99);

    // Item 99 initialises the bank, and every one of its 99 slots must then equal the init
    // program.
    const auto init = BankFolder().getInitProgram();
    for (int slot = 0; slot < 99; ++slot)
        ASSERT_EQ (localProgram (1, slot), init) << slot;
    EXPECT_EQ (bankList().getSlotLabel (98), "U2 P 99");

    ASSERT_TRUE (openMenu (bankView().presetsButton));
    // Library items count up from 100, so 102 stands for factory bank 2 and 101, used in the next
    // test, for factory bank 1.
    menus.answer (102);
    EXPECT_EQ (bankData (1), BankFolder().getFactoryBank (2));
    EXPECT_TRUE (instrument.getReceived().empty());
}

// A factory bank's local copy, once changed, is restored from the factory library like a user bank.
TEST_F (BankMenus, PresetsFillsAFactoryBanksLocalCopy)
{
    engine().setProgramLocation (-1, 6, 0);
    {
        // The changed program makes sure that the bank differs from the library before the load.
        // The braces give the lock back before the message loop runs again.
        const EngineLock::ScopedLockType sl (engine().lock);
        engine().banks[6].setProgram (0, recordOf (8, "Pasted"));
    }
    panel->showBanks (true);
    ASSERT_TRUE (openMenu (bankView().presetsButton));
    EXPECT_EQ (menus.getItemTexts(), juce::StringArray ({ "Load Factory Presets to" }));
    juce::PopupMenu::MenuItemIterator it (menus.lastMenu);
    // getItem is valid only after next has returned true, so the order of the two conditions
    // matters.
    ASSERT_TRUE (it.next() && it.getItem().subMenu != nullptr);
    for (juce::PopupMenu::MenuItemIterator library (*it.getItem().subMenu); library.next();)
        EXPECT_TRUE (library.getItem().isEnabled) << library.getItem().text;
    writeMenuPicture ("bank-menu-presets-factory-bank");

    menus.answer (101);
    EXPECT_EQ (bankData (6), BankFolder().getFactoryBank (1));
    EXPECT_EQ (bankList().modeValue, 6);
    EXPECT_TRUE (instrument.getReceived().empty());

    ASSERT_TRUE (openMenu (bankView().presetsButton));
    menus.answer (99);  // no initialise item for a factory bank: an id that is not offered does nothing
    EXPECT_EQ (bankData (6), BankFolder().getFactoryBank (1));
}

TEST_F (BankMenus, FileMenuItems)
{
    ASSERT_TRUE (openMenu (bankView().fileButton));
    EXPECT_EQ (menus.getItemTexts(), juce::StringArray ({ "Load Program Bank To Bank U1", "Load Program Bank To Bank U2",
                                                          "Load Program Bank To Bank U3", "Load Program Bank To Bank U4", "",
                                                          "Save Program Bank U1", "Save Program Bank U2",
                                                          "Save Program Bank U3", "Save Program Bank U4" }));
    writeMenuPicture ("bank-menu-file");
    menus.dismiss();
    EXPECT_FALSE (files.isOpen());
}

// Files fill the slots from the first on, in file order; a bank keeps 99 programs at most, and
// a file without a complete program dump changes nothing.
TEST_F (BankMenus, LoadingProgramBankFilesOfEverySize)
{
    const auto editDumpOnly = scratchFile ("edit-buffer-only.syx");
    const auto dump = SimulatedInstrument::makeEditBufferDump (recordOf (1));
    editDumpOnly.replaceWithData (dump.getRawDataPointer(), (size_t) dump.size());

    const auto truncated = scratchFile ("truncated.p_2b");
    const auto dumpOfOne = SimulatedInstrument::makeProgramDump (0, 0, recordOf (2));
    // A whole program dump is 1178 bytes, a 99th of the 116622 in a saved bank, so 1000 bytes
    // break off inside the record.
    truncated.replaceWithData (dumpOfOne.getRawDataPointer(), 1000);

    const auto foreign = scratchFile ("foreign.syx");
    juce::MemoryBlock foreignBytes;
    // The remainder is 0 at 99 of the steps, and each of those adds two bytes instead of one. The
    // file becomes 99 runs of 1179 bytes that start like a system-exclusive message but carry
    // another maker's id.
    for (int i = 0; i < 116622; ++i)
        foreignBytes.append (i % 1178 == 0 ? "\xf0\x43" : "\x10", i % 1178 == 0 ? 2 : 1);
    foreign.replaceWithData (foreignBytes.getData(), foreignBytes.getSize());

    // changedSlots counts the slots, from the first on, that must take over the file's records;
    // with 0 the seed plays no part.
    struct Case { const char* what; juce::File file; int changedSlots; int seed; };
    const Case cases[] {
        { "50 dumps", bankFile ("fifty.p_2b", 50, 1000), 50, 1000 },
        { "99 dumps", bankFile ("whole.p_2b", 99, 2000), 99, 2000 },
        { "120 dumps", bankFile ("more.p_2b", 120, 3000), 99, 3000 },
        { "an edit-buffer dump", editDumpOnly, 0, 0 },
        { "a truncated dump", truncated, 0, 0 },
        { "another maker's messages", foreign, 0, 0 },
        { "a missing file", scratchFile ("missing.p_2b"), 0, 0 },
    };

    for (const auto& c : cases)
    {
        // Taken anew for each case, because bank 3 keeps what the earlier files put there. The
        // files without a usable dump must leave the records of the 120-dump case in place.
        const auto before = bankData (3);
        std::vector<juce::Array<juce::uint8>> others;
        for (int bank = 0; bank < 8; ++bank)
            others.push_back (bankData (bank));

        fileMenu (103, c.file);
        EXPECT_EQ (files.request.title, "Load Pro 2 Program Bank");
        EXPECT_EQ (bankData (3).size(), 99 * 1024) << c.what;
        for (int slot = 0; slot < 99; ++slot)
        {
            // With 50 dumps, slot 49 must hold recordOf (1049), while slot 50 must still hold the
            // 1024 bytes that began at offset 51200 before the load.
            const auto expected = slot < c.changedSlots ? recordOf (c.seed + slot)
                                                        : juce::Array<juce::uint8> (before.begin() + slot * 1024, 1024);
            ASSERT_EQ (localProgram (3, slot), expected) << c.what << ", slot " << slot;
        }
        for (int bank = 0; bank < 8; ++bank)
            EXPECT_TRUE (bank == 3 || bankData (bank) == others[(size_t) bank]) << c.what << ", bank " << bank;
    }

    // A dialog answered without a file must leave the bank as it was.
    const auto before = bankData (0);
    ASSERT_TRUE (openMenu (bankView().fileButton));
    menus.answer (100);
    files.answer ({});
    EXPECT_EQ (bankData (0), before);
    EXPECT_TRUE (instrument.getReceived().empty());
}

TEST_F (BankMenus, ASavedBankIs99ProgramDumpsThatLoadBack)
{
    {
        const EngineLock::ScopedLockType sl (engine().lock);
        for (int slot = 0; slot < 99; ++slot)
            engine().banks[2].setProgram (slot, recordOf (500 + slot));
    }
    const auto chosen = scratchFile ("saved-u3");
    // The scratch folder outlives a test run, so a file left by an earlier one could pass for the
    // file saved now. The chosen name has no extension, and the save is expected to add p_2b.
    chosen.withFileExtension ("p_2b").deleteFile();
    fileMenu (202, chosen);
    EXPECT_TRUE (files.request.save);
    EXPECT_EQ (files.request.title, "Save Pro 2 Program Bank");

    const auto written = chosen.withFileExtension ("p_2b");
    ASSERT_TRUE (written.existsAsFile());
    // 99 dumps of 1178 bytes each.
    EXPECT_EQ (written.getSize(), 116622);

    // Loading into a different bank shows that the file alone carries all 99 programs.
    fileMenu (100, written);
    EXPECT_EQ (bankData (0), bankData (2));
}
