// A picture dropped on the window, fitted to a provider's limits. The first byte chooses
// the extension and the limits: a provider's own, or limits so tight that every picture
// the framework can decode is decoded, scaled and encoded again.
#include "FuzzSupport.h"

#include "ai/ImageAnalysis.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    static const char* const extensions[] { ".png", ".jpg", ".gif", ".webp" };
    const auto extension = extensions[data[0] % std::size (extensions)];

    const auto limitsChoice = (data[0] / std::size (extensions)) % 4;
    const auto limits = limitsChoice < 3 ? ai::imageLimitsFor (fuzz::providerFor ((uint8_t) limitsChoice))
                                         : ai::ImageLimits { 1, 0, 0, 32, false };

    const auto file = fuzz::InputFiles::get().write (juce::String ("dropped") + extension, data + 1, size - 1);
    const auto prepared = ai::prepareDroppedImage (file, limits, 1000);

    if (prepared.check == ai::DroppedImageCheck::ready)
    {
        fuzz::require (prepared.mimeType.startsWith ("image/"), "a prepared picture has an image type");
        ai::imagePreviewText (prepared.base64);
    }
    return 0;
}
