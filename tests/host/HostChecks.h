#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A small check reporter: each check prints one line, the run ends with a summary line.
class CheckReport
{
public:
    void expect (bool ok, const juce::String& what);
    void expectEquals (const juce::String& actual, const juce::String& expected, const juce::String& what);
    bool allPassed() const { return failed == 0; }
    void printSummary() const;

private:
    int passed = 0;
    int failed = 0;
};

// What a host sees of a loaded module: its description and a live instance.
struct LoadedModule
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Finds the one plug-in in a module file and instantiates it; returns an empty instance on failure.
LoadedModule loadModule (juce::AudioPluginFormatManager& formats, const juce::String& path, juce::String& error);

// Prints what a host sees of a module: identity, buses, MIDI, programs and parameters.
void describeModule (const LoadedModule& module);

// The identity every module of the system must present to a host.
void checkIdentity (const LoadedModule& module, CheckReport& report);
