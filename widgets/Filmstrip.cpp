#include "widgets/Filmstrip.h"

namespace ostrane::gui::widgets
{
Filmstrip::Filmstrip (juce::Image strip)
    : image (std::move (strip)),
      frameHeight (image.isValid() ? image.getHeight() / numFrames : 0)
{
}

void Filmstrip::drawFrame (juce::Graphics& g, int width, int height, float proportion) const
{
    const auto frame = juce::roundToInt ((float) (numFrames - 1) * proportion);
    const auto picture = image.getClippedImage ({ 0, frameHeight * frame, image.getWidth(), frameHeight });
    if (picture.isValid())
        g.drawImage (picture, { 0.0f, 0.0f, (float) width, (float) height }, juce::RectanglePlacement::stretchToFit);
}
} // namespace ostrane::gui::widgets
