#pragma once

#include <juce_core/juce_core.h>

// The 7-bit packing of one 1024-byte program record into the 1171 bytes that system-exclusive
// dumps carry: groups of seven record bytes, each preceded by a byte holding their top bits.
namespace ProgramCodec
{
    // record: 1024 bytes in; packed: 1171 bytes out.
    void pack (const juce::uint8* record, juce::uint8* packed) noexcept;

    // packed: 1171 bytes in; record: 1024 bytes out. Packed bytes of 128 or more (malformed
    // messages) are not masked; see unpack's definition for how they enter the record.
    void unpack (const juce::uint8* packed, juce::uint8* record) noexcept;

    // A whole dump: the header bytes, the packed record, F7. dump holds headerSize + 1172 bytes.
    void writeDump (const juce::uint8* header, int headerSize, const juce::uint8* record, juce::uint8* dump) noexcept;

    // An edit-buffer dump of the record: dump holds ProgramFormat::editBufferDumpSize bytes.
    void writeEditBufferDump (const juce::uint8* record, juce::uint8* dump) noexcept;
}
