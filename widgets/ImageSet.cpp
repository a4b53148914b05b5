#include "widgets/ImageSet.h"

#include "widgets/Filmstrip.h"
#include "widgets/PngReader.h"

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

// The filmstrips by the palette reader, the other pictures by our true-colour reader, and anything
// either does not take by JUCE's PNG reader. Every picture is a PNG: asking JUCE to guess the
// format would link in its JPEG and GIF readers, and with them a JPEG library whose name differs
// between distributions.
juce::Image decode (const Picture& picture)
{
    if (auto image = readIndexedPng (picture.data, (size_t) picture.size, framesPerStrip); image.isValid())
        return image;
    if (auto image = readTrueColourPng (picture.data, (size_t) picture.size); image.isValid())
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

const Picture backgroundPicture { BinaryData::BackgroundFinal_png, BinaryData::BackgroundFinal_pngSize };

// The background as a helper thread decodes it while the first editor of a session is built.
// Only the message thread starts and takes it, and puts it in the image cache (which is not safe
// to fill from two threads at once); a helper still running when the module goes is waited for.
class BackgroundDecoder
{
public:
    ~BackgroundDecoder() { finish(); }

    void start()
    {
        if (helper.joinable())
            return;

        try
        {
            helper = std::thread ([this] { decoded = decode (backgroundPicture); });
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the background is decoded when it is first asked for.
        }
    }

    // The background, from the helper if it ran, or else decoded now; from the cache if there.
    juce::Image take()
    {
        finish();
        if (decoded.isValid())
        {
            juce::ImageCache::addImageToCache (decoded, cacheKeyOf (backgroundPicture));
            decoded = {};
        }
        return load (backgroundPicture);
    }

private:
    void finish()
    {
        if (helper.joinable())
            helper.join();
    }

    std::thread helper;
    juce::Image decoded;
};

BackgroundDecoder& backgroundDecoder()
{
    static BackgroundDecoder decoder;
    return decoder;
}

// The first set of a session inflates the background's 11 MB of 32-bit pixels on a helper
// thread while the editor is built, until it is first drawn, and meanwhile here the first frame
// of each filmstrip (their other frames wait until they are drawn). Later sets find them in the
// cache.
void startDecodingBackground()
{
    if (! juce::ImageCache::getFromHashCode (cacheKeyOf (backgroundPicture)).isValid())
        backgroundDecoder().start();
}
} // namespace

const juce::Image& ImageSet::getBackground() const
{
    if (! background.isValid())
        background = backgroundDecoder().take();
    return background;
}

ImageSet::ImageSet()
{
    startDecodingBackground();

    weightKnob = load ({ BinaryData::Weight_Knob_128_png, BinaryData::Weight_Knob_128_pngSize });
    airKnob = load ({ BinaryData::Air_Knib_128_png, BinaryData::Air_Knib_128_pngSize });
    heatKnob = load ({ BinaryData::Heat_Knob_128_png, BinaryData::Heat_Knob_128_pngSize });
    punchKnob = load ({ BinaryData::Punch_Knob_128_png, BinaryData::Punch_Knob_128_pngSize });
    igniteKnob = load ({ BinaryData::Ignite_Knob_128_png, BinaryData::Ignite_Knob_128_pngSize });
    inputFader = load ({ BinaryData::Input_Fader_128_png, BinaryData::Input_Fader_128_pngSize });
    outputFader = load ({ BinaryData::Fader_Output_128_png, BinaryData::Fader_Output_128_pngSize });
    meterBar = load ({ BinaryData::barnew_png, BinaryData::barnew_pngSize });
    undoButton = load ({ BinaryData::Back_png, BinaryData::Back_pngSize });
    deleteButton = load ({ BinaryData::Delete_png, BinaryData::Delete_pngSize });
    loadButton = load ({ BinaryData::Load_png, BinaryData::Load_pngSize });
    saveButton = load ({ BinaryData::Save_png, BinaryData::Save_pngSize });
    bypassButton = load ({ BinaryData::bypass_png, BinaryData::bypass_pngSize });
}

} // namespace ostrane::gui::widgets
