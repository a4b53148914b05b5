#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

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

// The preset name in the combo box, bold at the given height: "Helvetica" on Windows, which draws
// it in Arial; elsewhere the first Helvetica-like family that the system has in bold, or the
// embedded Bold face where it has none.
juce::Font comboBoxFont (float height);

// The first Helvetica-like family, most alike first, that is among the families and has a bold
// style (stylesOf lists a family's styles); empty if none is.
juce::String helveticaLikeBoldFamily (const juce::StringArray& families,
                                      const std::function<juce::StringArray (const juce::String&)>& stylesOf);

// Where the system has no face that JUCE takes for its default sans-serif one (a Linux without
// fonts), every text in the default face would be blank: the default look and feel then draws
// it in the embedded Light face. On the message thread, before the first such text is drawn,
// and again whenever the default look and feel may be a new one.
void useEmbeddedFaceIfSystemHasNoSansSerif();
} // namespace ostrane::gui::widgets
