/*
 * Decodes a picture on first request while holding the lock, so threads asking for the same one at
 * once decode it a single time.
 */
#include "controls/DecodedPictures.h"

DecodedPictures::DecodedPictures()
    : pictures (PictureCatalogue::entries().size()),
      decoded (PictureCatalogue::entries().size(), false)
{
}

juce::Image DecodedPictures::get (const PictureEntry& entry)
{
    // The entry's address gives its slot, so it must refer into the catalogue itself; a copy would
    // give a wrong index.
    const auto index = (size_t) (&entry - PictureCatalogue::entries().data());
    jassert (index < pictures.size());

    const juce::ScopedLock sl (lock);
    if (! decoded[index])
    {
        pictures[index] = juce::ImageFileFormat::loadFrom (entry.data, (size_t) entry.dataSize);
        // Set even when decoding gave an empty image, so such data is not tried again.
        decoded[index] = true;
        decodedNames.add (entry.name);
    }
    return pictures[index];
}

juce::StringArray DecodedPictures::getDecodedNames() const
{
    const juce::ScopedLock sl (lock);
    return decodedNames;
}
