/*
 * Builds system-exclusive messages and sorts received ones by type. The builders return blocks
 * that own their bytes, whereas decode copies nothing: packed and globals point into the message,
 * which must outlive the result. A message that decode does not accept yields the Decoded it began
 * with.
 */
#include "model/InstrumentSysex.h"
#include "model/ProgramCodec.h"
#include "model/ProgramFormat.h"

using namespace ProgramFormat;

namespace InstrumentSysex
{
namespace
{
juce::MemoryBlock bytes (std::initializer_list<juce::uint8> list)
{
    return { list.begin(), list.size() };
}
}

juce::MemoryBlock identityRequest()   { return bytes ({ 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 }); }
juce::MemoryBlock editBufferRequest() { return bytes ({ sysexStart, manufacturerId, deviceId, editBufferRequestType, sysexEnd }); }
juce::MemoryBlock globalRequest()     { return bytes ({ sysexStart, manufacturerId, deviceId, globalRequestType, sysexEnd }); }
juce::MemoryBlock bareHeader()        { return bytes ({ sysexStart, manufacturerId, deviceId }); }

juce::MemoryBlock programRequest (int bank, int program)
{
    return bytes ({ sysexStart, manufacturerId, deviceId, programRequestType, (juce::uint8) bank, (juce::uint8) program, sysexEnd });
}

juce::MemoryBlock programDump (int bank, int program, const juce::uint8* record)
{
    juce::MemoryBlock dump ((size_t) programDumpSize, true);
    const juce::uint8 header[] = { sysexStart, manufacturerId, deviceId, programDumpType, (juce::uint8) bank, (juce::uint8) program };
    // Ties the header's length to the offset where decode expects the data; a header byte added on
    // one side alone stops the build.
    static_assert (sizeof (header) == programDumpDataOffset);
    ProgramCodec::writeDump (header, programDumpDataOffset, record, static_cast<juce::uint8*> (dump.getData()));
    return dump;
}

Decoded decode (const juce::uint8* m, int n) noexcept
{
    Decoded d;
    if (m == nullptr)
        return d;

    // An identity reply carries no instrument id in m[2], so it must be recognised before the
    // device test.
    if (n >= 4 && m[1] == 0x7E && m[3] == 0x06)
    {
        d.kind = Kind::identityReply;
        return d;
    }
    if (n < 4 || ! isInstrumentDevice (m[2]))
        return d;

    switch (m[3])
    {
        case programDumpType:
            // The final F7 is not examined; a longer message gives its first 1171 data bytes.
            if (n >= programDumpSize && m[4] < numBanks && m[5] < programsPerBank)
            {
                d.kind = Kind::programDump;
                d.bank = m[4];
                d.program = m[5];
                d.packed = m + programDumpDataOffset;
            }
            break;

        case editBufferDumpType:
            if (n >= editBufferDumpSize)
            {
                d.kind = Kind::editBufferDump;
                d.packed = m + editBufferDataOffset;
            }
            break;

        case globalDumpType:
            d.kind = Kind::globalDump;
            d.globals = m + globalDataOffset;
            // The last byte is taken as the end byte and not counted: 5 bytes after the header
            // give 4 globals. A message with no data gives 0, and globals must then not be read.
            d.numGlobals = juce::jlimit (0, numGlobals, n - 1 - globalDataOffset);
            break;

        default:
            break;
    }
    return d;
}
}
