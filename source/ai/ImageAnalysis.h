#pragma once

#include "ai/ProviderProfiles.h"

#include <functional>

// A picture dropped on the window, on its way to the provider's vision model: the
// checks, the texts, the system prompt, and fitting the picture to what the chosen
// provider accepts.
namespace ai
{
constexpr juce::int64 maxDroppedImageBytes = 20971520; // 20 MiB, inclusive

extern const char* const imageTooLargeText;    // "Error: Image too large (max 20MB)"
extern const char* const imageUnreadableText;  // "Error: Could not read image file"
extern const char* const imageUnsupportedText; // "Error: Unsupported image format"
extern const char* const imageUserText;        // the fixed user text of an image turn
extern const char* const VISION_SYSTEM_PROMPT;

// "image/png" for ".png" (any case), ... ; empty for an extension that is refused.
juce::String mimeTypeForImageFile (const juce::File& file);

// True when the file is too large to be accepted (its size is read without opening it).
bool isDroppedImageTooLarge (const juce::File& file);

juce::String imageLoadedStatusText (const juce::String& fileName);
juce::String buildVisionSystemPrompt (const juce::String& featureText, const juce::String& styleName);

// What the chat keeps of the picture: its first 100 Base64 characters and "...".
juce::String imagePreviewText (const juce::String& base64);

// The picture as sent: bytes and MIME type (the type changes when it had to be
// re-encoded).
struct EncodedImage
{
    juce::MemoryBlock bytes;
    juce::String mimeType;
    bool reencoded = false;
};

// Fits an image to a provider's limits. otherRequestBytes is what the rest of the
// request body takes. An image within every limit, in a type the provider takes, is
// passed on untouched; otherwise it is decoded, scaled down as far as needed and
// re-encoded (PNG while that fits, JPEG otherwise). A picture the framework cannot
// decode is passed on as it is, and the provider's answer reports it.
//
// Decoding and re-encoding a large picture takes seconds, and the window that wants it
// may close meanwhile and wait for this work to end: shouldStop is asked before each of
// those steps and between PNG rows, and when it says true the image comes back untouched.
using StopCheck = std::function<bool()>;
EncodedImage fitImageForProvider (EncodedImage image, const ImageLimits& limits, juce::int64 otherRequestBytes,
                                  const StopCheck& shouldStop = {});

enum class DroppedImageCheck
{
    ready,
    unreadable,
    unsupported,
    stopped // shouldStop said true before the picture was ready; nothing to show
};

struct PreparedImage
{
    DroppedImageCheck check = DroppedImageCheck::unreadable;
    juce::String base64;
    juce::String mimeType;
};

// Reads the file whole, checks its type and fits it to the limits, in the order the
// user is told about problems: unreadable before unsupported. The size check comes
// before this (isDroppedImageTooLarge). Blocking; safe on any thread; shouldStop as for
// fitImageForProvider.
PreparedImage prepareDroppedImage (const juce::File& file, const ImageLimits& limits, juce::int64 otherRequestBytes,
                                   const StopCheck& shouldStop = {});

// The status text of a check that failed; empty for ready and stopped.
juce::String statusTextFor (DroppedImageCheck check);
} // namespace ai
