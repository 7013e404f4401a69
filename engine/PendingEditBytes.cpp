#include "engine/PendingEditBytes.h"

PendingEditBytes::PendingEditBytes() noexcept
{
    for (auto& byte : bytes)
        byte = -1;
}

// The flag is raised after the byte, so whoever lowers it finds the byte.
void PendingEditBytes::store (int id, juce::uint8 value) noexcept
{
    if (! juce::isPositiveAndBelow (id, ProgramFormat::recordSize))
        return;
    bytes[(size_t) id] = value;
    anyWaiting = true;
}

int PendingEditBytes::read (int id) const noexcept
{
    return juce::isPositiveAndBelow (id, ProgramFormat::recordSize) ? bytes[(size_t) id].load() : -1;
}

int PendingEditBytes::take (int id) noexcept
{
    return juce::isPositiveAndBelow (id, ProgramFormat::recordSize) ? bytes[(size_t) id].exchange (-1) : -1;
}

void PendingEditBytes::forget (int id, int value) noexcept
{
    if (juce::isPositiveAndBelow (id, ProgramFormat::recordSize))
        bytes[(size_t) id].compare_exchange_strong (value, -1);
}

// Only the bytes that wait are exchanged: a plain read of the others costs far less, and the
// audio thread runs this for every automated value.
void PendingEditBytes::applyTo (Bank_Program& bank) noexcept
{
    takeEach ([&bank] (int id, int value) { bank.setEditBufferByte (id, (juce::uint8) value); });
}

void PendingEditBytes::drop() noexcept
{
    if (! anyWaiting.exchange (false))
        return;
    for (auto& byte : bytes)
        byte = -1;
}
