#include "ai/ImageAnalysis.h"

#include "image/PictureCodecs.h"

#include <cmath>
#include <limits>

namespace ai
{
const char* const imageTooLargeText = "Error: Image too large (max 20MB)";
const char* const imageUnreadableText = "Error: Could not read image file";
const char* const imageUnsupportedText = "Error: Unsupported image format";
const char* const imageUserText = "Look at this image and describe exactly what you see. Then provide relevant "
                                  "mixing/production advice based on the visual content.";

const char* const VISION_SYSTEM_PROMPT =
    "You are an expert music producer and mix engineer with vision capabilities.\n"
    "\n"
    "CRITICAL: You MUST describe what you actually see in the image. Start your response by identifying specific visual elements.\n"
    "\n"
    "FIRST: Describe what you see in the image in detail:\n"
    "- Identify the software/DAW if visible\n"
    "- Read any text, labels, or numbers shown\n"
    "- Note specific settings, levels, frequencies, or parameters\n"
    "- Describe colors, graphs, waveforms, or meters\n"
    "\n"
    "THEN: Provide practical mixing/production advice based on what you observe.\n"
    "\n"
    "If you see:\n"
    "- A mixer/DAW: Analyze visible levels, panning, routing, track names\n"
    "- A spectrum analyzer: Interpret the frequency response curve\n"
    "- Plugin settings: Evaluate the specific parameters shown\n"
    "- A waveform: Assess dynamics, loudness, transients\n"
    "- EQ curves: Identify boost/cut frequencies\n"
    "\n"
    "Current audio metrics from the track: ";

namespace
{
    constexpr int previewLength = 100;
    constexpr int smallestLongEdge = 64;
    constexpr int mostEncodingAttempts = 12;

    // The largest file whose Base64 text still fits every limit.
    juce::int64 largestImageBytes (const ImageLimits& limits, juce::int64 otherRequestBytes)
    {
        auto largest = std::numeric_limits<juce::int64>::max();

        if (limits.maxImageBytes > 0)
            largest = juce::jmin (largest, limits.maxImageBytes);
        if (limits.maxEncodedImageBytes > 0)
            largest = juce::jmin (largest, limits.maxEncodedImageBytes / 4 * 3);
        if (limits.maxRequestBytes > 0)
            largest =
                juce::jmin (largest, juce::jmax ((juce::int64) 0, limits.maxRequestBytes - otherRequestBytes) / 4 * 3);

        return largest;
    }

    bool typeAccepted (const juce::String& mimeType, const ImageLimits& limits)
    {
        return limits.acceptsGif || mimeType != "image/gif";
    }

    juce::Image scaledToLongEdge (const juce::Image& image, int longEdge)
    {
        const auto currentLongEdge = juce::jmax (image.getWidth(), image.getHeight());
        if (longEdge >= currentLongEdge)
            return image;

        const auto scale = (double) longEdge / (double) currentLongEdge;
        return image.rescaled (juce::jmax (1, juce::roundToInt (image.getWidth() * scale)),
                               juce::jmax (1, juce::roundToInt (image.getHeight() * scale)),
                               juce::Graphics::highResamplingQuality);
    }

    bool withinLongEdge (const juce::MemoryBlock& bytes, const ImageLimits& limits)
    {
        if (limits.maxLongEdge <= 0)
            return true;

        const auto size = image::headerSize (bytes);
        return juce::jmax (size.x, size.y) <= limits.maxLongEdge;
    }
}

juce::String mimeTypeForImageFile (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".png")
        return "image/png";
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    if (extension == ".gif")
        return "image/gif";
    if (extension == ".webp")
        return "image/webp";
    return {};
}

bool isDroppedImageTooLarge (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.getSize() > maxDroppedImageBytes;
}

juce::String imageLoadedStatusText (const juce::String& fileName)
{
    return "Image loaded: " + fileName + " - Analyzing...";
}

juce::String buildVisionSystemPrompt (const juce::String& featureText, const juce::String& styleName)
{
    return juce::String (VISION_SYSTEM_PROMPT) + featureText + "\nTarget style: " + styleName
        + "\n\nBe SPECIFIC about what you SEE in the image. If you cannot see the image clearly, say so.";
}

juce::String imagePreviewText (const juce::String& base64)
{
    return base64.substring (0, previewLength) + "...";
}

EncodedImage fitImageForProvider (EncodedImage image, const ImageLimits& limits, juce::int64 otherRequestBytes,
                                  const StopCheck& shouldStop)
{
    const auto largest = largestImageBytes (limits, otherRequestBytes);

    if ((juce::int64) image.bytes.getSize() <= largest && typeAccepted (image.mimeType, limits)
        && withinLongEdge (image.bytes, limits))
        return image;

    const auto stopped = [&shouldStop]
    {
        return shouldStop != nullptr && shouldStop();
    };

    if (stopped())
        return image;

    auto picture = image::decodePicture (image.bytes);
    if (! picture.isValid() || stopped())
        return image;

    if (limits.maxLongEdge > 0)
    {
        picture = scaledToLongEdge (picture, limits.maxLongEdge);
        if (stopped())
            return image;
    }

    // Screenshots keep their sharp text as PNG; photographs and anything PNG cannot
    // hold within the limit become JPEG.
    const auto startsAsJpeg = image.mimeType == "image/jpeg";
    EncodedImage fitted { {}, startsAsJpeg ? "image/jpeg" : "image/png", true };

    for (int attempt = 0; attempt < mostEncodingAttempts; ++attempt)
    {
        if (stopped())
            return image;

        const auto usePng = fitted.mimeType == "image/png";
        fitted.bytes = usePng ? image::encodePng (picture, shouldStop) : image::encodeJpeg (picture, 0.85f);
        if (stopped())
            return image;

        const auto size = (juce::int64) fitted.bytes.getSize();

        if (size > 0 && size <= largest)
            return fitted;

        if (usePng)
        {
            fitted.mimeType = "image/jpeg";
            continue;
        }

        const auto longEdge = juce::jmax (picture.getWidth(), picture.getHeight());
        if (longEdge <= smallestLongEdge || size == 0)
            break;

        // Encoded size follows the pixel count, so the edge shrinks with the square
        // root of the excess, with a margin so few rounds are needed.
        const auto shrink = juce::jlimit (0.3, 0.95, std::sqrt ((double) largest / (double) size) * 0.9);
        picture = scaledToLongEdge (picture, juce::jmax (smallestLongEdge, (int) (longEdge * shrink)));
    }

    return fitted.bytes.getSize() > 0 ? fitted : image;
}

PreparedImage prepareDroppedImage (const juce::File& file, const ImageLimits& limits, juce::int64 otherRequestBytes,
                                   const StopCheck& shouldStop)
{
    PreparedImage prepared;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() == 0)
        return prepared;

    const auto mimeType = mimeTypeForImageFile (file);
    if (mimeType.isEmpty())
    {
        prepared.check = DroppedImageCheck::unsupported;
        return prepared;
    }

    const auto sent = fitImageForProvider ({ std::move (bytes), mimeType }, limits, otherRequestBytes, shouldStop);
    if (shouldStop != nullptr && shouldStop())
    {
        prepared.check = DroppedImageCheck::stopped;
        return prepared;
    }

    prepared.check = DroppedImageCheck::ready;
    prepared.base64 = juce::Base64::toBase64 (sent.bytes.getData(), sent.bytes.getSize());
    prepared.mimeType = sent.mimeType;
    return prepared;
}

juce::String statusTextFor (DroppedImageCheck check)
{
    switch (check)
    {
        case DroppedImageCheck::unreadable: return imageUnreadableText;
        case DroppedImageCheck::unsupported: return imageUnsupportedText;
        case DroppedImageCheck::ready:
        case DroppedImageCheck::stopped: break;
    }
    return {};
}
} // namespace ai
