/*
 * Loads the module afresh in every round, plays 20 blocks of short notes through it and lets it go
 * out of scope, so that loading and closing repeat inside one process. A failed load ends the loop
 * early, and the last expectation compares the rounds completed with the rounds asked for.
 */
#include "ReopenCheck.h"

namespace
{
constexpr int blockSize = 256;
constexpr int blocksPlayed = 20;

// Host MIDI goes on to the instrument's output, so the output's thread has work as the plug-in closes.
void playNotes (juce::AudioProcessor& plugin)
{
    plugin.prepareToPlay (44100.0, blockSize);
    juce::AudioBuffer<float> audio (juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    for (int block = 0; block < blocksPlayed; ++block)
    {
        audio.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 12, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60 + block % 12), blockSize / 2);
        plugin.processBlock (audio, midi);
    }
    plugin.releaseResources();
}
}

void checkReopening (const juce::String& path, int times, CheckReport& report)
{
    int closed = 0;
    for (; closed < times; ++closed)
    {
        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();
        juce::String error;
        // Declared after formats, so it is destroyed first. Both go before ++closed runs, so a
        // round counts only once its closing has returned.
        auto module = loadModule (formats, path, error);
        if (module.instance == nullptr)
        {
            report.expect (false, "loads " + path + (error.isEmpty() ? juce::String() : ": " + error));
            break;
        }
        playNotes (*module.instance);
    }
    report.expect (closed == times, "opened, played and closed " + juce::String (closed) + " of " + juce::String (times) + " times");
}
