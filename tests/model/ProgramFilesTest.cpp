/*
 * Checks how program and bank files are picked apart and how FileMan drives the dialogs that
 * choose them. Input files are assembled in memory from simulated dumps, stray text and damaged
 * messages. The plain readers get these bytes directly; the FileMan tests first write them to a
 * temporary folder and pass the path. Dialogs run without a screen: a scripted presenter holds the
 * request until the test answers it, so browse has to come before answer, and the result arrives
 * in the callback.
 */
#include "model/ProgramFiles.h"
#include "model/SynthBankSet.h"
#include "model/ui/FileMan.h"
#include "tests/common/SimulatedInstrument.h"
#include <gtest/gtest.h>

namespace
{
using Bytes = juce::Array<juce::uint8>;

// Seeds 0 to 255 give records that differ at every position, so a dump is recognised by its
// content. The values cover the whole byte range, 0xf0 and 0xf7 included.
Bytes record (int seed)
{
    Bytes r;
    for (int i = 0; i < 1024; ++i)
        r.add ((juce::uint8) ((i * 7 + seed) & 0xff));
    return r;
}

Bytes join (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (auto& p : parts)
        all.addArray (p);
    return all;
}

Bytes programBank (int dumps)
{
    Bytes bank;
    for (int i = 0; i < dumps; ++i)
        bank.addArray (SimulatedInstrument::makeProgramDump (0, i, record (i)));
    return bank;
}

const Bytes identityReply { 0xf0, 0x7e, 0x00, 0x06, 0x02, 0x01, 0x2c, 0x01, 0x00, 0xf7 };
const Bytes text { 'h', 'e', 'l', 'l', 'o' };

// Answers file dialogs as a user would.
class ScriptedFileDialog : public FileDialogPresenter
{
public:
    void present (const Request& r, ResultCallback onResult) override
    {
        request = r;
        pending = std::move (onResult);
    }

    // Moving the callback out first lets it open another dialog, which stores a new pending
    // callback, while it is still running.
    void answer (const juce::File& file) { auto callback = std::move (pending); callback (file); }

    Request request;
    ResultCallback pending;
};

class FileManTest : public ::testing::Test
{
protected:
    juce::String write (const juce::String& name, const Bytes& bytes)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getRawDataPointer(), (size_t) bytes.size());
        return file.getFullPathName();
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Only a free name is made here; the constructor creates the folder.
    juce::File folder { juce::File::createTempFile ("program-files") };
    ScriptedFileDialog dialog;
    // Must come after dialog, which it refers to: members are destroyed in reverse order, so the
    // override ends before the dialog does.
    FileDialogPresenter::ScopedOverride scripted { dialog };
    FileMan files;

public:
    FileManTest() { folder.createDirectory(); }
};
}

TEST (ExtractFirstSysex, TakesTheFirstCompleteMessageOnly)
{
    Bytes input { 1, 2, 0xf0, 5, 0xf7, 0xf0, 6, 0xf7 };
    EXPECT_EQ (extractFirstSysex (std::move (input)), Bytes ({ 0xf0, 5, 0xf7 }));
    EXPECT_TRUE (input.isEmpty());
    EXPECT_TRUE (extractFirstSysex (Bytes { 1, 2, 3 }).isEmpty());
    EXPECT_TRUE (extractFirstSysex (Bytes { 0xf0, 1, 2 }).isEmpty());
    EXPECT_EQ (extractFirstSysex (Bytes { 0xf0, 0xf7 }), Bytes ({ 0xf0, 0xf7 }));
}

TEST (ProgramFilesReading, SingleProgramFilesAreToldByTheLengthOfTheirFirstMessage)
{
    const auto editDump = SimulatedInstrument::makeEditBufferDump (record (1));
    const auto programDump = SimulatedInstrument::makeProgramDump (5, 9, record (2));
    auto otherHeader = editDump;   // stored by another tool: header bytes are not examined
    otherHeader.set (1, 0x7e);
    otherHeader.set (3, 0x02);
    Bytes bareRecord { 0xf0 };     // a 1024-byte message is a record as it stands
    // The body stays below 0x70 so that no 0xf7 ends the message early: 1 + 1022 + 1 = 1024 bytes.
    for (int i = 1; i < 1023; ++i)
        bareRecord.add ((juce::uint8) (i % 0x70));
    bareRecord.add (0xf7);
    auto shortDump = programDump;
    // One byte less matches none of the accepted message lengths.
    shortDump.remove (10);

    struct Case { Bytes file; bool accepted; Bytes expectedRecord; };
    // Only the first message decides: the identity reply hides the valid dump behind it. record
    // (3) has 0xf0 at index 107 (107 * 7 + 3 = 752, low byte 0xf0) and 0xf7 right after it, so its
    // first message is just two bytes long.
    const Case cases[] = {
        { join ({ text, editDump }), true, record (1) },
        { join ({ programDump, editDump }), true, record (2) },
        { join ({ identityReply, programDump }), false, {} },
        { otherHeader, true, record (1) },
        { join ({ text, bareRecord }), true, bareRecord },
        { shortDump, false, {} },
        { record (3), false, {} },                                  // a raw record is no message
        { Bytes { 0xf0, 1, 2, 3, 4, 5, 6, 7, 0xf7 }, false, {} },  // 9 bytes
        { {}, false, {} },
    };
    for (auto& c : cases)
    {
        DSI_Program parser;
        Bytes message;
        EXPECT_EQ (ProgramFiles::readSingleProgram (c.file, message, parser), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ (parser.getData(), c.expectedRecord);
        }
    }
}

TEST (ProgramFilesReading, BankFilesYieldTheirProgramDumpsInFileOrder)
{
    // Text around the dumps is skipped, and an edit buffer dump does not count as a bank program,
    // so a file with nothing else is refused.
    const std::pair<Bytes, int> cases[] = {
        { programBank (99), 99 },
        { join ({ text, programBank (2), text, SimulatedInstrument::makeProgramDump (1, 1, record (9)), text }), 3 },
        { programBank (1), 1 },
        { join ({ SimulatedInstrument::makeEditBufferDump (record (1)), text }), 0 },
        { text, 0 },
    };
    for (auto& [file, dumps] : cases)
    {
        DSI_Program parser;
        EXPECT_EQ (ProgramFiles::readProgramBank (file, parser), dumps > 0);
        EXPECT_EQ (parser.getDumpCount(), dumps);
    }
    // 99 dumps of 1178 bytes.
    EXPECT_EQ (programBank (99).size(), 116622);
}

TEST_F (FileManTest, ReadingASingleProgramKeepsItsMessageAndParser)
{
    const auto dump = SimulatedInstrument::makeEditBufferDump (record (4));
    EXPECT_TRUE (files.readSingleProgram (write ("one.syx", join ({ text, dump }))));
    EXPECT_EQ (files.programBytes, dump);
    EXPECT_EQ (files.getParser()->getData(), record (4));
    // fileBytes keeps the leading text that programBytes leaves out.
    EXPECT_EQ (files.fileBytes.size(), dump.size() + text.size());

    EXPECT_TRUE (files.readSingleProgram (write ("two.syx", dump)));
    EXPECT_EQ (files.programBytes, dump);  // replaced, not appended

    EXPECT_FALSE (files.readSingleProgram (folder.getFullPathName()));
    EXPECT_FALSE (files.readSingleProgram (folder.getChildFile ("missing.syx").getFullPathName()));
    EXPECT_FALSE (files.readSingleProgram ({}));
}

TEST_F (FileManTest, ABankFileLoadsIntoTheSlotsItHolds)
{
    const auto path = write ("bank.syx", join ({ text, programBank (1) }));
    EXPECT_TRUE (files.readBankFile (path));
    EXPECT_EQ (files.fileBytes.size(), 1178);

    SynthBankSet banks;
    banks[0].loadFactoryBank (0);
    // The bank file has one dump, so only slot 0 may change; slot 1 must still hold the factory
    // program taken here.
    const auto slot1 = banks[0].getProgram (1);
    banks[0].loadFromSysexBank (Bytes (files.getParser()->getData()));
    EXPECT_EQ (banks[0].getProgram (0), record (0));
    EXPECT_EQ (banks[0].getProgram (1), slot1);

    EXPECT_FALSE (files.readBankFile (write ("text.syx", text)));
    EXPECT_EQ (files.fileBytes, text);
}

TEST_F (FileManTest, DialogsShowTheOpTitleAndFilterAndAnswerAsynchronously)
{
    juce::Array<int> answers;
    files.browse (FileMan::openDialog, FileMan::loadProgramLibrary, {}, [&] (bool chosen) { answers.add (chosen); });
    EXPECT_EQ (dialog.request.title, "Load Pro 2 Program Library");
    EXPECT_EQ (dialog.request.filter, "*.p_2l;*.p_2b;");
    EXPECT_FALSE (dialog.request.save);
    // An empty file stands for a cancelled dialog: the callback still runs, with false.
    dialog.answer (juce::File());
    EXPECT_EQ (answers, juce::Array<int> ({ 0 }));
    EXPECT_TRUE (files.chosenPath.isEmpty());

    files.browse (97, FileMan::loadProgram, {}, [&] (bool chosen) { answers.add (chosen); });
    EXPECT_EQ (answers.getLast(), 0);

    files.setupChooser (42);
    EXPECT_TRUE (files.wildcards.isEmpty());
    EXPECT_EQ (files.title, "Load Single Pro 2 Program");
}

TEST_F (FileManTest, SavedNamesGetTheExtensionTheyLack)
{
    // The extension is added to the whole name, not put in place of another one: bank.x becomes
    // bank.x.fxb.
    const std::pair<const char*, const char*> cases[] = {
        { "bank", "bank.fxb" }, { "bank.fxb", "bank.fxb" }, { "bank.x", "bank.x.fxb" }, { "my.bank.fxb", "my.bank.fxb" },
    };
    for (auto [typed, expected] : cases)
    {
        files.browse (FileMan::saveDialog, FileMan::savePresetBank, "Default", [] (bool) {});
        EXPECT_TRUE (dialog.request.save);
        EXPECT_EQ (dialog.request.initialFile.getFileName(), "Default");
        dialog.answer (folder.getChildFile (typed));
        EXPECT_EQ (juce::File (files.chosenPath).getFileName(), juce::String (expected));
    }
}

TEST_F (FileManTest, BrowseAndReadRunsTheDialogThenTheReader)
{
    const auto path = write ("prog.p_2p", SimulatedInstrument::makeProgramDump (0, 0, record (7)));
    juce::Array<int> answers;
    // The one dump in the file serves both readers: as a single program and as a bank of one.
    files.browseAndReadProgram ([&] (bool ok) { answers.add (ok); });
    dialog.answer (juce::File (path));
    files.browseAndReadBank ([&] (bool ok) { answers.add (ok); });
    EXPECT_EQ (dialog.request.title, "Load Pro 2 Program Bank");
    dialog.answer (juce::File (path));
    EXPECT_EQ (answers, juce::Array<int> ({ 1, 1 }));

    auto doomed = std::make_unique<FileMan>();
    doomed->browseAndReadBank ([&] (bool ok) { answers.add (ok); });
    // The dialog outlives its FileMan here; the late answer must neither reach the destroyed
    // object nor call the callback, so the count stays at 2.
    doomed.reset();
    dialog.answer (juce::File (path));
    EXPECT_EQ (answers.size(), 2);
}
