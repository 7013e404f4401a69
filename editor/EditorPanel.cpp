#include "editor/EditorPanel.h"
#include "controls/PictureCatalogue.h"
#include "editor/SectionLayout.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "model/ParDes.h"

namespace
{
// Sections that begin left of a page but reach into it, by page number.
struct ForcedSections
{
    int page;
    int sections[2];
};
constexpr ForcedSections forcedSections[] { { 3, { 1, 2 } }, { 4, { 1, 2 } }, { 5, { 1, 1 } }, { 7, { 4, 17 } } };

constexpr int keepPage = 13;       // a page number that leaves the page as it is
constexpr int firstStopPage = 13;  // pages 14-25 select stops 1-12
constexpr int shownReach = 2000;   // sections that begin this far right of the page are still shown
// refreshAll shows parameters 0-511; the sequencer steps above are left as they are.
constexpr int numRefreshedParameters = 512;

constexpr int appBarX = 247, bottomStripHeight = 14, sizeHandleWidth = 52;
constexpr int zoomMs = 200;
constexpr int logoGap = 8;
// Compared with the stored scale in double precision: a stored 980 (0.98f) already lies above it.
constexpr double largestZoomableScale = 0.98;
constexpr juce::uint32 panelColour = 0xff141414, logoColour = 0xbbffffff;
}

EditorPanel::EditorPanel (TavrinAudioProcessor* processor)
    : owner (processor),
      libraryButton (&processor->midiState),
      appBar (processor->midiState.getTabBarHeight(), &processor->midiState)
{
    auto& engine = owner->midiState;
    for (auto* strip : { (juce::Component*) &scrollBar, (juce::Component*) &sizeHandle })
        addAndMakeVisible (strip);
    scrollBar.addChangeListener (this);
    sizeHandle.addChangeListener (this);

    logoImage = PictureCatalogue::fetch ("InstrumentLogoPicture");

    addAndMakeVisible (appBar);
    appBar.setBounds (appBarX, 0, engine.getEditorWidthSetting() - appBarX, barHeight());
    appBar.channelLabel.addChangeListener (this);
    showChannel();

    libraryButton.setBounds (4, 4, 36, 36);
    addAndMakeVisible (libraryButton);
    addAndMakeVisible (programDisplay);
    programDisplay.setTopLeftPosition (44, 2);
    // The sections of the compact layout begin under its low bar and cover the second line.
    programDisplay.setOneLine (barHeight() < programDisplay.getBottom());

    for (auto* tab : appBar.pageTabs)
        tab->addListener (this);

    setBufferedToImage (true);
    setOpaque (true);

    for (int section = 0; section < numSections; ++section)
    {
        auto* group = sections.add (new GroupClass (owner, section));
        addChildComponent (group);
        group->addChangeListener (this);
    }
    selectPage (PAGE_SLIDERS);

    for (auto* overlay : { &zoomPlaceholder, &zoomMaskLeft, &zoomMaskRight, &zoomMaskTop, &zoomMaskBottom, &zoomTargetShade })
        addChildComponent (overlay);
    for (auto* mask : { &zoomMaskLeft, &zoomMaskRight, &zoomMaskTop, &zoomMaskBottom })
        mask->addChangeListener (this);
}

EditorPanel::~EditorPanel()
{
    animator.cancelAllAnimations (false);
}

int EditorPanel::barHeight() const { return owner->midiState.getTabBarHeight(); }

float EditorPanel::storedScale() const { return owner->midiState.getPanelScaleSetting(); }

void EditorPanel::showChannel()
{
    appBar.channelLabel.setText ("Channel: " + juce::String (owner->midiState.midiChannel.load()));
}

void EditorPanel::renderBackground()
{
    owner->midiState.pictures.renderBackground (getWidth(), getHeight());
}

//==============================================================================
int EditorPanel::scrollPositionOfPage (int page)
{
    if (page >= 2 && page <= numPageStops - 1)
        return pageStops[page - 1];
    if (page > firstStopPage && page - firstStopPage < numPageStops)
        return pageStops[page - firstStopPage];
    return 0;
}

bool EditorPanel::isForcedOnPage (int sectionId, int page)
{
    for (const auto& row : forcedSections)
        if (row.page == page)
            return row.sections[0] == sectionId || row.sections[1] == sectionId;
    return false;
}

// How far right of the page a section may begin and still be shown: the usual reach, or more
// when the panel is wide enough to show more of the strip.
int EditorPanel::visibleReach() const
{
    const float scale = storedScale();
    return juce::jmax (shownReach, (int) std::ceil ((float) getWidth() / scale));
}

void EditorPanel::selectPage (int page)
{
    renderBackground();
    if (page == keepPage)
        return;

    shownPage = page;
    const int scrollPosition = scrollPositionOfPage (page);
    const int reach = visibleReach();
    for (int i = 0; i < sections.size(); ++i)
    {
        auto* section = sections.getUnchecked (i);
        const auto place = placeOfSection (i);
        const int offset = place.x - scrollPosition;
        const bool show = (offset >= 0 && offset <= reach) || isForcedOnPage (i, page);
        if (show)
            section->setScale (section->scale);
        section->setVisible (show);
        section->shown = show;
        section->setBasePosition (offset, place.y, place.width, place.height);
    }

    for (auto* section : sections)
        if (section->shown)
            section->repaint();
}

//==============================================================================
void EditorPanel::refreshAll()
{
    auto& engine = owner->midiState;
    juce::uint8 record[numRefreshedParameters] {};
    {
        const EngineLock::ScopedLockType sl (engine.lock);
        const auto& buffer = engine.programBank;
        const int category = buffer.getEditBufferCategory();
        programDisplay.setProgram (engine.currentBank, engine.currentProgram, category, buffer.getEditBufferName(),
                                   ParDes::getCategoryName (category), buffer.getEditBufferSeqLengthTag(),
                                   buffer.getEditBufferArpOnTag());
        for (int id = 0; id < numRefreshedParameters; ++id)
            record[id] = buffer.getEditBufferByte (id);
    }

    for (int id = 0; id < numRefreshedParameters; ++id)
        updateParameter (id, record[id], true);
}

void EditorPanel::updateParameter (int parameterId, int value, bool resetShown)
{
    const int section = owner->midiState.parameterTable.getSection (parameterId);
    if (section <= 0 || section >= sections.size())
        return;

    auto* group = sections.getUnchecked (section);
    auto* control = group->findControl (parameterId);
    if (control == nullptr)
        return;

    if (resetShown)
        control->forgetShownValue();
    group->setControlValue (control, value);
}

//==============================================================================
void EditorPanel::setScale (float scale)
{
    if (zoomed)
        unzoom();

    owner->midiState.setPanelScaleSetting (scale);
    for (auto* section : sections)
    {
        section->zoomRequested = false;
        section->setScale (scale);
    }
    // A smaller scale brings more of the strip into view.
    selectPage (shownPage);
    scrollBar.toFront (false);
    sizeHandle.toFront (false);
    repaint();  // the logo follows the sections
}

void EditorPanel::zoomGroup (GroupClass* section)
{
    if ((double) storedScale() > largestZoomableScale || animator.isAnimating())
        return;

    zoomed = true;
    section->zoomRequested = true;
    const auto from = section->getBounds();
    zoomPlaceholder.setImage (from, section->createComponentSnapshot (section->getLocalBounds(), true, 1.0f));

    section->setScale (1.0f);
    const int w = section->baseWidth, h = section->baseHeight;
    const int left = juce::jmax (0, (getWidth() - w) / 2);
    const int top = juce::jmax (0, (getHeight() - h) / 2);
    const juce::Rectangle<int> target (left, top, w, h);
    placeMasks (target);

    section->toFront (false);
    animator.animateComponent (section, target, 1.0f, zoomMs, false, 1.0, 1.0);
}

void EditorPanel::placeMasks (juce::Rectangle<int> target)
{
    const int width = getWidth(), height = getHeight();
    zoomMaskLeft.setBounds (0, 0, target.getX(), height);
    zoomMaskRight.setBounds (target.getRight(), 0, width - target.getRight(), height);
    zoomMaskTop.setBounds (target.getX(), 0, target.getWidth(), target.getY());
    zoomMaskBottom.setBounds (target.getX(), target.getBottom(), target.getWidth(), height - target.getBottom());
    zoomTargetShade.setBounds (target);

    for (auto* mask : { &zoomMaskLeft, &zoomMaskRight, &zoomMaskTop, &zoomMaskBottom })
        mask->show (0);
    zoomTargetShade.show (zoomMs);
}

void EditorPanel::unzoom()
{
    if (! zoomed || animator.isAnimating())
        return;

    zoomed = false;
    for (auto* overlay : { &zoomPlaceholder, &zoomMaskLeft, &zoomMaskRight, &zoomMaskTop, &zoomMaskBottom })
        overlay->hide();
    setScale (storedScale());
}

//==============================================================================
void EditorPanel::hlvButClicked (HlvBut* button)
{
    if (appBar.pageTabs.contains (button))
        selectPage (button->buttonId);
}

void EditorPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    for (auto* section : sections)
    {
        if (source != section)
            continue;
        if (! zoomed)
            zoomGroup (section);
        return;
    }

    if (source == &zoomMaskLeft || source == &zoomMaskRight || source == &zoomMaskTop || source == &zoomMaskBottom)
        unzoom();
    else if (source == &scrollBar)
        selectPage (scrollBar.position + 1);
    else if (source == &appBar.channelLabel)
        owner->midiState.showChannelMenu (&appBar.channelLabel, [this] { showChannel(); });
}

//==============================================================================
// Laid out at once: a host paints the panel as soon as it has a size, so there is no moment
// at which the strips or the sections sit where an older size put them.
void EditorPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    appBar.setBounds (appBar.getX(), appBar.getY(), w - appBar.getX(), barHeight());

    const bool hasRoom = h > barHeight();
    if (hasRoom)
    {
        scrollBar.setBounds (0, h - bottomStripHeight, w - sizeHandleWidth, bottomStripHeight);
        sizeHandle.setBounds (w - sizeHandleWidth, h - bottomStripHeight, sizeHandleWidth, bottomStripHeight);
        scrollBar.toFront (false);
        sizeHandle.toFront (false);
    }
    scrollBar.setVisible (hasRoom);
    sizeHandle.setVisible (hasRoom);
    sizeHandle.originX = w;
    sizeHandle.originY = h;

    // The page is shown again, since a new width may bring more of the strip into view; a
    // zoomed section keeps its place until the zoom ends.
    if (! zoomed)
    {
        selectPage (shownPage);
        return;
    }
    renderBackground();
    for (auto* section : sections)
        section->repaint();
}

void EditorPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (panelColour));
    g.setColour (juce::Colour (logoColour));
    const auto logo = logoBounds();
    g.drawImage (logoImage, logo.getX(), logo.getY(), logo.getWidth(), logo.getHeight(), 0, 0, logoImage.getWidth(), logoImage.getHeight());
}

// Beside the tab bar's rows when the bar is high enough to hold it; the single-row bar of the
// compact layout fills its width, so there it goes into the free band under the sections. The
// sections' own scale places it, not the stored one: the compact layout keeps them at 1.0
// whatever scale is stored.
juce::Rectangle<int> EditorPanel::logoBounds() const
{
    const juce::Rectangle<int> besideTheBar (762, 6, 232, 42);
    if (barHeight() >= besideTheBar.getBottom())
        return besideTheBar;
    const float sectionScale = sections.isEmpty() ? 1.0f : sections.getFirst()->scale;
    const int sectionsBottom = barHeight() + (int) std::ceil ((float) sectionStripHeight * sectionScale);
    return besideTheBar.withY (sectionsBottom + logoGap);
}
