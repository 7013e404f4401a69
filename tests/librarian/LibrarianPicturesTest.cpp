/*
 * Opens the librarian's content over a library file of 20 records, presses its way through pages
 * and dialogs, and writes a PNG at each stop. The test itself checks only that the files are not
 * empty.
 */
#include "librarian/LibClass.h"
#include "librarian/Lib_Manager_Comp.h"
#include "librarian/Plugin_Bank.h"
#include "tests/librarian/LibrarianTestSupport.h"

// Pictures of the librarian's pages, dialogs and category filter, drawn without a display, for
// a person to look at in the test output.
namespace
{
juce::File writePicture (juce::Component& component, const juce::String& name)
{
    const juce::File folder (TAVRIN_TEST_OUTPUT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile ("librarian-" + name + ".png");
    // FileOutputStream appends to an existing file, so a picture from an earlier run has to go
    // first.
    file.deleteFile();
    // The stream closes when the function returns, before the caller asks for the file's size.
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (component.createComponentSnapshot (component.getLocalBounds()), out);
    return file;
}
}

class LibrarianPicturesTest : public LibrarianFixture
{
protected:
    void SetUp() override
    {
        juce::MemoryBlock records;
        for (int i = 0; i < 20; ++i)
            records.append (makeRecord (i % 7 + 1, "Library prog " + juce::String (i + 1), i).getData(), 1024);
        // Written before the content is created, so the library is there to be loaded.
        folder.write ("p2Lib.p_2l", LibraryImage::build (records));
        content = std::make_unique<Lib_Manager_Comp> (processor.get());
        content->setSize (1000, 620);
    }

    // Built on the fixture's processor; as a member of the derived class it is destroyed before
    // it.
    std::unique_ptr<Lib_Manager_Comp> content;
};

TEST_F (LibrarianPicturesTest, BothPagesDialogsAndTheCategoryFilter)
{
    // With the edits stored, selecting a row raises no question that would cover the page.
    storeEdits();
    content->presetBankPage->presetList.selectRow (2);
    EXPECT_GT (writePicture (*content, "preset-bank-page").getSize(), 0);

    press (content->libraryButton);
    auto& library = *content->libraryPage;
    library.library.selectRow (1);
    EXPECT_GT (writePicture (*content, "library-page").getSize(), 0);
    EXPECT_GT (writePicture (library.categoryFilter, "category-filter").getSize(), 0);

    press (*library.getButton (LIBBUT_RENAME));
    EXPECT_GT (writePicture (*content, "rename-dialog").getSize(), 0);
    press (library.dialog->cancelButton);
    press (*library.getButton (LIBBUT_CLEAR_ALL));
    EXPECT_GT (writePicture (*content, "question-dialog").getSize(), 0);
    // Cancelled, so the library stays as it is and the next picture shows only its own dialog.
    press (library.dialog->cancelButton);

    press (content->presetBankButton);
    press (*content->presetBankPage->getButton (LIBBUT_SET_CURRENT));
    EXPECT_GT (writePicture (*content, "set-current-dialog").getSize(), 0);
}
