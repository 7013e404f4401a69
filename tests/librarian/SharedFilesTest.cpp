#include "model/AppDataFiles.h"
#include "model/ProgramLibrary.h"
#include "model/SettingsBlock.h"
#include "tests/common/TemporarySettingsFolder.h"
#include "tests/librarian/LibrarianTestSupport.h"
#include <gtest/gtest.h>

// Two processes (two hosts, or a host and its sandboxed plug-in scanner) write the default
// library and the settings file at the same moments. Each read-merge-write holds the file's lock,
// so neither writes over a change it has not read: every program either added is in the file
// at the end, and the settings hold each one's last values.

namespace
{
constexpr const char* childFolderVariable = "TAVRIN_SHARED_FILES_CHILD_FOLDER";
constexpr int rounds = 150;
constexpr int lockWaitMs = 10000;
constexpr int parentSetting = 100, childSetting = 104;

juce::File libraryFile() { return getSettingsFolder().getChildFile ("p2Lib.p_2l"); }

juce::MemoryBlock programRecord (int tag)
{
    auto record = LibrarianFixture::makeRecord (tag % 26, {}, 0);
    static_cast<juce::uint8*> (record.getData())[11] = (juce::uint8) (tag & 0x7f);
    static_cast<juce::uint8*> (record.getData())[12] = (juce::uint8) (tag >> 7);
    return record;
}

juce::String nameOf (bool child, int round) { return (child ? "Child " : "Parent ") + juce::String (round); }

// Each round adds one program and changes one setting, each written at once.
void writeRounds (bool child)
{
    ProgramLibrary library;
    library.loadDefault (libraryFile());
    SettingsBlock settings;
    settings.loadFrom (loadFileData (getPluginSettingsFile()));
    for (int round = 0; round < rounds; ++round)
    {
        library.addProgram (nameOf (child, round), programRecord ((child ? 1000 : 0) + round));
        ASSERT_TRUE (library.saveDefault (libraryFile(), lockWaitMs)) << round;
        settings.setInt (child ? childSetting : parentSetting, round + 1);
        ASSERT_TRUE (settings.saveTo (getPluginSettingsFile(), lockWaitMs)) << round;
    }
}
}

TEST (SharedFilesChild, WritesTheLibraryAndTheSettings)
{
    const auto folderName = juce::SystemStats::getEnvironmentVariable (childFolderVariable, {});
    if (folderName.isEmpty())
        GTEST_SKIP() << "run by TwoProcessesWritingAtOnceLoseNothing";
    const ScopedSettingsFolderOverride folder { juce::File (folderName) };
    writeRounds (true);
}

TEST (SharedFiles, TwoProcessesWritingAtOnceLoseNothing)
{
    TemporarySettingsFolder folder;
    folder.write ("p2Lib.p_2l", LibraryImage::build ({}));
    SettingsBlock defaults;
    ASSERT_TRUE (defaults.saveTo (getPluginSettingsFile()));

    ::setenv (childFolderVariable, getSettingsFolder().getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                  "--gtest_filter=SharedFilesChild.*" }));
    ::unsetenv (childFolderVariable);

    // The rounds of both overlap: this one starts once the child has written.
    const auto childHasWritten = []
    {
        ProgramLibrary library;
        library.loadDefault (libraryFile());
        return library.numRecords() > 0;
    };
    const auto end = juce::Time::getMillisecondCounterHiRes() + 30000;
    while (! childHasWritten() && child.isRunning() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::yield();
    ASSERT_TRUE (childHasWritten()) << child.readAllProcessOutput();

    writeRounds (false);
    const auto childOutput = child.readAllProcessOutput();   // waits for the child to end
    EXPECT_EQ (child.getExitCode(), 0u) << childOutput;

    ProgramLibrary written;
    written.loadDefault (libraryFile());
    juce::StringArray names;
    for (int i = 0; i < written.numRecords(); ++i)
        names.add (RecordBlock::getRecordName (written.records, i).trimEnd());
    for (bool isChild : { false, true })
        for (int round = 0; round < rounds; ++round)
            EXPECT_TRUE (names.contains (nameOf (isChild, round))) << nameOf (isChild, round);
    EXPECT_EQ (names.size(), 2 * rounds);

    SettingsBlock settings;
    settings.loadFrom (loadFileData (getPluginSettingsFile()));
    EXPECT_EQ (settings.getInt (parentSetting), rounds);
    EXPECT_EQ (settings.getInt (childSetting), rounds);
}
