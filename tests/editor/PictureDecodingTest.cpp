#include "SectionsTestSupport.h"
#include "controls/DecodedPictures.h"

using namespace SectionsTestSupport;

namespace
{
juce::StringArray decodedSoFar()
{
    return juce::SharedResourcePointer<DecodedPictures>()->getDecodedNames();
}

void settleAndPaint (juce::AudioProcessorEditor& editor)
{
    auto& panel = *static_cast<TavrinAudioProcessorEditor&> (editor).getMainPanel().editorPanel;
    ASSERT_TRUE (waitUntil ([&] { return panel.scrollBar.isVisible() && panel.scrollBar.getRight() == panel.getWidth() - 52; }));
    WidgetTestSupport::render (editor);
}

// Pictures only the bank view draws.
const char* const bankViewPictures[] { "GridPanelPicture", "GridThumbPicture", "LedStripPicture" };
} // namespace

// The first frame decodes what it shows; a picture of a view not yet shown is decoded when that
// view first paints.
TEST (PictureDecoding, PicturesOfHiddenViewsWaitUntilShown)
{
    EditorRig rig;
    settleAndPaint (*rig.editor);
    const auto first = decodedSoFar();
    EXPECT_TRUE (first.contains ("KnobStripPicture"));
    EXPECT_TRUE (first.contains ("MenuBarPicture"));
    for (const auto* name : bankViewPictures)
        EXPECT_FALSE (first.contains (name)) << name;

    rig.mainPanel().showBanks (true);
    WidgetTestSupport::render (*rig.editor);
    const auto shown = decodedSoFar();
    for (const auto* name : bankViewPictures)
        EXPECT_TRUE (shown.contains (name)) << name;
}

// Pictures are decoded once for all the editors of all processors, and given back with the last
// processor.
TEST (PictureDecoding, LaterEditorsAndProcessorsDecodeNothing)
{
    {
        EditorRig rig;
        settleAndPaint (*rig.editor);
        const auto afterFirst = decodedSoFar();
        ASSERT_FALSE (afterFirst.isEmpty());

        rig.editor.reset();
        rig.editor.reset (rig.processor->createEditorIfNeeded());
        settleAndPaint (*rig.editor);
        TavrinAudioProcessor another;
        std::unique_ptr<juce::AudioProcessorEditor> anotherEditor (another.createEditorIfNeeded());
        settleAndPaint (*anotherEditor);
        anotherEditor.reset();
        EXPECT_EQ (decodedSoFar(), afterFirst);
    }
    EXPECT_TRUE (decodedSoFar().isEmpty()) << "a store held by no processor starts empty";
}
