#include "editor/MainComp.h"
#include "editor/AboutPanel.h"
#include "editor/EditorPanel.h"
#include "editor/MIDI_Setup.h"
#include "editor/MIDI_scan.h"
#include "engine/host/TavrinAudioProcessor.h"
#include "librarian/BankComp.h"
#include "librarian/Lib_Manager_Win.h"
#include "librarian/WriteSnd.h"

namespace
{
// Height rule of the parameter panel in the wide layout: a fixed header above a content area
// that scales, between its least height and the height it has at scale 1.0.
constexpr int panelHeader = 68;
constexpr float fullContentHeight = 642.0f;
constexpr float leastContentHeight = 348.0f;
constexpr int keyboardSnapDistance = 140;  // at strip scale 1.0

void raise (juce::Component& component)
{
    component.setAlwaysOnTop (false);
    component.setAlwaysOnTop (true);  // brings it to the front
}

juce::Rectangle<int> monitorAreaOf (const juce::Component& component)
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (component.getScreenBounds()))
        return display->userArea;
    return {};
}
}

MainComp::MainComp (TavrinAudioProcessor* owner)
    : processor (owner), engine (owner->midiState)
{
    engine.addStateListener (this);
    engine.displayArea = monitorAreaOf (*this);
    engine.pictures.loadKnobStrip();
    engine.pictures.buildEnvelopeBackground();
    engine.transferReceiving = false;
    engine.transferBusy = false;
    engine.transferTimerRunning = false;

    bankView = std::make_unique<BankComp> (engine);
    addChildComponent (*bankView);
    bankView->programList.addChangeListener (this);
    bankView->okButton.addListener (this);
    bankView->addChangeListener (this);

    keyboardStrip = std::make_unique<KeyBrd> (engine);
    addAndMakeVisible (*keyboardStrip);
    keyboardStrip->addChangeListener (this);
    keyboardStrip->onNoticeClicked = [this] { dismissNotice(); };
    keyboardStrip->setAlwaysOnTop (true);

    addEditorPanel();
    applyStoredSize();

    if (! engine.aboutShownOnce && ! writeDialogShown)
        showAbout (true, firstAboutCloseMs);
    engine.aboutShownOnce = true;

    engine.sendIdentityRequest();
    engine.addListener (this);

    // Rounded: a truncated request would give a slightly smaller scale, stored again at every
    // opening, so the panel would shrink each time the editor opens.
    const float scale = engine.getPanelScaleSetting();
    // The wide layout gets its height from the request alone, so the background is rendered once,
    // at the size the panel opens at; the compact layout keeps its full height.
    editorPanel->setBounds (0, 0, getWidth(), engine.isCompactLayout() ? engine.getPanelMaxHeight() : 0);
    editorPanel->sizeHandle.dragCode = CORNER_DRAG_END;
    setPanelHeight (juce::roundToInt (scale * fullContentHeight + (float) panelHeader));
    editorPanel->setVisible (true);
    // The compact layout ignores height requests, and an earlier layout placed the strip under a
    // panel that had no size yet: lay out once more with the panel in place.
    layoutChildren();

    // The instrument may have answered before this panel listened: show what the engine knows.
    handleProcessorEvent ((int) (engine.instrumentOnline ? EventCodes::EVENT_ONLINE : EventCodes::EVENT_OFFLINE));
    showNotice();
    if (engine.settingsWereReset && ! engine.instrumentOnline)
        showMidiScan (true);
    engine.panelConstructed = true;
    eventCollector.startTimer (eventCollectionMs);
}

void MainComp::addEditorPanel()
{
    editorPanel = std::make_unique<EditorPanel> (processor);
    addChildComponent (*editorPanel);
    editorPanel->addChangeListener (this);

    auto& bar = editorPanel->appBar;
    for (auto* tab : bar.pageTabs)
        tab->addListener (this);
    bar.addChangeListener (this);
    editorPanel->sizeHandle.addChangeListener (this);
    editorPanel->programDisplay.addChangeListener (this);
    for (auto* button : bar.commandButtons)
        button->addListener (this);
    bar.windowStrip.addListener (this);
    editorPanel->refreshAll();

    editorPanel->libraryButton.addChangeListener (this);
}

MainComp::~MainComp()
{
    eventCollector.stopTimer();
    engine.removeListener (this);
    engine.removeStateListener (this);
    closeProgress();  // a transfer ends with its window
    stopTimer();

    if (aboutBox != nullptr)
        aboutBox->exitModalState (0);
    if (progressBox != nullptr)
        progressBox->exitModalState (0);

    bankView.reset();
    editorPanel.reset();
    midiSetup.reset();
    engine.connectionCheck = false;
    connectionCheck.reset();
    aboutBox.reset();
    writeDialog.reset();
    progressBox.reset();
    keyboardStrip.reset();
    clipboardProgram.reset();
    libraryWindow.reset();
}

int MainComp::getTabBarHeight() const { return engine.getTabBarHeight(); }

//==============================================================================
void MainComp::resized()
{
    // Until the constructor has placed the parameter panel, a layout would only work at a size
    // the panel never shows (and render its background and scale its sections for nothing).
    if (! engine.panelConstructed || ! editorPanel->isVisible())
        return;

    layoutChildren();
    engine.setSettingsInt (SettingsBlock::editorWidth, getWidth());
    engine.setSettingsInt (SettingsBlock::editorHeight, getHeight());
}

void MainComp::applyStoredSize()
{
    const int storedWidth = engine.getSettingsInt (SettingsBlock::editorWidth);
    const int storedHeight = engine.getSettingsInt (SettingsBlock::editorHeight);
    if (storedWidth >= 100 && storedHeight >= 100)
        setSize (storedWidth, storedHeight);
    else
        setSize (engine.getEditorWidthSetting(), engine.getEditorHeightSetting());
}

void MainComp::layoutChildren()
{
    const int w = getWidth(), h = getHeight(), barHeight = getTabBarHeight();
    const int storedWidth = engine.getEditorWidthSetting();
    engine.uiScale = (float) w / (float) storedWidth;

    if (writeDialogShown && writeDialog != nullptr)
        writeDialog->layout (barHeight, w, h - barHeight);

    if (midiSetupShown && midiSetup != nullptr)
        midiSetup->setSize (w, h);

    if (bankViewShown)
    {
        editorPanel->setBounds (0, 0, w, barHeight);
        raise (*bankView);
        bankView->layout (barHeight, w, (int) ((float) (h - barHeight) - engine.uiScale * 20.0f));
        keyboardStrip->setLayout (engine.uiScale, 0, bankView->getBottom(), storedWidth, keyboardStripHeight);
    }
    else
    {
        placeKeyboardStrip();
        setPanelHeight (keyboardStrip->getY());
        editorPanel->sizeHandle.dragCode = CORNER_DRAG_END;
    }

    if (aboutBox != nullptr && aboutBox->isVisible())
        aboutBox->placeBox (w, h);
}

void MainComp::placeKeyboardStrip()
{
    keyboardStrip->setLayout (engine.uiScale, 0, editorPanel->getBottom(), engine.getEditorWidthSetting(), keyboardStripHeight);
}

void MainComp::setPanelHeight (int request)
{
    if (engine.isCompactLayout())
        return;

    // The page stays: a relayout (closing the bank view, a resize) keeps what the user chose.
    editorPanel->unzoom();

    const float content = juce::jmax (leastContentHeight, juce::jmin ((float) (request - panelHeader), (float) engine.getPanelMaxHeight()));
    const float scale = scaleForContent (content);
    const int newHeight = juce::jmin ((int) ((float) panelHeader + content), engine.getPanelMaxHeight());
    auto& handle = editorPanel->sizeHandle;

    if (handle.dragCode == CORNER_DRAG_MOVE)
    {
        editorPanel->setBounds (editorPanel->getX(), editorPanel->getY(), getWidth(), newHeight);
        placeKeyboardStrip();
    }
    else if (handle.dragCode == CORNER_DRAG_END)
    {
        editorPanel->setBounds (editorPanel->getX(), editorPanel->getY(), getWidth(), newHeight);
        editorPanel->setScale (scale);
        placeKeyboardStrip();
        const int contentHeight = keyboardStrip->getHeight() + editorPanel->getHeight();
        if (getHeight() > contentHeight)
            setSize (getWidth(), contentHeight);
    }

    handle.percent = (int) (scale * 100.0f);
    handle.repaint();
}

// The end of a zoom puts the sections back at the stored scale, so the scale a height gives must be
// the stored one: kept when the height is the one it gives (heights are whole pixels, so 0.7 gives
// 449 / 642 = 0.6994), else in whole thousandths as it is stored.
float MainComp::scaleForContent (float contentHeight) const
{
    const float stored = engine.getPanelScaleSetting();
    if (juce::roundToInt (stored * fullContentHeight) == juce::roundToInt (contentHeight))
        return stored;
    return (float) juce::roundToInt (juce::jmin (1.0f, contentHeight / fullContentHeight) * 1000.0f) / 1000.0f;
}

// A window the panel opens is centred on the editor, and kept on the editor's monitor when
// there is one: a host may run without any display, where JUCE's own centring would read a
// primary display that does not exist.
juce::Rectangle<int> MainComp::windowBoundsOverEditor (int width, int height) const
{
    const auto bounds = juce::Rectangle<int> (width, height).withCentre (getScreenBounds().getCentre());
    const auto monitor = monitorAreaOf (*this);
    return monitor.isEmpty() ? bounds : bounds.constrainedWithin (monitor);
}

// After the user slid the keyboard strip: it snaps back under the panel unless it was pulled
// well up over it.
void MainComp::snapKeyboardStrip()
{
    const int bottom = bankViewShown ? bankView->getBottom() : editorPanel->getBottom();
    auto& strip = *keyboardStrip;
    if ((float) strip.getY() > (float) bottom - (float) keyboardSnapDistance * strip.scale)
        strip.setTopLeftPosition (strip.getX(), bottom);
    raise (strip);
}
