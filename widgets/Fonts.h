#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ostrane::gui::widgets
{
// The embedded JetBrains Mono faces, turned into typefaces once per loaded module.
struct EmbeddedTypefaces
{
    juce::Typeface::Ptr bold;
    juce::Typeface::Ptr light;

    static const EmbeddedTypefaces& get();
};

// The preset pop-up menu's text: the embedded Light face, 15 high, slightly spaced.
juce::Font popupMenuFont();

// The value read-out's and the typed-value field's text: the embedded Light face, 14 high.
juce::Font controlTextFont();

// The preset name in the combo box: Helvetica bold at the given height.
juce::Font comboBoxFont (float height);
} // namespace ostrane::gui::widgets
