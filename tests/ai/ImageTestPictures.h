#pragma once

#include <juce_graphics/juce_graphics.h>

// Pictures for the image tests: noise does not compress, so its encoded size is
// predictable from its pixel count.
namespace testing_support
{
inline juce::Image noisePicture (int width, int height, bool withAlpha = false)
{
    juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    juce::Random random (42);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixelColour (x, y,
                                   juce::Colour ((juce::uint32) random.nextInt() | (withAlpha ? 0u : 0xff000000u)));
    return image;
}

inline juce::MemoryBlock encodedAs (const juce::Image& image, juce::ImageFileFormat&& format)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock pngOf (const juce::Image& image)
{
    return encodedAs (image, juce::PNGImageFormat());
}

// Width and height of an encoded picture, or 0 x 0 when it does not decode.
inline juce::Point<int> decodedSize (const juce::MemoryBlock& bytes)
{
    const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    return image.isValid() ? juce::Point<int> { image.getWidth(), image.getHeight() } : juce::Point<int>();
}
}
