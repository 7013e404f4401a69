// Writes the default program and the factory library that the module embeds:
//   factory_library DIR           writes DIR/InitProgram.bin and DIR/FactoryLibrary.bin
//   factory_library --check DIR   exits non-zero when the files in DIR differ from what it writes
#include "tools/factory_library/FactoryPrograms.h"
#include "tools/factory_library/InitProgramListing.h"
#include <iostream>

namespace
{
    struct Blob
    {
        const char* fileName;
        juce::Array<juce::uint8> bytes;
    };

    // A file that is absent or unreadable counts as different, and so does one of another length.
    bool matches (const juce::File& file, const juce::Array<juce::uint8>& bytes)
    {
        juce::MemoryBlock stored;
        return file.loadFileAsData (stored) && stored.matches (bytes.begin(), (size_t) bytes.size());
    }

    bool write (const juce::File& file, const juce::Array<juce::uint8>& bytes)
    {
        // The folder has to exist before the file can be written; if it cannot be created, the
        // write is not attempted.
        return file.getParentDirectory().createDirectory()
            && file.replaceWithData (bytes.begin(), (size_t) bytes.size());
    }
}

int main (int argc, char* argv[])
{
    const bool check = argc == 3 && juce::String (argv[1]) == "--check";
    if (argc != (check ? 3 : 2))
    {
        std::cerr << "usage: " << argv[0] << " [--check] FOLDER\n";
        return 2;
    }

    // The folder is the last argument in both forms. A relative path is resolved against the
    // working directory, an absolute one is used as it stands.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[argc - 1]));
    const auto initProgram = makeInitProgram();
    // Both images are complete in memory before the first file is touched, and the library is
    // derived from the same record that goes into InitProgram.bin.
    const Blob blobs[] = { { "InitProgram.bin", initProgram },
                           { "FactoryLibrary.bin", makeFactoryLibrary (initProgram, ParameterTable()) } };

    int failures = 0;
    for (const auto& blob : blobs)
    {
        const auto file = folder.getChildFile (blob.fileName);
        // A failure is reported and the loop goes on, so one run names both files if both fail.
        if (! (check ? matches (file, blob.bytes) : write (file, blob.bytes)))
        {
            std::cerr << (check ? "differs: " : "cannot write: ") << file.getFullPathName() << "\n";
            ++failures;
        }
    }
    // Exit code 1 means a file differed or could not be written; 2 is kept for wrong usage.
    return failures == 0 ? 0 : 1;
}
