/*
 * Carries out one command at a time on a library page and returns the page's state after it;
 * commands and states can both be turned into bytes and back. run clears the previous findings,
 * act performs the step, and state copies what the page and the engine hold. A page lives from an
 * open command to a close. askAbout and replaceEdits leave their question open, to be settled by
 * later enterText and answer commands, and a question that fails to appear is reported in problem.
 */
#include "tests/librarian/LibraryPageDriver.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "tests/common/MessageLoopWait.h"
#include "tests/common/ScopedFileSizeLimit.h"
#include <optional>

namespace
{
// The length goes first, so that readBlock knows where the block ends and the next field begins.
// An empty block is just the length 0.
void writeBlock (juce::MemoryOutputStream& out, const juce::MemoryBlock& block)
{
    out.writeInt ((int) block.getSize());
    out.write (block.getData(), block.getSize());
}

juce::MemoryBlock readBlock (juce::MemoryInputStream& in)
{
    juce::MemoryBlock block;
    in.readIntoMemoryBlock (block, in.readInt());
    return block;
}
}

PageCommand PageCommand::make (Kind kind, int number, int category, const juce::String& text, const juce::MemoryBlock& record)
{
    PageCommand c;
    c.kind = kind;
    c.number = number;
    c.category = category;
    c.text = text;
    c.record.replaceAll (record.getData(), record.getSize());   // assigning an empty block hands memcpy null
    return c;
}

// The bytes carry no field names, so fromBytes must read the same fields in the same order; a
// field added or moved here has to change there too.
juce::MemoryBlock PageCommand::toBytes() const
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) kind);
    out.writeInt (number);
    out.writeInt (category);
    out.writeString (text);
    writeBlock (out, record);
    return out.getMemoryBlock();
}

PageCommand PageCommand::fromBytes (const juce::MemoryBlock& bytes)
{
    // Reads the caller's bytes in place without copying them, which is enough because the stream
    // ends with this function.
    juce::MemoryInputStream in (bytes, false);
    PageCommand c;
    c.kind = (Kind) in.readInt();
    c.number = in.readInt();
    c.category = in.readInt();
    c.text = in.readString();
    c.record = readBlock (in);
    return c;
}

juce::MemoryBlock PageState::toBytes() const
{
    juce::MemoryOutputStream out;
    out.writeBool (open);
    writeBlock (out, records);
    // The number of rows goes before the rows, since their count varies with the filter.
    out.writeInt (rows.size());
    for (auto r : rows)
        out.writeInt (r);
    out.writeInt (selectedRecord);
    out.writeString (status);
    out.writeBool (dialogOpen);
    out.writeBool (unsaved);
    writeBlock (out, editBuffer);
    writeBlock (out, asked);
    out.writeString (problem);
    return out.getMemoryBlock();
}

PageState PageState::fromBytes (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream in (bytes, false);
    PageState s;
    s.open = in.readBool();
    s.records = readBlock (in);
    // The count is read once, when the loop starts. A count of 3 leaves n at 2, 1 and 0 for three
    // reads; a count of 0 reads none.
    for (int n = in.readInt(); --n >= 0;)
        s.rows.add (in.readInt());
    s.selectedRecord = in.readInt();
    s.status = in.readString();
    s.dialogOpen = in.readBool();
    s.unsaved = in.readBool();
    s.editBuffer = readBlock (in);
    s.asked = readBlock (in);
    s.problem = in.readString();
    return s;
}

//==============================================================================
LibraryPageDriver::LibraryPageDriver (TavrinAudioProcessor& p, ScriptedMenuPresenter& m, ScriptedFileDialog& f)
    : processor (p), menus (m), files (f)
{
}

LibraryPageDriver::~LibraryPageDriver() = default;

PageState LibraryPageDriver::run (const PageCommand& command)
{
    // Both describe one command only; left standing, an old problem would be reported again with
    // the next state.
    asked.reset();
    problem = {};
    // Without a page only open is carried out, so the other steps may use the page without testing
    // for it. The state is returned either way.
    if (command.kind == PageCommand::Kind::open || page != nullptr)
        act (command);
    return state();
}

// The problem, the record asked about and the edit buffer are filled in even when no page is open;
// the other fields then keep their defaults.
PageState LibraryPageDriver::state() const
{
    PageState s;
    s.problem = problem;
    s.asked.replaceAll (asked.getData(), asked.getSize());   // assigning an empty block hands memcpy null
    {
        // The lock covers only the copy of the edit buffer and is released before the page is
        // read.
        const EngineLock::ScopedLockType sl (processor.midiState.lock);
        const auto edit = processor.midiState.programBank.getEditBuffer();
        s.editBuffer = juce::MemoryBlock (edit.begin(), (size_t) edit.size());
    }
    if (page == nullptr)
        return s;
    const auto& library = page->library;
    s.open = true;
    s.records.replaceAll (library.records.getData(), library.records.getSize());
    // Each row gives the number of the record it shows. Under a category filter there can be fewer
    // rows than records, so row and record numbers differ.
    for (int row = 0; row < library.rowCount; ++row)
        s.rows.add (library.rowRecords[row]);
    s.selectedRecord = library.selectedRecord;
    s.status = page->saveStatus.getText();
    s.dialogOpen = dialogOpen();
    s.unsaved = library.differsFromDefaultFile();
    return s;
}

void LibraryPageDriver::act (const PageCommand& command)
{
    using Kind = PageCommand::Kind;
    switch (command.kind)
    {
        case Kind::open:
            // If a page is already open, the new one is built first, then the old one is
            // destroyed, and only then is the default library loaded.
            page = std::make_unique<LibClass> (&processor);
            page->setBounds (0, 50, 1000, 528);
            page->loadDefaultLibrary();
            break;
        case Kind::close:        closeOnDisk (command.number); break;
        case Kind::add:          add (command); break;
        case Kind::askAbout:     askAbout (command); break;
        case Kind::replaceEdits: replaceEdits (command); break;
        case Kind::enterText:
            // Only fills in the dialog. Nothing takes effect until an answer command presses a
            // button.
            page->dialog->nameEditor.setText (command.text);
            page->dialog->category = command.category;
            break;
        case Kind::answer:       answer (command.number); break;
        case Kind::loadFile:
            // The click opens the menu, the menu choice opens the file dialog, and the text is the
            // path given to it, so the three calls must stay in this order.
            click (LIBBUT_LOAD_LIBRARY);
            menus.choose ("From Library File");
            files.answer (juce::File (command.text));
            break;
        case Kind::clear:
            click (LIBBUT_CLEAR_ALL);
            // The question may not come up, and here that is no problem to report.
            if (dialogOpen())
                answer (PageCommand::no);   // "Save Current Library?" NO: cleared
            break;
        case Kind::write:        writeOnDisk (command.number); break;
        // The condition is never true, so messages run for the full time, in milliseconds, and
        // timers that fall due get to fire.
        case Kind::runTimers:    runMessagesUntil ([] { return false; }, command.number); break;
        case Kind::showState:    break;
    }
}

void LibraryPageDriver::closeOnDisk (int room)
{
    // The limit exists only when room is 0 or more; a negative room means none. Declared outside
    // the if, it still holds while the page is destroyed below, so a file the page writes on its
    // way out meets it.
    std::optional<ScopedFileSizeLimit> fullDisk;
    if (room >= 0)
        fullDisk.emplace ((rlim_t) room);
    page.reset();
}

void LibraryPageDriver::writeOnDisk (int room)
{
    // As in closeOnDisk, the limit has to last until the write has returned; here the page stays
    // open afterwards.
    std::optional<ScopedFileSizeLimit> fullDisk;
    if (room >= 0)
        fullDisk.emplace ((rlim_t) room);
    page->defaultFileWriter.writeNow();
}

// The stored edit buffer, added under the name entered.
void LibraryPageDriver::add (const PageCommand& command)
{
    // Set and then stored, so the new program does not count as unstored edits when the page is
    // used next.
    setEditBuffer (command.record);
    storeEdits();
    click (LIBBUT_ADD_CURRENT);
    if (! dialogOpen())
    {
        problem = "ADD CURRENT asked nothing";
        return;
    }
    page->dialog->nameEditor.setText (command.text);
    answer (PageCommand::ok);
}

// A row with no edits to ask about selected, and the button that asks about it clicked.
void LibraryPageDriver::askAbout (const PageCommand& command)
{
    auto& library = page->library;
    // A filter can leave the list empty while the library has records, so all categories are shown
    // before giving up. If it is still empty, the command does nothing and reports no problem.
    if (library.rowCount == 0)
        page->categoryChosen (CatContainer::CATEGORY_LIST_ALL);
    if (library.rowCount == 0)
        return;
    // Edits left unstored would make the selection below raise its own question, as replaceEdits
    // relies on.
    storeEdits();
    // The category field serves as a row number here, wrapped to the rows there are: 7 with 3 rows
    // selects row 1.
    library.selectRow (command.category % library.rowCount);
    if (! library.isValidRecord (library.selectedRecord) || dialogOpen())
        return;
    // Copied before the click, so the state can say which record the question was about.
    asked = RecordBlock::getRecord (library.records, library.selectedRecord);
    click (command.number);
    if (! dialogOpen())
        problem = (command.number == LIBBUT_RENAME ? "RENAME" : "DELETE") + juce::String (" asked nothing");
}

// Unstored edits, then a row: the page asks before replacing them.
void LibraryPageDriver::replaceEdits (const PageCommand& command)
{
    auto& library = page->library;
    if (library.rowCount == 0)
        return;
    // Left unstored, unlike in add, because the question appears only when there are edits to
    // lose.
    setEditBuffer (command.record);
    const auto row = command.category % library.rowCount;
    // Noted before the selection, by way of rowRecords, since a row number is not a record number
    // when the list is filtered.
    asked = RecordBlock::getRecord (library.records, library.rowRecords[row]);
    library.selectRow (row);
    if (! dialogOpen())
        problem = "a row selected over unstored edits asked nothing";
}

void LibraryPageDriver::answer (int which)
{
    if (! dialogOpen())
    {
        problem = "the question is gone before it was answered";
        return;
    }
    auto& dialog = *page->dialog;
    // Any value other than ok and no presses CANCEL.
    auto& button = which == PageCommand::ok ? dialog.okButton : which == PageCommand::no ? dialog.noButton : dialog.cancelButton;
    // Calls the dialog's handler directly instead of using the mouse, so the button's place and
    // size do not matter.
    dialog.libButClicked (&button, button.id);
}

void LibraryPageDriver::storeEdits()
{
    auto& engine = processor.midiState;
    const EngineLock::ScopedLockType sl (engine.lock);
    engine.programBank.storeEditBuffer (juce::jmax (0, engine.hostProgram.load()));
}

void LibraryPageDriver::setEditBuffer (const juce::MemoryBlock& record)
{
    auto& engine = processor.midiState;
    const EngineLock::ScopedLockType sl (engine.lock);
    engine.programBank.setEditBuffer ({ static_cast<const juce::uint8*> (record.getData()), (int) record.getSize() });
}

// Goes straight to the page's handler, as answer does with the dialog's.
void LibraryPageDriver::click (int id)
{
    page->libButClicked (page->getButton (id), id);
}

bool LibraryPageDriver::dialogOpen() const
{
    // A dialog can still exist when it is hidden, so only a visible one counts as open.
    return page != nullptr && page->dialog != nullptr && page->dialog->isVisible();
}
