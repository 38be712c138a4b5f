/*
 * Decodes picture bytes and encodes pictures. decodePicture looks at the first bytes and hands
 * PNGs to libpng's simplified reader, JPEGs to libjpeg with a handler that longjmps out, and GIFs
 * to giflib reading from memory; anything else reaches the framework's loader only after
 * headerSize shows a claimed size within mostPixels. Each decoder compares width times height in
 * 64 bits against mostPixels before allocating pixels, and returns a null image when it fails.
 * encodePng feeds rows through libpng into a memory stream and polls the stop check as it goes;
 * encodeJpeg uses the framework's writer.
 */
#include "image/PictureCodecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace image
{
namespace
{
    // libpng's write callback: png_get_io_ptr gives back the MemoryOutputStream that encodePng
    // passed to png_set_write_fn, so each compressed chunk is appended to it.
    void appendPngBytes (png_structp png, png_bytep data, size_t length)
    {
        static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (png))->write (data, length);
    }

    // Output goes to memory, so a flush has nothing to do, but libpng still takes a function here.
    void flushNothing (png_structp)
    {}

    // Everything the framework's reader would take for a PNG (it looks only at "PNG" in the
    // second to fourth bytes), so a damaged signature cannot reach that reader either;
    // libpng refuses what is not a PNG.
    bool isPng (const juce::MemoryBlock& bytes)
    {
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        // The size is tested first, so a block shorter than four bytes is never read past its end.
        return bytes.getSize() >= 4 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
    }

    // The framework (7.0.5) built on the system's libpng sets a jump point inside its error
    // handler instead of jumping, so a damaged PNG returns into a stack frame that is gone
    // and takes the host down. PNGs are decoded through libpng's own simplified reader.
    juce::Image decodePng (const juce::MemoryBlock& bytes, juce::int64 mostPixels)
    {
        // Zero-initialised, with the version set, as the simplified reader expects before
        // begin_read.
        png_image png {};
        png.version = PNG_IMAGE_VERSION;

        if (! png_image_begin_read_from_memory (&png, bytes.getData(), bytes.getSize()))
            return {};

        // Widened before multiplying: 70000 x 70000 is 4.9e9, which overflows int but here
        // correctly exceeds the default 1e8 limit, so nothing is allocated.
        if (png.width == 0 || png.height == 0 || (juce::int64) png.width * (juce::int64) png.height > mostPixels)
        {
            png_image_free (&png);
            return {};
        }

        // JUCE's ARGB pixels lie in memory as B, G, R, A (little-endian), premultiplied.
        png.format = PNG_FORMAT_BGRA;
        // Not cleared, because finish_read writes every pixel; a software image gives BitmapData
        // direct access to its memory.
        juce::Image picture (juce::Image::ARGB, (int) png.width, (int) png.height, false, juce::SoftwareImageType());
        juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readWrite);

        // libpng writes straight into the bitmap using its row stride, which only matches when
        // each pixel is exactly four bytes.
        if (pixels.pixelStride != 4
            || ! png_image_finish_read (&png, nullptr, pixels.data, (png_int_32) pixels.lineStride, nullptr))
        {
            png_image_free (&png);
            return {};
        }

        // libpng gives straight alpha; premultiplying turns half-transparent white (255, 255, 255,
        // 128) into (128, 128, 128, 128), the form JUCE's ARGB pixels use.
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->premultiply();

        return picture;
    }

    // For example 65535 x 65535 gives 4,294,836,225 in 64 bits instead of wrapping.
    bool claimsMoreThan (juce::Point<int> size, juce::int64 mostPixels)
    {
        return (juce::int64) size.x * (juce::int64) size.y > mostPixels;
    }

    // manager must stay the first member: libjpeg hands its address back as info->err, and
    // jumpOnJpegError casts that to the whole struct to reach jump.
    struct JpegErrors
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    // libjpeg's error_exit must not return; the jump lands on the setjmp in decodeJpeg.
    void jumpOnJpegError (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
    }
    // Warnings are dropped instead of being printed by libjpeg's default handler.
    void ignoreJpegMessage (j_common_ptr)
    {}

    bool isJpeg (const juce::MemoryBlock& bytes)
    {
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        // The start-of-image marker FF D8, followed by the 0xFF that opens the next marker.
        return bytes.getSize() >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
    }

    // The framework's JPEG reader (7.0.5) lets libjpeg's fatal-error handler return, after
    // which libjpeg goes on with broken state and a damaged file crashes the host. JPEGs
    // are decoded here with a handler that jumps out, as libjpeg requires. Only plain data
    // lives across the jump.
    juce::Image decodeJpeg (const juce::MemoryBlock& bytes, juce::int64 mostPixels)
    {
        jpeg_decompress_struct info {};
        JpegErrors errors {};
        info.err = jpeg_std_error (&errors.manager);
        errors.manager.error_exit = jumpOnJpegError;
        errors.manager.output_message = ignoreJpegMessage;
        // Rows are decoded into this buffer first, and the picture is made only after libjpeg is
        // done, so no image exists while a jump can still happen.
        std::vector<JSAMPLE> rgb;
        JDIMENSION width = 0, height = 0;

        // setjmp returns 0 on the first pass and 1 when jumpOnJpegError jumps back; then the
        // decompressor is torn down and a null image returned.
        if (setjmp (errors.jump) != 0)
        {
            jpeg_destroy_decompress (&info);
            return {};
        }

        jpeg_create_decompress (&info);
        jpeg_mem_src (&info, static_cast<const unsigned char*> (bytes.getData()), (unsigned long) bytes.getSize());
        jpeg_read_header (&info, TRUE);

        // Checked after the header and before start_decompress, which is where libjpeg allocates
        // for the output.
        if (info.image_width == 0 || info.image_height == 0
            || (juce::int64) info.image_width * (juce::int64) info.image_height > mostPixels)
        {
            jpeg_destroy_decompress (&info);
            return {};
        }

        // RGB output gives three bytes per pixel for greyscale and colour files alike, which the
        // row offsets below rely on.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress (&info);
        width = info.output_width;
        height = info.output_height;
        // For example 1000 x 800 pixels need 2,400,000 bytes.
        rgb.resize ((size_t) width * (size_t) height * 3);

        while (info.output_scanline < info.output_height)
        {
            // Each row lands at its own offset; output_scanline grows with each row read, which
            // ends the loop.
            JSAMPROW row = rgb.data() + (size_t) info.output_scanline * (size_t) width * 3;
            jpeg_read_scanlines (&info, &row, 1);
        }

        jpeg_finish_decompress (&info);
        jpeg_destroy_decompress (&info);

        // No alpha is needed, and every pixel is written below, so the image is not cleared.
        juce::Image picture (juce::Image::RGB, (int) width, (int) height, false, juce::SoftwareImageType());
        juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < (int) height; ++y)
        {
            const auto* source = rgb.data() + (size_t) y * (size_t) width * 3;
            for (int x = 0; x < (int) width; ++x, source += 3)
                reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (x, y))
                    ->setARGB (0xff, source[0], source[1], source[2]);
        }

        return picture;
    }

    bool isGif (const juce::MemoryBlock& bytes)
    {
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        // Only the first three bytes are checked here; DGifOpen reads the rest of the header.
        return bytes.getSize() >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F';
    }

    // A read cursor over the caller's bytes; readGifBytes keeps position at or below size.
    struct GifSource
    {
        const juce::uint8* data;
        size_t size;
        size_t position = 0;
    };

    int readGifBytes (GifFileType* gif, GifByteType* destination, int wanted)
    {
        auto& source = *static_cast<GifSource*> (gif->UserData);
        // Clamped both ways: a negative request reads nothing, and near the end only what is left,
        // so size 100, position 95, wanted 10 copies 5.
        const auto count = std::min ((size_t) juce::jmax (0, wanted), source.size - source.position);
        std::memcpy (destination, source.data + source.position, count);
        source.position += count;
        return (int) count;
    }

    // The framework's GIF reader (7.0.5) writes past its code table on a damaged LZW
    // stream. GIFs are decoded with giflib instead: the first picture, its own colour
    // table or the global one, and the transparent colour of the control block before it.
    juce::Image decodeGif (const juce::MemoryBlock& bytes, juce::int64 mostPixels)
    {
        GifSource source { static_cast<const juce::uint8*> (bytes.getData()), bytes.getSize() };
        int error = 0;
        auto* gif = DGifOpen (&source, readGifBytes, &error);
        if (gif == nullptr)
            return {};

        juce::Image picture;
        int transparentIndex = NO_TRANSPARENT_COLOR;

        // Records are read until a picture is made; any error, the terminator or an unusable
        // picture breaks out with picture still null.
        for (GifRecordType record = UNDEFINED_RECORD_TYPE; picture.isNull();)
        {
            if (DGifGetRecordType (gif, &record) != GIF_OK || record == TERMINATE_RECORD_TYPE)
                break;

            if (record == EXTENSION_RECORD_TYPE)
            {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension (gif, &code, &block) != GIF_OK)
                    break;

                GraphicsControlBlock control {};
                // block[0] is the block's length byte and its data follows; a later control block
                // overwrites an earlier one, so the last before the picture counts.
                if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr
                    && DGifExtensionToGCB ((size_t) block[0], block + 1, &control) == GIF_OK)
                    transparentIndex = control.TransparentColor;

                // The extension's remaining sub-blocks are consumed so the next record type is
                // read from the right place.
                while (block != nullptr)
                    if (DGifGetExtensionNext (gif, &block) != GIF_OK)
                        block = nullptr;
                continue;
            }

            // DGifGetImageDesc fills gif->Image with this picture's size, interlace flag and local
            // colour map.
            if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc (gif) != GIF_OK)
                break;

            const auto width = gif->Image.Width;
            const auto height = gif->Image.Height;
            const auto* colours = gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
            if (width <= 0 || height <= 0 || colours == nullptr || claimsMoreThan ({ width, height }, mostPixels))
                break;

            // One colour index per pixel, filled row by row.
            std::vector<GifPixelType> indices ((size_t) width * (size_t) height);
            auto readRow = [&] (int row)
            {
                return DGifGetLine (gif, indices.data() + (size_t) row * (size_t) width, width) == GIF_OK;
            };

            bool complete = true;
            if (gif->Image.Interlace)
            {
                // Interlaced rows come in four passes; with height 10 they are 0, 8, then 4, then
                // 2, 6, then 1, 3, 5, 7, 9, each stored at its own row.
                constexpr int starts[] = { 0, 4, 2, 1 };
                constexpr int steps[] = { 8, 8, 4, 2 };
                for (int pass = 0; pass < 4 && complete; ++pass)
                    for (int row = starts[pass]; row < height && complete; row += steps[pass])
                        complete = readRow (row);
            }
            else
            {
                for (int row = 0; row < height && complete; ++row)
                    complete = readRow (row);
            }

            if (! complete)
                break;

            // Cleared, so pixels skipped below stay fully transparent.
            juce::Image decoded (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            juce::Image::BitmapData pixels (decoded, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const auto index = (int) indices[(size_t) y * (size_t) width + (size_t) x];
                    // An index beyond the table's count is left clear instead of reading past
                    // Colors.
                    if (index == transparentIndex || index >= colours->ColorCount)
                        continue; // left clear

                    const auto& colour = colours->Colors[index];
                    reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))
                        ->setARGB (0xff, colour.Red, colour.Green, colour.Blue);
                }

            // A non-null picture ends the loop.
            picture = decoded;
        }

        // Closes and frees the decoder whether or not a picture was found.
        DGifCloseFile (gif, &error);
        return picture;
    }
} // namespace

juce::Point<int> headerSize (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();
    // Two bytes read as a big-endian number.
    auto be16 = [data] (size_t i)
    {
        return (int) ((data[i] << 8) | data[i + 1]);
    };

    // After the 8-byte signature, the IHDR chunk's length and type, width sits at 16 to 19 and
    // height at 20 to 23, both big-endian.
    if (size >= 24 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
        return { (int) juce::ByteOrder::bigEndianInt (data + 16), (int) juce::ByteOrder::bigEndianInt (data + 20) };

    // The logical screen size, little-endian: bytes 40 01 give 320.
    if (size >= 10 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F')
        return { data[6] | (data[7] << 8), data[8] | (data[9] << 8) };

    if (size >= 4 && data[0] == 0xff && data[1] == 0xd8)
    {
        // Walks JPEG segments: each is FF, a marker, then a two-byte length that counts itself; i
        // + 9 < size keeps bytes through i + 8 readable.
        for (size_t i = 2; i + 9 < size;)
        {
            if (data[i] != 0xff)
                break;

            const auto marker = data[i + 1];
            // Start-of-frame markers C0 to CF, except C4, C8 and CC, which are not frame headers;
            // height is at i + 5, width at i + 7.
            const auto isFrameHeader =
                marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (isFrameHeader)
                return { be16 (i + 7), be16 (i + 5) };

            // A length of 16 at i = 2 moves to 20; a byte other than 0xFF where a marker should
            // start ends the search with 0 x 0.
            i += 2 + (size_t) be16 (i + 2);
        }
    }

    return {};
}

juce::MemoryBlock encodePng (const juce::Image& image, const StopCheck& shouldStop)
{
    const auto width = image.getWidth();
    const auto height = image.getHeight();
    const auto withAlpha = image.hasAlphaChannel();
    // One row buffer, reused for every row: four bytes per pixel with alpha, three without.
    std::vector<png_byte> row ((size_t) width * (withAlpha ? 4u : 3u));
    juce::MemoryOutputStream out;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    // Default handlers: libpng reports errors by jumping to png_jmpbuf.
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_write_struct (&png, nullptr);
        return {};
    }

    // libpng reports its errors by jumping here.
    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        return {};
    }

    // Compressed bytes go to out through appendPngBytes.
    png_set_write_fn (png, &out, appendPngBytes, flushNothing);
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, 8,
                  withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info (png, info);

    constexpr int rowsBetweenChecks = 64;
    for (int y = 0; y < height; ++y)
    {
        // Checked on row 0 and every 64th row after, so 10,000 rows ask 157 times.
        if (y % rowsBetweenChecks == 0 && shouldStop != nullptr && shouldStop())
        {
            png_destroy_write_struct (&png, &info);
            return {};
        }

        auto* destination = row.data();
        for (int x = 0; x < width; ++x)
        {
            const auto* pixel = pixels.getPixelPointer (x, y);
            if (withAlpha)
            {
                auto colour = *reinterpret_cast<const juce::PixelARGB*> (pixel);
                // PNG stores straight alpha, so the premultiplied pixel is converted back first.
                colour.unpremultiply();
                *destination++ = colour.getRed();
                *destination++ = colour.getGreen();
                *destination++ = colour.getBlue();
                *destination++ = colour.getAlpha();
            }
            else
            {
                const auto& colour = *reinterpret_cast<const juce::PixelRGB*> (pixel);
                *destination++ = colour.getRed();
                *destination++ = colour.getGreen();
                *destination++ = colour.getBlue();
            }
        }

        png_write_row (png, row.data());
    }

    // The end chunk is written before the bytes are returned.
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out.getMemoryBlock();
}

juce::MemoryBlock encodeJpeg (const juce::Image& image, float quality)
{
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (quality);
    juce::MemoryOutputStream out;
    if (! jpeg.writeImageToStream (image, out))
        return {};
    return out.getMemoryBlock();
}

juce::Image decodePicture (const juce::MemoryBlock& bytes, juce::int64 mostPixels)
{
    // PNG is tested first; a block that matches no signature falls through to the size check.
    if (isPng (bytes))
        return decodePng (bytes, mostPixels);

    if (isJpeg (bytes))
        return decodeJpeg (bytes, mostPixels);

    if (isGif (bytes))
        return decodeGif (bytes, mostPixels);

    // The framework allocates what the header claims before it reads a pixel: a tiny
    // file claiming 65535 x 65535 pixels would take 16 GiB.
    if (claimsMoreThan (headerSize (bytes), mostPixels))
        return {};

    // The framework picks the format from the bytes themselves.
    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}
} // namespace image
