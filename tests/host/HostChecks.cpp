/*
 * Loads a plug-in module through JUCE's format manager, prints what it offers a host and checks
 * its identity. loadModule fills a LoadedModule, which describeModule and checkIdentity then read;
 * both accept one whose instance is null. Results gather in a CheckReport, which prints and counts
 * each check, so a failed one does not in itself end the run.
 */
#include "HostChecks.h"

#include <iostream>

void CheckReport::expect (bool ok, const juce::String& what)
{
    // std::endl flushes every line, so earlier results stay visible if a later check crashes the
    // process.
    std::cout << (ok ? "  ok    " : "  FAIL  ") << what << std::endl;
    ++(ok ? passed : failed);
}

void CheckReport::expectEquals (const juce::String& actual, const juce::String& expected, const juce::String& what)
{
    // The expected text is added only on a mismatch, as in: name: "A" (expected "B").
    expect (actual == expected, what + ": \"" + actual + "\"" + (actual == expected ? "" : " (expected \"" + expected + "\")"));
}

void CheckReport::printSummary() const
{
    std::cout << passed << " passed, " << failed << " failed" << std::endl;
}

// Tries the formats in order and settles on the first that finds a type in the file. If creating
// the instance then fails, the caller gets a filled description, a null instance and the reason in
// `error`; later formats are not tried.
LoadedModule loadModule (juce::AudioPluginFormatManager& formats, const juce::String& path, juce::String& error)
{
    LoadedModule module;
    for (auto* format : formats.getFormats())
    {
        if (! format->fileMightContainThisPluginType (path))
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, path);
        if (found.isEmpty())
            continue;

        // Copied because `found` deletes its descriptions when it goes out of scope.
        module.description = *found.getFirst();
        module.instance = formats.createPluginInstance (module.description, 44100.0, 512, error);
        return module;
    }
    error = "no plug-in found in " + path;
    return module;
}

namespace
{
// Builds the bus count followed by each bus's layout, such as "1 in (Stereo)", or just "0 in" when
// there are none.
juce::String describeBuses (const juce::AudioProcessor& p, bool isInput)
{
    juce::StringArray buses;
    for (int i = 0; i < p.getBusCount (isInput); ++i)
        buses.add (p.getChannelLayoutOfBus (isInput, i).getDescription());
    return juce::String (p.getBusCount (isInput)) + (isInput ? " in" : " out")
         + (buses.isEmpty() ? juce::String() : " (" + buses.joinIntoString (", ") + ")");
}
} // namespace

void describeModule (const LoadedModule& module)
{
    const auto& d = module.description;
    std::cout << d.pluginFormatName << " module " << d.fileOrIdentifier << "\n"
              << "  name:        " << d.name << "\n"
              << "  vendor:      " << d.manufacturerName << "\n"
              << "  version:     " << d.version << "\n"
              << "  category:    " << d.category << (d.isInstrument ? " (instrument)" : "") << "\n";

    // These details come from the live processor, so a module that failed to instantiate prints
    // its description only.
    if (auto* p = module.instance.get())
    {
        std::cout << "  buses:       " << describeBuses (*p, true) << ", " << describeBuses (*p, false) << "\n"
                  << "  MIDI:        " << (p->acceptsMidi() ? "in" : "no in") << ", "
                  << (p->producesMidi() ? "out" : "no out") << "\n"
                  << "  editor:      " << (p->hasEditor() ? "yes" : "no") << "\n"
                  << "  programs:    " << p->getNumPrograms() << "\n"
                  << "  parameters:  " << p->getParameters().size() << "\n";
    }
    std::cout << std::flush;
}

void checkIdentity (const LoadedModule& module, CheckReport& report)
{
    const auto& d = module.description;
    report.expectEquals (d.name, "Pro 2 Tavrin", "name");
    report.expectEquals (d.manufacturerName, "Halvane", "vendor");
    // VST2 carries the version as one integer, which hosts print with four fields.
    report.expect (d.version == "2.3.0" || d.version == "2.3.0.0", "version " + d.version);
    report.expect (d.isInstrument, "registered as an instrument");

    auto* p = module.instance.get();
    report.expect (p != nullptr, "instance created");
    // The missing instance is already counted as a failure, and the checks below would dereference
    // it.
    if (p == nullptr)
        return;

    report.expect (p->acceptsMidi(), "MIDI in");
    report.expect (p->producesMidi(), "MIDI out");
    report.expect (p->hasEditor(), "has an editor");
    // Buses are counted apart from channels, since two mono buses would also total two channels.
    report.expect (p->getBusCount (true) == 1 && p->getBusCount (false) == 1, "one input bus and one output bus");
    report.expect (p->getTotalNumInputChannels() == 2 && p->getTotalNumOutputChannels() == 2, "stereo in and out");
}
