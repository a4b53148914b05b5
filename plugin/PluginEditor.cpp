#include "plugin/PluginEditor.h"

#include "BinaryData.h"
#include "plugin/PluginProcessor.h"

PluginEditor::PluginEditor (PluginProcessor& owner)
    : AudioProcessorEditor (owner),
      background (juce::ImageCache::getFromMemory (BinaryData::BackgroundFinal_png, BinaryData::BackgroundFinal_pngSize))
{
    setResizable (false, false);
    setSize (793, 520);
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.drawImage (background, getLocalBounds().toFloat());
}
