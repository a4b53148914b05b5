// How the preset menu box and its pop-up menu look.
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "presets/MenuBox.h"
#include "widgets/Fonts.h"

#include <map>

namespace
{
juce::LookAndFeel& menuLook (lumbrel::gui::MenuBox& box)
{
    return dynamic_cast<juce::ComboBox&> (*box.getChildComponent (0)).getLookAndFeel();
}

// Leftmost column with any drawn pixel in a row band, or -1.
int firstDrawnColumn (const juce::Image& image, int top, int bottom)
{
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = top; y < bottom; ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return x;
    return -1;
}

juce::Image drawItem (juce::LookAndFeel& look, bool ticked, bool subMenu, int width = 200, int height = 20)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    look.drawPopupMenuItem (g, { 0, 0, width, height }, false, true, false, ticked, subMenu, "HOT TAPE", {}, nullptr, nullptr);
    return image;
}
} // namespace

TEST (MenuLook, BoxShowsOnlyTheCentredPresetNameInItsFonts)
{
    PluginProcessor processor;
    lumbrel::gui::MenuBox box (processor);
    auto& combo = box.getPresetBox();
    EXPECT_EQ (combo.findColour (juce::ComboBox::textColourId), juce::Colour (0xfff5f5f5));
    EXPECT_EQ (combo.findColour (juce::ComboBox::outlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (combo.getJustificationType().getFlags(), juce::Justification::centred);

    for (auto [height, textHeight] : { std::pair { 30, 12.0f }, { 50, 20.0f }, { 20, 12.0f } })
    {
        box.setBounds (0, 0, 500, height);
        EXPECT_FLOAT_EQ (menuLook (box).getComboBoxFont (combo).getHeight(), textHeight) << height;
    }
    EXPECT_TRUE (menuLook (box).getComboBoxFont (combo).isBold());
    // The face that draws it is one that the system or the product has, and bold.
    const auto face = menuLook (box).getComboBoxFont (combo).getTypefacePtr();
    EXPECT_TRUE (face->getName().isNotEmpty());
    EXPECT_EQ (face->getStyle(), "Bold");

    const auto popupFont = menuLook (box).getPopupMenuFont();
    EXPECT_EQ (popupFont.getTypefaceName(), "JetBrains Mono");
    EXPECT_EQ (popupFont.getTypefaceStyle(), "Light");
    EXPECT_FLOAT_EQ (popupFont.getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (popupFont.getExtraKerningFactor(), 0.15f);
    EXPECT_EQ (menuLook (box).findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff121212));
    EXPECT_EQ (menuLook (box).findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0x24ffffff));

    // The previous and next click areas draw nothing at all.
    box.setBounds (0, 0, 500, 30);
    const auto picture = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    const auto firstColumn = firstDrawnColumn (picture, 0, 30);
    EXPECT_TRUE (firstColumn == -1 || firstColumn >= 70) << firstColumn;
}

TEST (MenuLook, CurrentPresetHasADotAndSubMenusAnArrow)
{
    PluginProcessor processor;
    lumbrel::gui::MenuBox box (processor);
    auto& look = menuLook (box);

    // Plain items start 15 pixels in; the ticked one has a 5-pixel dot in the first 20 pixels
    // of room, centred, and its name after it.
    const auto plain = drawItem (look, false, false);
    const auto ticked = drawItem (look, true, false);
    EXPECT_GE (firstDrawnColumn (plain, 0, 20), 15);
    EXPECT_LE (firstDrawnColumn (plain, 0, 20), 17);
    EXPECT_GT (ticked.getPixelAt (15 + 7 + 2, 1 + 6 + 2).getAlpha(), 200); // dot centre
    EXPECT_EQ (ticked.getPixelAt (15 + 1, 10).getAlpha(), 0);               // empty before the dot
    EXPECT_GE (firstDrawnColumn (ticked, 0, 20) , 15 + 7);
    EXPECT_GE (firstDrawnColumn (ticked.getClippedImage ({ 30, 0, 170, 20 }), 0, 20), 5); // name after the dot's room

    // A 20-high sub-menu entry: a 4 x 5 arrow at the right end of the text room (200 - 15 - 15 - 10).
    const auto withArrow = drawItem (look, false, true);
    const auto arrowX = 15 + (200 - 30 - 10);
    EXPECT_GT (withArrow.getPixelAt (arrowX + 2, 10).getAlpha(), 0);
    EXPECT_EQ (withArrow.getPixelAt (arrowX + 8, 10).getAlpha(), 0);
}

TEST (MenuLook, PresetNameTakesTheMostHelveticaLikeFamilyThatHasBold)
{
    using Faces = std::map<juce::String, juce::StringArray>;
    const std::pair<Faces, juce::String> cases[] {
        { {}, "" },
        { { { "DejaVu Sans", { "Regular", "Bold" } } }, "" },
        { { { "Liberation Sans", { "Regular", "Bold" } }, { "Nimbus Sans", { "Regular", "Bold", "Italic" } } }, "Nimbus Sans" },
        { { { "Nimbus Sans", { "Regular" } }, { "FreeSans", { "Regular", "Bold" } } }, "FreeSans" },
        { { { "Arimo", { "Regular", "Bold" } }, { "Helvetica", { "Bold" } } }, "Helvetica" },
    };
    for (const auto& [faces, expected] : cases)
    {
        juce::StringArray families;
        for (const auto& face : faces)
            families.add (face.first);
        const auto stylesOf = [&faces = faces] (const juce::String& family) { return faces.at (family); };
        EXPECT_EQ (ostrane::gui::widgets::helveticaLikeBoldFamily (families, stylesOf), expected) << families.joinIntoString (", ");
    }
}
