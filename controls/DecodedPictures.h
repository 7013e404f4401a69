#pragma once

#include "controls/PictureCatalogue.h"
#include <juce_core/juce_core.h>
#include <vector>

/** The decoded catalogue pictures, one copy for the process. A picture is decoded the first time
    it is asked for and kept for as long as anyone holds the store: every engine holds it
    (HlvResor), so a plug-in editor opened again draws with pictures decoded at its first opening.
    Its memory is bounded by the catalogue: at most one decoded copy of each entry.

    Reached through juce::SharedResourcePointer<DecodedPictures>. Lookups take the store's lock,
    so any thread may ask; the widgets ask on the message thread.
*/
class DecodedPictures
{
public:
    DecodedPictures();

    // The decoded picture of a catalogue entry; an empty image when its data does not decode.
    juce::Image get (const PictureEntry& entry);

    // The names of the pictures decoded so far, in the order they were decoded.
    juce::StringArray getDecodedNames() const;

private:
    mutable juce::CriticalSection lock;
    std::vector<juce::Image> pictures;  // parallel to PictureCatalogue::entries()
    std::vector<bool> decoded;
    juce::StringArray decodedNames;

    JUCE_DECLARE_NON_COPYABLE (DecodedPictures)
};
