// Runs a fuzz target over every file of its seed corpus once, without libFuzzer.
#include <juce_core/juce_core.h>
#include <iostream>

// The target linked with this main defines it. A failed check in a target traps, which ends the
// process before the summary is printed.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " CORPUS_FOLDER\n";
        return 2;
    }

    const juce::File folder (argv[1]);
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        juce::MemoryBlock bytes;
        entry.getFile().loadFileAsData (bytes);
        LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
        ++count;
    }
    std::cout << "replayed " << count << " inputs from " << folder.getFullPathName() << std::endl;
    // A folder that yields no files, such as a mistyped path, gives 1, so an empty replay cannot
    // pass as a success.
    return count > 0 ? 0 : 1;
}
