#include "widgets/Filmstrip.h"

#include "widgets/IndexedImage.h"

namespace ostrane::gui::widgets
{
Filmstrip::Filmstrip (juce::Image strip)
    : image (std::move (strip)),
      frameHeight (image.isValid() ? image.getHeight() / numFrames : 0)
{
}

void Filmstrip::drawFrame (juce::Graphics& g, int width, int height, float proportion)
{
    const auto frame = juce::roundToInt ((float) (numFrames - 1) * proportion);
    const auto area = juce::Rectangle<int> (0, frameHeight * frame, image.getWidth(), frameHeight).getIntersection (image.getBounds());
    if (area.isEmpty())
        return;

    const auto picture = paletteOf (image) != nullptr ? pixelsOf (frame, area) : image.getClippedImage (area);
    g.drawImage (picture, { 0.0f, 0.0f, (float) width, (float) height }, juce::RectanglePlacement::stretchToFit);
}

juce::Image Filmstrip::pixelsOf (int frame, juce::Rectangle<int> area)
{
    if (frame != frameInPixels)
    {
        if (framePixels.getBounds() != area.withZeroOrigin())
            framePixels = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);

        framePixels.duplicateIfShared(); // a copied strip must not rewrite its original's frame
        writePixels (image, area, framePixels);
        frameInPixels = frame;
    }

    return framePixels;
}
} // namespace ostrane::gui::widgets
