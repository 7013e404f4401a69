/*
 * Builds records as byte arrays and wraps them in sysex messages, taking the packed data from
 * DSI_Program itself, so expected dumps follow its own packing.
 */
#pragma once

#include "model/DSI_Program.h"
#include "model/ProgramFormat.h"

// Byte-array helpers shared by the data-model tests.
namespace ProgramBytes
{
    using Bytes = juce::Array<juce::uint8>;

    // Bytes is an alias of a juce type, so argument lookup does not find this operator: callers
    // must bring the namespace into scope.
    inline Bytes operator+ (Bytes a, const Bytes& b)
    {
        a.addArray (b);
        return a;
    }

    inline Bytes randomRecord (juce::Random& random)
    {
        Bytes record;
        for (int i = 0; i < ProgramFormat::recordSize; ++i)
            record.add ((juce::uint8) random.nextInt (256));
        return record;
    }

    // Positions not listed are zero; an index past the record would make it longer, because set
    // appends there.
    inline Bytes recordWith (std::initializer_list<std::pair<int, int>> bytes)
    {
        Bytes record;
        record.resize (ProgramFormat::recordSize);
        for (auto [index, value] : bytes)
            record.set (index, (juce::uint8) value);
        return record;
    }

    inline Bytes packedOf (const Bytes& record)
    {
        const auto dump = DSI_Program::toEditBufferDump (record);
        return { dump.begin() + ProgramFormat::editBufferDataOffset, ProgramFormat::packedSize };
    }

    inline Bytes programDumpOf (const Bytes& record, juce::uint8 firstByte = ProgramFormat::sysexStart)
    {
        using namespace ProgramFormat;
        Bytes dump { firstByte, manufacturerId, deviceId, programDumpType, 1, 42 };
        dump.addArray (packedOf (record));
        dump.add (sysexEnd);
        return dump;
    }
}
