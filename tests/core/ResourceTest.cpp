/*
 * Checks the files compiled into the binary and the image formats that can read them. The first
 * two tests pin the resource tables and the lookup by name, which gives a pointer and writes the
 * size through its second argument. The third reads picture sizes straight from the embedded
 * bytes, and the last passes small images through JUCE's image formats in memory. A renamed, added
 * or resized file therefore has to be changed here as well.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>

TEST (Resources, TablesListTheTwentySevenFilesInOrder)
{
    // Each row pairs the resource name with the file name it comes from. Spaces and dots become
    // underscores and a hyphen is dropped: HOT AIR.xml gives HOT_AIR_xml, bar-new.png gives
    // barnew_png. Fonts come first, then pictures, then presets, with capitals before small
    // letters inside each group.
    const char* const expected[][2] {
        { "JetBrainsMonoBold_ttf", "JetBrainsMono-Bold.ttf" },
        { "JetBrainsMonoItalic_ttf", "JetBrainsMono-Italic.ttf" },
        { "JetBrainsMonoLight_ttf", "JetBrainsMono-Light.ttf" },
        { "Air_Knib_128_png", "Air_Knib_128.png" },
        { "Back_png", "Back.png" },
        { "BackgroundFinal_png", "BackgroundFinal.png" },
        { "Delete_png", "Delete.png" },
        { "Fader_Output_128_png", "Fader_Output_128.png" },
        { "Heat_Knob_128_png", "Heat_Knob_128.png" },
        { "Ignite_Knob_128_png", "Ignite_Knob_128.png" },
        { "Input_Fader_128_png", "Input_Fader_128.png" },
        { "Load_png", "Load.png" },
        { "Punch_Knob_128_png", "Punch_Knob_128.png" },
        { "Save_png", "Save.png" },
        { "Weight_Knob_128_png", "Weight_Knob_128.png" },
        { "barnew_png", "bar-new.png" },
        { "bypass_png", "bypass.png" },
        { "BOOST_DETAILS_xml", "BOOST DETAILS.xml" },
        { "CLEAN_BOOST_xml", "CLEAN BOOST.xml" },
        { "HOT_AIR_xml", "HOT AIR.xml" },
        { "HOT_TAPE_xml", "HOT TAPE.xml" },
        { "MAGIC_TOUCH_xml", "MAGIC TOUCH.xml" },
        { "MIX_FINISHER_xml", "MIX FINISHER.xml" },
        { "PUNCHY_DRUMS_xml", "PUNCHY DRUMS.xml" },
        { "PUNCHY_SNARE_xml", "PUNCHY SNARE.xml" },
        { "TAPE_SMILE_xml", "TAPE SMILE.xml" },
        { "WARM_MASTER_xml", "WARM MASTER.xml" },
    };
    // Fatal on a mismatch, because the loop below indexes both tables up to 26.
    ASSERT_EQ (BinaryData::namedResourceListSize, 27);
    for (int i = 0; i < 27; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], expected[i][0]);
        EXPECT_STREQ (BinaryData::originalFilenames[i], expected[i][1]);
        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (expected[i][0], size), nullptr);
        EXPECT_GT (size, 0);
    }
}

TEST (Resources, LookUpIsByExactResourceName)
{
    int size = -1;
    const auto* hotAir = BinaryData::getNamedResource ("HOT_AIR_xml", size);
    ASSERT_NE (hotAir, nullptr);
    // The exact byte count and the CRLF line ends in the expected start make a converted line
    // ending show up as a failure.
    EXPECT_EQ (size, 335);
    EXPECT_TRUE (juce::String::fromUTF8 (hotAir, size).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZEPHIN>\r\n"));

    // Near misses: the original file name, the wrong case, an empty name and a name one letter
    // short.
    for (const char* name : { "HOT AIR.xml", "hot_air_xml", "", "HOT_AIR_xm" })
    {
        // Starting from -1 proves that a failed lookup writes 0 itself, rather than leaving the
        // caller's value.
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }
    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (Resources, PicturesHaveTheirSizesAndFilmstripsHold128Frames)
{
    // The frames of a strip are stacked vertically, so the height is a multiple of their number:
    // 24064 / 128 gives 188 rows a frame for Air. Single pictures have 1 frame.
    struct Picture { const char* name; int width, height, frames; };
    const Picture pictures[] {
        { "BackgroundFinal_png", 2048, 1343, 1 },
        { "Air_Knib_128_png", 188, 24064, 128 },   { "Weight_Knob_128_png", 190, 24576, 128 },
        { "Heat_Knob_128_png", 155, 19968, 128 },  { "Punch_Knob_128_png", 153, 19968, 128 },
        { "Ignite_Knob_128_png", 392, 50944, 128 }, { "Input_Fader_128_png", 225, 126208, 128 },
        { "Fader_Output_128_png", 234, 124416, 128 }, { "barnew_png", 18, 967, 1 },
        { "Back_png", 84, 84, 1 }, { "Delete_png", 84, 84, 1 }, { "Load_png", 84, 84, 1 },
        { "Save_png", 84, 84, 1 }, { "bypass_png", 43, 43, 1 },
    };
    for (const auto& picture : pictures)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (picture.name, size);
        ASSERT_NE (data, nullptr) << picture.name;
        // Reading the PNG header is enough to know the pixel size.
        juce::MemoryInputStream stream (data, (size_t) size, false);
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.canUnderstand (stream)) << picture.name;
        // A PNG file starts with an 8-byte signature, then the length and type of its header
        // chunk, 4 bytes each. The width follows at byte 16 and the height at byte 20, both
        // big-endian.
        const auto* bytes = reinterpret_cast<const uint8_t*> (data);
        const auto width = (int) juce::ByteOrder::bigEndianInt (bytes + 16);
        const auto height = (int) juce::ByteOrder::bigEndianInt (bytes + 20);
        EXPECT_EQ (width, picture.width) << picture.name;
        EXPECT_EQ (height, picture.height) << picture.name;
        EXPECT_EQ (height % picture.frames, 0) << picture.name;
    }
}

// The library carries no JPEG codec (plugin/NoJpegCodec.c): a JPEG image decodes as an
// invalid image and writing one ends without a byte, while PNG images, ours, are unaffected.
TEST (Resources, JpegImagesAreRefusedAndPngImagesRead)
{
    const unsigned char jpegStart[] { 0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01,
                                      0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xd9 };
    EXPECT_FALSE (juce::ImageFileFormat::loadFrom (jpegStart, sizeof jpegStart).isValid());

    const juce::Image picture (juce::Image::ARGB, 8, 4, true);
    juce::MemoryOutputStream jpeg, png;
    juce::JPEGImageFormat().writeImageToStream (picture, jpeg);
    EXPECT_EQ (jpeg.getDataSize(), 0u);

    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));
    // The format is found from the data itself, as no file name is given. Only the bounds, 8 by 4,
    // are compared.
    const auto decoded = juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
    EXPECT_EQ (decoded.getBounds(), picture.getBounds());
}
