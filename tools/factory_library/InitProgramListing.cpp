/*
 * Builds the default program record from a sparse table: a zero-filled record first receives the
 * table's runs of bytes, then the program name. The name goes in last, so it would win wherever
 * the two met.
 */
#include "tools/factory_library/InitProgramListing.h"
#include "model/ProgramFormat.h"

namespace
{
    // Bytes first..last: one value for the whole run, or one value per byte.
    struct Run
    {
        int first, last;
        // A single value is repeated over the whole run; otherwise the value at index i belongs to
        // byte first + i. The run 17-27 has eleven values for eleven bytes, so byte 20 gets the
        // one at index 3, which is 7.
        std::initializer_list<int> values;
    };

    const Run nonZeroBytes[] = {
        { 0, 3, { 24 } }, { 4, 4, { 46 } }, { 5, 5, { 54 } }, { 6, 7, { 50 } }, { 8, 8, { 100 } },
        { 9, 9, { 75 } }, { 12, 13, { 1 } }, { 17, 27, { 1, 2, 3, 7, 8, 9, 10, 4, 5, 6, 7 } },
        { 28, 31, { 64 } }, { 48, 51, { 70 } }, { 56, 59, { 1 } }, { 74, 75, { 7 } },
        { 91, 91, { 91 } }, { 92, 92, { 70 } }, { 94, 94, { 163 } }, { 99, 101, { 127, 99, 127 } },
        { 103, 110, { 120, 240, 80, 60, 7, 9, 5, 3 } }, { 123, 126, { 127 } }, { 135, 138, { 64 } },
        { 143, 146, { 134 } }, { 159, 159, { 5 } }, { 179, 179, { 193 } }, { 180, 183, { 127 } },
        { 194, 194, { 1 } }, { 199, 199, { 33 } }, { 204, 204, { 14 } }, { 206, 206, { 127 } },
        { 209, 209, { 11 } }, { 211, 211, { 40 } }, { 226, 231, { 15, 16, 17, 20, 25, 27 } },
        { 242, 246, { 150, 240, 160, 127, 254 } }, { 247, 257, { 127 } },
        { 258, 261, { 64, 31, 33, 30 } }, { 262, 263, { 107 } }, { 276, 276, { 120 } },
        { 277, 278, { 1 } }, { 280, 280, { 1 } }, { 281, 281, { 2 } }, { 285, 285, { 6 } },
        { 391, 397, { 32 } }, { 398, 398, { 143 } }, { 418, 418, { 1 } }, { 462, 477, { 16 } },
        { 512, 527, { 60, 63, 67, 72, 65, 68, 72, 77, 67, 70, 74, 79, 72, 70, 67, 63 } },
        { 528, 639, { 127 } }, { 640, 655, { 60 } }, { 656, 767, { 127 } },
        { 768, 783, { 91, 102, 94, 22, 100, 108, 87, 33, 93, 112, 89, 77, 83, 97, 87, 121 } },
        { 896, 911, { 100 } },
    };

    // The table fills the bytes right after the name, 391-397, with 32, the ASCII space. A shorter
    // name would leave zero bytes before that padding.
    constexpr const char* initName = "Basic Program"; // bytes 378-390
}

juce::Array<juce::uint8> makeInitProgram()
{
    juce::Array<juce::uint8> record;
    // New elements start as zero, which is why the table can leave out the zero bytes.
    record.resize (ProgramFormat::recordSize);

    for (const auto& run : nonZeroBytes)
    {
        // Checked in debug builds only; a list that is too short would make the loop below read
        // past its end.
        jassert (run.values.size() == 1 || (int) run.values.size() == run.last - run.first + 1);
        for (int i = run.first; i <= run.last; ++i)
            record.set (i, (juce::uint8) (run.values.size() == 1 ? *run.values.begin()
                                                                 : run.values.begin()[i - run.first]));
    }

    for (int i = 0; initName[i] != 0; ++i)
        record.set (ProgramFormat::nameOffset + i, (juce::uint8) initName[i]);

    return record;
}
