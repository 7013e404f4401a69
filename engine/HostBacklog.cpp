#include "engine/HostBacklog.h"

HostBacklog::HostBacklog() : storage ((size_t) capacityBytes, true)
{
}

bool HostBacklog::add (const Entry& entry) noexcept
{
    const auto bytes = (int) sizeof (Header) + juce::jmax (0, entry.size);
    if (playing || used + bytes > capacityBytes)
        return false;
    const Header header { entry.kind, entry.first, entry.second, juce::jmax (0, entry.size) };
    std::memcpy (storage + used, &header, sizeof (Header));
    if (header.size > 0)
        std::memcpy (storage + used + (int) sizeof (Header), entry.data, (size_t) header.size);
    used += bytes;
    return true;
}
