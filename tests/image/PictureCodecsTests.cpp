/*
 * Tests the image module's decoders on PNG, JPEG and GIF files made in memory from one 40 by 30
 * picture with two coloured halves, and also its PNG and JPEG encoders. Each CodecCase names a
 * format, a function that makes its file, a per-channel tolerance, and whether a truncated file
 * still decodes. The parameterised tests check the header size, the corner colours, truncated
 * input and the pixel limit for each format. PNG and JPEG come from JUCE's writers; GIF comes from
 * giflib's encoder.
 */
#include "image/PictureCodecs.h"

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <vector>

namespace
{
// Width and height differ, so a decoder that swaps them fails the bounds check.
constexpr int width = 40, height = 30;
const juce::Colour left (0xffe02010), right (0xff1040f0);

// Left half one colour, right half the other: a decoder that swaps channels, rows or
// halves shows it.
juce::Image twoColourPicture()
{
    juce::Image picture (juce::Image::RGB, width, height, false);
    juce::Graphics g (picture);
    g.fillAll (left);
    g.setColour (right);
    // The right half starts at x 20. The tests sample at x 5 and x 35, away from the edge where
    // JPEG blurs.
    g.fillRect (width / 2, 0, width / 2, height);
    return picture;
}

// Takes the format by rvalue reference so callers can pass a temporary or an object they have
// already configured.
juce::MemoryBlock writtenBy (juce::ImageFileFormat&& format)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (twoColourPicture(), out);
    return out.getMemoryBlock();
}

juce::MemoryBlock pngFile()
{
    return writtenBy (juce::PNGImageFormat());
}

juce::MemoryBlock jpegFile()
{
    juce::JPEGImageFormat jpeg;
    // High quality keeps the colour error small; the JPEG case allows 12 levels per channel.
    jpeg.setQuality (0.95f);
    return writtenBy (std::move (jpeg));
}

// giflib's output callback. UserData is the MemoryOutputStream given to EGifOpen, and returning
// length tells giflib that all bytes were taken.
int appendGifBytes (GifFileType* gif, const GifByteType* bytes, int length)
{
    static_cast<juce::MemoryOutputStream*> (gif->UserData)->write (bytes, (size_t) length);
    return length;
}

// The framework writes no GIF: giflib's encoder writes the same two halves.
juce::MemoryBlock gifFile()
{
    juce::MemoryOutputStream out;
    int error = 0;
    auto* gif = EGifOpen (&out, appendGifBytes, &error);
    // Two-entry palette: index 0 holds the left colour and index 1 the right.
    const GifColorType colours[] { { left.getRed(), left.getGreen(), left.getBlue() },
                                   { right.getRed(), right.getGreen(), right.getBlue() } };
    auto* map = GifMakeMapObject (2, colours);
    // The screen uses colour resolution 1 and background index 0. The image covers the whole
    // screen, is not interlaced and has no local palette.
    EGifPutScreenDesc (gif, width, height, 1, 0, map);
    EGifPutImageDesc (gif, 0, 0, width, height, false, nullptr);
    // Every row is identical (20 zeros, then 20 ones), so one buffer is written 30 times.
    std::vector<GifPixelType> row ((size_t) width);
    for (int x = 0; x < width; ++x)
        row[(size_t) x] = x < width / 2 ? 0 : 1;
    for (int y = 0; y < height; ++y)
        EGifPutLine (gif, row.data(), width);
    EGifCloseFile (gif, &error);
    GifFreeMapObject (map);
    return out.getMemoryBlock();
}

// jmin turns a cut longer than the file into the whole file.
juce::MemoryBlock firstBytes (const juce::MemoryBlock& file, size_t count)
{
    return { file.getData(), juce::jmin (count, file.getSize()) };
}

struct CodecCase
{
    const char* name;
    juce::MemoryBlock (*file)();
    int tolerance;         // JPEG is lossy
    bool keepsRowsWhenCut; // libjpeg gives the rows it has and fills in the rest
};

void PrintTo (const CodecCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureCodecs : public ::testing::TestWithParam<CodecCase>
{};

// Every test picture is opaque, so alpha must be exactly 0xff while each colour channel may differ
// by the tolerance.
void expectColourNear (juce::Colour actual, juce::Colour expected, int tolerance, const char* where)
{
    EXPECT_EQ (actual.getAlpha(), 0xff) << where;
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << where;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << where;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << where;
}

TEST_P (PictureCodecs, DecodesSizeAndColours)
{
    const auto file = GetParam().file();
    // headerSize reads the size from the header alone, with x as width and y as height.
    EXPECT_EQ (image::headerSize (file), juce::Point<int> (width, height));

    const auto picture = image::decodePicture (file);
    ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (width, height));
    // The sample points sit 3 pixels from the top and bottom and 5 from the sides, so a flipped or
    // mirrored picture fails.
    expectColourNear (picture.getPixelAt (5, 3), left, GetParam().tolerance, "top left");
    expectColourNear (picture.getPixelAt (5, height - 3), left, GetParam().tolerance, "bottom left");
    expectColourNear (picture.getPixelAt (width - 5, 3), right, GetParam().tolerance, "top right");
    expectColourNear (picture.getPixelAt (width - 5, height - 3), right, GetParam().tolerance, "bottom right");
}

TEST_P (PictureCodecs, ACutFileIsRefusedOrKeepsTheRowsItHas)
{
    const auto file = GetParam().file();

    // Cut within the header: nothing to show.
    EXPECT_TRUE (image::decodePicture (firstBytes (file, 20)).isNull());

    // Cut within the pixel data, which runs to a few bytes before the end in each format.
    const auto cut = image::decodePicture (firstBytes (file, file.getSize() - 20));
    // PNG and GIF give a null image when cut. JPEG gives the full size with the missing rows
    // filled in, so only a row near the top is checked.
    if (! GetParam().keepsRowsWhenCut)
    {
        EXPECT_TRUE (cut.isNull());
        return;
    }

    ASSERT_EQ (cut.getBounds(), juce::Rectangle<int> (width, height));
    expectColourNear (cut.getPixelAt (5, 3), left, GetParam().tolerance, "a row it has");
}

// The decoded size is bounded before a pixel is decoded: a 16-byte header can claim
// 16 GiB of pixels.
TEST_P (PictureCodecs, RefusesMorePixelsThanTheLimit)
{
    const auto file = GetParam().file();
    // 1200 pixels. A limit one below refuses the file and a limit equal to it accepts it, so the
    // bound is inclusive.
    constexpr juce::int64 pixels = (juce::int64) width * height;

    EXPECT_TRUE (image::decodePicture (file, pixels - 1).isNull());
    EXPECT_TRUE (image::decodePicture (file, pixels).isValid());
}

// Tolerance 0 for the two lossless formats and 12 for JPEG. Only JPEG keeps rows when cut.
INSTANTIATE_TEST_SUITE_P (Formats, PictureCodecs,
                          ::testing::Values (CodecCase { "PNG", pngFile, 0, false },
                                             CodecCase { "JPEG", jpegFile, 12, true },
                                             CodecCase { "GIF", gifFile, 0, false }),
                          [] (const auto& param) { return std::string (param.param.name); });

TEST (PictureCodecs, AnotherFormatIsBoundedByItsHeaderAndWhatNoOneReadsIsNothing)
{
    // Both empty input and text in no known format decode to a null image, and headerSize gives
    // (0, 0).
    EXPECT_TRUE (image::decodePicture ({}).isNull());
    EXPECT_TRUE (image::decodePicture (juce::MemoryBlock ("not a picture", 13)).isNull());
    EXPECT_EQ (image::headerSize (juce::MemoryBlock ("not a picture", 13)), juce::Point<int>());
}

TEST (PictureCodecs, PngEncodingKeepsAlphaAndStopsWhenAsked)
{
    // 300 rows give the stop check many chances between rows.
    juce::Image picture (juce::Image::ARGB, 8, 300, true);
    picture.clear (picture.getBounds(), juce::Colour (0x80ff4020));

    const auto png = image::encodePng (picture);
    const auto back = image::decodePicture (png);
    ASSERT_EQ (back.getBounds(), picture.getBounds());
    const auto pixel = back.getPixelAt (4, 150);
    // Half-transparent pixels are held premultiplied in memory, so each way through costs
    // a level or two.
    EXPECT_NEAR (pixel.getAlpha(), 0x80, 1);
    EXPECT_NEAR (pixel.getRed(), 0xff, 6);
    EXPECT_NEAR (pixel.getGreen(), 0x40, 6);
    EXPECT_NEAR (pixel.getBlue(), 0x20, 6);

    int checks = 0;
    // The callback is asked between rows and returns true on its third call. encodePng then
    // returns an empty block, and a count of exactly 3 shows it asked no more.
    EXPECT_EQ (image::encodePng (picture, [&checks] { return ++checks > 2; }).getSize(), 0u) << "stopped between rows";
    EXPECT_EQ (checks, 3);

    // JPEG carries no alpha, so only the size is checked on the way back.
    const auto jpeg = image::encodeJpeg (picture, 0.85f);
    EXPECT_EQ (image::decodePicture (jpeg).getBounds(), picture.getBounds());
}
} // namespace
