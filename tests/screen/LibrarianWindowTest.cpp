/*
 * Drives the librarian window on a real display and checks its pages, its ways of closing and its
 * dragging. Each test calls open(), which builds the window at a fixed place and size and attaches
 * a recorder to the close strip, then presses buttons or moves a simulated mouse. The expected
 * positions and bounds follow from the numbers in open(), so changing those means changing the
 * tests.
 */
#include "librarian/LibClass.h"
#include "librarian/Lib_Manager_Win.h"
#include "librarian/Plugin_Bank.h"
#include "tests/common/DisplayErrors.h"
#include "tests/librarian/LibrarianTestSupport.h"

namespace
{
// Keeps the codes in order of arrival, so a test can check how many close requests came as well as
// which.
struct CloseRecorder : public winToolListener
{
    void winToolClicked (WinMovCan*, int code) override { codes.add (code); }
    juce::Array<int> codes;
};
}

class LibrarianWindowTest : public LibrarianFixture
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "the librarian window needs an X display";
        ignoreDisplayErrors();
    }

    Lib_Manager_Comp& open()
    {
        window = std::make_unique<Lib_Manager_Win> (processor.get());
        auto& content = *window->getContent();
        content.setSize (1000, 620);
        window->setBounds (100, 100, 1000, 620);
        content.closeStrip.addListener (&closes);
        return content;
    }

    std::unique_ptr<Lib_Manager_Win> window;
    CloseRecorder closes;
};

TEST_F (LibrarianWindowTest, OpensOnThePresetBankAndReadsTheLibraryOnce)
{
    folder.write ("p2Lib.p_2l", LibraryImage::build (makeRecord (1, "Stored")));
    {
        // The inner block releases the engine's lock before the window is opened. The -1 makes the
        // later check for 0 show that opening chose the program.
        const EngineLock::ScopedLockType sl (engine().lock);
        engine().hostProgram = -1;
    }
    auto& content = open();
    ASSERT_NE (content.presetBankPage, nullptr);
    EXPECT_TRUE (content.presetBankPage->isVisible());
    EXPECT_EQ (content.libraryPage, nullptr);
    EXPECT_EQ (content.pageName, "PRESET BANK");
    EXPECT_EQ (engine().hostProgram, 0);
    EXPECT_EQ (content.presetBankPage->presetList.selectedRow, 0);

    press (content.libraryButton);
    ASSERT_NE (content.libraryPage, nullptr);
    auto* library = content.libraryPage.get();
    EXPECT_EQ (library->library.numRecords(), 1);
    EXPECT_EQ (content.presetBankPage->getBounds(), juce::Rectangle<int> (-1000, -1000, 20, 20));
    EXPECT_FALSE (content.presetBankPage->isVisible());
    EXPECT_EQ (library->getBounds(), juce::Rectangle<int> (0, 50, 1000, 528));

    // Emptying the file on disk exposes a second read: the one record can still be there only if
    // the page kept what it had loaded.
    folder.write ("p2Lib.p_2l", juce::MemoryBlock());
    press (content.presetBankButton);
    press (content.libraryButton);
    EXPECT_EQ (content.libraryPage.get(), library);
    EXPECT_EQ (library->library.numRecords(), 1);  // not read again
}

TEST_F (LibrarianWindowTest, DoneDoubleClicksAndTheCloseStripAllAskToClose)
{
    auto& content = open();
    press (*content.presetBankPage->buttons.getLast());
    WidgetTestSupport::MouseDriver list (content.presetBankPage->presetList);
    list.down (330, 5);
    // The handler is called directly with a hand-built event; the 2 near its end is the click
    // count.
    content.presetBankPage->presetList.mouseDoubleClick ({ juce::Desktop::getInstance().getMainMouseSource(), { 330, 5 }, {}, 0, 0, 0, 0, 0,
                                                          &content.presetBankPage->presetList, &content.presetBankPage->presetList,
                                                          juce::Time::getCurrentTime(), { 330, 5 }, juce::Time::getCurrentTime(), 2, false });
    press (content.libraryButton);
    press (*content.libraryPage->buttons.getLast());
    // One code for each route, all heard through the close strip, the only place the recorder
    // listens.
    EXPECT_EQ (closes.codes, juce::Array<int> ({ WINMOV_CLOSE, WINMOV_CLOSE, WINMOV_CLOSE }));
}

TEST_F (LibrarianWindowTest, TheTitleStripAndTheKeyboardStripDragTheWindow)
{
    auto& content = open();
    WidgetTestSupport::MouseDriver title (content);
    title.down (500, 19);
    title.drag (530, 29);
    // The mouse moved by (30, 10), so the window goes from (100, 100) to (130, 110).
    EXPECT_EQ (window->getPosition(), juce::Point<int> (130, 110));

    // One pixel lower than the grab above is already outside the title strip, so the window stays.
    title.down (500, 20);
    title.drag (560, 60);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (130, 110));

    WidgetTestSupport::MouseDriver keys (*content.keyboardStrip);
    keys.down (50, 15);
    keys.drag (40, 25);
    // A move of (-10, +10) from (130, 110) gives (120, 120).
    EXPECT_EQ (window->getPosition(), juce::Point<int> (120, 120));
}
