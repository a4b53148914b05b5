/*
 * Turns images into PNG files: pixels become unfiltered rows, zlib deflates them, and the result
 * is wrapped in chunks. The palette path walks the visible pixels twice, first to gather them in
 * bins, from which a median cut fits at most 255 colours, then to write each pixel's palette index
 * by way of its bin. The true-colour path undoes the premultiplication pixel by pixel instead.
 * Both compress before they touch the target, so a failure in zlib leaves an existing file in
 * place.
 */
#include "PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
// Index 0 is kept for fully transparent pixels, the rest are fitted to the image.
constexpr int maxColours = 255;

// Colours are gathered in bins of 5 bits of alpha and 6 bits of each colour before fitting.
// Everything stays premultiplied: an error there is the same error on screen whatever the
// picture is drawn over.
constexpr int numBins = 1 << 23;

// Packs a pixel into 23 bits: alpha from bit 18, red from bit 12, green from bit 6, blue at the
// bottom. Alpha 255, red 128, green 0 and blue 4 give 31 * 262144 + 32 * 4096 + 0 + 1 = 8257537,
// and no pixel reaches numBins.
int binOf (const juce::PixelARGB& p)
{
    return ((int) (p.getAlpha() >> 3) << 18) | ((int) (p.getRed() >> 2) << 12) | ((int) (p.getGreen() >> 2) << 6)
         | (int) (p.getBlue() >> 2);
}

using Colour4 = std::array<double, 4>; // alpha, red, green, blue, premultiplied

// Keeps sums and a pixel count rather than an average, so bins merge exactly by adding. The mean
// divides by the weight, so it needs at least one pixel.
struct Bin
{
    Colour4 sum {};
    double weight = 0.0;
    Colour4 mean() const { return { sum[0] / weight, sum[1] / weight, sum[2] / weight, sum[3] / weight }; }
};

// Reads the bitmap as PixelARGB, which its format has to match. Pixels of zero alpha are passed
// over: they take no part in the fit and keep the index 0 that the rows start with.
template <typename Visit>
void forEachVisiblePixel (const juce::Image::BitmapData& pixels, Visit&& visit)
{
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* line = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto& p = *reinterpret_cast<const juce::PixelARGB*> (line + x * pixels.pixelStride);
            if (p.getAlpha() != 0)
                visit (p, x, y);
        }
    }
}

// The squared distance; it is only compared, so the root is not needed.
double distance (const Colour4& a, const Colour4& b)
{
    double d = 0.0;
    for (size_t i = 0; i < 4; ++i)
        d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

// A half-open range of the bin vector. The boxes always cover that vector without gaps or
// overlaps, and splitting one leaves the others' ranges valid.
struct Box
{
    size_t begin, end;
    double error;
    size_t axis;
};

// Measures the weighted squared deviation from the box's mean; the range must not be empty. Two
// bins of weight 3 and 1 that differ only in red, 10 and 20, have the mean 12.5 and the error 3 *
// 6.25 + 1 * 56.25 = 75, with red as the axis.
Box makeBox (const std::vector<Bin>& bins, size_t begin, size_t end)
{
    Bin total;
    for (auto i = begin; i < end; ++i)
    {
        for (size_t c = 0; c < 4; ++c)
            total.sum[c] += bins[i].sum[c];
        total.weight += bins[i].weight;
    }
    const auto mean = total.mean();
    Colour4 spread {};
    for (auto i = begin; i < end; ++i)
    {
        const auto m = bins[i].mean();
        for (size_t c = 0; c < 4; ++c)
            spread[c] += bins[i].weight * (m[c] - mean[c]) * (m[c] - mean[c]);
    }
    const auto axis = (size_t) std::distance (spread.begin(), std::max_element (spread.begin(), spread.end()));
    return { begin, end, spread[0] + spread[1] + spread[2] + spread[3], axis };
}

// Median cut: keep halving the box of colours with the largest error, at its weighted median.
std::vector<Colour4> fitPalette (std::vector<Bin> bins)
{
    // The bins came in by value because the sorting below reorders them, while the caller's
    // indices rely on the original order. There must be at least one bin.
    std::vector<Box> boxes { makeBox (bins, 0, bins.size()) };
    while ((int) boxes.size() < maxColours)
    {
        auto worst = std::max_element (boxes.begin(), boxes.end(), [] (const Box& a, const Box& b) { return a.error < b.error; });
        // A box of one bin has no error, so an image with few bins ends here with one entry for
        // each distinct mean.
        if (worst->error <= 0.0 || worst->end - worst->begin < 2)
            break;
        // A copy, since *worst is overwritten before the second half is made from the old range.
        const auto box = *worst;
        std::sort (bins.begin() + (std::ptrdiff_t) box.begin, bins.begin() + (std::ptrdiff_t) box.end,
                   [axis = box.axis] (const Bin& a, const Bin& b) { return a.mean()[axis] < b.mean()[axis]; });
        double half = 0.0;
        for (auto i = box.begin; i < box.end; ++i)
            half += bins[i].weight * 0.5;
        // The split stays between begin + 1 and end - 1, so neither half is empty. With weights 1,
        // 1, 1, 5 half is 4: below grows to 3, split reaches the last bin, and the heavy bin gets
        // a box to itself.
        auto split = box.begin + 1;
        for (double below = bins[box.begin].weight; split < box.end - 1 && below < half; ++split)
            below += bins[split].weight;
        *worst = makeBox (bins, box.begin, split);
        // This may move the vector's storage, so worst must not be used after it.
        boxes.push_back (makeBox (bins, split, box.end));
    }

    std::vector<Colour4> palette;
    for (const auto& box : boxes)
    {
        Bin total;
        for (auto i = box.begin; i < box.end; ++i)
        {
            for (size_t c = 0; c < 4; ++c)
                total.sum[c] += bins[i].sum[c];
            total.weight += bins[i].weight;
        }
        palette.push_back (total.mean());
    }
    return palette;
}

// The result is one more than the palette position, because index 0 means transparent; 255 entries
// therefore just fit a byte. The lower entry wins a tie.
juce::uint8 nearest (const std::vector<Colour4>& palette, const Colour4& colour)
{
    size_t best = 0;
    for (size_t i = 1; i < palette.size(); ++i)
        if (distance (palette[i], colour) < distance (palette[best], colour))
            best = i;
    return (juce::uint8) (best + 1);
}

juce::uint8 toByte (double value)
{
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (value));
}

// The length counts the content alone, but the checksum covers the type as well, hence the joined
// block.
void writeChunk (juce::OutputStream& out, const char* type, const juce::MemoryBlock& content)
{
    juce::MemoryBlock chunk (type, 4);
    chunk.append (content.getData(), content.getSize());
    out.writeIntBigEndian ((int) content.getSize());
    out.write (chunk.getData(), chunk.getSize());
    out.writeIntBigEndian ((int) crc32 (0, static_cast<const Bytef*> (chunk.getData()), (uInt) chunk.getSize()));
}

// The rows deflated frame by frame, each frame after a full flush; the offsets of the frames'
// deflate data in the zlib stream go to frameOffsets.
bool deflateFrames (const std::vector<juce::uint8>& rows, int numFrames, juce::MemoryBlock& compressed,
                    juce::MemoryOutputStream& frameOffsets)
{
    // Zeroed fields make zlib use its own allocator.
    z_stream stream {};
    if (deflateInit (&stream, Z_BEST_COMPRESSION) != Z_OK)
        return false;

    // Every flush adds a few bytes to what the whole would take.
    compressed.setSize (compressBound ((uLong) rows.size()) + 16 * (size_t) numFrames);
    const auto frameBytes = rows.size() / (size_t) numFrames;
    bool ok = true;

    for (int frame = 0; frame < numFrames && ok; ++frame)
    {
        // The first frame's data follows the stream's two-byte header, the others a flush.
        frameOffsets.writeIntBigEndian (frame == 0 ? 2 : (int) stream.total_out);

        const auto last = frame == numFrames - 1;
        // The cast only suits zlib's non-const field; deflate reads the rows and leaves them
        // unchanged.
        stream.next_in = const_cast<Bytef*> (rows.data() + frameBytes * (size_t) frame);
        stream.avail_in = (uInt) frameBytes;
        stream.next_out = static_cast<Bytef*> (compressed.getData()) + stream.total_out;
        stream.avail_out = (uInt) (compressed.getSize() - stream.total_out);
        const auto result = deflate (&stream, last ? Z_FINISH : Z_FULL_FLUSH);
        // A flush is complete only if it used up the input and left output space. Only the last
        // frame ends the stream, with Z_STREAM_END.
        ok = last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0);
    }

    compressed.setSize (stream.total_out);
    deflateEnd (&stream);
    return ok;
}

// Writes the chunks of a PNG file: IHDR, the chunks given, then IEND.
bool writePngFile (const juce::File& file, const juce::MemoryBlock& header,
                   std::initializer_list<std::pair<const char*, const juce::MemoryBlock*>> chunks)
{
    // JUCE opens an existing file for appending, so the old one has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    out.write (signature, sizeof (signature));
    writeChunk (out, "IHDR", header);
    for (const auto& [type, content] : chunks)
        writeChunk (out, type, *content);
    writeChunk (out, "IEND", {});
    out.flush();
    // The single writes go unchecked; the stream keeps its first error, which is read here after
    // the flush.
    return ! out.getStatus().failed();
}

juce::MemoryBlock headerOf (int width, int height, int colourType)
{
    juce::MemoryOutputStream header;
    header.writeIntBigEndian (width);
    header.writeIntBigEndian (height);
    for (const int field : { 8, colourType, 0, 0, 0 }) // bit depth, colour type, deflate, standard filters, no interlace
        header.writeByte ((char) field);
    return header.getMemoryBlock();
}
} // namespace

bool writeTrueColourPng (const juce::Image& image, const juce::File& file)
{
    // The conversion is what allows the pixels to be read as PixelARGB below.
    const auto argb = image.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData pixels (argb, juce::Image::BitmapData::readOnly);

    bool opaque = true;
    for (int y = 0; y < pixels.height && opaque; ++y)
        for (int x = 0; x < pixels.width && opaque; ++x)
            opaque = pixels.getPixelColour (x, y).getAlpha() == 255;

    // Each row: its filter byte (0), then red, green, blue (and alpha, not premultiplied).
    const size_t bytesPerPixel = opaque ? 3 : 4;
    // For a width of 100 that is 301 bytes when opaque and 401 with alpha.
    const auto rowBytes = 1 + bytesPerPixel * (size_t) pixels.width;
    std::vector<juce::uint8> rows (rowBytes * (size_t) pixels.height, 0);
    for (int y = 0; y < pixels.height; ++y)
    {
        auto* out = rows.data() + (size_t) y * rowBytes + 1;
        for (int x = 0; x < pixels.width; ++x, out += bytesPerPixel)
        {
            // A copy, as the pixel is changed in place and the image is only open for reading.
            auto pixel = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            pixel.unpremultiply();
            // Alpha comes last, so copying three bytes drops it.
            const juce::uint8 channels[] { pixel.getRed(), pixel.getGreen(), pixel.getBlue(), pixel.getAlpha() };
            std::copy (channels, channels + bytesPerPixel, out);
        }
    }

    auto compressedSize = compressBound ((uLong) rows.size());
    juce::MemoryBlock compressed (compressedSize);
    // compressedSize goes in as the room available and comes back as the size used.
    if (compress2 (static_cast<Bytef*> (compressed.getData()), &compressedSize, rows.data(), (uLong) rows.size(), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    compressed.setSize (compressedSize);

    return writePngFile (file, headerOf (pixels.width, pixels.height, opaque ? 2 : 6), { { "IDAT", &compressed } });
}

bool writeIndexedPng (const juce::Image& image, const juce::File& file, int numFrames)
{
    // deflateFrames gives every frame the same number of bytes, so the height must divide evenly.
    jassert (numFrames > 0 && image.getHeight() % numFrames == 0);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    // Gather the colours in use: which bins occur, then their exact average colour.
    std::vector<int> binIndex ((size_t) numBins, -1);
    std::vector<Bin> bins;
    forEachVisiblePixel (pixels, [&] (const juce::PixelARGB& p, int, int)
    {
        auto& index = binIndex[(size_t) binOf (p)];
        if (index < 0)
        {
            index = (int) bins.size();
            bins.emplace_back();
        }
        auto& bin = bins[(size_t) index];
        bin.sum[0] += p.getAlpha();
        bin.sum[1] += p.getRed();
        bin.sum[2] += p.getGreen();
        bin.sum[3] += p.getBlue();
        bin.weight += 1.0;
    });

    const auto palette = bins.empty() ? std::vector<Colour4>() : fitPalette (bins);
    // The search runs once for each bin, not for each pixel; all pixels of a bin share one entry.
    std::vector<juce::uint8> colourOfBin;
    for (const auto& bin : bins)
        colourOfBin.push_back (nearest (palette, bin.mean()));

    // Each row starts with its filter byte (0: none; filters do not help palette indices).
    const auto rowBytes = (size_t) pixels.width + 1;
    std::vector<juce::uint8> rows (rowBytes * (size_t) pixels.height, 0);
    forEachVisiblePixel (pixels, [&] (const juce::PixelARGB& p, int x, int y)
    {
        rows[(size_t) y * rowBytes + 1 + (size_t) x] = colourOfBin[(size_t) binIndex[(size_t) binOf (p)]];
    });

    // PNG stores straight (not premultiplied) colour and a separate alpha for each entry.
    juce::MemoryOutputStream colours, alphas;
    // Entry 0, the transparent one, which moves the fitted colours up by one as nearest() expects.
    colours.writeRepeatedByte (0, 3);
    alphas.writeByte (0);
    for (const auto& entry : palette)
    {
        // Dividing by the rounded alpha can overshoot: alpha and red both at 2.4 give alpha 2 and
        // red 2.4 * 255 / 2 = 306, which toByte limits to 255.
        const auto alpha = toByte (entry[0]);
        for (size_t c = 1; c < 4; ++c)
            colours.writeByte ((char) (alpha == 0 ? 0 : toByte (entry[c] * 255.0 / alpha)));
        alphas.writeByte ((char) alpha);
    }

    juce::MemoryBlock compressed;
    juce::MemoryOutputStream frameOffsets;
    if (! deflateFrames (rows, numFrames, compressed, frameOffsets))
        return false;

    // Named variables, because the chunk list holds only pointers to them.
    const auto colourTable = colours.getMemoryBlock(), alphaTable = alphas.getMemoryBlock(), offsets = frameOffsets.getMemoryBlock();
    // PNG requires the palette before the transparency table and both before the image data. The
    // small first letter of "frAM" marks a chunk that readers may ignore.
    return writePngFile (file, headerOf (pixels.width, pixels.height, 3),
                         { { "PLTE", &colourTable }, { "tRNS", &alphaTable }, { "frAM", &offsets }, { "IDAT", &compressed } });
}
