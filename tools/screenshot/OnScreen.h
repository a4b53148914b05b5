#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor in a window of its own on the display, driven as a user drives it (the display's
// pointer moved, and the same pointer events given to the windows), and photographed from the
// screen, so that pop-up menus, which are windows of their own, show as a user sees them.
class OnScreen
{
public:
    // Shows the component on the screen and waits until it has the keyboard; throws
    // std::runtime_error if it never does.
    explicit OnScreen (juce::Component& shown);
    ~OnScreen();

    // A click (the right button's, if asked) at a point of the shown component.
    void click (juce::Point<int> where, bool rightButton);

    // Waits until this many pop-up menus are open; throws if they do not open in time.
    void waitForMenus (int count);

    // Rests the pointer on the item of the newest open menu, the items being those of the menu
    // given (its items in order), until its submenu opens; throws if there is no such item or the
    // submenu does not open.
    void openSubmenu (const juce::PopupMenu& newestMenu, const juce::String& itemText);

    // The shown component and every open menu as the screen shows them, on a transparent ground
    // where none of them is.
    juce::Image capture();

private:
    // The pointer moved over a point of the screen, on the display and for the window under it.
    void pointer (juce::Component& window, juce::Point<int> screenPosition);
    juce::Array<juce::Component*> openMenus() const;

    juce::Component& shown;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};
