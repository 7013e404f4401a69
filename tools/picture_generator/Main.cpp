// Draws the embedded panel pictures. Usage:
//   picture_generator OUTPUT_DIR          writes one PNG per picture into OUTPUT_DIR
//   picture_generator --check DIR         compares the pixels of DIR's PNGs with a fresh drawing
#include "PictureList.h"

#include <iostream>

static juce::Image draw (const PictureRecipe& recipe)
{
    juce::Image image (juce::Image::ARGB, recipe.width, recipe.height, true, juce::SoftwareImageType());
    recipe.paint (image);
    if (! recipe.opaque)
        return image;

    // Opaque pictures are stored as RGB; anything the painter left transparent becomes black.
    juce::Image rgb (juce::Image::RGB, recipe.width, recipe.height, true, juce::SoftwareImageType());
    juce::Graphics g (rgb);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (image, 0, 0);
    return rgb;
}

static bool write (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

// PNG keeps straight alpha while images hold premultiplied pixels, so a fresh drawing is compared
// after the same encode and decode that the stored file went through.
static juce::Image roundTrip (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return juce::ImageFileFormat::loadFrom (out.getData(), out.getDataSize());
}

static bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;
    return true;
}

int main (int argc, char* argv[])
{
    const bool check = argc == 3 && juce::String (argv[1]) == "--check";
    if (argc != 2 && ! check)
    {
        std::cerr << "usage: picture_generator OUTPUT_DIR | --check DIR\n";
        return 2;
    }

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[argc - 1]);
    if (! check)
        folder.createDirectory();

    int failures = 0;
    for (const auto& recipe : allPictures())
    {
        const auto file = folder.getChildFile (juce::String (recipe.name) + ".png");
        const auto image = draw (recipe);
        const bool ok = check ? samePixels (juce::ImageFileFormat::loadFrom (file), roundTrip (image))
                              : write (image, file);
        if (! ok)
        {
            std::cerr << (check ? "differs: " : "cannot write: ") << file.getFullPathName() << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
