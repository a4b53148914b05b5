#pragma once
// What the lilv-based test hosts share: an instance started and stopped as a host does it, the
// bundle's plug-in found in a lilv world, its one UI embedded in a window of ours through suil,
// the host's loop, and the display's pixels, windows and input.
#include "lv2/Lv2Ports.h"

#include <lilv/lilv.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace lilvhost
{
using Audio = std::array<std::array<float, 256>, 4>;
using Ports = std::array<float, zephin::lv2::numPorts>;

// Instantiated at 48 kHz, its audio and control ports connected, the host's bypass off, and
// activated; null when lilv cannot instantiate it.
inline LilvInstance* start (const LilvPlugin* plugin, const LV2_Feature* const* features, Audio& audio, Ports& ports)
{
    using namespace zephin::lv2;
    auto* instance = lilv_plugin_instantiate (plugin, 48000.0, features);
    if (instance == nullptr)
        return nullptr;
    for (uint32_t port = 0; port < 4; ++port)
        lilv_instance_connect_port (instance, port, audio[port].data());
    for (uint32_t port = firstParameterPort; port < numPorts; ++port)
        lilv_instance_connect_port (instance, port, &ports[port]);
    ports[enabledPort] = 1.0f;
    lilv_instance_activate (instance);
    return instance;
}

// Deactivated and freed, as a host ends a started instance; null after, and a null one is left be.
inline void stop (LilvInstance*& instance)
{
    if (instance == nullptr)
        return;
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    instance = nullptr;
}

// The display and the bundle's plug-in in a lilv world of everything on LV2_PATH; without a
// display nothing else is opened. X errors do not end the program: the tests look at windows that
// a UI may have closed, and a gone window is an answer.
struct World
{
    World()
    {
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        world = lilv_world_new();
        lilv_world_load_all (world);
        uri = lilv_new_uri (world, ZEPHIN_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    }

    ~World()
    {
        lilv_node_free (uri);
        if (world != nullptr)
            lilv_world_free (world);
        if (display != nullptr)
            XCloseDisplay (display);
    }

    World (const World&) = delete;
    World& operator= (const World&) = delete;

    Display* display = nullptr;
    LilvWorld* world = nullptr;
    LilvNode* uri = nullptr;
    const LilvPlugin* plugin = nullptr;
};

// How many UIs the plug-in describes.
inline unsigned uiCount (const LilvPlugin* plugin)
{
    auto* uis = lilv_plugin_get_uis (plugin);
    const auto count = lilv_uis_size (uis);
    lilv_uis_free (uis);
    return count;
}

// A host's window for the plug-in's UI, shown at 1000 x 700, and the suil host that embeds the UI
// there and hands the UI's port writes to writePort.
struct Embedding
{
    Embedding (Display* d, SuilPortWriteFunc writePort) : display (d)
    {
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1000, 700, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
        host = suil_host_new (writePort, nullptr, nullptr, nullptr);
    }

    ~Embedding()
    {
        suil_host_free (host);
        XDestroyWindow (display, parent);
    }

    Embedding (const Embedding&) = delete;
    Embedding& operator= (const Embedding&) = delete;

    // The plug-in's one UI, made with these features; its port writes reach writePort with
    // controller. Null when suil or the UI refuses.
    SuilInstance* open (const LilvPlugin* plugin, SuilController controller, const LV2_Feature* const* features)
    {
        auto* uis = lilv_plugin_get_uis (plugin);
        const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
        auto* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
        auto* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
        auto* editor = suil_instance_new (host, controller, LV2_UI__X11UI, ZEPHIN_LV2_URI, lilv_node_as_uri (lilv_ui_get_uri (ui)),
                                          LV2_UI__X11UI, bundle, binary, features);
        lilv_free (binary);
        lilv_free (bundle);
        lilv_uis_free (uis);
        return editor;
    }

    Display* display;
    Window parent = 0;
    SuilHost* host = nullptr;
};

inline const LV2UI_Idle_Interface* idleOf (SuilInstance* editor)
{
    return static_cast<const LV2UI_Idle_Interface*> (suil_instance_extension_data (editor, LV2_UI__idleInterface));
}

// The host's loop: the UI's idle calls and the audio, until something holds or a deadline. With
// no editor there are no idle calls, and with no instance no audio.
inline bool loopUntil (SuilInstance* editor, LilvInstance* instance, const std::function<bool()>& condition, int milliseconds = 10000)
{
    const auto* idle = editor != nullptr ? idleOf (editor) : nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    do
    {
        if (editor != nullptr)
            idle->idle (suil_instance_get_handle (editor));
        if (instance != nullptr)
            lilv_instance_run (instance, 256);
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Whether the window is shown, once the display has done what it was asked; its attributes then.
inline bool viewable (Display* display, Window window, XWindowAttributes& attributes)
{
    XSync (display, False);
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// One picture of a window's area, for seeing whether a control moved; empty when none is taken.
inline std::vector<unsigned long> pixels (Display* display, Window window, int x, int y, int width, int height)
{
    std::vector<unsigned long> result;
    if (auto* image = XGetImage (display, window, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
    {
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                result.push_back (XGetPixel (image, i, j));
        XDestroyImage (image);
    }
    return result;
}

// A window's parent and its children, bottom first; none when the display knows no such window.
struct WindowTree
{
    Window parent = 0;
    std::vector<Window> children;
};

inline WindowTree treeOf (Display* display, Window window)
{
    Window root = 0, *list = nullptr;
    unsigned int count = 0;
    WindowTree tree;
    if (XQueryTree (display, window, &root, &tree.parent, &list, &count) != 0)
        tree.children.assign (list, list + count);
    if (list != nullptr)
        XFree (list);
    return tree;
}

// The pointer moved by the display's own input to a point of the window; the point on the root
// window, where further moves go.
inline std::pair<int, int> pointAt (Display* display, Window window, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, CurrentTime);
    return { rootX, rootY };
}

// A click of the first button at a point of the window, sent.
inline void click (Display* display, Window window, int x, int y)
{
    pointAt (display, window, x, y);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
}
} // namespace lilvhost
