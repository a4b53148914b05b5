#include "widgets/Fonts.h"

#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
   #if JUCE_WINDOWS
    return juce::Font ("Helvetica", height, juce::Font::bold);
   #else
    // JUCE's FreeType font list maps no names: a family it does not have draws nothing.
    static const auto family = helveticaLikeBoldFamily (juce::Font::findAllTypefaceNames(), juce::Font::findAllTypefaceStyles);
    if (family.isEmpty())
        return juce::Font (EmbeddedTypefaces::get().bold).withHeight (height);
    return juce::Font (family, height, juce::Font::bold);
   #endif
}

juce::String helveticaLikeBoldFamily (const juce::StringArray& families,
                                      const std::function<juce::StringArray (const juce::String&)>& stylesOf)
{
    // Helvetica itself where someone installed it; its clones (Debian's fonts-urw-base35, the
    // older gsfonts, fonts-texgyre); then the faces with Arial's metrics, which Windows draws
    // for Helvetica (fonts-liberation, fonts-croscore); GNU FreeFont's.
    static const char* const alike[] { "Helvetica", "Nimbus Sans", "Nimbus Sans L", "TeX Gyre Heros",
                                       "Liberation Sans", "Arimo", "FreeSans" };
    for (const auto* family : alike)
        if (families.contains (family) && stylesOf (family).contains ("Bold", true))
            return family;
    return {};
}

void useEmbeddedFaceIfSystemHasNoSansSerif()
{
    // JUCE's own choice of its default sans-serif face, past any look and feel: a typeface
    // without a name has no font file behind it.
    const juce::Font sansSerif (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain);
    if (juce::Font::getDefaultTypefaceForFont (sansSerif)->getName().isEmpty())
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (EmbeddedTypefaces::get().light);
}
} // namespace ostrane::gui::widgets
