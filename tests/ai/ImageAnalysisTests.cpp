#include "ImageTestPictures.h"
#include "TestSupport.h"
#include "ai/ImageAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace
{
using testing_support::noisePicture;
using testing_support::pngOf;

// The extension is matched without regard to case. TIFF and a name without an extension both map
// to an empty string.
TEST (DroppedImage, MimeTypeByExtension)
{
    const std::pair<const char*, const char*> table[] {
        { "Shot.PNG", "image/png" }, { "photo.jpeg", "image/jpeg" }, { "photo.jpg", "image/jpeg" },
        { "anim.GIF", "image/gif" }, { "pic.webp", "image/webp" },   { "scan.tiff", "" },
        { "noextension", "" },
    };

    for (const auto& [name, mime] : table)
        EXPECT_EQ (ai::mimeTypeForImageFile (juce::File ("/tmp").getChildFile (name)), mime) << name;
}

// Checks the cap's edge exactly: a file of exactly maxDroppedImageBytes is accepted, and one byte
// more is too large. A missing file is not reported as too large here; prepareDroppedImage reports
// it as unreadable.
TEST (DroppedImage, TwentyMebibytesIsTheLargestAccepted)
{
    testing_support::ScratchFolder scratch;
    const auto atLimit = scratch.folder.getChildFile ("limit.png");
    const auto overLimit = scratch.folder.getChildFile ("over.png");

    for (auto [file, size] :
         { std::pair { atLimit, ai::maxDroppedImageBytes }, std::pair { overLimit, ai::maxDroppedImageBytes + 1 } })
    {
        // Seeking to size - 1 and writing one byte gives a file of exactly that size without
        // writing megabytes of data. The stream is destroyed at the end of each pass, so the file
        // is complete before it is measured.
        juce::FileOutputStream out (file);
        out.setPosition (size - 1);
        out.writeByte (0);
    }

    EXPECT_FALSE (ai::isDroppedImageTooLarge (atLimit));
    EXPECT_TRUE (ai::isDroppedImageTooLarge (overLimit));
    EXPECT_FALSE (ai::isDroppedImageTooLarge (scratch.folder.getChildFile ("missing.png")));
}

// bytes makes the file's content when the test runs. When it is null, no file is created.
struct CheckCase
{
    const char* name;
    const char* fileName;
    std::function<juce::MemoryBlock()> bytes; // null: no file at all
    ai::DroppedImageCheck check;
};

void PrintTo (const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class DroppedImageChecks : public ::testing::TestWithParam<CheckCase>
{};

// The order of the checks is pinned by the table: an unsupported extension wins over readable
// content, and an empty or missing file is unreadable. A picture reported ready must decode from
// Base64 to exactly the bytes that were written.
TEST_P (DroppedImageChecks, ReportInTheDocumentedOrder)
{
    const auto& c = GetParam();
    testing_support::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile (c.fileName);
    if (c.bytes)
    {
        const auto bytes = c.bytes();
        file.create();
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Uses OpenAI's limits, under which none of these small pictures needs fitting.
    const auto prepared = ai::prepareDroppedImage (file, ai::imageLimitsFor (AIProvider::OpenAI), 0);
    EXPECT_EQ (prepared.check, c.check) << c.name;

    if (c.check == ai::DroppedImageCheck::ready)
    {
        EXPECT_EQ (prepared.mimeType, "image/png");
        juce::MemoryOutputStream decoded;
        ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, prepared.base64));
        EXPECT_EQ (decoded.getMemoryBlock(), c.bytes()) << "a picture within the limits is sent untouched";
    }
}

// A damaged PNG with a .png name is still ready, because only the extension and readability are
// judged here.
INSTANTIATE_TEST_SUITE_P (
    Table, DroppedImageChecks,
    ::testing::Values (
        CheckCase { "small PNG", "shot.png", [] { return pngOf (noisePicture (40, 30)); },
                    ai::DroppedImageCheck::ready },
        CheckCase { "empty PNG", "empty.png", [] { return juce::MemoryBlock(); }, ai::DroppedImageCheck::unreadable },
        CheckCase { "missing file", "gone.png", nullptr, ai::DroppedImageCheck::unreadable },
        CheckCase { "unsupported extension", "scan.tiff", [] { return pngOf (noisePicture (8, 8)); },
                    ai::DroppedImageCheck::unsupported },
        CheckCase { "damaged PNG is still sent for the provider to judge", "bad.png",
                    [] { return juce::MemoryBlock ("\x89PNG garbage", 12); }, ai::DroppedImageCheck::ready }));

// The preview keeps at most 100 characters and always adds "...": "abc" becomes "abc...", and 150
// x's become 100 x's followed by "...".
TEST (DroppedImage, TextsOfTheTurn)
{
    EXPECT_EQ (ai::imageLoadedStatusText ("mixer.png"), "Image loaded: mixer.png - Analyzing...");
    EXPECT_EQ (ai::imagePreviewText ("abc"), "abc...");
    EXPECT_EQ (ai::imagePreviewText (juce::String::repeatedString ("x", 150)),
               juce::String::repeatedString ("x", 100) + "...");

    const auto prompt = ai::buildVisionSystemPrompt ("{\"rms\": -12}", "Rock (Punchy)");
    EXPECT_TRUE (
        prompt.startsWith ("You are an expert music producer and mix engineer with vision capabilities.\n\nCRITICAL:"));
    EXPECT_TRUE (
        prompt.endsWith ("Current audio metrics from the track: {\"rms\": -12}\nTarget style: Rock (Punchy)\n\n"
                         "Be SPECIFIC about what you SEE in the image. If you cannot see the image clearly, say so."));
    EXPECT_EQ (juce::String (ai::statusTextFor (ai::DroppedImageCheck::unreadable)),
               "Error: Could not read image file");
    EXPECT_EQ (juce::String (ai::statusTextFor (ai::DroppedImageCheck::unsupported)),
               "Error: Unsupported image format");
}

//------------------------------------------------------------------------------
// A picture over a provider's limit is scaled and re-encoded until it fits.
struct FitCase
{
    // A width and height of 0 mark the GIF rows, which load the fixture instead of drawing a
    // picture.
    AIProvider provider;
    int width, height;
    const char* mimeType;
    bool mustChange;
};

void PrintTo (const FitCase& c, std::ostream* os)
{
    *os << providerToText (c.provider) << " " << c.width << "x" << c.height << " " << c.mimeType;
}

class ImageFitting : public ::testing::TestWithParam<FitCase>
{};

TEST_P (ImageFitting, StaysWithinTheProvidersLimits)
{
    const auto& c = GetParam();
    // jmax keeps noisePicture at least 1 x 1 for the GIF rows. Its result is not used there.
    const auto picture = noisePicture (juce::jmax (1, c.width), juce::jmax (1, c.height));
    // The framework writes no GIF: the GIF is a small committed one.
    juce::MemoryBlock original;
    if (juce::String (c.mimeType) == "image/gif")
        juce::File (QUORVANE_TEST_FIXTURES_DIR).getChildFile ("images/small.gif").loadFileAsData (original);
    else
        original = pngOf (picture);
    const auto sourceSize = testing_support::decodedSize (original);
    const auto limits = ai::imageLimitsFor (c.provider);
    constexpr juce::int64 restOfRequest = 60000;

    const auto fitted = ai::fitImageForProvider ({ original, c.mimeType }, limits, restOfRequest);
    // Base64 length is ceil(n / 3) * 4. For example, 10 bytes give (10 + 2) / 3 * 4 = 16.
    const auto base64Size = ((juce::int64) fitted.bytes.getSize() + 2) / 3 * 4;

    EXPECT_EQ (fitted.reencoded, c.mustChange);
    // A limit of 0 is skipped, since the provider sets no bound on that measure.
    if (limits.maxImageBytes > 0)
    {
        EXPECT_LE ((juce::int64) fitted.bytes.getSize(), limits.maxImageBytes);
    }
    if (limits.maxEncodedImageBytes > 0)
    {
        EXPECT_LE (base64Size, limits.maxEncodedImageBytes);
    }
    // The Base64 image together with the rest of the request must fit within the whole request
    // limit.
    EXPECT_LE (base64Size + restOfRequest, limits.maxRequestBytes);
    if (! limits.acceptsGif)
    {
        EXPECT_NE (fitted.mimeType, "image/gif");
    }

    const auto size = testing_support::decodedSize (fitted.bytes);
    ASSERT_GT (size.x, 0) << "decodes";
    if (limits.maxLongEdge > 0)
    {
        EXPECT_LE (juce::jmax (size.x, size.y), limits.maxLongEdge);
    }
    // Divides the fitted aspect ratio by the source's. Scaling must keep it within 2% of 1.
    const auto shapeChange = ((double) size.x / size.y) / ((double) sourceSize.x / sourceSize.y);
    EXPECT_NEAR (shapeChange, 1.0, 0.02) << "keeps its shape";
}

// The false rows pin that a picture already within limits, or a GIF for a provider that takes
// GIFs, comes back untouched.
INSTANTIATE_TEST_SUITE_P (
    Table, ImageFitting,
    ::testing::Values (
        FitCase { AIProvider::Anthropic, 1600, 1200, "image/png", true }, // ~5.8 MB PNG over 5 MB of Base64
        FitCase { AIProvider::Anthropic, 300, 200, "image/png", false },
        FitCase { AIProvider::Anthropic, 8200, 40, "image/png", true }, // a long strip over 8000 px
        FitCase { AIProvider::Google, 2600, 2000, "image/png", true },  // ~15.6 MB PNG, over 20 MB with Base64
        FitCase { AIProvider::Google, 0, 0, "image/gif", true },        // no GIF for Google
        FitCase { AIProvider::OpenAI, 0, 0, "image/gif", false },
        FitCase { AIProvider::OpenAI, 2600, 2000, "image/png", false }));
} // namespace

//------------------------------------------------------------------------------
// PNGs are decoded through libpng's own simplified reader: the framework's PNG reader
// built on the system's libpng crashes on a damaged file. The framework takes any file
// whose second to fourth bytes read "PNG" for a PNG, so a damaged signature must not
// reach it either.
namespace
{
// Finds the first occurrence of marker and flips the bytes from "from" to "to" past its start with
// XOR 0x5a, stopping at the end of the block. The ASSERT only returns from this helper, so the
// test goes on even when the marker is missing.
void damageAfter (juce::MemoryBlock& png, const std::string& marker, int from, int to)
{
    auto* bytes = static_cast<char*> (png.getData());
    const auto found = std::search (bytes, bytes + png.getSize(), marker.begin(), marker.end());
    ASSERT_NE (found, bytes + png.getSize());
    const auto at = (int) (found - bytes);
    for (int i = at + from; i < at + to && i < (int) png.getSize(); ++i)
        bytes[i] = (char) (bytes[i] ^ 0x5a);
}
}

struct DamagedPngCase
{
    const char* name;
    std::function<void (juce::MemoryBlock&)> damage;
};

class DamagedPng : public testing::TestWithParam<DamagedPngCase>
{};

// With limits this tight, any picture that decoded would have to be re-encoded. So reencoded being
// false, with the bytes unchanged, shows that decoding failed and the data was passed on as it
// came.
TEST_P (DamagedPng, IsPassedOnAsItIs)
{
    auto damaged = pngOf (noisePicture (40, 30));
    GetParam().damage (damaged);

    const ai::ImageLimits decodeEverything { 1, 0, 0, 16, false };
    const auto fitted = ai::fitImageForProvider ({ damaged, "image/png" }, decodeEverything, 0);
    EXPECT_FALSE (fitted.reencoded);
    EXPECT_EQ (fitted.bytes, damaged);
}

INSTANTIATE_TEST_SUITE_P (ImageFitting, DamagedPng,
                          testing::Values (DamagedPngCase { "pixel_data",
                                                            [] (juce::MemoryBlock& png)
                                                            {
                                                                damageAfter (png, "IDAT", 6, 40);
                                                            } },
                                           DamagedPngCase { "signature_and_pixel_data",
                                                            [] (juce::MemoryBlock& png)
                                                            {
                                                                // Zeroes the last byte of the eight-byte PNG
                                                                // signature while its bytes 1 to 3 still read "PNG".
                                                                // This is exactly the case the framework would take
                                                                // for a PNG.
                                                                static_cast<char*> (png.getData())[7] = 0;
                                                                damageAfter (png, "IDAT", 6, 40);
                                                            } }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (ImageFitting, AScaledPngKeepsItsColourAndTransparency)
{
    juce::Image picture (juce::Image::ARGB, 64, 48, true);
    // A half-transparent colour, so both scaling and re-encoding must carry the alpha channel.
    picture.clear (picture.getBounds(), juce::Colour (0x80ff4020));
    const auto original = pngOf (picture);

    const ai::ImageLimits smallEdge { 0, 0, 0, 16, true };
    const auto fitted = ai::fitImageForProvider ({ original, "image/png" }, smallEdge, 0);
    ASSERT_TRUE (fitted.reencoded);
    ASSERT_EQ (fitted.mimeType, "image/png");

    const auto decoded = juce::ImageFileFormat::loadFrom (fitted.bytes.getData(), fitted.bytes.getSize());
    // 64 x 48 scaled to a long edge of 16 gives 16 x 12, since both sides divide by 4.
    ASSERT_EQ (decoded.getWidth(), 16);
    ASSERT_EQ (decoded.getHeight(), 12);
    // Channels in their places, alpha kept; scaling premultiplied pixels costs a few levels.
    const auto pixel = decoded.getPixelAt (8, 6);
    EXPECT_NEAR (pixel.getAlpha(), 0x80, 2);
    EXPECT_NEAR (pixel.getRed(), 0xff, 8);
    EXPECT_NEAR (pixel.getGreen(), 0x40, 8);
    EXPECT_NEAR (pixel.getBlue(), 0x20, 8);
}

TEST (ImageFitting, APictureClaimingTooManyPixelsIsNotDecoded)
{
    // A GIF whose header is small but whose picture claims 65535 x 65535 pixels (16 GiB
    // once decoded), and a JPEG frame header claiming the same.
    juce::MemoryBlock gif;
    juce::File (QUORVANE_TEST_FIXTURES_DIR).getChildFile ("images/small.gif").loadFileAsData (gif);
    auto* g = static_cast<juce::uint8*> (gif.getData());
    // Skips the 13-byte header and logical screen descriptor, plus the global colour table when
    // its flag is set. That table holds 3 * 2^(n + 1) bytes for the size bits n.
    size_t i = 13 + ((g[10] & 0x80) != 0 ? ((size_t) 3 << ((g[10] & 7) + 1)) : 0);
    // Skips each extension block: its introducer and label, then sub-blocks by their length bytes
    // up to the zero terminator.
    while (g[i] == 0x21)
    {
        for (i += 2; g[i] != 0; i += 1 + g[i]) {}
        ++i;
    }
    // Stops at the image descriptor. The four bytes after its left and top positions are the width
    // and height, and they are set to 0xffff each.
    ASSERT_EQ (g[i], 0x2c);
    for (size_t b = i + 5; b < i + 9; ++b)
        g[b] = 0xff;

    const juce::uint8 jpegStart[] = { 0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08, 0xff, 0xff, 0xff, 0xff, 0x03,
                                      0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xd9 };
    const juce::MemoryBlock jpeg (jpegStart, sizeof (jpegStart));

    const ai::ImageLimits decodeEverything { 1, 0, 0, 16, false };
    // Both pictures must be refused before decoding and handed back as they came.
    for (const auto& [bytes, type] : { std::pair { gif, "image/gif" }, std::pair { jpeg, "image/jpeg" } })
    {
        const auto fitted = ai::fitImageForProvider ({ bytes, type }, decodeEverything, 0);
        EXPECT_FALSE (fitted.reencoded) << type;
        EXPECT_EQ (fitted.bytes, bytes) << type;
    }
}

// JPEGs too are decoded outside the framework, whose reader lets libjpeg's fatal-error
// handler return and then crashes.
TEST (ImageFitting, JpegsAreDecodedWithTheirColoursAndDamagedOnesPassedOn)
{
    juce::Image picture (juce::Image::RGB, 64, 48, true);
    picture.clear (picture.getBounds(), juce::Colour (0xff2080e0));
    juce::MemoryOutputStream written;
    juce::JPEGImageFormat jpeg;
    // High quality keeps the flat colour close after compression. The colour checks still allow 10
    // levels, because scaling and re-encoding as JPEG lose a little more.
    jpeg.setQuality (0.95f);
    ASSERT_TRUE (jpeg.writeImageToStream (picture, written));
    const auto original = written.getMemoryBlock();

    const ai::ImageLimits smallEdge { 0, 0, 0, 16, true };
    const auto fitted = ai::fitImageForProvider ({ original, "image/jpeg" }, smallEdge, 0);
    ASSERT_TRUE (fitted.reencoded);
    const auto decoded = juce::ImageFileFormat::loadFrom (fitted.bytes.getData(), fitted.bytes.getSize());
    ASSERT_EQ (decoded.getWidth(), 16);
    ASSERT_EQ (decoded.getHeight(), 12);
    const auto pixel = decoded.getPixelAt (8, 6);
    EXPECT_NEAR (pixel.getRed(), 0x20, 10);
    EXPECT_NEAR (pixel.getGreen(), 0x80, 10);
    EXPECT_NEAR (pixel.getBlue(), 0xe0, 10);

    // A sample precision libjpeg refuses: a fatal error in the frame header.
    auto damaged = original;
    auto* bytes = static_cast<juce::uint8*> (damaged.getData());
    // Searches from just after the start-of-image marker for the baseline frame marker. Offset 4
    // from it is the precision byte that follows the two marker bytes and the two length bytes.
    size_t frame = 2;
    while (frame + 4 < damaged.getSize() && ! (bytes[frame] == 0xff && bytes[frame + 1] == 0xc0))
        ++frame;
    ASSERT_LT (frame + 4, damaged.getSize());
    bytes[frame + 4] = 7;

    const auto passedOn = ai::fitImageForProvider ({ damaged, "image/jpeg" }, smallEdge, 0);
    EXPECT_FALSE (passedOn.reencoded);
    EXPECT_EQ (passedOn.bytes, damaged);
}

// GIFs are decoded with giflib (the framework's reader writes past its code table on a
// damaged stream); on an intact GIF both must see the same pixels.
TEST (ImageFitting, AGifTurnedIntoAPngKeepsEveryPixel)
{
    juce::MemoryBlock gif;
    juce::File (QUORVANE_TEST_FIXTURES_DIR).getChildFile ("images/small.gif").loadFileAsData (gif);
    const auto expected = juce::ImageFileFormat::loadFrom (gif.getData(), gif.getSize());
    ASSERT_TRUE (expected.isValid());

    // Google's limits take no GIF, so the fixture has to be converted to PNG.
    const auto fitted = ai::fitImageForProvider ({ gif, "image/gif" }, ai::imageLimitsFor (AIProvider::Google), 0);
    ASSERT_EQ (fitted.mimeType, "image/png");
    const auto converted = juce::ImageFileFormat::loadFrom (fitted.bytes.getData(), fitted.bytes.getSize());
    ASSERT_EQ (converted.getBounds(), expected.getBounds());

    int differing = 0;
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            const auto a = expected.getPixelAt (x, y);
            const auto b = converted.getPixelAt (x, y);
            // Only the alpha of fully transparent pixels is compared, because their colour carries
            // nothing visible. Every other pixel must match in all four channels.
            if (a.getAlpha() != b.getAlpha() || (a.getAlpha() > 0 && a.getARGB() != b.getARGB()))
                ++differing;
        }
    EXPECT_EQ (differing, 0);
}

// The window that wanted the picture may close while it is being fitted, and closing
// waits for this work: asked to stop, it ends at its next step (or PNG rows), whichever
// that is, and leaves the picture as it was.
TEST (ImageFitting, StopsAtWhicheverStepItIsAskedTo)
{
    // Decoded, scaled to the long edge, too large as a PNG of more rows than are written
    // between two checks, and as a JPEG at that size: every step.
    const auto original = pngOf (noisePicture (64, 200));
    const ai::ImageLimits limits { 2000, 0, 0, 100, true };

    // A run that is never stopped counts how many times the stop callback is consulted. That count
    // sets how many stop points the loop below tries.
    int checksOfAWholeRun = 0;
    const auto whole = ai::fitImageForProvider ({ original, "image/png" }, limits, 0,
                                                [&checksOfAWholeRun]
                                                {
                                                    ++checksOfAWholeRun;
                                                    return false;
                                                });
    ASSERT_TRUE (whole.reencoded);
    ASSERT_GE (checksOfAWholeRun, 8) << "before and after decoding, after scaling, around each encoding, "
                                        "between PNG rows";

    // Stops at each consulted point in turn. Every one must return the original bytes, not
    // re-encoded.
    for (int stopAt = 1; stopAt <= checksOfAWholeRun; ++stopAt)
    {
        int checks = 0;
        const auto stopped = ai::fitImageForProvider ({ original, "image/png" }, limits, 0,
                                                      [&checks, stopAt] { return ++checks >= stopAt; });
        EXPECT_FALSE (stopped.reencoded) << "stopped at check " << stopAt;
        EXPECT_EQ (stopped.bytes, original) << "stopped at check " << stopAt;
    }

    // A stopped preparation has nothing to send and nothing to tell the user.
    testing_support::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("mixer.png");
    ASSERT_TRUE (file.replaceWithData (original.getData(), original.getSize()));

    // A callback that always asks to stop gives the stopped check, no Base64 and an empty status
    // text. One that never asks gives a ready picture.
    const auto prepared = ai::prepareDroppedImage (file, limits, 0, [] { return true; });
    EXPECT_EQ (prepared.check, ai::DroppedImageCheck::stopped);
    EXPECT_TRUE (prepared.base64.isEmpty());
    EXPECT_TRUE (ai::statusTextFor (prepared.check).isEmpty());

    const auto goneOn = ai::prepareDroppedImage (file, limits, 0, [] { return false; });
    EXPECT_EQ (goneOn.check, ai::DroppedImageCheck::ready);
    EXPECT_FALSE (goneOn.base64.isEmpty());
}
