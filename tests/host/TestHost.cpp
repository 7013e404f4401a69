#include "HostChecks.h"

#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: tavrin_test_host (--describe | --check) MODULE...\n"
                 "  --describe  print what a host sees of each module\n"
                 "  --check     run the host checks on each module; exit 1 when one fails\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args (argv + 1, argc - 1);
    if (args.size() < 2 || (args[0] != "--describe" && args[0] != "--check"))
        return usage();

    const bool checking = args[0] == "--check";
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    CheckReport report;
    for (int i = 1; i < args.size(); ++i)
    {
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (args[i]).getFullPathName();
        juce::String error;
        auto module = loadModule (formats, path, error);
        describeModule (module);

        if (! checking)
            continue;
        report.expect (error.isEmpty(), "loads " + path + (error.isEmpty() ? juce::String() : ": " + error));
        checkIdentity (module, report);
    }

    if (! checking)
        return 0;
    report.printSummary();
    return report.allPassed() ? 0 : 1;
}
