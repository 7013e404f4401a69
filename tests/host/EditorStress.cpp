/*
 * Opens and closes a plug-in's editor repeatedly while two background threads drive the same
 * processor, one with audio blocks and MIDI, the other with parameter changes. The calling thread
 * builds each window, pumps messages so the editor can run, then destroys it. Both threads outlive
 * the windows and are joined before the function returns. The report covers how many editors
 * appeared and whether audio ran at all.
 */
#include "EditorStress.h"
#include "EditorWindow.h"
#include <atomic>
#include <thread>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

class AudioFeeder
{
public:
    explicit AudioFeeder (juce::AudioProcessor& p) : plugin (p)
    {
        plugin.prepareToPlay (sampleRate, blockSize);
        // Started only after prepareToPlay, because run() goes straight to processBlock.
        thread = std::thread ([this] { run(); });
    }

    ~AudioFeeder()
    {
        stop = true;
        // Joining first keeps releaseResources from overlapping a processBlock call.
        thread.join();
        plugin.releaseResources();
    }

    int getBlocks() const { return blocks; }

private:
    void run()
    {
        juce::AudioBuffer<float> audio (juce::jmax (1, plugin.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; ! stop; ++i)
        {
            audio.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i & 0x7f), 0);
            // The mask keeps the value within the pitch wheel's 14 bits: at i = 169 the product
            // 16393 wraps to 9.
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (i * 97) & 0x3fff), 8);
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (i % 12), (juce::uint8) 100), 16);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60 + (i % 12)), 200);
            {
                // Held for processing only; the sleep comes after its release, so other users of
                // the lock get a turn.
                const juce::ScopedLock sl (plugin.getCallbackLock());
                plugin.processBlock (audio, midi);
            }
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioProcessor& plugin;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

class Automation
{
public:
    explicit Automation (juce::AudioProcessor& p) : plugin (p), thread ([this] { run(); }) {}

    ~Automation()
    {
        stop = true;
        thread.join();
    }

private:
    void run()
    {
        const auto& parameters = plugin.getParameters();
        for (int i = 0; ! stop && ! parameters.isEmpty(); ++i)
        {
            // Cycles through at most the first 200 parameters: with 879 of them, i = 250 sets
            // index 50 to 0.48. The loop condition rules out an empty list, which would make this
            // a modulo by zero.
            parameters[i % juce::jmin (200, parameters.size())]->setValue ((float) (i % 101) / 100.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    juce::AudioProcessor& plugin;
    std::atomic<bool> stop { false };
    // Must stay the last member: the initialiser list starts the thread, which reads `stop` at
    // once.
    std::thread thread;
};
}

void stressEditor (juce::AudioPluginInstance& plugin, int openings, CheckReport& report)
{
    AudioFeeder audio (plugin);
    Automation automation (plugin);

    int shown = 0;
    for (int i = 0; i < openings; ++i)
    {
        EditorWindow window (plugin);
        if (window.getEditor() != nullptr && ! window.getEditor()->getBounds().isEmpty())
            ++shown;
        // Every fourth editor gets 60 ms of messages, the others 5 ms, so some are destroyed soon
        // after opening.
        pumpMessagesFor (i % 4 == 0 ? 60 : 5);
    }
    pumpMessagesFor (50);

    report.expect (shown == openings, "editor opened " + juce::String (shown) + " of " + juce::String (openings) + " times");
    report.expect (audio.getBlocks() > 0, "audio blocks processed meanwhile: " + juce::String (audio.getBlocks()));
}
