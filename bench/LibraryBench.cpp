// The program library at 10,000 records. Loading the default file is set against reading the same
// file and copying its bytes in the same run ("ratio", goal at most 3). Filtering by a category
// and painting the list's shown rows are set against a 60 Hz frame ("frame_fraction_fastest" and
// "frame_fraction_worst", goal below 0.1): they run on the message thread between two frames.
// The library page's timer check with nothing changed, at 3000 records, is set against one look
// at the file's size and time in the same run ("ratio", goal at most 3): the least a check that
// notices another instance's write can do, whatever the library's size.
#include "bench/CopyBound.h"
#include "librarian/DefaultLibraryWriter.h"
#include "librarian/HlvFile.h"
#include "model/AppDataFiles.h"
#include "model/DSI_Program.h"
#include <benchmark/benchmark.h>

namespace
{
constexpr int numRecords = 10000;
constexpr double frameSeconds = 1.0 / 60.0;

juce::MemoryBlock makeRecords (int count = numRecords)
{
    juce::Random random (7);
    juce::MemoryBlock records ((size_t) count * ProgramFormat::recordSize, false);
    auto* bytes = static_cast<juce::uint8*> (records.getData());
    for (size_t i = 0; i < records.getSize(); ++i)
        bytes[i] = (juce::uint8) random.nextInt (128);
    for (int r = 0; r < count; ++r)
    {
        auto* record = bytes + (size_t) r * ProgramFormat::recordSize;
        record[ProgramFormat::categoryByte] = (juce::uint8) (r % ProgramFormat::numCategories);
        DSI_Program::writeName ("Program " + juce::String (r), record + ProgramFormat::nameOffset);
    }
    return records;
}

struct LibraryFile
{
    explicit LibraryFile (int count = numRecords) : image (LibraryImage::build (makeRecords (count)))
    {
        file.replaceWithData (image.getData(), image.getSize());
    }

    ~LibraryFile()
    {
        file.deleteFile();
        file.withFileExtension ("lock").deleteFile();
    }

    juce::MemoryBlock image;
    juce::File file = juce::File::createTempFile (".p_2l");
};

template <typename Operation>
std::pair<double, double> fastestAndWorst (benchmark::State& state, Operation&& operation)
{
    double fastest = std::numeric_limits<double>::max(), worst = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        operation();
        const auto seconds = secondsSince (start);
        fastest = std::min (fastest, seconds);
        worst = std::max (worst, seconds);
    }
    return { fastest, worst };
}

void reportFrameFraction (benchmark::State& state, std::pair<double, double> times)
{
    state.counters["frame_fraction_fastest"] = times.first / frameSeconds;
    state.counters["frame_fraction_worst"] = times.second / frameSeconds;
}
}

static void LoadLibraryOf10000Records (benchmark::State& state)
{
    LibraryFile library;
    const auto [fastest, worst] = fastestAndWorst (state, [&] {
        ProgramLibrary loaded;
        loaded.loadDefault (library.file);
        benchmark::DoNotOptimize (loaded.records.getData());
    });

    // The floor: the same file read into memory, and its bytes copied once more.
    double floor = std::numeric_limits<double>::max();
    std::vector<char> copy (library.image.getSize());
    for (int run = 0; run < 20; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto bytes = loadFileData (library.file);
        std::memcpy (copy.data(), bytes.getData(), bytes.getSize());
        benchmark::DoNotOptimize (copy.data());
        benchmark::ClobberMemory();
        floor = std::min (floor, secondsSince (start));
    }
    state.counters["ratio"] = fastest / floor;
    state.counters["ratio_worst"] = worst / floor;
}
BENCHMARK (LoadLibraryOf10000Records)->Unit (benchmark::kMillisecond);

static void FilterLibraryByCategory (benchmark::State& state)
{
    ProgramLibrary library;
    library.records = makeRecords();
    int category = 0;
    reportFrameFraction (state, fastestAndWorst (state, [&] {
        library.filterCategory = category++ % ProgramFormat::numCategories;
        library.rebuildList (1);
        benchmark::DoNotOptimize (library.rowCount);
    }));
}
BENCHMARK (FilterLibraryByCategory)->Unit (benchmark::kMicrosecond);

// Every paint renders the shown rows afresh; this is the cost of one repaint after a rebuild.
static void PaintShownRows (benchmark::State& state)
{
    HlvFile list;
    list.records = makeRecords();
    list.setColumns ({ 50, 180, 0, 0 });
    list.setRowStyle();
    list.setDefaultColours();
    list.setListBounds (list.rowHeight * 15);
    list.rebuildList (0);
    juce::Image target (juce::Image::RGB, list.getWidth(), list.getHeight(), true);
    int top = 0;
    reportFrameFraction (state, fastestAndWorst (state, [&] {
        list.scrollTo (top++ % list.getMaxTop());
        juce::Graphics g (target);
        list.paintEntireComponent (g, false);
    }));
}
BENCHMARK (PaintShownRows)->Unit (benchmark::kMicrosecond);

static void IdleLibraryCheckOf3000Records (benchmark::State& state)
{
    LibraryFile library (3000);
    ProgramLibrary loaded;
    loaded.loadDefault (library.file);
    DefaultLibraryWriter writer (loaded, library.file, [] {});
    writer.writeNow();
    const auto [fastest, worst] = fastestAndWorst (state, [&] { writer.writeNow(); });

    // The floor: one look at the file's size and time.
    double floor = std::numeric_limits<double>::max();
    for (int run = 0; run < 200; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (readFileStamp (library.file));
        floor = std::min (floor, secondsSince (start));
    }
    state.counters["ratio"] = fastest / floor;
    state.counters["ratio_worst"] = worst / floor;
}
BENCHMARK (IdleLibraryCheckOf3000Records)->Unit (benchmark::kMicrosecond);
