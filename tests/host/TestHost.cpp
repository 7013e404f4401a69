/*
 * Picks a mode from the first argument and the number of arguments, runs it and turns the outcome
 * into the exit status. Describing and checking walk over a list of modules in one go. The editor,
 * stress and state modes share withModule, which loads one module and lends its instance to a
 * callback, while the reopen and hung-output modes pass on only a path. Expectations gather in a
 * CheckReport, whose result decides between 0 and 1 in the modes that use one here; a command line
 * that fits no mode gives 2.
 */
#include "EditorStress.h"
#include "EditorWindow.h"
#include "HostChecks.h"
#include "HungOutputCheck.h"
#include "ProcessorChecks.h"
#include "ReopenCheck.h"
#include "StateRoundTrips.h"
#include "tests/common/DisplayErrors.h"

#include <iostream>

namespace
{
// Time the editor's window gets to appear and paint before it is reported as shown.
constexpr int editorPaintMs = 1500;

// Status 2 keeps a wrong command line apart from a failed check or load, which gives 1.
int usage()
{
    std::cerr << "usage: tavrin_test_host (--describe | --check) MODULE...\n"
                 "       tavrin_test_host --editor MODULE SECONDS\n"
                 "       tavrin_test_host --editor-stress MODULE OPENINGS\n"
                 "       tavrin_test_host --state-round-trips MODULE ROUNDS\n"
                 "       tavrin_test_host --reopen MODULE TIMES\n"
                 "       tavrin_test_host --hung-output MODULE\n"
                 "  --describe  print what a host sees of each module; exit 1 when one does not load\n"
                 "  --check     run the host checks on each module; exit 1 when one fails\n"
                 "  --editor    show the module's editor in a window for SECONDS, then close it;\n"
                 "              prints \"editor shown\" once it has had time to paint\n"
                 "  --editor-stress  open and close the editor OPENINGS times while other threads\n"
                 "              play MIDI into the plug-in and automate its parameters\n"
                 "  --state-round-trips  save the state, set every parameter, restore the state and\n"
                 "              read every value back, ROUNDS times with the editor open\n"
                 "  --reopen    open the module, play notes through it and close it, TIMES times;\n"
                 "              the host unloads the module each time it closes\n"
                 "  --hung-output  close the test-only module whose MIDI output hangs, unload it,\n"
                 "              then let the device return (Linux)\n";
    return 2;
}

// getChildFile returns an absolute argument as it stands and resolves others against the working
// directory: from /work, build/a.vst3 becomes /work/build/a.vst3.
juce::String absolutePath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName();
}

// Both modes load and describe each module; only checking adds expectations to the report. A
// module that does not load never ends the loop here, so the ones after it are still described.
int checkModules (const juce::StringArray& paths, bool checking)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    CheckReport report;
    bool allLoaded = true;
    for (const auto& arg : paths)
    {
        const auto path = absolutePath (arg);
        juce::String error;
        // Local to the loop body, so each module is closed before the next one is loaded, and
        // formats outlives them all.
        auto module = loadModule (formats, path, error);
        describeModule (module);

        if (module.instance == nullptr)
        {
            std::cerr << "cannot load " << path << (error.isEmpty() ? juce::String() : ": " + error) << std::endl;
            allLoaded = false;
        }
        if (! checking)
            continue;
        // The text left in error decides this expectation, not the instance pointer.
        report.expect (error.isEmpty(), "loads " + path + (error.isEmpty() ? juce::String() : ": " + error));
        checkIdentity (module, report);
        checkProcessor (formats, module, report);
    }

    // Describing leaves the report empty, so its exit status has to come from allLoaded.
    if (! checking)
        return allLoaded ? 0 : 1;
    report.printSummary();
    return report.allPassed() ? 0 : 1;
}

// Runs the message loop with the editor on screen until the time is up or the window is closed.
void showEditorFor (juce::AudioProcessor& plugin, int seconds, CheckReport& report)
{
    EditorWindow window (plugin);
    auto* editor = window.getEditor();
    report.expect (editor != nullptr, "editor created");
    // The checks below go through the pointer, and without an editor there is nothing to keep on
    // screen.
    if (editor == nullptr)
        return;
    report.expect (! editor->getBounds().isEmpty(), "editor size " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));
    report.expect (window.isShowing(), "window on screen");

    juce::Timer::callAfterDelay (editorPaintMs, [] { std::cout << "editor shown" << std::endl; });
    // Both callbacks have to be set up before the loop starts, because runDispatchLoop holds this
    // thread until something stops it. The timers fire from within that loop.
    juce::Timer::callAfterDelay (seconds * 1000, [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    juce::MessageManager::getInstance()->runDispatchLoop();
}

// Loads one module and hands its instance to `use`, reporting a module that does not load.
int withModule (const juce::String& arg, const std::function<void (juce::AudioPluginInstance&, CheckReport&)>& use)
{
    ignoreDisplayErrors();
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    const auto path = absolutePath (arg);
    juce::String error;
    auto module = loadModule (formats, path, error);

    CheckReport report;
    // Recorded whether or not the load worked, so a module that does not load fails the report and
    // gives status 1 even though the callback never runs.
    report.expect (module.instance != nullptr, "loads " + path + (error.isEmpty() ? juce::String() : ": " + error));
    if (module.instance != nullptr)
        use (*module.instance, report);

    report.printSummary();
    return report.allPassed() ? 0 : 1;
}

int showEditor (const juce::String& arg, int seconds)
{
    return withModule (arg, [seconds] (auto& plugin, auto& report) { showEditorFor (plugin, seconds, report); });
}

int stressEditors (const juce::String& arg, int openings)
{
    return withModule (arg, [openings] (auto& plugin, auto& report) { stressEditor (plugin, openings, report); });
}

// Does not go through withModule: an instance held open there would keep the module loaded, and
// closing the one under test would no longer be the last close that unloads it.
int reopenModule (const juce::String& arg, int times)
{
    ignoreDisplayErrors();
    CheckReport report;
    checkReopening (absolutePath (arg), times, report);
    report.printSummary();
    return report.allPassed() ? 0 : 1;
}

int roundTripStates (const juce::String& arg, int rounds)
{
    return withModule (arg, [rounds] (auto& plugin, auto& report) { checkStateRoundTrips (plugin, rounds, report); });
}
} // namespace

int main (int argc, char* argv[])
{
    // Lives until main returns. The modes run inside the return statements below, so their modules
    // and windows are gone before JUCE is shut down.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args (argv + 1, argc - 1);

    // getIntValue gives 0 for text that does not start with a number, so "--editor a.vst3 abc"
    // matches no mode and ends in the usage text, as does a count of 0.
    if (args.size() == 3 && args[0] == "--editor" && args[2].getIntValue() > 0)
        return showEditor (args[1], args[2].getIntValue());

    if (args.size() == 3 && args[0] == "--editor-stress" && args[2].getIntValue() > 0)
        return stressEditors (args[1], args[2].getIntValue());

    if (args.size() == 3 && args[0] == "--reopen" && args[2].getIntValue() > 0)
        return reopenModule (args[1], args[2].getIntValue());

    if (args.size() == 3 && args[0] == "--state-round-trips" && args[2].getIntValue() > 0)
        return roundTripStates (args[1], args[2].getIntValue());

 #if ! JUCE_WINDOWS
    // On Windows this branch is not compiled, and the option falls through to the usage text.
    if (args.size() == 2 && args[0] == "--hung-output")
        return checkHungOutput (absolutePath (args[1]));
 #endif

    // Everything after the option is a module path: "--check a b" has three arguments and passes
    // on the two from index 1.
    if (args.size() >= 2 && (args[0] == "--describe" || args[0] == "--check"))
        return checkModules (juce::StringArray (args.begin() + 1, args.size() - 1), args[0] == "--check");

    return usage();
}
