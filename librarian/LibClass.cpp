/*
 * Builds and lays out the library page and routes its events. Button presses arrive in
 * libButClicked and go on to a command. A selected row comes from the list through hlvFileChanged
 * to requestApply, which applies the record at once or first asks about unsaved edits; both ways
 * end in applyProgram, which hands the record to the processor. The constructor does not read the
 * library file: loadDefaultLibrary does, and it also starts the background writer. The destructor
 * saves one last time.
 */
#include "librarian/LibClass.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "librarian/ProgramEdits.h"
#include "model/AppDataFiles.h"
#include "model/ParDes.h"

namespace
{
// In the order of the page's button array.
const LibButRow libraryButtons[] = {
    { "LOAD", LIBBUT_LOAD_LIBRARY, "Load Library or Bank Files" },
    { "SAVE", LIBBUT_SAVE, "Save Library File" },
    { "CLEAR ALL", LIBBUT_CLEAR_ALL, "Remove all items from Library" },
    { "APPLY", LIBBUT_APPLY, "Apply selected program and set as the current program" },
    { "RENAME", LIBBUT_RENAME, "Rename selected program in the Library" },
    { "DELETE", LIBBUT_DELETE, "Delete selected program from the Library" },
    { "ADD CURRENT", LIBBUT_ADD_CURRENT, "Add the current program to the Library" },
    { "DONE", LIBBUT_DONE, "" },
};
}

void setUpHelpLine (juce::Label& label)
{
    label.setFont (juce::Font (15.0f));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffcebdbd));
    // Changes the size but not the position, so a place already given by resized stays.
    label.setSize (400, 24);
}

// The writer is handed library, which is declared before it and is therefore built earlier and
// destroyed later. Keep that member order.
LibClass::LibClass (TavrinAudioProcessor* owner)
    : processor (owner),
      defaultFileWriter (library, getDefaultLibraryFile(), [this] { showSaveNotice(); })
{
    addAndMakeVisible (library);
    library.addListener (this);
    library.setColumns ({ 50, 180, 0, 0 });
    library.setRowStyle();
    library.setDefaultColours();
    library.backgroundColour = pageColour;

    addChildComponent (categoryLabel);
    for (auto& row : libraryButtons)
    {
        // The array owns the buttons and keeps the table's order; hlvFileDoubleClicked relies on
        // DONE being last.
        auto* button = buttons.add (new LibBut (row.text, row.id, 12));
        button->helpText = row.help;
        addChildComponent (button);
    }
    for (auto* button : buttons)
    {
        button->setVisible (true);
        button->addListener (this);
    }
    getButton (LIBBUT_APPLY)->setVisible (false);
    // Setting the size runs resized, which uses the pointers from getButton without a check, so
    // the buttons must exist by now.
    setSize (500, 600);
    updateButtons();

    addChildComponent (categoryFilter);
    categoryFilter.addListener (this);
    categoryFilter.layoutButtons();
    categoryFilter.setBounds (400, 140, 440, 380);
    categoryLabel.setBounds (400, 16, 200, 20);
    categoryLabel.setVisible (true);
    categoryFilter.setVisible (true);

    setUpHelpLine (helpLine);
    addAndMakeVisible (helpLine);
    setUpHelpLine (saveStatus);
    saveStatus.setColour (juce::Label::textColourId, juce::Colours::orange);
    addAndMakeVisible (saveStatus);
}

LibClass::~LibClass()
{
    // Done in the destructor's body, while the library and the other members still exist.
    saveDefaultLibrary();
}

LibBut* LibClass::getButton (int id) const
{
    for (auto* button : buttons)
        if (button->id == id)
            return button;
    // An id that no button on this page carries gives null.
    return nullptr;
}

juce::File LibClass::getDefaultLibraryFile()
{
    return getSettingsFolder().getChildFile ("p2Lib.p_2l");
}

// A damaged file is kept aside and written over at once, so the page tells of it as it opens.
void LibClass::loadDefaultLibrary()
{
    // Loading comes before the writer is started, so its first write works from the library as
    // read.
    library.loadDefault (getDefaultLibraryFile());
    defaultFileWriter.start();
    defaultFileWriter.writeNow();
}

// Why the last write failed, or what it kept aside; nothing when all is saved.
void LibClass::showSaveNotice()
{
    saveStatus.setText (library.defaultFileNotice, juce::dontSendNotification);
}

// The last save, when the page closes: another instance's write of the small library file takes
// milliseconds, so this one waits for it briefly rather than lose the last edits.
bool LibClass::saveDefaultLibrary()
{
    return library.saveDefault (getDefaultLibraryFile(), closingLockWaitMs);
}

bool LibClass::hasValidSelection() const
{
    // Both tests are needed: when the filter lists no rows, a record index that is still valid
    // does not count as a selection.
    return library.rowCount >= 1 && library.isValidRecord (library.selectedRecord);
}

void LibClass::updateButtons()
{
    const bool hasRows = library.rowCount >= 1;
    const bool selected = hasValidSelection();
    // APPLY stays hidden because selecting a row already applies it. With no rows listed, LOAD,
    // ADD CURRENT and DONE remain. SAVE and CLEAR ALL follow the listed rows, not the number of
    // records.
    const std::pair<int, bool> flags[] = {
        { LIBBUT_LOAD_LIBRARY, true }, { LIBBUT_SAVE, hasRows }, { LIBBUT_CLEAR_ALL, hasRows },
        { LIBBUT_APPLY, false }, { LIBBUT_RENAME, selected }, { LIBBUT_DELETE, selected },
        { LIBBUT_ADD_CURRENT, true }, { LIBBUT_DONE, true },
    };
    for (auto [id, shown] : flags)
        if (auto* button = getButton (id); button->isVisible() != shown)
            button->setVisible (shown);
}

//==============================================================================
void LibClass::resized()
{
    const int w = getWidth(), h = getHeight();
    library.setListBounds (library.rowHeight * 15);
    // Each entry is a button and its y position. At a height of 600, ADD CURRENT, DELETE, RENAME
    // and DONE sit at 390, 430, 470 and 560.
    const std::pair<int, int> column[] = {
        { LIBBUT_LOAD_LIBRARY, 10 }, { LIBBUT_SAVE, 50 }, { LIBBUT_CLEAR_ALL, 90 }, { LIBBUT_ADD_CURRENT, h - 210 },
        { LIBBUT_DELETE, h - 170 }, { LIBBUT_RENAME, h - 130 }, { LIBBUT_DONE, h - 40 },
    };
    for (auto [id, y] : column)
        getButton (id)->placeAt (w - 120, y);
    updateButtons();
    helpLine.setBounds (400, h - 30, 400, 24);
    // The status line starts at 400 and ends at w - 130, which is 10 px left of the button column
    // at w - 120.
    saveStatus.setBounds (400, h - 54, w - 530, 24);
}

void LibClass::paint (juce::Graphics& g)
{
    g.fillAll (pageColour);
    g.setColour (juce::Colour (0xff0a0a0a));
    g.fillRect (0, 4, getWidth(), 2);
}

void LibClass::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        categoryChosen (library.filterCategory);
}

//==============================================================================
void LibClass::libButClicked (LibBut* button, int id)
{
    // Ids are shared between windows, so the button pointer decides whether the press belongs to
    // this page.
    if (! buttons.contains (button))
        return;
    switch (id)
    {
        case LIBBUT_LOAD_LIBRARY: showLoadMenu(); break;
        case LIBBUT_SAVE:         saveLibraryAs(); break;
        case LIBBUT_CLEAR_ALL:    askClearAll(); break;
        case LIBBUT_APPLY:        applySelected(); break;
        case LIBBUT_RENAME:       askRename(); break;
        case LIBBUT_DELETE:       askDelete(); break;
        case LIBBUT_ADD_CURRENT:  addCurrent(); break;
        default:                  break;  // DONE: the window closes itself
    }
}

void LibClass::libButEntered (LibBut* button, int)
{
    helpLine.setText (button->helpText, juce::dontSendNotification);
}

void LibClass::libButExited (LibBut*, int)
{
    helpLine.setText ({}, juce::dontSendNotification);
}

void LibClass::hlvFileChanged (int code, int value)
{
    if (code == HLVFILE_COUNTS_CHANGED)
    {
        // A value of 100 refreshes the counts of all categories; a value such as 3 would refresh
        // category 3 alone. The size text is renewed in both cases.
        for (int i = 0; i < ProgramFormat::numCategories; ++i)
            if (value == 100 || value == i)
                categoryFilter.setCount (i, library.categoryCounts[i]);
        categoryFilter.setCountText (CatContainer::CATEGORY_LIST_ALL, "Size: " + juce::String (library.numRecords()));
    }
    updateButtons();
    if (code == HLVFILE_ROW_SELECTED)
        requestApply();
}

// A selected record replaces the current slot and the edit buffer; edits of the edit buffer not
// stored in their slot are only dropped when the user agrees.
void LibClass::requestApply()
{
    if (! hasValidSelection())
        return;
    if (! hasUnsavedEdits (*processor))
    {
        applySelected();
        return;
    }
    const auto& engine = processor->midiState;
    juce::String name;
    {
        // The lock is held just long enough to copy the name and is released before the dialog
        // opens.
        const EngineLock::ScopedLockType sl (engine.lock);
        name = engine.programBank.getEditBufferName().trimEnd();
    }
    // Keeps a copy of the record before asking, because YES applies that copy through textMsgYes.
    // Until then the row is selected but the current program is unchanged.
    askAbout (library.selectedRecord);
    askQuestion ("Replace the edited program " + name + "?", "CANCEL", "YES", {}, LIBDLG_DISCARD_EDITS, library.selectedRecord);
}

void LibClass::applySelected()
{
    if (hasValidSelection())
        applyRecord (library.selectedRecord);
}

void LibClass::applyRecord (int index)
{
    applyProgram (RecordBlock::getRecord (library.records, index));
}

void LibClass::applyProgram (const juce::MemoryBlock& record)
{
    juce::MemoryBlock block;
    // Wraps the record's bytes as a program state block, so it enters the processor by the call a
    // host uses to restore a single program.
    TavrinAudioProcessor::makeProgramStateBlock ({ static_cast<const juce::uint8*> (record.getData()), (int) record.getSize() }, block);
    processor->setCurrentProgramStateInformation (block.getData(), (int) block.getSize());
    updateButtons();
}

void LibClass::hlvFileDoubleClicked (int, int)
{
    // A double click acts as a press of DONE by calling that button's listeners directly. This
    // page is one of them and ignores the id; the others can react to it.
    auto* done = buttons.getLast();
    for (int i = done->listeners.size(); --i >= 0;)
        done->listeners.getUnchecked (i)->libButClicked (done, done->id);
}

void LibClass::categoryChosen (int index)
{
    if (index == CatContainer::CATEGORY_LIST_ALL)
    {
        // The all-categories choice returns early and does not store its index in filterCategory.
        // A single category is stored before the rebuild, since rebuildList is passed just a mode,
        // 0 or 1.
        categoryLabel.setText ({});
        library.rebuildList (0);
        return;
    }
    categoryLabel.setText (ParDes::getCategoryName (index));
    library.filterCategory = index;
    library.rebuildList (1);
}
