/*
 * Drives the button widgets with synthetic mouse events and checks their state, their
 * notifications and the pixels they paint. HlvBut calls its listeners directly, inside the
 * release, so a ButtonRecorder sees the click at once. The other widgets announce through change
 * messages, which a ChangeCounter counts when deliver() is called; its result is a running total,
 * so an unchanged number means nothing new was announced. Painting is checked by rendering a
 * widget and comparing single pixels with the source picture.
 */
#include "controls/Check_But.h"
#include "controls/CorButton.h"
#include "controls/DecodedPictures.h"
#include "controls/HlvBut.h"
#include "controls/StBut.h"
#include "controls/SwitchLED.h"
#include "tests/controls/WidgetTestSupport.h"
#include "TavrinData.h"

#include <gtest/gtest.h>

using namespace WidgetTestSupport;

namespace
{
// Recorders that share one vector log the order of calls across listeners as well as their number.
// The vector is held by reference and must outlive them.
struct ButtonRecorder : public hlvbutChangeListener
{
    explicit ButtonRecorder (std::vector<ButtonRecorder*>& order) : calls (order) {}
    void hlvButClicked (HlvBut* button) override
    {
        calls.push_back (this);
        lastButton = button;
        // Runs last because it may delete the button; after that lastButton dangles and must not
        // be dereferenced.
        if (onClick)
            onClick();
    }

    std::vector<ButtonRecorder*>& calls;
    HlvBut* lastButton = nullptr;
    std::function<void()> onClick;
};

juce::Image face (int height)
{
    return PictureCatalogue::fetch ("ButtonFace" + juce::String (height) + "Picture");
}
} // namespace

TEST (HlvBut, FacePictureFollowsTheHeight)
{
    const juce::SharedResourcePointer<DecodedPictures> pictures;  // as an engine holds them
    struct Case { int height, faceHeight; };
    // The face is the next even height, held between 16 and 22: 17 takes 18, 12 is raised to 16
    // and 30 is cut to 22.
    for (const auto& c : { Case { 12, 16 }, Case { 16, 16 }, Case { 17, 18 }, Case { 18, 18 }, Case { 19, 20 },
                           Case { 20, 20 }, Case { 21, 22 }, Case { 30, 22 } })
    {
        HlvBut button ("B", 1);
        button.setup (5, 6, 80, c.height, true);
        // Comparing two juce::Image objects compares their shared pixel data, not their colours,
        // so only the very picture the catalogue hands out passes.
        EXPECT_TRUE (button.face.picture.get() == face (c.faceHeight)) << c.height;
        EXPECT_EQ (button.face.faceHeight, c.height);
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (5, 6, 80, c.height));
    }

    HlvBut unplaced ("B", 1);
    // With false as the last argument the size is remembered but the bounds stay empty until
    // setPosition supplies the corner.
    unplaced.setup (5, 6, 80, 18, false);
    EXPECT_TRUE (unplaced.getBounds().isEmpty());
    unplaced.setPosition (7, 8);
    EXPECT_EQ (unplaced.getBounds(), juce::Rectangle<int> (7, 8, 80, 18));
}

TEST (HlvBut, NarrowFaceIsCutWideFaceIsStretched)
{
    // A face whose every column has its own opaque colour shows which source column lands where;
    // a button as high as the picture's upper half copies rows one to one.
    juce::Image picture (juce::Image::ARGB, 100, 16, true);
    // Red carries the column number doubled, at most 198 for column 99, so it fits a byte and
    // halving it gives the column back.
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 16; ++y)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 2), (juce::uint8) 40, (juce::uint8) 90));
    const auto column = [&] (const juce::Image& image, int x) { return image.getPixelAt (x, 4).getRed() / 2; };

    HlvBut narrow ("", 1);
    narrow.setup (0, 0, 80, 8, true);
    // The test picture goes in after setup, which chooses a picture by height and would replace
    // it.
    narrow.face.picture = LazyPicture (picture);
    auto image = render (narrow);
    EXPECT_EQ (column (image, 0), 0);
    EXPECT_EQ (column (image, 50), 50);
    EXPECT_EQ (column (image, 77), 77);
    // The last two columns come from the picture's right end: 78 + (100 - 80) = 98.
    EXPECT_EQ (column (image, 78), 98);  // right cap
    EXPECT_EQ (column (image, 79), 99);

    HlvBut wide ("", 1);
    wide.setup (0, 0, 120, 8, true);
    wide.face.picture = LazyPicture (picture);
    image = render (wide);
    EXPECT_EQ (column (image, 0), 0);    // left cap
    EXPECT_EQ (column (image, 1), 1);
    // Between the caps, 116 columns are filled from only 10, so the test accepts a range and not
    // an exact source column.
    for (int x : { 2, 60, 117 })
    {
        EXPECT_GE (column (image, x), 2) << x;  // stretched columns 2-11
        EXPECT_LE (column (image, x), 11) << x;
    }
    EXPECT_EQ (column (image, 119), 99);
}

TEST (HlvBut, ReleaseOnTheEdgeCountsOnePixelFurtherDoesNot)
{
    std::vector<ButtonRecorder*> order;
    ButtonRecorder listener (order);
    HlvBut button ("OK", 7);
    button.setup (0, 0, 50, 18, true);
    button.addListener (&listener);
    MouseDriver mouse (button);

    mouse.down (10, 10);
    // The last pixel inside is (49, 17), so this release lies one past it on both axes and still
    // counts.
    mouse.up (50, 18);
    EXPECT_EQ (order.size(), 1u);
    EXPECT_EQ (listener.lastButton, &button);

    mouse.down (10, 10);
    mouse.up (51, 10);
    mouse.down (10, 10);
    mouse.up (10, -1);
    // The release above the button has already ended the press, so coming back inside without a
    // new press adds no click.
    mouse.up (10, 10);  // no press pending
    EXPECT_EQ (order.size(), 1u);
    EXPECT_FALSE (button.isPressed());
}

TEST (HlvBut, ListenersAreCalledLastAddedFirstAndOnlyOnce)
{
    std::vector<ButtonRecorder*> order;
    ButtonRecorder a (order), b (order);
    HlvBut button ("OK", 7);
    button.setup (0, 0, 50, 18, true);
    button.addListener (&a);
    button.addListener (&b);
    // Adding a again neither doubles its call nor moves it to the end; if it moved, a would be
    // called before b.
    button.addListener (&a);

    MouseDriver (button).click (5, 5);
    ASSERT_EQ (order.size(), 2u);
    EXPECT_EQ (order[0], &b);
    EXPECT_EQ (order[1], &a);
}

TEST (HlvBut, ListenerMayDeleteTheButtonThatCallsIt)
{
    std::vector<ButtonRecorder*> order;
    ButtonRecorder other (order), closer (order);
    auto button = std::make_unique<HlvBut> ("CANCEL", 999);
    button->setup (0, 0, 60, 24, true);
    button->addListener (&other);
    // Added last, closer is called first, so the button is gone while other is still waiting for
    // its turn. The single entry in order shows that the loop stopped there.
    button->addListener (&closer);
    closer.onClick = [&] { button.reset(); };

    MouseDriver mouse (*button);
    mouse.down (5, 5);
    mouse.up (5, 5);
    EXPECT_EQ (button, nullptr);
    ASSERT_EQ (order.size(), 1u);
}

TEST (HlvBut, HoverAndPressDarkenTheFace)
{
    HlvBut button ("", 1);
    button.setup (0, 0, 60, 18, true);
    MouseDriver mouse (button);
    const auto idle = render (button).getPixelAt (30, 4);

    mouse.enter (5, 5);
    EXPECT_TRUE (button.isHovered());
    const auto hovered = render (button).getPixelAt (30, 4);
    // The pointer is still over the button, so the pressed shade is compared with the hovered one
    // and must be darker again.
    mouse.down (5, 5);
    const auto pressed = render (button).getPixelAt (30, 4);
    EXPECT_LT (hovered.getBrightness(), idle.getBrightness());
    EXPECT_LT (pressed.getBrightness(), hovered.getBrightness());

    mouse.exit (70, 5);
    EXPECT_FALSE (button.isHovered());
}

TEST (StBut, ReleaseInsideAnnouncesWithTheChangeMessage)
{
    StBut button ("Bass", 3);
    button.setup();
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 100, 18));
    button.setPosition (10, 40);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (10, 40, 100, 18));

    ChangeCounter changes (button);
    MouseDriver mouse (button);
    mouse.down (5, 5);
    // The edge rule matches HlvBut's: on a button 100 wide, x 100 still counts and 101 does not.
    mouse.up (100, 18);
    EXPECT_EQ (changes.deliver(), 1);
    mouse.down (5, 5);
    mouse.up (101, 5);
    EXPECT_EQ (changes.deliver(), 1);
}

TEST (SwitchLED, OnlyPressesLeftOfTwentySwitch)
{
    SwitchLED led ("Use Loaded Data", 10.0f);
    EXPECT_EQ (led.getBounds(), juce::Rectangle<int> (54, 21, 100, 15));
    ChangeCounter changes (led);
    MouseDriver mouse (led);

    mouse.down (20, 5);
    EXPECT_FALSE (led.isOn);
    mouse.down (19, 5);
    EXPECT_TRUE (led.isOn);
    EXPECT_EQ (changes.deliver(), 1);

    // The lit frame is read from x 15 of the strip.
    const auto strip = juce::ImageCache::getFromMemory (TavrinData::LedStripPicture_png, TavrinData::LedStripPicture_pngSize);
    const auto image = render (led);
    // Pixel (7, 9) of the widget shows strip pixel (7 + 15, 9 - 5), so the strip is painted 5
    // pixels down.
    EXPECT_EQ (image.getPixelAt (7, 9), strip.getPixelAt (22, 4));
}

TEST (Check_But, SetStateIsSilentAPressSwitchesAndAnnounces)
{
    Check_But box;
    box.setup ("Send clock", 60, 200, 13.0f);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (20, 60, 200, 15));
    ChangeCounter changes (box);
    MouseDriver mouse (box);

    box.setState (true);
    EXPECT_TRUE (box.isOn);
    EXPECT_EQ (changes.deliver(), 0);

    // The switch happens on the press, before any release, and as far right as x 150, unlike
    // SwitchLED with its limit at 20.
    mouse.down (150, 5);
    EXPECT_FALSE (box.isOn);
    EXPECT_TRUE (box.isPressed());
    EXPECT_EQ (changes.deliver(), 1);
    mouse.up (150, 5);
    EXPECT_FALSE (box.isPressed());
}

TEST (Check_But, LampShowsPressedOnOrOff)
{
    const auto on = juce::ImageCache::getFromMemory (TavrinData::CheckOnPicture_png, TavrinData::CheckOnPicture_pngSize);
    const auto pressedPicture = juce::ImageCache::getFromMemory (TavrinData::CheckPressedPicture_png, TavrinData::CheckPressedPicture_pngSize);
    Check_But box;
    box.setup ("x", 0, 100, 13.0f);
    box.setState (true);
    // The lamp is painted 2 pixels in and 2 down, so widget pixel (12, 7) is picture pixel (10,
    // 5).
    EXPECT_EQ (render (box).getPixelAt (12, 7), on.getPixelAt (10, 5));

    MouseDriver mouse (box);
    mouse.down (5, 5);
    // This press also turns the box off, but the pressed picture takes precedence until the
    // release.
    EXPECT_EQ (render (box).getPixelAt (12, 7), pressedPicture.getPixelAt (10, 5));
}

TEST (CorButton, DragStartsRightOfTheTextArea)
{
    CorButton corner;
    EXPECT_EQ (corner.getWidth(), 52);
    ChangeCounter changes (corner);
    MouseDriver mouse (corner);

    mouse.down (38, 5);
    EXPECT_EQ (changes.deliver(), 0);
    mouse.down (39, 5);
    EXPECT_EQ (changes.deliver(), 1);
    EXPECT_EQ (corner.dragCode, CORNER_DRAG_START);
}

TEST (CorButton, PressAndReleaseReportTheOrigin)
{
    CorButton corner;
    corner.originX = 800;
    corner.originY = 500;
    MouseDriver mouse (corner);
    mouse.down (45, 5);
    // Released where it was pressed, the pointer has no offset, so the reported point is the
    // origin itself.
    mouse.up (45, 5);
    EXPECT_EQ (corner.dragCode, CORNER_DRAG_END);
    EXPECT_EQ (corner.reportedX, 800);
    EXPECT_EQ (corner.reportedY, 500);
}

TEST (CorButton, ReportedPointFollowsThePointer)
{
    CorButton corner;
    corner.originX = 800;
    corner.originY = 500;
    ChangeCounter changes (corner);
    MouseDriver mouse (corner);

    mouse.down (45, 5);
    // Delivered before the drag because change messages still pending are merged into one;
    // otherwise press and drag would count as a single change.
    changes.deliver();
    mouse.drag (40, 25);
    EXPECT_EQ (changes.deliver(), 2);
    EXPECT_EQ (corner.dragCode, CORNER_DRAG_MOVE);
    // The pointer went from (45, 5) to (40, 25). Y adds the offset, 500 + 20 = 520, while X
    // subtracts it, 800 - (40 - 45) = 805, so moving left makes X grow.
    EXPECT_EQ (corner.reportedY, 520);
    EXPECT_EQ (corner.reportedX, 805);

    // A purely sideways move reports nothing, but the end carries the final offset.
    mouse.drag (30, 25);
    EXPECT_EQ (changes.deliver(), 2);
    EXPECT_EQ (corner.dragCode, CORNER_DRAG_MOVE);
    EXPECT_EQ (corner.reportedX, 805);
    mouse.up (30, 25);
    EXPECT_EQ (corner.dragCode, CORNER_DRAG_END);
    // The release works from the press point again, 800 - (30 - 45) = 815, and so picks up the
    // sideways move that was not reported.
    EXPECT_EQ (corner.reportedX, 815);
    EXPECT_EQ (corner.reportedY, 520);
}
