#include "model/ProgramCodec.h"
#include "model/ProgramFormat.h"
#include <array>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define TAVRIN_CODEC_SSE2 1
#endif

using namespace ProgramFormat;

namespace
{
    juce::uint64 loadWord (const juce::uint8* bytes) noexcept
    {
        juce::uint64 word;
        std::memcpy (&word, bytes, sizeof (word));
        return juce::ByteOrder::swapIfBigEndian (word);
    }

    void storeWord (juce::uint8* bytes, juce::uint64 word) noexcept
    {
        word = juce::ByteOrder::swapIfBigEndian (word);
        std::memcpy (bytes, &word, sizeof (word));
    }

    // The header is taken apart from weight 2^6 down to 2^0, and record byte 7g+n of the group's
    // `count` bytes gains 128 for each weight 2^n taken: below 128 that is bit n, while a header
    // of 128 or more (only in a malformed message) sets every bit of the group. Adding 128
    // modulo 256 is flipping the top bit, so each header maps to one XOR mask over the data bytes.
    constexpr juce::uint64 flipsFor (int header, int count)
    {
        juce::uint64 flips = 0;
        for (int n = groupSize - 1; n >= 0; --n)
        {
            if (header < (1 << n))
                continue;
            header -= 1 << n;
            if (n < count)
                flips |= juce::uint64 (0x80) << (8 * n);
        }
        return flips;
    }

    constexpr auto makeFlipTable()
    {
        std::array<juce::uint64, 256> table {};
        for (int header = 0; header < 256; ++header)
            table[(size_t) header] = flipsFor (header, groupSize);
        return table;
    }

    constexpr auto groupFlips = makeFlipTable();

    static_assert (fullGroups % 2 == 0, "the full groups are taken two at a time");

    void packLastGroup (const juce::uint8* record, juce::uint8* packed) noexcept
    {
        const auto* last = record + fullGroups * groupSize;
        auto* out = packed + fullGroups * packedGroupSize;
        out[0] = 0;
        for (int n = 0; n < lastGroupSize; ++n)
        {
            out[0] = (juce::uint8) (out[0] | ((last[n] >> 7) << n));
            out[1 + n] = (juce::uint8) (last[n] & 0x7F);
        }
    }

    void unpackLastGroup (const juce::uint8* packed, juce::uint8* record) noexcept
    {
        const auto* last = packed + fullGroups * packedGroupSize;
        const auto flips = flipsFor (last[0], lastGroupSize);
        for (int n = 0; n < lastGroupSize; ++n)
            record[fullGroups * groupSize + n] = (juce::uint8) (last[1 + n] ^ (flips >> (8 * n)));
    }

   #if TAVRIN_CODEC_SSE2
    // Two groups per step: record bytes 7g..7g+6 and 7g+7..7g+13 side by side in one register.
    // A byte's top bit selects its weight 2^n, and the sum of each half (psadbw) is its header,
    // landing in the half's low byte, where the header goes. The eighth byte of each half
    // belongs to the next group and is masked off.
    void packFullGroups (const juce::uint8* record, juce::uint8* packed) noexcept
    {
        const auto zero = _mm_setzero_si128();
        const auto weights = _mm_set1_epi64x (0x0040201008040201);
        const auto lowSevenBits = _mm_set1_epi64x (0x007F7F7F7F7F7F7F);

        for (int pair = 0; pair < fullGroups / 2; ++pair)
        {
            const auto* in = record + pair * 2 * groupSize;
            const auto bytes = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (in)),
                                                   _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (in + groupSize)));
            const auto headers = _mm_sad_epu8 (_mm_and_si128 (_mm_cmplt_epi8 (bytes, zero), weights), zero);
            const auto data = _mm_slli_epi64 (_mm_and_si128 (bytes, lowSevenBits), 8);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (packed + pair * 2 * packedGroupSize),
                              _mm_or_si128 (data, headers));
        }
    }
   #else
    void packFullGroups (const juce::uint8* record, juce::uint8* packed) noexcept
    {
        // Bit 8n+7 of the word moves to bit 56+n through one multiplication.
        for (int g = 0; g < fullGroups; ++g)
        {
            const auto word = loadWord (record + g * groupSize);
            const auto header = ((word & 0x0080808080808080ull) >> 7) * 0x0102040810204080ull >> 56;
            storeWord (packed + g * packedGroupSize, header | ((word & 0x007F7F7F7F7F7F7Full) << 8));
        }
    }
   #endif
}

void ProgramCodec::pack (const juce::uint8* record, juce::uint8* packed) noexcept
{
    packFullGroups (record, packed);
    packLastGroup (record, packed);
}

void ProgramCodec::unpack (const juce::uint8* packed, juce::uint8* record) noexcept
{
    // Each group writes eight bytes: the eighth is the next group's header, which the next
    // group (or the last one) overwrites with the right record byte. Two groups per step keep
    // both pairs of loads in flight.
    for (int g = 0; g < fullGroups; g += 2)
    {
        const auto* first = packed + g * packedGroupSize;
        const auto* second = first + packedGroupSize;
        const auto firstBytes = loadWord (first + 1) ^ groupFlips[first[0]];
        const auto secondBytes = loadWord (second + 1) ^ groupFlips[second[0]];
        storeWord (record + g * groupSize, firstBytes);
        storeWord (record + (g + 1) * groupSize, secondBytes);
    }
    unpackLastGroup (packed, record);
}

void ProgramCodec::writeDump (const juce::uint8* header, int headerSize, const juce::uint8* record, juce::uint8* dump) noexcept
{
    std::memcpy (dump, header, (size_t) headerSize);
    pack (record, dump + headerSize);
    dump[headerSize + packedSize] = sysexEnd;
}

void ProgramCodec::writeEditBufferDump (const juce::uint8* record, juce::uint8* dump) noexcept
{
    const juce::uint8 header[] = { sysexStart, manufacturerId, deviceId, editBufferDumpType };
    static_assert (sizeof (header) == editBufferDataOffset);
    writeDump (header, editBufferDataOffset, record, dump);
}
