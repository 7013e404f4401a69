#pragma once

#include "controls/KeyPlayClass.h"
#include "controls/WinMovCan.h"
#include "librarian/LibBut.h"

class LibClass;
class Lib_Manager_Win;
class Plugin_Bank;
class TavrinAudioProcessor;

/** The content of the librarian window: the title strip, the two page buttons, the close strip,
    the computer-keyboard player through which (like the title strip) the window is dragged, the
    help line, and the LIBRARY and PRESET BANK pages, each created on its first show and kept.
    Message thread only. */
class Lib_Manager_Comp : public juce::Component,
                         public LibButListener,
                         public KeyPlayListener,
                         public juce::ChangeBroadcaster
{
public:
    explicit Lib_Manager_Comp (TavrinAudioProcessor* processor);
    ~Lib_Manager_Comp() override;

    void showPresetBankPage();
    void showLibraryPage();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void libButClicked (LibBut* button, int id) override;
    void libButEntered (LibBut* button, int id) override;
    void libButExited (LibBut* button, int id) override;
    void keyPlayMouseDown (int x, int y) override;
    void keyPlayMouseUp (int, int) override {}
    void keyPlayMouseDrag (int x, int y) override;

    TavrinAudioProcessor* const processor;
    juce::Label helpLine;
    juce::String pageName;
    bool dragging = false;
    juce::Point<int> dragPoint, dragStart;
    Lib_Manager_Win* window = nullptr;  // set by the window that owns this content
    WinMovCan closeStrip { false, false };
    std::unique_ptr<Plugin_Bank> presetBankPage;
    LibBut presetBankButton { "PRESET BANK", 1218, 12 };
    LibBut libraryButton { "LIBRARY", 1217, 12 };
    std::unique_ptr<LibClass> libraryPage;
    std::unique_ptr<KeyPlayClass> keyboardStrip;

private:
    void moveWindow();
    static void park (juce::Component* page);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lib_Manager_Comp)
};
