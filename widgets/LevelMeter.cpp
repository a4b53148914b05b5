/*
 * Shows a level by clipping a full-height bar picture from the bottom up, so the picture keeps its
 * scale as the level moves.
 */
#include "widgets/LevelMeter.h"

namespace ostrane::gui::widgets
{
LevelMeter::LevelMeter()
{
    setOpaque (false);
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto height = getHeight();
    // Level 0.25 at height 200 lights 50 rows, from y = 150 down.
    const auto lit = juce::roundToInt ((double) level * (double) height);
    g.reduceClipRegion (0, height - lit, getWidth(), juce::jmax (0, lit));
    if (images.meterBar.isValid())
        g.drawImage (images.meterBar, { 0.0f, 0.0f, juce::jmax (0.0f, barWidth), (float) height },
                     juce::RectanglePlacement::stretchToFit);
}
} // namespace ostrane::gui::widgets
