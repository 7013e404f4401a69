#pragma once

#include <juce_core/juce_core.h>

// Writes the bytes as the file's whole content, creating or emptying it first, and tells whether
// the disk holds them: every write's count, the flush to the disk and the close are checked. A
// write that stops short (a full disk, a file-size limit) goes on from where it stopped until the
// system reports why, so it fails instead of passing for done, as it may through a buffered
// stream. The one place that talks to each operating system's file calls.
bool writeFileChecked (const juce::File& file, const void* data, size_t size);
