#include "widgets/Fonts.h"

#include "BinaryData.h"

namespace ostrane::gui::widgets
{
const EmbeddedTypefaces& EmbeddedTypefaces::get()
{
    // A function-local static: created on first use, thread-safe, kept until the module unloads.
    static const EmbeddedTypefaces typefaces {
        juce::Typeface::createSystemTypefaceFor (BinaryData::JetBrainsMonoBold_ttf, BinaryData::JetBrainsMonoBold_ttfSize),
        juce::Typeface::createSystemTypefaceFor (BinaryData::JetBrainsMonoLight_ttf, BinaryData::JetBrainsMonoLight_ttfSize),
    };
    return typefaces;
}

// The framework's newer font options (typeface, height, default metrics) map onto these
// constructors of the Font class we build against, with the same result on screen.
juce::Font popupMenuFont()
{
    return juce::Font (EmbeddedTypefaces::get().light).withHeight (15.0f).withExtraKerningFactor (0.15f);
}

juce::Font controlTextFont()
{
    return juce::Font (EmbeddedTypefaces::get().light).withHeight (14.0f);
}

juce::Font comboBoxFont (float height)
{
    return juce::Font ("Helvetica", height, juce::Font::bold);
}
} // namespace ostrane::gui::widgets
