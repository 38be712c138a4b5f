// A dropped picture's bytes through the picture codecs. The first byte chooses what
// follows the decoding: the picture encoded again as PNG or as JPEG and read back, a
// pixel limit so tight that most pictures are refused, or the framework's other formats
// behind the header check alone.
#include "FuzzSupport.h"

#include "image/PictureCodecs.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto choice = data[0] % 4;
    const juce::MemoryBlock bytes (data + 1, size - 1);
    const auto mostPixels = choice == 2 ? (juce::int64) 64 * 64 : image::mostDecodedPixels;

    image::headerSize (bytes);
    const auto picture = image::decodePicture (bytes, mostPixels);
    if (! picture.isValid())
        return 0;

    fuzz::require ((juce::int64) picture.getWidth() * picture.getHeight() <= mostPixels,
                   "a decoded picture keeps within the pixel limit");

    // Encoding again is what fitting a picture to a provider does; small pictures only,
    // so the fuzzer spends its time on the decoders.
    if (choice < 2 && (juce::int64) picture.getWidth() * picture.getHeight() <= 1 << 20)
    {
        const auto encoded = choice == 0 ? image::encodePng (picture) : image::encodeJpeg (picture, 0.85f);
        const auto again = image::decodePicture (encoded);
        fuzz::require (again.getBounds() == picture.getBounds(), "an encoded picture reads back at its size");
    }
    return 0;
}
