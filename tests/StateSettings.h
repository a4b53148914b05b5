#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zephintest
{
// The plug-in's own state block with settings (the editor's size, the oversampling) changed in
// its settings node, as a choice made in the editor would leave them. Whatever a wrapper stored
// after the value tree (JUCE's VST3 trailer) is kept as it was.
inline juce::MemoryBlock withSettings (const juce::MemoryBlock& state, const juce::NamedValueSet& settings)
{
    juce::MemoryInputStream input (state, false);
    auto tree = juce::ValueTree::readFromStream (input);
    for (const auto& setting : settings)
        tree.getChildWithName ("Variables").setProperty (setting.name, setting.value, nullptr);

    juce::MemoryOutputStream changed;
    tree.writeToStream (changed);
    changed.write (static_cast<const char*> (state.getData()) + input.getPosition(), state.getSize() - (size_t) input.getPosition());
    return changed.getMemoryBlock();
}
} // namespace zephintest
