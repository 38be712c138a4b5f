/*
 * Decodes audio through FFmpeg behind the framework's reader interface. FFmpeg pulls bytes from
 * the reader's input stream through two callbacks, picks the best audio stream, decodes it, and
 * converts each frame to planar float at the file's own rate and layout. The reader keeps one
 * decoded chunk at a time, together with its position in the file. Reads inside that chunk copy
 * from it, reads after it decode forward, and reads before it seek back to the start and decode
 * again. open must succeed before any read, and the destructor releases every FFmpeg object open
 * made.
 */
#include "analysis/FFmpegAudioFormat.h"

#if QUORVANE_HAS_FFMPEG

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace analysis
{
namespace
{
    // The most bytes FFmpeg asks for in one read callback; the buffer is allocated with av_malloc
    // because the I/O context takes it over.
    constexpr int ioBufferSize = 32768;

    // FFmpeg reads through these callbacks from the framework's stream, so any
    // stream the format manager hands over works, not only files on disk.
    int readFromStream (void* opaque, uint8_t* buffer, int size)
    {
        // FFmpeg takes an error code, not zero, as the end of data, so a read that yields nothing
        // reports end of file.
        auto* stream = static_cast<juce::InputStream*> (opaque);
        const auto count = stream->read (buffer, size);
        return count > 0 ? count : AVERROR_EOF;
    }

    int64_t seekInStream (void* opaque, int64_t offset, int whence)
    {
        auto* stream = static_cast<juce::InputStream*> (opaque);

        // The force flag changes nothing for a framework stream and is masked off; AVSEEK_SIZE
        // asks only for the length, without moving.
        switch (whence & ~AVSEEK_FORCE)
        {
            case AVSEEK_SIZE: return stream->getTotalLength();
            case SEEK_SET: break;
            case SEEK_CUR: offset += stream->getPosition(); break;
            case SEEK_END: offset += stream->getTotalLength(); break;
            default: return -1;
        }

        // FFmpeg expects the new absolute position, or a negative value when the stream cannot
        // move there.
        return stream->setPosition (offset) ? stream->getPosition() : -1;
    }

    class FFmpegReader : public juce::AudioFormatReader
    {
    public:
        FFmpegReader (juce::InputStream* source, const juce::String& name) : juce::AudioFormatReader (source, name) {}

        ~FFmpegReader() override { close(); }

        bool open()
        {
            auto* buffer = static_cast<uint8_t*> (av_malloc (ioBufferSize));
            if (buffer == nullptr)
                return false;

            // A read-only context (write flag 0) with no write callback, whose opaque pointer is
            // the reader's own input stream.
            io = avio_alloc_context (buffer, ioBufferSize, 0, input, readFromStream, nullptr, seekInStream);
            if (io == nullptr)
            {
                av_free (buffer);
                return false;
            }

            container = avformat_alloc_context();
            if (container == nullptr)
                return false;

            container->pb = io;
            // Marks the I/O as the caller's, so closing the container leaves io for close() to
            // free.
            container->flags |= AVFMT_FLAG_CUSTOM_IO;

            if (avformat_open_input (&container, nullptr, nullptr, nullptr) < 0)
                return false; // frees the context on failure

            if (avformat_find_stream_info (container, nullptr) < 0)
                return false;

            // Picks FFmpeg's preferred audio stream; packets of every other stream are skipped
            // while decoding.
            streamIndex = av_find_best_stream (container, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
            if (streamIndex < 0)
                return false;

            auto* stream = container->streams[streamIndex];
            const auto* codec = avcodec_find_decoder (stream->codecpar->codec_id);
            if (codec == nullptr)
                return false;

            decoder = avcodec_alloc_context3 (codec);
            if (decoder == nullptr || avcodec_parameters_to_context (decoder, stream->codecpar) < 0
                || avcodec_open2 (decoder, codec, nullptr) < 0)
                return false;

            const auto channels = decoder->ch_layout.nb_channels;
            // Rejects a layout with no channels or more than 64, or a missing sample rate, before
            // any buffer is sized from them.
            if (decoder->sample_rate <= 0 || channels <= 0 || channels > 64)
                return false;

            // Converts only the sample format, to planar float; layout and rate are the decoder's
            // on both sides, so a sample position means the same in the file and in the output.
            if (swr_alloc_set_opts2 (&resampler, &decoder->ch_layout, AV_SAMPLE_FMT_FLTP, decoder->sample_rate,
                                     &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr)
                    < 0
                || swr_init (resampler) < 0)
                return false;

            packet = av_packet_alloc();
            frame = av_frame_alloc();
            if (packet == nullptr || frame == nullptr)
                return false;

            sampleRate = decoder->sample_rate;
            numChannels = (unsigned int) channels;
            // 32-bit floating point tells the framework that the int* destinations of readSamples
            // are really float buffers.
            bitsPerSample = 32;
            usesFloatingPointData = true;
            // Only an estimate from the headers; readSamples treats the end of the decoded data as
            // the real end.
            lengthInSamples = lengthFromHeaders (*stream);
            return true;
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            // The decoder only goes forward, so a start before the current chunk decodes again
            // from the beginning.
            if (startSampleInFile < decodedStart)
                restart();

            const auto requested = numSamples;

            while (numSamples > 0)
            {
                const auto decodedEnd = decodedStart + decoded.getNumSamples();

                // Worked case: a chunk of 1024 samples starting at 1024 ends at 2048. A read of
                // 1000 samples from 1500 copies 548 from offset 476, then decodes the next chunk
                // from 2048 for the remaining 452.
                if (startSampleInFile >= decodedStart && startSampleInFile < decodedEnd)
                {
                    const auto offset = (int) (startSampleInFile - decodedStart);
                    const auto count = juce::jmin (numSamples, (int) (decodedEnd - startSampleInFile));

                    // Destination channels the file lacks are zeroed; null destinations are
                    // skipped.
                    for (int c = 0; c < numDestChannels; ++c)
                        if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                        {
                            if (c < decoded.getNumChannels())
                                juce::FloatVectorOperations::copy (dest + startOffsetInDestBuffer,
                                                                   decoded.getReadPointer (c, offset), count);
                            else
                                juce::FloatVectorOperations::clear (dest + startOffsetInDestBuffer, count);
                        }

                    startOffsetInDestBuffer += count;
                    startSampleInFile += count;
                    numSamples -= count;
                    continue;
                }

                // A start beyond the chunk simply decodes forward, dropping chunks until one holds
                // it.
                if (! decodeNextChunk())
                {
                    // Past the end, or the stream broke off: the rest is silence. A read
                    // that got nothing at all says so, as the container's length is only
                    // a claim.
                    for (int c = 0; c < numDestChannels; ++c)
                        if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                            juce::FloatVectorOperations::clear (dest + startOffsetInDestBuffer, numSamples);
                    return numSamples < requested;
                }
            }

            return true;
        }

    private:
        // The stream's duration is rescaled from its time base to samples. The container's is in
        // microseconds, so 2,500,000 at 44100 Hz gives 110250. Zero when neither header gives a
        // positive length.
        juce::int64 lengthFromHeaders (const AVStream& stream) const
        {
            if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
                return av_rescale_q (stream.duration, stream.time_base, AVRational { 1, (int) sampleRate });

            if (container->duration != AV_NOPTS_VALUE && container->duration > 0)
                return av_rescale (container->duration, (int64_t) sampleRate, AV_TIME_BASE);

            return 0;
        }

        void restart()
        {
            // Resetting the resampler drops samples it still holds from before the seek; the empty
            // chunk at 0 makes the next decoded chunk start at sample 0.
            av_seek_frame (container, streamIndex, 0, AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers (decoder);
            swr_init (resampler);
            decoded.setSize (decoded.getNumChannels(), 0);
            decodedStart = 0;
            endReached = false;
        }

        // Replaces the decoded chunk with the next one. False at the end.
        bool decodeNextChunk()
        {
            // The next chunk begins right after the current one, so positions stay counted in
            // output samples.
            const auto nextStart = decodedStart + decoded.getNumSamples();

            while (! endReached)
            {
                // Receive/send loop: EAGAIN asks for another packet. Once the packets run out, a
                // null packet drains the decoder, which then ends with AVERROR_EOF.
                const auto received = avcodec_receive_frame (decoder, frame);

                if (received == 0)
                {
                    const auto converted = convertFrame();
                    av_frame_unref (frame);
                    if (converted > 0)
                    {
                        decodedStart = nextStart;
                        return true;
                    }
                    // A frame that converts to no samples gives no chunk; the loop tries the next
                    // one.
                    continue;
                }

                if (received == AVERROR_EOF)
                {
                    endReached = true;
                    break;
                }

                // Any other decoder error ends this read without setting endReached.
                if (received != AVERROR (EAGAIN))
                    return false;

                if (! sendNextPacket())
                    avcodec_send_packet (decoder, nullptr); // drain what the decoder holds
            }

            return false;
        }

        bool sendNextPacket()
        {
            for (;;)
            {
                if (av_read_frame (container, packet) < 0)
                    return false;

                // Packets of other streams are released unsent.
                const auto ours = packet->stream_index == streamIndex;
                const auto sent = ours ? avcodec_send_packet (decoder, packet) : 0;
                av_packet_unref (packet);

                // A damaged packet is skipped; the decoder resynchronises on the next.
                if (ours && (sent == 0 || sent == AVERROR_INVALIDDATA))
                    return true;
            }
        }

        // Returns the number of samples written into the chunk, zero or negative when none. The
        // chunk is sized to swr_get_out_samples' upper bound, then shrunk to the count actually
        // produced, keeping its contents.
        int convertFrame()
        {
            const auto capacity = swr_get_out_samples (resampler, frame->nb_samples);
            if (capacity <= 0)
                return 0;

            decoded.setSize ((int) numChannels, capacity, false, false, true);
            const auto count = swr_convert (
                resampler, reinterpret_cast<uint8_t**> (const_cast<float**> (decoded.getArrayOfWritePointers())),
                capacity, const_cast<const uint8_t**> (frame->extended_data), frame->nb_samples);
            decoded.setSize ((int) numChannels, juce::jmax (0, count), true, false, true);
            return count;
        }

        void close()
        {
            // Each free call takes the address of the pointer and nulls it, so close is harmless
            // for objects that were never made.
            av_frame_free (&frame);
            av_packet_free (&packet);
            swr_free (&resampler);
            avcodec_free_context (&decoder);

            if (container != nullptr)
                avformat_close_input (&container);

            if (io != nullptr)
            {
                // Frees io->buffer rather than the pointer allocated in open, since the I/O
                // context may have swapped it.
                av_freep (&io->buffer);
                avio_context_free (&io);
            }
        }

        AVIOContext* io = nullptr;
        AVFormatContext* container = nullptr;
        AVCodecContext* decoder = nullptr;
        SwrContext* resampler = nullptr;
        AVPacket* packet = nullptr;
        AVFrame* frame = nullptr;
        int streamIndex = -1;

        // One decoded chunk of planar float; decodedStart is the file sample of its first sample.
        juce::AudioBuffer<float> decoded;
        juce::int64 decodedStart = 0;
        // Set once the decoder reports its end; only restart clears it.
        bool endReached = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFmpegReader)
    };
}

FFmpegAudioFormat::FFmpegAudioFormat()
    : juce::AudioFormat ("M4A/AAC (FFmpeg)", juce::StringArray (".m4a", ".aac", ".mp4"))
{
    // Silences FFmpeg's logging for the whole process, not only for this format.
    av_log_set_level (AV_LOG_QUIET);
}

juce::AudioFormatReader* FFmpegAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                             bool deleteStreamIfOpeningFails)
{
    // The reader's base class takes sourceStream as its input stream and deletes it along with the
    // reader.
    auto reader = std::make_unique<FFmpegReader> (sourceStream, getFormatName());

    if (reader->open())
        return reader.release();

    // The reader owns the stream from its construction; hand it back if asked to.
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return nullptr;
}
} // namespace analysis

#endif
