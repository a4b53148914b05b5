// The palette reader that decodes the filmstrips must keep exactly the pixels JUCE's PNG reader
// gives, at one byte a pixel, and decline (an invalid image, so that JUCE reads the data instead)
// every form it does not handle.
#include <gtest/gtest.h>

#include "SamePixels.h"
#include "widgets/IndexedImage.h"
#include "widgets/PngReader.h"

#include "BinaryData.h"

#include <algorithm>
#include <cstring>

namespace
{
using ostrane::gui::widgets::readIndexedPng;

// The 32-bit pixels of a whole indexed strip, its frames one under another; invalid for any
// other image.
juce::Image pixelsOf (const juce::Image& strip)
{
    const auto frames = ostrane::gui::widgets::framesIn (strip);
    if (frames == 0)
        return {};

    const auto width = strip.getWidth(), frameHeight = strip.getHeight();
    juce::Image pixels (juce::Image::ARGB, width, frameHeight * frames, false);
    juce::Image frame (juce::Image::ARGB, width, frameHeight, false);
    for (int k = 0; k < frames; ++k)
    {
        ostrane::gui::widgets::writeFramePixels (strip, k, frame);
        const juce::Image::BitmapData from (frame, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (pixels, 0, k * frameHeight, width, frameHeight, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < frameHeight; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) width * sizeof (juce::PixelARGB));
    }
    return pixels;
}

juce::Image decodedByJuce (const void* data, size_t size)
{
    return juce::ImageFileFormat::loadFrom (data, size);
}

TEST (PngReader, ReadsEveryFilmstripToJucesPixelsAndDeclinesTheOtherPictures)
{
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

        const auto image = readIndexedPng (data, (size_t) size, 128);
        ASSERT_EQ (image.isValid(), isStrip) << name;
        if (isStrip)
        {
            EXPECT_EQ (image.getFormat(), juce::Image::SingleChannel) << name;
            EXPECT_EQ (ostrane::gui::widgets::framesIn (image), 128) << name;

            // Only the first frame is inflated until others are drawn; drawing one inflates one.
            EXPECT_EQ (ostrane::gui::widgets::framesInflated (image), 1) << name;
            juce::Image frame (juce::Image::ARGB, image.getWidth(), image.getHeight(), false);
            ostrane::gui::widgets::writeFramePixels (image, 77, frame);
            EXPECT_EQ (ostrane::gui::widgets::framesInflated (image), 2) << name;

            EXPECT_TRUE (samePixels (pixelsOf (image), decodedByJuce (data, (size_t) size))) << name;
            EXPECT_EQ (ostrane::gui::widgets::framesInflated (image), 128) << name;
        }
        else
        {
            // The other pictures are true colour (the opaque background without alpha): the
            // reader of those gives JUCE's image.
            const auto decoded = ostrane::gui::widgets::readTrueColourPng (data, (size_t) size);
            const auto byJuce = decodedByJuce (data, (size_t) size);
            ASSERT_TRUE (decoded.isValid()) << name;
            EXPECT_EQ (decoded.getFormat(), byJuce.getFormat()) << name;
            EXPECT_TRUE (samePixels (decoded, byJuce)) << name;
        }
    }
}

// A strip's frame whose data is damaged, once it is drawn, shows the first frame; the frames
// around it are as they were. Damaged frame offsets make no strip at all, and the true-colour reader
// declines the palette strips.
TEST (PngReader, ADamagedFrameOfAStripShowsTheFirstFrameAndBadOffsetsNoStrip)
{
    int size = 0;
    const auto* original = BinaryData::getNamedResource ("Heat_Knob_128_png", size);
    ASSERT_NE (original, nullptr);
    EXPECT_FALSE (ostrane::gui::widgets::readTrueColourPng (original, (size_t) size).isValid());

    const auto good = readIndexedPng (original, (size_t) size, 128);
    const auto goodPixels = pixelsOf (good);

    // The offsets chunk: its body lists where each frame starts in the image data, which follows.
    juce::MemoryBlock damaged (original, (size_t) size);
    auto* bytes = static_cast<juce::uint8*> (damaged.getData());
    const auto findChunk = [&] (const char* type) { return std::search (bytes, bytes + size, type, type + 4); };
    const auto* frameTable = findChunk ("frAM");
    ASSERT_NE (frameTable, bytes + size);
    const auto offsetOf = [&] (int frame)
    {
        const auto* at = frameTable + 4 + 4 * frame;
        return (size_t) at[0] << 24 | (size_t) at[1] << 16 | (size_t) at[2] << 8 | at[3];
    };
    const auto* imageData = findChunk ("IDAT") + 4;
    const auto frame5 = (size_t) (imageData - bytes) + offsetOf (5);
    for (auto i = frame5; i < frame5 + 64; ++i)
        bytes[i] = 0xff;

    const auto strip = readIndexedPng (damaged.getData(), damaged.getSize(), 128);
    ASSERT_TRUE (strip.isValid());
    const auto width = strip.getWidth(), frameHeight = strip.getHeight();
    const auto framePixels = [&] (const juce::Image& image, int k) { return image.getClippedImage ({ 0, k * frameHeight, width, frameHeight }); };
    const auto pixels = pixelsOf (strip);
    EXPECT_TRUE (samePixels (framePixels (pixels, 5), framePixels (goodPixels, 0)));
    for (const int k : { 0, 4, 6, 127 })
        EXPECT_TRUE (samePixels (framePixels (pixels, k), framePixels (goodPixels, k))) << k;

    // Offsets out of order, or past the data.
    for (const auto value : { 0u, 0xffffffffu })
    {
        juce::MemoryBlock badOffsets (original, (size_t) size);
        auto* b = static_cast<juce::uint8*> (badOffsets.getData());
        auto* entry = b + (frameTable - bytes) + 4 + 4 * 9;
        for (int i = 0; i < 4; ++i)
            entry[i] = (juce::uint8) (value >> (24 - 8 * i));
        EXPECT_FALSE (readIndexedPng (badOffsets.getData(), badOffsets.getSize(), 128).isValid()) << value;
    }
}

//==============================================================================
// A small palette PNG built chunk by chunk, with correct checksums so that JUCE reads it too.
juce::uint32 crc32 (const juce::uint8* bytes, size_t size, juce::uint32 crc = 0xffffffffu)
{
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void writeChunk (juce::MemoryOutputStream& out, const char* type, const juce::MemoryBlock& body)
{
    juce::MemoryOutputStream typeAndBody;
    typeAndBody.write (type, 4);
    typeAndBody.write (body.getData(), body.getSize());

    out.writeIntBigEndian ((int) body.getSize());
    out.write (typeAndBody.getData(), typeAndBody.getDataSize());
    const auto* bytes = static_cast<const juce::uint8*> (typeAndBody.getData());
    out.writeIntBigEndian ((int) (crc32 (bytes, typeAndBody.getDataSize()) ^ 0xffffffffu));
}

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
    header.writeIntBigEndian ((int) fixture.rows.front().size() - 1);
    header.writeIntBigEndian ((int) fixture.rows.size());
    for (const int field : { 8, 3, 0, 0, 0 })
        header.writeByte ((char) field);

    for (const int value : { 200, 40, 10, 30, 160, 90, 0, 0, 255 })
        palette.writeByte ((char) value);
    for (const int value : { 255, 128, 0 })
        alphas.writeByte ((char) value);

    {
        juce::GZIPCompressorOutputStream zlib (indices, 9);
        for (const auto& row : fixture.rows)
            zlib.write (row.data(), row.size());
    }

    auto imageData = indices.getMemoryBlock();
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
    for (size_t at = 0; at < imageData.getSize(); at += pieceSize)
        writeChunk (png, "IDAT", { imageData.begin() + at, std::min (pieceSize, imageData.getSize() - at) });
    writeChunk (png, "IEND", {});

    auto block = png.getMemoryBlock();
    if (fixture.keptBytes > 0)
        block.setSize (fixture.keptBytes);
    return block;
}

// Also with the image data split over chunks of a few bytes, as PNG allows. Each row is a frame.
TEST (PngReader, ReadsThePaletteWithItsTransparencyPremultiplied)
{
    for (const size_t imageDataChunkSize : { size_t (0), size_t (3) })
    {
        Fixture fixture;
        fixture.imageDataChunkSize = imageDataChunkSize;
        const auto png = palettePng (fixture);
        const auto image = pixelsOf (readIndexedPng (png.getData(), png.getSize(), 2));
        ASSERT_TRUE (samePixels (image, decodedByJuce (png.getData(), png.getSize()))) << imageDataChunkSize;

        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (200, 40, 10));
        EXPECT_EQ (image.getPixelAt (1, 0).getAlpha(), 128);
        EXPECT_EQ (image.getPixelAt (2, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (2, 1), juce::Colour (200, 40, 10));
    }
}

TEST (PngReader, DeclinesWhatItDoesNotHandle)
{
    struct Case
    {
        const char* name;
        Fixture fixture;
    };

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
        EXPECT_FALSE (readIndexedPng (png.getData(), png.getSize(), 2).isValid()) << name;
    }

    const auto twoRows = palettePng ({});
    EXPECT_TRUE (readIndexedPng (twoRows.getData(), twoRows.getSize(), 2).isValid());
    EXPECT_FALSE (readIndexedPng (twoRows.getData(), twoRows.getSize(), 3).isValid()) << "not a whole number of frames";
    EXPECT_FALSE (readIndexedPng (twoRows.getData(), twoRows.getSize(), 0).isValid()) << "no frames";

    const char notAPng[] = "not a picture";
    EXPECT_FALSE (readIndexedPng (notAPng, sizeof (notAPng), 1).isValid());
}
} // namespace

//==============================================================================
// A strip keeps the first frame whole and the others as runs where they differ from it: every
// frame must come back exactly, whatever the widths, the density of the differences and the
// gaps between them (runs take in short gaps of equal pixels), drawn afresh or over the frame
// drawn before.
TEST (IndexedStrip, EveryFrameComesBackFromItsDifferences)
{
    using namespace ostrane::gui::widgets;

    Palette palette {};
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i].setARGB ((juce::uint8) (255 - i), (juce::uint8) i, (juce::uint8) (i * 7), (juce::uint8) (i * 13));

    juce::Random random (42);
    for (const int width : { 1, 7, 8, 9, 33, 100 })
    {
        for (const int frameHeight : { 1, 3 })
        {
            // Frame 0 random; then frames equal to it, changed with growing density, changed at
            // regular gaps of 7, 8 and 9 pixels, and changed everywhere.
            const int numFrames = 8;
            std::vector<std::vector<juce::uint8>> rows ((size_t) (numFrames * frameHeight), std::vector<juce::uint8> ((size_t) width));
            for (int y = 0; y < frameHeight; ++y)
                for (auto& index : rows[(size_t) y])
                    index = (juce::uint8) random.nextInt (256);

            for (int k = 1; k < numFrames; ++k)
            {
                for (int y = 0; y < frameHeight; ++y)
                {
                    auto& row = rows[(size_t) (k * frameHeight + y)];
                    row = rows[(size_t) y];
                    for (int x = 0; x < width; ++x)
                    {
                        const bool change = k == 1 ? false
                                          : k == 2 ? random.nextFloat() < 0.02f
                                          : k == 3 ? random.nextFloat() < 0.5f
                                          : k < 7  ? x % (k + 3) == 0 // gaps of 7, 8 and 9 equal pixels
                                                   : true;
                        if (change)
                            row[(size_t) x] = (juce::uint8) (row[(size_t) x] + 1 + random.nextInt (255));
                    }
                }
            }

            IndexedStripBuilder builder (width, frameHeight, numFrames, palette);
            for (size_t y = 0; y + 1 < rows.size(); ++y)
                builder.addRow (rows[y].data());
            EXPECT_FALSE (builder.build().isValid()) << "a row short";
            builder.addRow (rows.back().data());

            const auto strip = builder.build();
            ASSERT_EQ (framesIn (strip), numFrames);
            ASSERT_EQ (strip.getBounds(), juce::Rectangle<int> (width, frameHeight));
            const auto pixels = pixelsOf (strip);
            const juce::Image::BitmapData written (pixels, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < pixels.getHeight(); ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ (reinterpret_cast<const juce::PixelARGB*> (written.getPixelPointer (x, y))->getNativeARGB(),
                               palette[rows[(size_t) y][(size_t) x]].getNativeARGB())
                        << width << " x " << frameHeight << ", row " << y << ", column " << x;

            // Moving from the frame held to another writes only where the two differ.
            juce::Image moving (juce::Image::ARGB, width, frameHeight, false), fresh (moving.createCopy());
            int held = -1;
            for (const int frame : { 0, 3, 7, 1, 1, 5, 0, 6, 2, 4 })
            {
                writeFramePixels (strip, frame, moving, held);
                writeFramePixels (strip, frame, fresh);
                held = frame;
                for (int y = 0; y < frameHeight; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ (moving.getPixelAt (x, y), fresh.getPixelAt (x, y)) << width << " x " << frameHeight << ", frame " << frame;
            }
        }
    }
}
