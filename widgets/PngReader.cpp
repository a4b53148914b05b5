#include "widgets/PngReader.h"

#include "widgets/IndexedImage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace ostrane::gui::widgets
{
namespace
{
struct Chunk
{
    juce::uint32 length = 0;
    const juce::uint8* type = nullptr;
    const juce::uint8* body = nullptr;
};

juce::uint32 bigEndian (const juce::uint8* bytes) noexcept
{
    return (juce::uint32) bytes[0] << 24 | (juce::uint32) bytes[1] << 16 | (juce::uint32) bytes[2] << 8 | bytes[3];
}

bool isType (const Chunk& chunk, const char* type) noexcept
{
    return std::memcmp (chunk.type, type, 4) == 0;
}

// The chunks after the signature, or none if one runs past the end.
std::vector<Chunk> chunksOf (const juce::uint8* bytes, size_t size)
{
    static constexpr juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (size < sizeof (signature) || std::memcmp (bytes, signature, sizeof (signature)) != 0)
        return {};

    std::vector<Chunk> chunks;
    for (size_t at = sizeof (signature); at < size;)
    {
        if (size - at < 12)
            return {};

        Chunk chunk { bigEndian (bytes + at), bytes + at + 4, bytes + at + 8 };
        if (chunk.length > size - at - 12)
            return {};

        chunks.push_back (chunk);
        at += 12 + (size_t) chunk.length; // length, type, body, CRC
    }

    return chunks;
}

// A plain reduction, which the compiler vectorises (std::max_element, which must find where the
// largest is, it does not).
juce::uint8 largestIndex (const juce::uint8* indices, size_t count) noexcept
{
    juce::uint8 largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max (largest, indices[i]);
    return largest;
}

// The frames' offsets of a "frAM" chunk, when they fit a single block of image data of that
// size: the first frame right after the stream's header, each later one further on.
std::vector<juce::uint32> frameOffsetsIn (const Chunk& chunk, int numFrames, juce::uint32 imageDataSize)
{
    if (chunk.length != 4 * (juce::uint32) numFrames)
        return {};

    std::vector<juce::uint32> offsets;
    for (int frame = 0; frame < numFrames; ++frame)
    {
        const auto offset = bigEndian (chunk.body + 4 * frame);
        if (offset >= imageDataSize || (frame == 0 ? offset != 2 : offset <= offsets.back()))
            return {};
        offsets.push_back (offset);
    }
    return offsets;
}

// The image data, which may be split over several chunks, read in place as one stream: a copy
// would take fresh memory the size of the compressed strip, and making fresh memory resident is
// much of what opening the first editor costs.
class ChunkBodies final : public juce::InputStream
{
public:
    explicit ChunkBodies (std::vector<Chunk> chunksToRead)
        : chunks (std::move (chunksToRead))
    {
        for (const auto& chunk : chunks)
            total += chunk.length;
    }

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, total, newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        auto* out = static_cast<juce::uint8*> (destination);
        int done = 0;
        juce::int64 chunkStart = 0;
        for (const auto& chunk : chunks)
        {
            const auto chunkEnd = chunkStart + chunk.length;
            if (done < maxBytes && position < chunkEnd && position >= chunkStart)
            {
                const auto count = (int) std::min ((juce::int64) (maxBytes - done), chunkEnd - position);
                std::memcpy (out + done, chunk.body + (position - chunkStart), (size_t) count);
                done += count;
                position += count;
            }
            chunkStart = chunkEnd;
        }
        return done;
    }

private:
    const std::vector<Chunk> chunks;
    juce::int64 total = 0, position = 0;
};

// The image header of a PNG's chunks, when the first chunk is one and the data is in the
// standard form (deflate, the standard filters, no interlacing).
struct Header
{
    juce::uint32 width, height;
    juce::uint8 bitDepth, colourType;
};

std::optional<Header> headerOf (const std::vector<Chunk>& chunks)
{
    if (chunks.empty() || ! isType (chunks.front(), "IHDR") || chunks.front().length != 13)
        return {};

    const auto* body = chunks.front().body;
    if (body[10] != 0 || body[11] != 0 || body[12] != 0)
        return {};

    return Header { bigEndian (body), bigEndian (body + 4), body[8], body[9] };
}

// Reads the zlib stream's two-byte header; true for deflate without a preset dictionary.
bool readZlibHeader (juce::InputStream& compressed)
{
    juce::uint8 zlibHeader[2] {};
    return compressed.read (zlibHeader, 2) == 2 && (zlibHeader[0] & 0x0f) == 8 && (zlibHeader[1] & 0x20) == 0;
}
} // namespace

juce::Image readIndexedPng (const void* data, size_t size, int numFrames)
{
    const auto chunks = chunksOf (static_cast<const juce::uint8*> (data), size);
    const auto header = headerOf (chunks);
    if (! header || header->bitDepth != 8 || header->colourType != 3) // palette
        return {};

    const auto width = header->width, height = header->height;
    if (width == 0 || height == 0 || width > 1u << 16 || height > 1u << 20
        || numFrames <= 0 || height % (juce::uint32) numFrames != 0
        || (juce::uint64) width * (height / (juce::uint32) numFrames) > 0xffffffffu) // pixels of a frame, numbered in 32 bits
        return {};

    // The palette as premultiplied pixels, made exactly as JUCE makes each pixel of such a file;
    // entries without an alpha are opaque.
    Palette palette {};
    size_t paletteSize = 0;
    bool hasTransparency = false; // without, JUCE would give an image of type RGB
    std::vector<Chunk> imageData;
    const Chunk* frameOffsets = nullptr;

    for (const auto& chunk : chunks)
    {
        if (isType (chunk, "PLTE"))
        {
            if (chunk.length % 3 != 0 || chunk.length > 3 * 256)
                return {};

            paletteSize = chunk.length / 3;
            for (size_t i = 0; i < paletteSize; ++i)
                palette[i].setARGB (255, chunk.body[3 * i], chunk.body[3 * i + 1], chunk.body[3 * i + 2]);
        }
        else if (isType (chunk, "tRNS"))
        {
            if (chunk.length > paletteSize)
                return {};

            hasTransparency = true;
            for (size_t i = 0; i < chunk.length; ++i)
                palette[i].setARGB (chunk.body[i], palette[i].getRed(), palette[i].getGreen(), palette[i].getBlue());
        }
        else if (isType (chunk, "IDAT"))
        {
            imageData.push_back (chunk);
        }
        else if (isType (chunk, "frAM"))
        {
            frameOffsets = &chunk;
        }
    }

    // The image data is a zlib stream: a two-byte header (deflate, no preset dictionary), the
    // deflate data, and a checksum of the inflated bytes. The data is inflated as raw deflate,
    // which leaves the checksum alone: a quarter of the work, and these pictures are compiled into
    // the module rather than read from a disk.
    const auto singleImageData = imageData.size() == 1 ? imageData.front() : Chunk {};
    ChunkBodies compressed (std::move (imageData));
    if (paletteSize == 0 || ! hasTransparency || ! readZlibHeader (compressed))
        return {};

    for (auto& pixel : palette)
        pixel.premultiply();

    // Frames deflated one by one, as the picture generator writes the strips: each is inflated
    // only when it is first drawn, straight from the data, which is compiled into the module.
    if (frameOffsets != nullptr && singleImageData.body != nullptr)
    {
        auto offsets = frameOffsetsIn (*frameOffsets, numFrames, singleImageData.length);
        if (offsets.empty())
            return {};

        return makeLazyStrip ((int) width, (int) height / numFrames, palette,
                              { singleImageData.body, singleImageData.length, std::move (offsets), paletteSize });
    }

    juce::GZIPDecompressorInputStream inflated (&compressed, false, juce::GZIPDecompressorInputStream::deflateFormat);

    IndexedStripBuilder strip ((int) width, (int) height / numFrames, numFrames, palette);

    // Each row: its filter byte (none), then an index for each pixel. Inflated some 64 kB of
    // rows at a time.
    const auto rowSize = (size_t) width + 1;
    const auto rowsPerRead = std::max ((size_t) 1, (size_t) 65536 / rowSize);
    std::vector<juce::uint8> rows (rowSize * rowsPerRead);

    for (size_t y = 0; y < height;)
    {
        const auto count = std::min (rowsPerRead, (size_t) height - y);
        const auto bytes = (int) (count * rowSize);
        if (inflated.read (rows.data(), bytes) != bytes)
            return {};

        for (size_t r = 0; r < count; ++r, ++y)
        {
            const auto* row = rows.data() + r * rowSize;
            if (row[0] != 0 || largestIndex (row + 1, width) >= paletteSize)
                return {};

            strip.addRow (row + 1);
        }
    }

    return strip.build();
}

namespace
{
// Undoes a row's filter in place (PNG's five filter types, for three or four bytes a pixel),
// given the row above as it was after its own; false for a filter type that does not exist. A
// pixel's bytes are worked on side by side: only the pixels follow one another.
template <size_t bytesPerPixel>
bool unfilterRow (juce::uint8 filterType, juce::uint8* row, const juce::uint8* above, size_t width) noexcept
{
    using Lanes = int __attribute__ ((vector_size (16)));
    using Bytes = juce::uint8 __attribute__ ((vector_size (4)));
    const auto load = [] (const juce::uint8* p)
    {
        Bytes bytes {};
        std::memcpy (&bytes, p, bytesPerPixel);
        return __builtin_convertvector (bytes, Lanes);
    };
    const auto addTo = [&load] (juce::uint8* p, Lanes v)
    {
        const auto sum = __builtin_convertvector (load (p) + v, Bytes); // modulo 256
        std::memcpy (p, &sum, bytesPerPixel);
    };
    const auto magnitude = [] (Lanes v)
    {
        const auto sign = v >> 31;
        return (v ^ sign) - sign;
    };

    Lanes left {}, upperLeft {};
    switch (filterType)
    {
        case 0:
            return true;
        case 1:
            for (size_t x = 0; x < width; ++x, row += bytesPerPixel)
            {
                addTo (row, left);
                left = load (row);
            }
            return true;
        case 2:
            for (size_t i = 0; i < bytesPerPixel * width; ++i)
                row[i] = (juce::uint8) (row[i] + above[i]);
            return true;
        case 3:
            for (size_t x = 0; x < width; ++x, row += bytesPerPixel, above += bytesPerPixel)
            {
                addTo (row, (left + load (above)) >> 1);
                left = load (row);
            }
            return true;
        case 4:
            for (size_t x = 0; x < width; ++x, row += bytesPerPixel, above += bytesPerPixel)
            {
                // The neighbour nearest to left + up - upper left, ties to left, then up.
                const auto up = load (above);
                const auto pa = magnitude (up - upperLeft), pb = magnitude (left - upperLeft),
                           pc = magnitude (left + up - upperLeft - upperLeft);
                const auto takeLeft = (pa <= pb) & (pa <= pc);
                const auto takeUp = ~takeLeft & (pb <= pc);
                addTo (row, (takeLeft & left) | (takeUp & up) | (~takeLeft & ~takeUp & upperLeft));
                left = load (row);
                upperLeft = up;
            }
            return true;
        default:
            return false;
    }
}
} // namespace

juce::Image readTrueColourPng (const void* data, size_t size)
{
    const auto chunks = chunksOf (static_cast<const juce::uint8*> (data), size);
    const auto header = headerOf (chunks);
    if (! header || header->bitDepth != 8 || (header->colourType != 2 && header->colourType != 6)) // RGB, RGBA
        return {};

    const auto width = header->width, height = header->height;
    const bool hasAlpha = header->colourType == 6;
    if (width == 0 || height == 0 || width > 1u << 14 || height > 1u << 14)
        return {};

    std::vector<Chunk> imageData;
    for (const auto& chunk : chunks)
        if (isType (chunk, "IDAT"))
            imageData.push_back (chunk);
        else if (isType (chunk, "tRNS"))
            return {}; // a transparent colour, which JUCE reads into an image with alpha

    // A zlib stream, inflated as raw deflate as for the strips.
    ChunkBodies compressed (std::move (imageData));
    if (! readZlibHeader (compressed))
        return {};

    juce::GZIPDecompressorInputStream inflated (&compressed, false, juce::GZIPDecompressorInputStream::deflateFormat);

    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) width, (int) height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    // Each row: its filter type, then red, green, blue (and alpha) for each pixel.
    const size_t bytesPerPixel = hasAlpha ? 4 : 3;
    const auto rowBytes = (size_t) width * bytesPerPixel;
    std::vector<juce::uint8> rows (2 * (rowBytes + 1), 0);
    auto* row = rows.data();
    auto* above = rows.data() + rowBytes + 1;

    for (int y = 0; y < (int) height; ++y)
    {
        std::swap (row, above);
        if (inflated.read (row, (int) rowBytes + 1) != (int) rowBytes + 1)
            return {};

        const auto* in = row + 1;
        auto* line = pixels.getLinePointer (y);
        if (hasAlpha)
        {
            if (! unfilterRow<4> (row[0], row + 1, above + 1, width))
                return {};

            auto* out = reinterpret_cast<juce::PixelARGB*> (line);
            for (size_t x = 0; x < width; ++x, in += 4)
            {
                out[x].setARGB (in[3], in[0], in[1], in[2]);
                if (in[3] != 255) // premultiplying leaves an opaque pixel as it is
                    out[x].premultiply();
            }
        }
        else
        {
            if (! unfilterRow<3> (row[0], row + 1, above + 1, width))
                return {};

            auto* out = reinterpret_cast<juce::PixelRGB*> (line);
            for (size_t x = 0; x < width; ++x, in += 3)
                out[x].setARGB (255, in[0], in[1], in[2]);
        }
    }

    return image;
}
} // namespace ostrane::gui::widgets
