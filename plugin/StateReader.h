#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reads a saved state block in the framework's binary value-tree encoding. Reading stops
// where the data stops making sense (a count or size larger than what is left of the block,
// or nesting far deeper than any state we write), so that a damaged block restores what
// could be read before the damage instead of exhausting memory or the stack.
juce::ValueTree readStateTree (const void* data, int sizeInBytes);

// Number of leading bytes of the block that the reader above accepts.
size_t plausibleStatePrefix (const void* data, size_t sizeInBytes);
