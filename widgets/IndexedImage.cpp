#include "widgets/IndexedImage.h"

namespace ostrane::gui::widgets
{
namespace
{
const juce::Identifier paletteProperty ("palette");
} // namespace

juce::Image makeIndexedImage (int width, int height, const Palette& palette)
{
    juce::Image image (juce::Image::SingleChannel, width, height, false);
    image.getProperties()->set (paletteProperty, juce::var (palette.data(), sizeof (Palette)));
    return image;
}

const Palette* paletteOf (const juce::Image& image)
{
    if (image.getFormat() != juce::Image::SingleChannel)
        return nullptr;

    const auto* block = image.getProperties()->getVarPointer (paletteProperty);
    const auto* bytes = block != nullptr ? block->getBinaryData() : nullptr;
    return bytes != nullptr && bytes->getSize() == sizeof (Palette) ? static_cast<const Palette*> (bytes->getData()) : nullptr;
}

void writePixels (const juce::Image& indexed, juce::Rectangle<int> area, juce::Image& pixels)
{
    const auto* palette = paletteOf (indexed);
    jassert (palette != nullptr && pixels.getFormat() == juce::Image::ARGB && pixels.getBounds() == area.withZeroOrigin());

    const juce::Image::BitmapData indices (indexed, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    const juce::Image::BitmapData out (pixels, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* from = indices.getLinePointer (y);
        auto* to = reinterpret_cast<juce::PixelARGB*> (out.getLinePointer (y));
        for (int x = 0; x < area.getWidth(); ++x)
            to[x] = (*palette)[from[x]];
    }
}
} // namespace ostrane::gui::widgets
