#pragma once

#include "model/ProgramFormat.h"
#include <juce_core/juce_core.h>
#include <array>
#include <atomic>

// A copy of a program record that any thread may read byte by byte without a lock while its
// owner rewrites it: the host reads parameter values on its audio thread while the message
// thread changes the record under the engine's lock. Each byte is whole; a reader racing a
// rewrite may see some bytes of the old record and some of the new one.
class PublishedRecord
{
public:
    PublishedRecord() = default;
    PublishedRecord (const PublishedRecord& other) noexcept { copyFrom (other); }
    PublishedRecord& operator= (const PublishedRecord& other) noexcept { copyFrom (other); return *this; }

    juce::uint8 get (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, ProgramFormat::recordSize) ? bytes[(size_t) index].load (std::memory_order_relaxed)
                                                                           : (juce::uint8) 0;
    }

    void set (int index, juce::uint8 value) noexcept
    {
        if (juce::isPositiveAndBelow (index, ProgramFormat::recordSize))
            bytes[(size_t) index].store (value, std::memory_order_relaxed);
    }

    // The first `size` bytes from `source`, zeros after them.
    void publish (const juce::uint8* source, int size) noexcept
    {
        for (int i = 0; i < ProgramFormat::recordSize; ++i)
            bytes[(size_t) i].store (i < size ? source[i] : (juce::uint8) 0, std::memory_order_relaxed);
    }

private:
    void copyFrom (const PublishedRecord& other) noexcept
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i].store (other.bytes[i].load (std::memory_order_relaxed), std::memory_order_relaxed);
    }

    std::array<std::atomic<juce::uint8>, ProgramFormat::recordSize> bytes {};
};
