#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Pictures from outside decoded, and pictures encoded, without the framework's own PNG,
// JPEG and GIF readers (7.0.5), which crash the host on a damaged file: libpng, libjpeg
// and giflib do the work here, each with its errors caught as the library requires.
namespace image
{
// More pixels than any picture worth sending (and than a 20 MiB file of real content
// holds); a header claiming more is not decoded.
constexpr juce::int64 mostDecodedPixels = 100000000;

// Width and height from a PNG, GIF or JPEG header, without decoding; 0 x 0 for anything
// else.
juce::Point<int> headerSize (const juce::MemoryBlock& bytes);

// The picture in a PNG, JPEG or GIF file (a GIF's first picture), or a null image when
// it is damaged, cut short (a JPEG cut within its pixel data keeps the rows it has, as
// libjpeg gives them) or would have more than mostPixels pixels. Another format goes to
// the framework only when its header claims no more than mostPixels.
juce::Image decodePicture (const juce::MemoryBlock& bytes, juce::int64 mostPixels = mostDecodedPixels);

using StopCheck = std::function<bool()>;

// What the framework's PNG writer writes (RGBA without premultiplied alpha, or RGB),
// asking shouldStop between rows: compressing a picture of a hundred million pixels
// takes seconds, and a closing window waits for it. Empty when stopped or when libpng
// fails.
juce::MemoryBlock encodePng (const juce::Image& image, const StopCheck& shouldStop = {});

// A baseline JPEG at the given quality (0..1) through the framework's writer; empty
// when it fails.
juce::MemoryBlock encodeJpeg (const juce::Image& image, float quality);
} // namespace image
