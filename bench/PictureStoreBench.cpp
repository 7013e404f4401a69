// The picture store's drawing, each against a memcpy of the pixels it writes in the same run:
// "ratio" is the operation's fastest time over the copy's fastest time (1.0 = as fast as copying
// the result). The panel background is rendered once per panel size; sections copy their part
// of it and knobs are drawn in every paint.
#include "controls/HlvResor.h"
#include "bench/CopyBound.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    template <typename Operation>
    void measureAgainstCopy (benchmark::State& state, size_t bytesWritten, Operation&& operation)
    {
        double fastest = std::numeric_limits<double>::max();
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            operation();
            fastest = std::min (fastest, secondsSince (start));
        }
        const double perCopy = fastestCopySeconds (bytesWritten);
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytesWritten);
        state.counters["seconds_fastest"] = fastest;
        state.counters["memcpy_seconds"] = perCopy;
        state.counters["ratio"] = fastest / perCopy;
    }

    size_t imageBytes (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        return (size_t) pixels.lineStride * (size_t) image.getHeight();
    }
}

static void RenderPanelBackground (benchmark::State& state)
{
    HlvResor store;
    store.renderBackground (1300, 700);
    const auto bytes = imageBytes (store.getPanelBackground());
    int height = 700;
    measureAgainstCopy (state, bytes, [&] {
        height = height == 700 ? 701 : 700;  // a size it does not have yet, so it renders
        store.renderBackground (1300, height);
        benchmark::DoNotOptimize (store.getPanelBackground().getPixelData());
    });
}
BENCHMARK (RenderPanelBackground);

static void CopySectionBackground (benchmark::State& state)
{
    HlvResor store;
    store.renderBackground (1300, 700);
    juce::Image section (juce::Image::ARGB, 480, 320, true);
    juce::Graphics g (section);
    measureAgainstCopy (state, imageBytes (section), [&] {
        store.drawBackgroundPart (g, 400, 200, 480, 320);
        benchmark::ClobberMemory();
    });
}
BENCHMARK (CopySectionBackground);

static void DrawOneKnob (benchmark::State& state)
{
    HlvResor store;
    store.loadKnobStrip();
    juce::Image control (juce::Image::ARGB, 65, 65, true);
    juce::Graphics g (control);
    int frame = 0;
    measureAgainstCopy (state, 50 * 50 * 4, [&] {
        store.drawKnob (g, 17, frame, 1.0f);
        frame = (frame + 1) % HlvResor::knobFrameCount;
        benchmark::ClobberMemory();
    });
}
BENCHMARK (DrawOneKnob);
