#include "widgets/ImageSet.h"

#include "widgets/Filmstrip.h"
#include "widgets/IndexedPngReader.h"

#include "BinaryData.h"

#include <system_error>
#include <thread>

namespace ostrane::gui::widgets
{
namespace
{
struct Picture
{
    const char* data;
    int size;
};

// The image cache's key for embedded data: its address, as JUCE keys the data it decodes itself.
juce::int64 cacheKeyOf (const Picture& picture)
{
    return (juce::int64) (juce::pointer_sized_int) picture.data;
}

// The filmstrips by the palette reader, the other pictures by JUCE's PNG reader. Every picture is
// a PNG: asking JUCE to guess the format would link in its JPEG and GIF readers, and with them a
// JPEG library whose name differs between distributions.
juce::Image decode (const Picture& picture)
{
    if (auto image = readIndexedPng (picture.data, (size_t) picture.size, framesPerStrip); image.isValid())
        return image;
    juce::MemoryInputStream stream (picture.data, (size_t) picture.size, false);
    return juce::PNGImageFormat().decodeImage (stream);
}

// A picture from the image cache, decoded on its first use.
juce::Image load (const Picture& picture)
{
    if (auto cached = juce::ImageCache::getFromHashCode (cacheKeyOf (picture)); cached.isValid())
        return cached;

    auto image = decode (picture);
    juce::ImageCache::addImageToCache (image, cacheKeyOf (picture));
    return image;
}

// The first set of a session inflates some 105 MB: the filmstrips' palette indices (kept as
// some 20 MB of first frames and differences) and the background's 32-bit pixels. Two threads
// shorten the time the editor takes to open by nearly half on a two-core machine. The rest of the
// set, and every later set, comes straight from the cache.
void decodeLargePicturesOnTwoThreads()
{
    // The helper thread decodes the first four, this one the last four: about 190 and 200 ms of
    // decoding on this machine. The background (through JUCE's PNG reader) and the Ignite strip
    // (the most compressed data) are the two largest and go to different threads.
    const Picture pictures[] {
        { BinaryData::Ignite_Knob_128_png, BinaryData::Ignite_Knob_128_pngSize },
        { BinaryData::Input_Fader_128_png, BinaryData::Input_Fader_128_pngSize },
        { BinaryData::Air_Knib_128_png, BinaryData::Air_Knib_128_pngSize },
        { BinaryData::Heat_Knob_128_png, BinaryData::Heat_Knob_128_pngSize },
        { BinaryData::BackgroundFinal_png, BinaryData::BackgroundFinal_pngSize },
        { BinaryData::Fader_Output_128_png, BinaryData::Fader_Output_128_pngSize },
        { BinaryData::Weight_Knob_128_png, BinaryData::Weight_Knob_128_pngSize },
        { BinaryData::Punch_Knob_128_png, BinaryData::Punch_Knob_128_pngSize },
    };
    constexpr size_t firstOnThisThread = 4;

    juce::Image images[std::size (pictures)];
    const auto decodeRange = [&] (size_t begin, size_t end)
    {
        for (size_t i = begin; i < end; ++i)
            images[i] = decode (pictures[i]);
    };

    std::thread helper;
    try
    {
        helper = std::thread (decodeRange, 0, firstOnThisThread);
    }
    catch (const std::system_error&)
    {
        decodeRange (0, firstOnThisThread); // no thread to be had: decode it all here
    }

    decodeRange (firstOnThisThread, std::size (pictures));
    if (helper.joinable())
        helper.join();

    // Into the cache from this thread only: JUCE's cache is not safe to fill from two at once.
    for (size_t i = 0; i < std::size (pictures); ++i)
        juce::ImageCache::addImageToCache (images[i], cacheKeyOf (pictures[i]));
}

// The background, once it and the filmstrips are in the cache.
juce::Image backgroundAfterFilmstrips()
{
    const Picture aStrip { BinaryData::Input_Fader_128_png, BinaryData::Input_Fader_128_pngSize };
    if (! juce::ImageCache::getFromHashCode (cacheKeyOf (aStrip)).isValid())
        decodeLargePicturesOnTwoThreads();

    return load ({ BinaryData::BackgroundFinal_png, BinaryData::BackgroundFinal_pngSize });
}
} // namespace

ImageSet::ImageSet()
    : background (backgroundAfterFilmstrips()),
      weightKnob (load ({ BinaryData::Weight_Knob_128_png, BinaryData::Weight_Knob_128_pngSize })),
      airKnob (load ({ BinaryData::Air_Knib_128_png, BinaryData::Air_Knib_128_pngSize })),
      heatKnob (load ({ BinaryData::Heat_Knob_128_png, BinaryData::Heat_Knob_128_pngSize })),
      punchKnob (load ({ BinaryData::Punch_Knob_128_png, BinaryData::Punch_Knob_128_pngSize })),
      igniteKnob (load ({ BinaryData::Ignite_Knob_128_png, BinaryData::Ignite_Knob_128_pngSize })),
      inputFader (load ({ BinaryData::Input_Fader_128_png, BinaryData::Input_Fader_128_pngSize })),
      outputFader (load ({ BinaryData::Fader_Output_128_png, BinaryData::Fader_Output_128_pngSize })),
      meterBar (load ({ BinaryData::barnew_png, BinaryData::barnew_pngSize })),
      undoButton (load ({ BinaryData::Back_png, BinaryData::Back_pngSize })),
      deleteButton (load ({ BinaryData::Delete_png, BinaryData::Delete_pngSize })),
      loadButton (load ({ BinaryData::Load_png, BinaryData::Load_pngSize })),
      saveButton (load ({ BinaryData::Save_png, BinaryData::Save_pngSize })),
      bypassButton (load ({ BinaryData::bypass_png, BinaryData::bypass_pngSize }))
{
}
} // namespace ostrane::gui::widgets
