/*
 * Looks up a catalogue entry at construction, decodes it on the first get() and returns the kept
 * image from then on.
 */
#include "controls/LazyPicture.h"
#include "controls/PictureCatalogue.h"

LazyPicture::LazyPicture (const char* catalogueName)
    : entry (PictureCatalogue::find (catalogueName))
{
    jassert (entry != nullptr);
}

LazyPicture::LazyPicture (const juce::Image& decoded)
    : image (decoded), fetched (true)
{
}

const juce::Image& LazyPicture::get() const
{
    if (! fetched && entry != nullptr)
    {
        image = PictureCatalogue::fetch (*entry);
        fetched = true;
    }
    return image;
}
