// Every text still shows on a system without fonts. ctest runs this program with JUCE_FONT_PATH
// naming an empty folder, where JUCE's font list finds nothing, as on a minimal Debian.
#include <gtest/gtest.h>

#include "SamePixels.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <functional>
#include <vector>

namespace
{
juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

lumbrel::gui::MenuBox* menuBoxOf (PluginEditor& editor)
{
    for (auto* child : editor.getControlLayer().getChildren())
        if (auto* box = dynamic_cast<lumbrel::gui::MenuBox*> (child))
            return box;
    return nullptr;
}

// The standalone app's own texts: a window's title, a button on its title bar and a banner,
// drawn by the default look and feel and made before the plug-in's editor, as the app makes them.
struct StandaloneLikeWindow : juce::DocumentWindow
{
    StandaloneLikeWindow()
        : DocumentWindow ("ZEPHIN", juce::Colours::darkgrey, DocumentWindow::allButtons, false)
    {
        setSize (400, 120);
        button.setBounds (10, 4, 70, getTitleBarHeight() - 8);
        banner.setBounds (0, getTitleBarHeight(), getWidth(), 30);
        Component::addAndMakeVisible (button);
        Component::addAndMakeVisible (banner);
    }

    juce::TextButton button { "Options" };
    juce::Label banner { {}, "Input muted" };
};

// One text, painted by a function that draws the given text in its place.
struct Text
{
    juce::String what, text;
    std::function<juce::Image (const juce::String&)> paint;
};
} // namespace

TEST (NoFonts, EveryTextShows)
{
    ASSERT_TRUE (juce::Font::findAllTypefaceNames().isEmpty()) << "JUCE_FONT_PATH must name an empty folder";

    StandaloneLikeWindow window;
    PluginProcessor processor;
    std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor.createEditor()));
    auto* menuBox = menuBoxOf (*editor);
    ASSERT_NE (menuBox, nullptr);
    auto& presetBox = menuBox->getPresetBox();

    std::vector<Text> texts {
        { "the preset name", "MIX FINISHER", [&] (const juce::String& text)
          {
              presetBox.setText (text, juce::dontSendNotification);
              return snapshot (presetBox);
          } },
        { "the window's title", window.getName(), [&] (const juce::String& text)
          {
              window.setName (text);
              return snapshot (window);
          } },
        { "the window's button", window.button.getButtonText(), [&] (const juce::String& text)
          {
              window.button.setButtonText (text);
              return snapshot (window.button);
          } },
        { "the banner", window.banner.getText(), [&] (const juce::String& text)
          {
              window.banner.setText (text, juce::dontSendNotification);
              return snapshot (window.banner);
          } },
    };

    // The background menu's windows draw their items with the default look and feel.
    const auto options = juce::PopupMenu::Options().withTargetComponent (editor.get());
    auto& menuLook = juce::LookAndFeel::getDefaultLookAndFeel();
    auto backgroundMenu = editor->createBackgroundMenu();
    for (juce::PopupMenu::MenuItemIterator items (backgroundMenu, true); items.next();)
    {
        const auto& item = items.getItem();
        if (item.isSeparator)
            continue;
        texts.push_back ({ "the background menu's " + item.text, item.text, [&, item] (const juce::String& text)
                           {
                               juce::Image image (juce::Image::ARGB, 200, 24, true);
                               juce::Graphics g (image);
                               auto drawn = item;
                               drawn.text = text;
                               if (item.isSectionHeader)
                                   menuLook.drawPopupMenuSectionHeaderWithOptions (g, image.getBounds(), text, options);
                               else
                                   menuLook.drawPopupMenuItemWithOptions (g, image.getBounds(), false, drawn, options);
                               return image;
                           } });
    }

    for (const auto& text : texts)
        EXPECT_FALSE (samePixels (text.paint (text.text), text.paint ({}))) << text.what << " is blank";
}
