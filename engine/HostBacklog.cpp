#include "engine/HostBacklog.h"

HostBacklog::HostBacklog() : storage ((size_t) capacityBytes)
{
    // Every page is touched now, so that the audio thread meets no page fault on its first pass.
    auto* bytes = static_cast<volatile juce::uint8*> (storage.get());
    for (int i = 0; i < capacityBytes; i += 1024)
        bytes[i] = 0;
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
