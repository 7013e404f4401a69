/*
 * Builds a whole factory library as one byte array: a start marker, a run of program records, an
 * end marker, then a zero-filled program list between markers of its own. Each record starts as a
 * copy of the given initial program, has some parameters moved at random within the table's
 * limits, and then gets a category and a name drawn from that category's words. One seeded
 * generator is passed through every step, so an added, removed or reordered draw changes
 * everything generated after it. The set of names already used is also carried from program to
 * program.
 */
#include "tools/factory_library/FactoryPrograms.h"
#include "model/ProgramFormat.h"
#include <set>

using namespace ProgramFormat;

namespace
{
    constexpr juce::int64 librarySeed = 0x50726f32; // fixed: the library must not change between runs
    constexpr int numPrograms = factoryBankCount * programsPerBank;

    // Share of parameters a program moves away from the default, and how far (part of the range).
    constexpr float changeChance = 0.25f;
    constexpr int spreadDivisor = 4;

    // Name words by category (index = category number, 0 = not assigned).
    const char* const categoryNouns[numCategories][4] = {
        { "Patch", "Sketch", "Idea", "Thing" },      { "Keys", "Piano", "Clav", "Tines" },
        { "Organ", "Drawbar", "Chapel", "Combo" },  { "Strings", "Ensemble", "Violas", "Cellos" },
        { "Lead", "Whistle", "Flute", "Singer" },   { "Lead", "Saw Lead", "Screamer", "Solo" },
        { "Reso Lead", "Peak Lead", "Squelch", "Zap" }, { "Sync", "Sync Lead", "Tear", "Rip" },
        { "Bass", "Round Bass", "Low Pluck", "Thump" }, { "Bass", "Edge Bass", "Saw Bass", "Buzz" },
        { "Acid", "Reso Bass", "Squelch Bass", "Wow" },  { "Sub", "Sub Bass", "Floor", "Deep" },
        { "Brass", "Horns", "Stab", "Fanfare" },     { "Marimba", "Harp", "Kalimba", "Guitar" },
        { "Drift", "Morph", "Bloom", "Unfold" },     { "Motion", "Pulse", "Ripple", "Swirl" },
        { "Synth", "Poly", "Brassy Syn", "Hybrid" }, { "Vox", "Choir", "Voices", "Aahs" },
        { "Bells", "Chimes", "Glock", "Gong" },      { "Harmonics", "Partials", "Overtone", "Hollow" },
        { "Sequence", "Steps", "Pattern", "Loop" },  { "Perc", "Kick", "Snare", "Tom" },
        { "Noise", "Wind", "Surf", "Static" },       { "FX", "Laser", "Siren", "Drop" },
        { "Pad", "Strata", "Haze", "Cloud" },        { "Arp", "Arpeggio", "Runner", "Cascade" },
    };

    // The draw takes its bound from the array's size, so words can be added here without another
    // change, though doing so alters the generated names.
    const char* const adjectives[] = {
        "Warm", "Cold", "Bright", "Dark", "Soft", "Hard", "Wide", "Thin", "Fat", "Glassy",
        "Dusty", "Silver", "Golden", "Analog", "Vintage", "Modern", "Deep", "Airy", "Heavy",
        "Gentle", "Wild", "Lazy", "Rapid", "Floating", "Broken", "Hollow", "Velvet", "Iron",
        "Crystal", "Electric", "Lunar", "Solar", "Night", "Morning", "Rusty", "Smooth", "Raw",
    };

    // The upper limit is capped at 255 because the result is stored in a single byte of the
    // record.
    int clampToRange (int value, const ParameterTable& table, int row)
    {
        return juce::jlimit (table.getMinimum (row), juce::jmin (255, table.getMaximum (row)), value);
    }

    bool isNameOrCategory (int byte)
    {
        // Takes everything from the category byte to the end of the full name as one run, which
        // the random changes must leave alone.
        return byte >= categoryByte && byte < nameOffset + fullNameLength;
    }

    // Moves some parameters of the default program within their ranges.
    void varyParameters (juce::Array<juce::uint8>& record, const ParameterTable& table, juce::Random& random)
    {
        // The row number serves as the byte offset in the record too. Rows skipped here keep the
        // initial program's byte.
        for (int row = 0; row < NUM_PROGRAM_PARAMETERS; ++row)
        {
            if (! table.isNamed (row) || isNameOrCategory (row))
                continue;

            int value = clampToRange (record[row], table, row);
            if (random.nextFloat() < changeChance)
            {
                // A range of 0 to 127 gives a spread of 31, so the draw below moves the value by
                // -31 to +31; 120 + 31 is then clamped to 127. The minimum of 1 lets narrow ranges
                // such as on/off change as well.
                const int spread = juce::jmax (1, (table.getMaximum (row) - table.getMinimum (row)) / spreadDivisor);
                value = clampToRange (value + random.nextInt (2 * spread + 1) - spread, table, row);
            }
            // Stored even when the value was not moved, so an initial value outside the table's
            // range is brought into it.
            record.set (row, (juce::uint8) value);
        }
    }

    // Arpeggiator and sequencer programs switch their feature on (within the parameters' ranges).
    void applyCategory (juce::Array<juce::uint8>& record, int category, const ParameterTable& table, juce::Random& random)
    {
        // These are indices into categoryNouns: 20 is the "Sequence" row and 25 the "Arp" row.
        constexpr int sequenceCategory = 20, arpeggiatorCategory = 25;
        record.set (categoryByte, (juce::uint8) category);

        if (category == arpeggiatorCategory)
            record.set (arpOnByte, (juce::uint8) clampToRange (1, table, arpOnByte));
        if (category == sequenceCategory)
        {
            record.set (seqOnByte, (juce::uint8) clampToRange (1, table, seqOnByte));
            // Draws 0 or 1, then clamps it to the range of the length parameter.
            record.set (seqLengthByte, (juce::uint8) clampToRange (random.nextInt (2), table, seqLengthByte));
        }
    }

    // Names are unique in their first 16 characters, the part the system shows.
    juce::String makeUniqueName (int category, juce::Random& random, std::set<juce::String>& used)
    {
        const auto& nouns = categoryNouns[category];
        for (int attempt = 0;; ++attempt)
        {
            juce::String name = juce::String (adjectives[random.nextInt ((int) std::size (adjectives))])
                                + " " + nouns[random.nextInt (4)];
            // Attempts 0 to 10 use plain word pairs; from attempt 11 on the number is added, so
            // the search can go on once a category's pairs run short.
            if (attempt > 10)
                name << " " << attempt;
            // The length is tested first, so a name that is too long is rejected without reserving
            // its shortened form in the set.
            if (name.length() <= fullNameLength && used.insert (name.substring (0, nameLength).trimEnd()).second)
                return name;
        }
    }

    void writeName (juce::Array<juce::uint8>& record, const juce::String& name)
    {
        // Padding to the full length overwrites every character of the initial program's name.
        const auto padded = name.paddedRight (' ', fullNameLength);
        for (int i = 0; i < fullNameLength; ++i)
            record.set (nameOffset + i, (juce::uint8) padded[i]);
    }

    // Categories 0-25 in turn, shuffled so that neighbouring slots differ.
    std::vector<int> categoryOrder (juce::Random& random)
    {
        std::vector<int> order;
        for (int i = 0; i < numPrograms; ++i)
            order.push_back (i % numCategories);
        // Fisher-Yates shuffle from the end: slot i swaps with one of 0 to i, itself included, so
        // how often each category occurs stays as dealt above.
        for (int i = numPrograms - 1; i > 0; --i)
            std::swap (order[(size_t) i], order[(size_t) random.nextInt (i + 1)]);
        return order;
    }

    void appendText (juce::Array<juce::uint8>& bytes, const char* text)
    {
        // Copies exactly markerLength bytes without a terminating zero, so the text must be at
        // least that long.
        bytes.addArray (reinterpret_cast<const juce::uint8*> (text), markerLength);
    }
}

juce::Array<juce::uint8> makeFactoryLibrary (const juce::Array<juce::uint8>& initProgram,
                                             const ParameterTable& table)
{
    juce::Random random (librarySeed);
    const auto categories = categoryOrder (random);
    std::set<juce::String> usedNames;

    juce::Array<juce::uint8> library;
    appendText (library, bankDataStartMarker);
    for (int i = 0; i < numPrograms; ++i)
    {
        auto record = initProgram;
        const int category = categories[(size_t) i];
        // Must come before applyCategory, which would otherwise have its arpeggiator and sequencer
        // switches varied again.
        varyParameters (record, table, random);
        applyCategory (record, category, table, random);
        writeName (record, makeUniqueName (category, random, usedNames));
        library.addArray (record);
    }
    appendText (library, bankDataEndMarker);
    appendText (library, programListStartMarker);
    library.insertMultiple (library.size(), 0, factoryProgramListBytes);
    appendText (library, programListEndMarker);

    // Holds only if initProgram is exactly one record long, as its size is repeated for every
    // program.
    jassert (library.size() == factoryLibrarySize);
    return library;
}
