/*
 * Collects pieces in one buffer, with a flag telling whether a message is still open; the first
 * byte of each piece decides whether it starts, continues or is ignored.
 */
#include "model/SysexAssembler.h"
#include "model/ProgramFormat.h"

using ProgramFormat::sysexStart;
using ProgramFormat::sysexEnd;

SysexAssembler::SysexAssembler()
{
    message.ensureStorageAllocated (maximumSize);
}

bool SysexAssembler::addPiece (const juce::uint8* data, int size)
{
    if (data == nullptr || size <= 0)
        return false;

    const bool isStart = data[0] == sysexStart;
    const bool isContinuation = data[0] < 0x80 || data[0] == sysexEnd;
    if (isStart)
        message.clearQuick();
    else if (! assembling || ! isContinuation)
        return false;

    // Too long for any message of the instrument: its remaining pieces are ignored as well.
    assembling = message.size() + size <= maximumSize;
    // With the flag now false, later pieces are refused until one starts with F0.
    if (! assembling)
    {
        message.clearQuick();
        return false;
    }

    message.addArray (data, size);
    if (message.getLast() != sysexEnd)
        return false;

    assembling = false;
    return true;
}

bool SysexAssembler::flush()
{
    // After a completed message the flag is already false, so this returns false and empties the
    // buffer.
    const bool hadMessage = assembling;
    assembling = false;
    if (! hadMessage)
        message.clearQuick();
    return hadMessage;
}
