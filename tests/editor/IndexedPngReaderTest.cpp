// The palette reader that decodes the filmstrips must keep exactly the pixels JUCE's PNG reader
// gives, at one byte a pixel, and decline (an invalid image, so that JUCE reads the data instead)
// every form it does not handle.
#include <gtest/gtest.h>

#include "SamePixels.h"
#include "widgets/IndexedImage.h"
#include "widgets/IndexedPngReader.h"

#include "BinaryData.h"

namespace
{
using ostrane::gui::widgets::readIndexedPng;

// The 32-bit pixels of a whole indexed image; invalid for any other.
juce::Image pixelsOf (const juce::Image& indexed)
{
    // An image without a palette gives an invalid result, so a declined picture shows up as a
    // mismatch in the comparison instead of being read as indices.
    if (ostrane::gui::widgets::paletteOf (indexed) == nullptr)
        return {};

    // The pixels are not cleared first, because writePixels covers the whole bounds.
    juce::Image pixels (juce::Image::ARGB, indexed.getWidth(), indexed.getHeight(), false);
    ostrane::gui::widgets::writePixels (indexed, indexed.getBounds(), pixels);
    return pixels;
}

juce::Image decodedByJuce (const void* data, size_t size)
{
    return juce::ImageFileFormat::loadFrom (data, size);
}

TEST (IndexedPngReader, ReadsEveryFilmstripToJucesPixelsAndDeclinesTheOtherPictures)
{
    // The flag says whether the reader must accept the picture. Declining the other four is as
    // much a requirement as reading the seven strips.
    const std::pair<const char*, bool> pictures[] {
        { "Air_Knib_128_png", true }, { "Weight_Knob_128_png", true }, { "Heat_Knob_128_png", true },
        { "Punch_Knob_128_png", true }, { "Ignite_Knob_128_png", true }, { "Input_Fader_128_png", true },
        { "Fader_Output_128_png", true }, { "BackgroundFinal_png", false }, { "barnew_png", false },
        { "Back_png", false }, { "bypass_png", false },
    };

    for (const auto& [name, isStrip] : pictures)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;

        const auto image = readIndexedPng (data, (size_t) size);
        ASSERT_EQ (image.isValid(), isStrip) << name;
        if (isStrip)
        {
            // The single channel holds palette indices, not brightness, which is how the strip
            // stays at one byte a pixel.
            EXPECT_EQ (image.getFormat(), juce::Image::SingleChannel) << name;
            EXPECT_TRUE (samePixels (pixelsOf (image), decodedByJuce (data, (size_t) size))) << name;
        }
    }
}

//==============================================================================
// A small palette PNG built chunk by chunk, with correct checksums so that JUCE reads it too.
juce::uint32 crc32 (const juce::uint8* bytes, size_t size, juce::uint32 crc = 0xffffffffu)
{
    for (size_t i = 0; i < size; ++i)
    {
        // Bits are taken lowest first. The subtraction turns the low bit into a mask of all ones
        // or all zeros, so the polynomial is applied without a branch. The final inversion is left
        // to the caller.
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void writeChunk (juce::MemoryOutputStream& out, const char* type, const juce::MemoryBlock& body)
{
    // Type and body are joined first because the checksum covers both, while the length counts the
    // body alone. An empty IEND therefore has length 0 but still a checksum over its four letters.
    juce::MemoryOutputStream typeAndBody;
    typeAndBody.write (type, 4);
    typeAndBody.write (body.getData(), body.getSize());

    out.writeIntBigEndian ((int) body.getSize());
    out.write (typeAndBody.getData(), typeAndBody.getDataSize());
    const auto* bytes = static_cast<const juce::uint8*> (typeAndBody.getData());
    out.writeIntBigEndian ((int) (crc32 (bytes, typeAndBody.getDataSize()) ^ 0xffffffffu));
}

// The defaults describe a picture the reader accepts, three pixels by two. The cases below
// initialise these fields by position, so a new field belongs at the end.
struct Fixture
{
    std::vector<std::vector<juce::uint8>> rows { { 0, 0, 1, 2 }, { 0, 2, 1, 0 } }; // filter byte, then indices
    bool transparency = true;
    size_t keptBytes = 0; // 0: all
    bool presetDictionary = false; // flagged in the zlib header, which PNG does not allow
    size_t imageDataChunkSize = 0; // 0: the image data in one chunk
};

juce::MemoryBlock palettePng (const Fixture& fixture)
{
    juce::MemoryOutputStream header, palette, alphas, indices;
    // The width leaves out the filter byte that starts each row: 4 bytes make 3 pixels. At least
    // one row is needed.
    header.writeIntBigEndian ((int) fixture.rows.front().size() - 1);
    header.writeIntBigEndian ((int) fixture.rows.size());
    // In PNG's order: bit depth 8, colour type 3 for a palette, then the standard compression and
    // filter methods and no interlacing.
    for (const int field : { 8, 3, 0, 0, 0 })
        header.writeByte ((char) field);

    for (const juce::uint8 value : { 200, 40, 10, 30, 160, 90, 0, 0, 255 })
        palette.writeByte ((char) value);
    // One alpha for each of the three palette entries: opaque, half transparent and fully
    // transparent.
    for (const juce::uint8 value : { 255, 128, 0 })
        alphas.writeByte ((char) value);

    {
        // The compressor writes out its remaining data when destroyed, so the indices are complete
        // only after this scope.
        juce::GZIPCompressorOutputStream zlib (indices, 9);
        for (const auto& row : fixture.rows)
            zlib.write (row.data(), row.size());
    }

    auto imageData = indices.getMemoryBlock();
    // Bit 5 of the second zlib header byte announces a preset dictionary.
    if (fixture.presetDictionary)
        imageData[1] = (char) (imageData[1] | 0x20);

    juce::MemoryOutputStream png;
    const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    png.write (signature, sizeof (signature));
    writeChunk (png, "IHDR", header.getMemoryBlock());
    writeChunk (png, "PLTE", palette.getMemoryBlock());
    if (fixture.transparency)
        writeChunk (png, "tRNS", alphas.getMemoryBlock());
    const auto pieceSize = fixture.imageDataChunkSize > 0 ? fixture.imageDataChunkSize : imageData.getSize();
    // Each piece becomes a chunk with its own length and checksum, and the last takes what is
    // left: 10 bytes in pieces of 3 give 3, 3, 3 and 1.
    for (size_t at = 0; at < imageData.getSize(); at += pieceSize)
        writeChunk (png, "IDAT", { imageData.begin() + at, std::min (pieceSize, imageData.getSize() - at) });
    writeChunk (png, "IEND", {});

    auto block = png.getMemoryBlock();
    // Cut only after the whole file is built, so the chunks before the cut stay intact. With the
    // default palette and alphas, 80 bytes end three bytes into the image data.
    if (fixture.keptBytes > 0)
        block.setSize (fixture.keptBytes);
    return block;
}

// Also with the image data split over chunks of a few bytes, as PNG allows.
TEST (IndexedPngReader, ReadsThePaletteWithItsTransparencyPremultiplied)
{
    for (const size_t imageDataChunkSize : { size_t (0), size_t (3) })
    {
        Fixture fixture;
        fixture.imageDataChunkSize = imageDataChunkSize;
        const auto png = palettePng (fixture);
        const auto image = pixelsOf (readIndexedPng (png.getData(), png.getSize()));
        ASSERT_TRUE (samePixels (image, decodedByJuce (png.getData(), png.getSize()))) << imageDataChunkSize;

        // The first row uses indices 0, 1, 2, so it shows each palette entry once. For the half
        // transparent one only alpha is checked here, since premultiplying rounds its colour.
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (200, 40, 10));
        EXPECT_EQ (image.getPixelAt (1, 0).getAlpha(), 128);
        EXPECT_EQ (image.getPixelAt (2, 0).getAlpha(), 0);
        // The second row holds 2, 1, 0, so its last pixel is entry 0 again. This would fail if the
        // filter byte were counted as a pixel.
        EXPECT_EQ (image.getPixelAt (2, 1), juce::Colour (200, 40, 10));
    }
}

TEST (IndexedPngReader, DeclinesWhatItDoesNotHandle)
{
    struct Case
    {
        const char* name;
        Fixture fixture;
    };

    // The palette has entries 0 to 2, so index 3 is the first one out of range. The filtered row
    // differs only in its leading 1.
    const Case cases[] {
        { "a filtered row", { { { 0, 0, 1, 2 }, { 1, 2, 1, 0 } } } },
        { "an index beyond the palette", { { { 0, 0, 1, 2 }, { 0, 3, 1, 0 } } } },
        { "no transparency (JUCE gives an RGB image)", { { { 0, 0, 1, 2 }, { 0, 2, 1, 0 } }, false } },
        { "data cut short in the image data", { { { 0, 0, 1, 2 }, { 0, 2, 1, 0 } }, true, 80 } },
        { "only the signature", { { { 0, 0, 1, 2 } }, true, 8 } },
        { "a preset dictionary", { { { 0, 0, 1, 2 }, { 0, 2, 1, 0 } }, true, 0, true } },
    };

    for (const auto& [name, fixture] : cases)
    {
        const auto png = palettePng (fixture);
        EXPECT_FALSE (readIndexedPng (png.getData(), png.getSize()).isValid()) << name;
    }

    // The array is 14 bytes with its terminating zero, longer than the 8-byte signature, so it has
    // to be refused for its content and not its length.
    const char notAPng[] = "not a picture";
    EXPECT_FALSE (readIndexedPng (notAPng, sizeof (notAPng)).isValid());
}
} // namespace
