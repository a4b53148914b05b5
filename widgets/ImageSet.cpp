#include "widgets/ImageSet.h"

#include "widgets/IndexedPngReader.h"

#include "BinaryData.h"

#include <system_error>
#include <thread>

namespace ostrane::gui::widgets
{
namespace
{
// The image cache's key for embedded data: its address, as JUCE keys the data it decodes itself.
juce::int64 cacheKeyOf (const char* data)
{
    return (juce::int64) (juce::pointer_sized_int) data;
}

// A picture from the image cache, decoded on its first use: the filmstrips by the palette reader,
// the other pictures by JUCE.
juce::Image load (const char* data, int size)
{
    if (auto cached = juce::ImageCache::getFromHashCode (cacheKeyOf (data)); cached.isValid())
        return cached;

    auto image = readIndexedPng (data, (size_t) size);
    if (! image.isValid())
        return juce::ImageCache::getFromMemory (data, size);

    juce::ImageCache::addImageToCache (image, cacheKeyOf (data));
    return image;
}

// The first set of a session decodes 382 MB of pixels, nearly all of them in the filmstrips and
// the background; two threads shorten the time the editor takes to open by about two fifths
// on a two-core machine. The rest of the set, and every later set, comes straight from the cache.
void decodeLargePicturesOnTwoThreads()
{
    const auto decodeOneHalf = [] (bool first)
    {
        // The two largest strips go to different threads; the halves take about equally long.
        if (first)
        {
            load (BinaryData::Fader_Output_128_png, BinaryData::Fader_Output_128_pngSize);
            load (BinaryData::Weight_Knob_128_png, BinaryData::Weight_Knob_128_pngSize);
            load (BinaryData::Air_Knib_128_png, BinaryData::Air_Knib_128_pngSize);
            load (BinaryData::Heat_Knob_128_png, BinaryData::Heat_Knob_128_pngSize);
            load (BinaryData::Punch_Knob_128_png, BinaryData::Punch_Knob_128_pngSize);
            load (BinaryData::BackgroundFinal_png, BinaryData::BackgroundFinal_pngSize);
        }
        else
        {
            load (BinaryData::Input_Fader_128_png, BinaryData::Input_Fader_128_pngSize);
            load (BinaryData::Ignite_Knob_128_png, BinaryData::Ignite_Knob_128_pngSize);
        }
    };

    std::thread helper;
    try
    {
        helper = std::thread (decodeOneHalf, true);
    }
    catch (const std::system_error&)
    {
        decodeOneHalf (true); // no thread to be had: decode it all here
    }

    decodeOneHalf (false);
    if (helper.joinable())
        helper.join();
}

// The background, once it and the filmstrips are in the cache.
juce::Image backgroundAfterFilmstrips()
{
    if (! juce::ImageCache::getFromHashCode (cacheKeyOf (BinaryData::Input_Fader_128_png)).isValid())
        decodeLargePicturesOnTwoThreads();

    return load (BinaryData::BackgroundFinal_png, BinaryData::BackgroundFinal_pngSize);
}
} // namespace

ImageSet::ImageSet()
    : background (backgroundAfterFilmstrips()),
      weightKnob (load (BinaryData::Weight_Knob_128_png, BinaryData::Weight_Knob_128_pngSize)),
      airKnob (load (BinaryData::Air_Knib_128_png, BinaryData::Air_Knib_128_pngSize)),
      heatKnob (load (BinaryData::Heat_Knob_128_png, BinaryData::Heat_Knob_128_pngSize)),
      punchKnob (load (BinaryData::Punch_Knob_128_png, BinaryData::Punch_Knob_128_pngSize)),
      igniteKnob (load (BinaryData::Ignite_Knob_128_png, BinaryData::Ignite_Knob_128_pngSize)),
      inputFader (load (BinaryData::Input_Fader_128_png, BinaryData::Input_Fader_128_pngSize)),
      outputFader (load (BinaryData::Fader_Output_128_png, BinaryData::Fader_Output_128_pngSize)),
      meterBar (load (BinaryData::barnew_png, BinaryData::barnew_pngSize)),
      undoButton (load (BinaryData::Back_png, BinaryData::Back_pngSize)),
      deleteButton (load (BinaryData::Delete_png, BinaryData::Delete_pngSize)),
      loadButton (load (BinaryData::Load_png, BinaryData::Load_pngSize)),
      saveButton (load (BinaryData::Save_png, BinaryData::Save_pngSize)),
      bypassButton (load (BinaryData::bypass_png, BinaryData::bypass_pngSize))
{
}
} // namespace ostrane::gui::widgets
