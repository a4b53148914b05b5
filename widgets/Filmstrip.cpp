/*
 * Draws a control's position as one frame of a strip. The constructor settles whether the strip is
 * indexed, which decides how drawFrame gets its picture. Indexed frames go through pixelsOf, which
 * converts only when the frame changes.
 */
#include "widgets/Filmstrip.h"

#include "widgets/IndexedImage.h"

namespace ostrane::gui::widgets
{
Filmstrip::Filmstrip (juce::Image strip)
    : image (std::move (strip))
{
    const auto framesOfIndexedStrip = framesIn (image);
    indexed = framesOfIndexedStrip > 0;
    numFrames = indexed ? framesOfIndexedStrip : framesPerStrip;
    // A plain strip less than 128 pixels high gives 0 here, and drawFrame then draws nothing.
    frameHeight = indexed ? image.getHeight() : image.getHeight() / numFrames;
}

void Filmstrip::drawFrame (juce::Graphics& g, int width, int height, float proportion)
{
    // With 128 frames, 0.25 gives 31.75, so frame 32.
    const auto frame = juce::roundToInt ((float) (numFrames - 1) * proportion);
    if (frame < 0 || frame >= numFrames || frameHeight == 0)
        return;

    const auto picture = indexed ? pixelsOf (frame)
                                  : image.getClippedImage ({ 0, frameHeight * frame, image.getWidth(), frameHeight });
    g.drawImage (picture, { 0.0f, 0.0f, (float) width, (float) height }, juce::RectanglePlacement::stretchToFit);
}

juce::Image Filmstrip::pixelsOf (int frame)
{
    if (frame != frameInPixels)
    {
        if (framePixels.getBounds() != image.getBounds())
        {
            framePixels = juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), false);
            // The new pixels are uninitialised: -1 makes writeFramePixels write the whole frame,
            // not just differences.
            frameInPixels = -1;
        }

        framePixels.duplicateIfShared(); // a copied strip must not rewrite its original's frame
        writeFramePixels (image, frame, framePixels, frameInPixels);
        frameInPixels = frame;
    }

    return framePixels;
}
} // namespace ostrane::gui::widgets
