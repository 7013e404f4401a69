/*
 * Starts the engine on a folder of prepared files and checks which settings, banks and files come
 * out. A test writes short, damaged or unusual files first, has startEngine load them, and calls
 * stopEngine where the engine's state must be written back. The folder keeps its files within a
 * test, so a second start reads what the first one left. Other tests put numbers straight into the
 * settings block and ask the getters that derive latencies, sizes and layout from it. Numbers in
 * that block take four bytes, high byte first.
 */
#include "model/BankFolder.h"
#include "model/BankLibraryImage.h"
#include "tests/common/EngineFixture.h"

namespace
{
// Bytes not listed stay 0. Positions are not checked against size, so each must lie below it.
juce::MemoryBlock settingsWith (int size, std::initializer_list<std::pair<int, int>> bytes)
{
    juce::MemoryBlock block ((size_t) size, true);
    for (auto [position, value] : bytes)
        block[(size_t) position] = (char) value;
    return block;
}

// The block yields char, which may be signed: without the cast a stored 0xff could compare as -1
// instead of 255.
juce::uint8 byteAt (const juce::MemoryBlock& block, int position) { return (juce::uint8) block[(size_t) position]; }
}

using EngineStartup = EngineFixture;

TEST_F (EngineStartup, FirstStartCreatesTheFilesWithTheDefaults)
{
    auto& e = startEngine();
    const auto settings = folder.read ("dod2plugst.dat");
    ASSERT_EQ (settings.getSize(), 400u);
    EXPECT_EQ (juce::MemoryBlock (settings.getData(), 4), settingsWith (4, { { 0, 0xff }, { 1, 0xff }, { 2, 0xff }, { 3, 100 } }));
    // The new file holds channel 0 although the engine already uses channel 1; the 1 reaches the
    // disk when stopEngine saves.
    EXPECT_EQ (byteAt (settings, 6), 0);
    EXPECT_EQ (folder.read ("dod2plports.dat"), PortSettingsFile::build ({ "NONE", "NONE", "NONE", "0" }));
    EXPECT_FALSE (e.settingsWereReset);
    EXPECT_EQ ((int) e.midiChannel, 1);
    EXPECT_FALSE (e.ports->inputOpen);
    EXPECT_FALSE (e.ports->outputOpen);

    BankFolder factory;
    for (int k = 0; k < 4; ++k)
    {
        // Banks 0 to 3 and banks 4 to 7 start from the same four factory banks, so bank 6 equals
        // bank 2.
        EXPECT_EQ (e.banks[k].getBankData(), factory.getFactoryBank (k)) << k;
        EXPECT_EQ (e.banks[k + 4].getBankData(), factory.getFactoryBank (k)) << k;
    }
    EXPECT_EQ (e.banks[0].getName(), "User Bank 1");
    EXPECT_EQ (e.banks[7].getName(), "Factory Bank 4");
    EXPECT_EQ (e.programBank.getName(), "Program Bank");
    EXPECT_EQ (e.programBank.getBankData(), factory.getFactoryBank (0));
    EXPECT_EQ (e.programBank.getEditBuffer(), factory.getInitProgram());

    stopEngine();
    const auto saved = folder.read ("dod2plugst.dat");
    EXPECT_EQ (byteAt (saved, 6), 1);
    EXPECT_EQ (folder.read ("Dod2_data.dat").getSize(), 811034u);
}

TEST_F (EngineStartup, BanksSurviveARestartThroughTheBankStore)
{
    // The two banks lie in different halves of the eight, and slot 98 is the last of a bank, so a
    // wrong offset in the store would show.
    startEngine().banks[2].setProgramName (5, "Kept Across");
    engine->banks[6].setProgramName (98, "Last Slot");
    stopEngine();

    auto& e = startEngine();
    EXPECT_EQ (e.banks[2].getProgramName (5), "Kept Across");
    EXPECT_EQ (e.banks[6].getProgramName (98), "Last Slot");
    // A copy kept aside would mean that the engine had refused the store it wrote itself.
    EXPECT_FALSE (folder.file ("Dod2_data.unusable.dat").exists());
}

// Each damaged store is kept under a name of its own, never over an earlier one, and the user
// is told where.
TEST_F (EngineStartup, BankStoresTooShortForEightBanksFallBackToFactoryAndAreKeptAside)
{
    BankFolder factory;
    // The order matters: the cases share one folder, and the copy's number grows with the copies
    // already there. 811020 is one byte less than the size the next test finds accepted.
    const std::pair<int, const char*> cases[] = { { 1000, "Dod2_data.unusable.dat" }, { 811020, "Dod2_data.unusable2.dat" },
                                                  { 0, "Dod2_data.unusable3.dat" } };
    for (auto [size, copyName] : cases)
    {
        juce::MemoryBlock store ((size_t) size);
        // The fill differs by size, 247 for 1000 bytes and 39 for 811020, so one copy can't pass
        // for another.
        if (size > 0)
            store.fillWith ((juce::uint8) (size % 251));
        folder.write ("Dod2_data.dat", store);
        // For the other sizes the file exists already and create leaves its contents alone.
        folder.file ("Dod2_data.dat").create();  // an empty store is written as no file at all

        auto& e = startEngine();
        EXPECT_EQ (e.banks[5].getBankData(), factory.getFactoryBank (1)) << size;
        EXPECT_TRUE (e.getStoreNotice().contains (copyName)) << e.getStoreNotice();
        // The full store is already back on disk while the engine runs, before stopEngine saves.
        EXPECT_EQ (folder.read ("Dod2_data.dat").getSize(), 811034u);
        stopEngine();

        // An empty block is compared by size: JUCE compares contents with memcmp, null for empty.
        const auto copy = folder.read (copyName);
        EXPECT_EQ (copy.getSize(), store.getSize()) << size;
        if (size > 0)
            EXPECT_EQ (copy, store) << size;
    }
    EXPECT_EQ (folder.read ("Dod2_data.unusable.dat").getSize(), 1000u);
}

TEST_F (EngineStartup, ABankStoreHoldingTheEightBankRangesIsUsed)
{
    // The shortest store accepted. The checks read its two ends: the last byte of the last program
    // in bank 7 and the first byte of bank 0.
    juce::MemoryBlock store ((size_t) 811021);
    store.fillWith (0x21);
    folder.write ("Dod2_data.dat", store);

    auto& e = startEngine();
    EXPECT_EQ (e.banks[7].getProgram (98)[1023], 0x21);
    EXPECT_EQ (e.banks[0].getProgram (0)[0], 0x21);
}

TEST_F (EngineStartup, ShortSettingsGiveTheDefaultsAndTheResetFlag)
{
    // One byte short of 400. Channel 5 is not taken over: a short file is dropped whole, not
    // filled up with defaults.
    folder.write ("dod2plugst.dat", settingsWith (399, { { 6, 5 } }));
    auto& e = startEngine();
    EXPECT_TRUE (e.settingsWereReset);
    EXPECT_EQ ((int) e.midiChannel, 1);
    EXPECT_EQ (e.settingsBlock.getByte (3), 100);
}

TEST_F (EngineStartup, LongSettingsAreKeptWholeAndWrittenBackWhole)
{
    // Byte 499 lies beyond the 400 bytes of a default file, so it survives only if the engine
    // carries the extra bytes along.
    folder.write ("dod2plugst.dat", settingsWith (500, { { 6, 9 }, { 499, 0x77 } }));
    auto& e = startEngine();
    EXPECT_FALSE (e.settingsWereReset);
    EXPECT_EQ ((int) e.midiChannel, 9);
    stopEngine();

    const auto saved = folder.read ("dod2plugst.dat");
    ASSERT_EQ (saved.getSize(), 500u);
    EXPECT_EQ (byteAt (saved, 499), 0x77);
}

TEST_F (EngineStartup, ChannelsOutsideOneToSixteenBecomeChannelOne)
{
    // The values just outside the range on both sides, and the largest a byte can hold. The block
    // is corrected along with midiChannel, so the next save stores 1.
    for (const auto stored : { 0, 17, 255 })
    {
        folder.write ("dod2plugst.dat", settingsWith (400, { { 6, stored } }));
        auto& e = startEngine();
        EXPECT_EQ ((int) e.midiChannel, 1) << stored;
        EXPECT_EQ (e.settingsBlock.getByte (6), 1) << stored;
        stopEngine();
    }
}

TEST_F (EngineStartup, OptionBytesSetTheFlagsAndHostThruIsAlwaysOn)
{
    folder.write ("dod2plugst.dat", settingsWith (400, { { 4, 0 }, { 7, 1 }, { 10, 1 }, { 11, 2 } }));
    auto& e = startEngine();
    EXPECT_TRUE (e.clockEnabled);
    EXPECT_TRUE (e.thruInToHost);
    EXPECT_FALSE (e.programChangeAutomation);
    EXPECT_TRUE (e.thruHostToOut);
}

TEST_F (EngineStartup, SavingKeepsTheCurrentBlockWhenTheFileHasGone)
{
    auto& e = startEngine();
    // The change exists only in memory when the file is deleted, so finding 1234 in the new file
    // proves that saving did not go back to defaults.
    e.setSettingsInt (20, 1234);
    folder.file ("dod2plugst.dat").deleteFile();
    e.loadSaveSettings (1);
    SettingsBlock readBack;
    readBack.loadFrom (folder.read ("dod2plugst.dat"));
    EXPECT_EQ (readBack.getInt (20), 1234);
}

TEST_F (EngineStartup, ASettingsPathThatIsAFolderKeepsTheDefaults)
{
    // The path can't be read as a file. That does not count as a reset, and the folder is left in
    // place.
    folder.file ("dod2plugst.dat").createDirectory();
    auto& e = startEngine();
    EXPECT_EQ (e.settingsBlock.getSize(), 400);
    EXPECT_FALSE (e.settingsWereReset);
    EXPECT_TRUE (folder.file ("dod2plugst.dat").isDirectory());
}

//==============================================================================
TEST_F (EngineStartup, StoredLatencyIsKeptOnlyWithItsMarker)
{
    // Bytes 70 and 71 make the marker: 1 * 256 + 77 = 333 at position 68. Byte 175 is the low byte
    // of the first latency at 172, and byte 203 that of the seventh at 200. Between them, position
    // 196 holds 50, which leaves bufferRange at 0. Indexes outside 0 to 6 give 0.
    folder.write ("dod2plugst.dat", settingsWith (400, { { 71, 77 }, { 70, 1 }, { 175, 12 }, { 203, 7 }, { 199, 50 } }));
    auto& e = startEngine();
    EXPECT_EQ (e.getLatencyMs (0), 12);
    EXPECT_EQ (e.getLatencyMs (6), 7);
    EXPECT_EQ (e.getLatencyMs (7), 0);
    EXPECT_EQ (e.getLatencyMs (-1), 0);
    EXPECT_EQ ((int) e.bufferRange, 0);
    stopEngine();

    // Here the marker reads 78, so the stored 12 is ignored and the block gets a fresh marker.
    folder.write ("dod2plugst.dat", settingsWith (400, { { 71, 78 }, { 175, 12 } }));
    auto& other = startEngine();
    EXPECT_EQ (other.getLatencyMs (0), 0);
    EXPECT_EQ (other.getSettingsInt (68), 333);
    EXPECT_EQ (other.getSettingsInt (196), 402);
}

TEST_F (EngineStartup, StoredSyncSettingsGoIntoTheBlock)
{
    auto& e = startEngine();
    // The first six latencies go to 172, 176 and so on up to 192; the first argument takes 196,
    // which pushes the seventh to 200.
    e.storeSyncSettings (5, { 1, 2, 3, 4, 5, 6, 70 });
    EXPECT_EQ (e.getLatencyMs (6), 70);
    EXPECT_EQ (e.getSettingsInt (200), 70);
    EXPECT_EQ (e.getSettingsInt (192), 6);
    EXPECT_EQ (e.getSettingsInt (196), 5);

    // Neither the new 9 nor the 2 stored before at 176 remains after this call.
    e.storeSyncSettings (100, { 9 });
    EXPECT_EQ (e.getLatencyMs (0), 0);
    EXPECT_EQ (e.getSettingsInt (176), 0);
}

TEST_F (EngineStartup, PanelScaleAndEditorSizeFollowTheirLimits)
{
    auto& e = startEngine();
    e.displayArea = { 0, 0, 1920, 900 };

    // The scale is stored in thousandths. 100 is still accepted as 0.1, while 50 and 1500 fall
    // back to full size.
    const std::pair<int, float> scales[] = { { 950, 0.95f }, { 1500, 1.0f }, { 50, 1.0f }, { 100, 0.1f } };
    for (auto [stored, expected] : scales)
    {
        e.setSettingsInt (60, stored);
        EXPECT_FLOAT_EQ (e.getPanelScaleSetting(), expected) << stored;
    }
    e.setPanelScaleSetting (0.75f);
    EXPECT_EQ (e.getSettingsInt (60), 750);

    struct Case { int layout, storedHeight, displayHeight, expected; };
    // A stored height counts only above the minimum of 298, and 900 is cut to the layout's 882.
    // With none stored, layout 0 gives 882 on a display of 900 but 700 on one of 800; layout 2
    // stays at 882 even there.
    const Case heights[] = { { 0, 299, 900, 299 }, { 0, 298, 900, 882 }, { 0, 298, 800, 700 }, { 1, 0, 950, 902 },
                             { 0, 900, 900, 882 }, { 2, 0, 800, 882 } };
    for (auto& c : heights)
    {
        e.setSettingsByte (210, (juce::uint8) c.layout);
        e.setSettingsInt (24, c.storedHeight);
        e.displayArea.setHeight (c.displayHeight);
        EXPECT_EQ (e.getEditorHeightSetting(), c.expected) << c.layout << " " << c.storedHeight << " " << c.displayHeight;
    }

    // The same struct carries widths here: storedHeight is the stored width and displayHeight the
    // display's width.
    const Case widths[] = { { 0, 455, 1920, 455 }, { 0, 454, 3000, 2426 }, { 0, 0, 1920, 1000 }, { 1, 0, 1920, 1190 }, { 2, 0, 1000, 2426 } };
    for (auto& c : widths)
    {
        e.setSettingsByte (210, (juce::uint8) c.layout);
        e.setSettingsInt (20, c.storedHeight);
        e.displayArea.setWidth (c.displayHeight);
        EXPECT_EQ (e.getEditorWidthSetting(), c.expected) << c.layout << " " << c.storedHeight << " " << c.displayHeight;
    }
}

TEST_F (EngineStartup, LayoutNumbersFollowTheLayoutByte)
{
    auto& e = startEngine();
    struct Case { int layout; bool compact; int panelMax, tabBar, maxHeight, maxWidth; };
    // In both layouts the greatest height is the panel's plus the keyboard strip's 172: 710 + 172
    // = 882 and 730 + 172 = 902.
    const Case cases[] = { { 0, false, 710, 54, 882, 2426 }, { 1, true, 730, 24, 902, 1190 }, { 3, true, 730, 24, 902, 1190 } };
    for (auto& c : cases)
    {
        e.setSettingsByte (210, (juce::uint8) c.layout);
        EXPECT_EQ (e.isCompactLayout(), c.compact);
        EXPECT_EQ (e.isWideLayout(), ! c.compact);
        EXPECT_EQ (e.getPanelMaxHeight(), c.panelMax);
        EXPECT_EQ (e.getTabBarHeight(), c.tabBar);
        EXPECT_EQ (e.getMaxEditorHeight(), c.maxHeight);
        EXPECT_EQ (e.getMaxEditorWidth(), c.maxWidth);
    }
    EXPECT_EQ (e.getKeyboardStripHeight(), 172);
    EXPECT_EQ (e.getMinEditorHeight(), 298);
    EXPECT_EQ (e.getMinEditorWidth(), 454);
}

TEST_F (EngineStartup, ProgramNumbersNameBankAndSlot)
{
    auto& e = startEngine();
    struct Case { int index, bank, slot, expectedBank, expectedSlot; };
    // An index counts through banks of 99 slots: 197 = 1 * 99 + 98 is bank 1, slot 98. 792 is past
    // the end and stays on the last slot. A negative index makes the given bank and slot count,
    // which are ignored otherwise.
    const Case cases[] = { { 0, 0, 0, 0, 0 }, { 98, 0, 0, 0, 98 }, { 99, 0, 0, 1, 0 }, { 197, 0, 0, 1, 98 }, { 198, 0, 0, 2, 0 },
                           { 791, 0, 0, 7, 98 }, { 792, 0, 0, 7, 98 }, { -1, 3, 5, 3, 5 } };
    for (auto& c : cases)
    {
        e.setProgramLocation (c.index, c.bank, c.slot);
        EXPECT_EQ (e.currentBank, c.expectedBank) << c.index;
        EXPECT_EQ (e.currentProgram, c.expectedSlot) << c.index;
    }
}
