/*
 * Shows a component in a window, works it with the pointer and reads the result back from the X
 * display's screen. The window lives as long as the object, so clicking, waiting for menus,
 * opening a submenu and capturing all happen between construction and destruction. Each pointer
 * action moves the display's pointer and also sends the event to the JUCE window. Windows open and
 * paint only while messages run, so the steps pump messages before the next one relies on what
 * they changed.
 */
#include "OnScreen.h"

#include "Desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace
{
const juce::String menuWindowName ("menu"); // what JUCE names each pop-up menu's window

// Runs messages for a while: the windows paint what changed, and menus follow the pointer.
void runMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    pumpMessagesUntil ([end] { return juce::Time::getMillisecondCounter() > end; }, milliseconds * 2);
}

// One channel of a pixel, by the visual's mask for it.
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    // Without a set bit to find, the loop below would never end.
    if (mask == 0)
        return 0;
    auto shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    // Stretches the channel to 0 to 255 whatever its width. With mask 0xf800 the shift is 11 and
    // the largest value 31, so pixel 0x8000 gives 16 * 255 / 31 = 131.
    return (juce::uint8) (((pixel & mask) >> shift) * 255 / (mask >> shift));
}
} // namespace

OnScreen::OnScreen (juce::Component& c)
    : shown (c)
{
    // Away from the screen's edges, so that a menu that opens upward or leftward has room. A menu
    // closes itself while none of the process's windows has the keyboard.
    if (! showFocused (shown, { 200, 300 }))
        throw std::runtime_error ("the editor's window never took the keyboard");
    runMessagesFor (200);
}

OnScreen::~OnScreen()
{
    closeShown (&shown);
}

void OnScreen::pointer (juce::Component& window, juce::Point<int> screenPosition)
{
    movePointer (screenPosition.x, screenPosition.y);
    sendPointer (window, window.getLocalPoint (nullptr, screenPosition).toFloat(), {}, eventTime);
}

void OnScreen::click (juce::Point<int> where, bool rightButton)
{
    // The display's pointer needs screen coordinates, the event those of the component, so the
    // point is converted once each way.
    const auto onScreen = shown.localPointToGlobal (where);
    movePointer (onScreen.x, onScreen.y);
    sendClick (shown, shown.getLocalPoint (nullptr, onScreen).toFloat(), {},
               rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier, eventTime);
    pumpMessages();
}

juce::Array<juce::Component*> OnScreen::openMenus() const
{
    juce::Array<juce::Component*> menus;
    auto& desktop = juce::Desktop::getInstance();
    // Keeps the desktop's own order, in which openSubmenu takes the last window as the newest
    // menu.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window->getName() == menuWindowName && window->isShowing())
            menus.add (window);
    return menus;
}

void OnScreen::waitForMenus (int count)
{
    // The count must match exactly: one menu too many fails like one too few.
    if (! pumpMessagesUntil ([this, count] { return openMenus().size() == count; }, 5000))
        throw std::runtime_error ("expected " + std::to_string (count) + " open menus, found " + std::to_string (openMenus().size()));
    runMessagesFor (300);
}

void OnScreen::openSubmenu (const juce::PopupMenu& newestMenu, const juce::String& itemText)
{
    // Counted before the pointer moves, so that the wait at the end can ask for exactly one more.
    const auto menus = openMenus();
    if (menus.isEmpty())
        throw std::runtime_error ("no menu is open");
    auto& window = *menus.getLast();

    // A menu's window holds one component per item, in the menu's order, but for a closing
    // separator.
    juce::StringArray texts;
    // Separators stay in the list as empty texts, since they take up a component too. For Load, a
    // separator and Save, Save must be found at index 2.
    for (juce::PopupMenu::MenuItemIterator item (newestMenu); item.next();)
        texts.add (item.getItem().isSeparator ? juce::String() : item.getItem().text);
    if (texts.size() > 0 && texts[texts.size() - 1].isEmpty())
        texts.remove (texts.size() - 1);
    const auto index = texts.indexOf (itemText);
    if (index < 0)
        throw std::runtime_error (("the menu has no item \"" + itemText + "\"; it has: " + texts.joinIntoString (", ")).toStdString());
    // The index means something only if list and window match item for item, so a different count
    // stops here rather than pointing at a wrong item.
    if (window.getNumChildComponents() != texts.size())
        throw std::runtime_error ("the open menu is not the menu named");

    // Along the item, as a hand moves, then resting on it.
    const auto item = window.getChildComponent (index)->getScreenBounds();
    // Seven stops from the item's left edge to its middle: for an item 120 wide, offsets 0, 10 and
    // so on to 60.
    for (int step = 0; step <= 6; ++step)
    {
        pointer (window, { item.getX() + item.getWidth() * step / 12, item.getCentreY() });
        runMessagesFor (40);
    }
    waitForMenus (menus.size() + 1);
}

juce::Image OnScreen::capture()
{
    // Lets pending painting reach the screen before it is read.
    runMessagesFor (300);
    juce::Array<juce::Rectangle<int>> windows { shown.getScreenBounds() };
    for (auto* menu : openMenus())
        windows.add (menu->getScreenBounds());
    auto area = windows.getFirst();
    for (const auto& window : windows)
        area = area.getUnion (window);

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        throw std::runtime_error ("cannot open the display");
    const auto screen = DefaultScreen (display);
    // X refuses to read beyond the root window, so a part of a window that hangs off the screen is
    // cut away.
    area = area.getIntersection ({ DisplayWidth (display, screen), DisplayHeight (display, screen) });
    XSync (display, False);
    // Read from the root window, which holds the editor and its menus together as they overlap.
    auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                             (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        XCloseDisplay (display);
        throw std::runtime_error ("cannot read the screen");
    }
    // Starts out transparent, and stays so wherever no window covers the pixel.
    juce::Image picture (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            for (const auto& window : windows)
                if (window.contains (area.getPosition() + juce::Point<int> (x, y)))
                {
                    // The image counts from the area's corner, the windows from the screen's: with
                    // the area at (200, 300), pixel (5, 7) is tested as (205, 307).
                    const auto pixel = XGetPixel (image, x, y);
                    picture.setPixelAt (x, y, juce::Colour (channel (pixel, image->red_mask), channel (pixel, image->green_mask),
                                                            channel (pixel, image->blue_mask)));
                    break;
                }
    XDestroyImage (image);
    XCloseDisplay (display);
    return picture;
}
