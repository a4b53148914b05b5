// The LV2 editor in a small host made of lilv and suil, as LV2 hosts load it: the built bundle,
// the plug-in instantiated and running, its UI embedded in a window of ours under the display and
// handled with the display's own input.
#include <gtest/gtest.h>

#include "Lv2Features.h"
#include "lv2/Lv2Ports.h"

#include <lilv/lilv.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
using namespace zephin::lv2;
// Ignite and Heat, the third and the seventh parameter.
constexpr uint32_t ignitePort = firstParameterPort + 2, heatPort = firstParameterPort + 6;

struct Write
{
    uint32_t port, size, protocol;
    float value;
};

struct Resize
{
    int width = 0, height = 0;
};

// One picture of a window's area, for seeing whether a control moved.
std::vector<unsigned long> pixels (Display* display, Window window, int x, int y, int width, int height)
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
} // namespace

TEST (Lv2Ui, EmbedsTheEditorSendsItsChangesToTheHostAndFollowsPortEvents)
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "no display";

    auto* world = lilv_world_new();
    lilv_world_load_all (world);
    auto* uri = lilv_new_uri (world, ZEPHIN_LV2_URI);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    ASSERT_NE (plugin, nullptr);

    UridMap map;
    LV2_Feature mapFeature { LV2_URID__map, &map.feature };
    const LV2_Feature* pluginFeatures[] { &mapFeature, nullptr };
    auto* instance = lilv_plugin_instantiate (plugin, 48000.0, pluginFeatures);
    ASSERT_NE (instance, nullptr);
    std::array<float, numPorts> controls {};
    std::array<std::array<float, 256>, 4> audio {};
    for (uint32_t p = 0; p < 4; ++p)
        lilv_instance_connect_port (instance, p, audio[p].data());
    for (uint32_t p = firstParameterPort; p < numPorts; ++p)
        lilv_instance_connect_port (instance, p, &controls[p]);
    controls[enabledPort] = 1.0f;
    lilv_instance_activate (instance);

    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1000, 700, 0, 0, 0);
    XMapWindow (display, parent);
    XSync (display, False);

    std::vector<Write> writes;
    auto* host = suil_host_new (
        [] (SuilController controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            static_cast<std::vector<Write>*> (controller)->push_back ({ port, size, protocol, size == 4 ? *static_cast<const float*> (buffer) : 0.0f });
        },
        nullptr, nullptr, nullptr);
    Resize resized;
    LV2UI_Resize resize { &resized, [] (LV2UI_Feature_Handle handle, int width, int height)
                          {
                              *static_cast<Resize*> (handle) = { width, height };
                              return 0;
                          } };
    LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
    LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
    LV2_Feature resizeFeature { LV2_UI__resize, &resize };
    const LV2_Feature* uiFeatures[] { &mapFeature, &parentFeature, &instanceFeature, &resizeFeature, nullptr };

    auto* uis = lilv_plugin_get_uis (plugin);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    auto* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    auto* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
    auto* editor = suil_instance_new (host, &writes, LV2_UI__X11UI, ZEPHIN_LV2_URI, lilv_node_as_uri (lilv_ui_get_uri (ui)),
                                      LV2_UI__X11UI, bundle, binary, uiFeatures);
    ASSERT_NE (editor, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (suil_instance_extension_data (editor, LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);
    const auto widget = (Window) suil_instance_get_widget (editor);

    // The host's loop: the UI's idle calls and the audio, for a while.
    const auto loop = [&] (int rounds)
    {
        for (int i = 0; i < rounds; ++i)
        {
            idle->idle (suil_instance_get_handle (editor));
            lilv_instance_run (instance, 256);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    };
    loop (30);

    // Drawn at the editor's size, inside our window, which the UI asked to fit it.
    XWindowAttributes attributes {};
    ASSERT_NE (XGetWindowAttributes (display, widget, &attributes), 0);
    EXPECT_EQ (attributes.width, 793);
    EXPECT_EQ (attributes.height, 520);
    EXPECT_EQ (resized.width, 793);
    EXPECT_EQ (resized.height, 520);
    Window root = 0, widgetParent = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree (display, widget, &root, &widgetParent, &children, &count);
    XFree (children);
    EXPECT_EQ (widgetParent, parent);

    // A drag up on the Ignite knob: the host hears each new value on the knob's port.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, widget, DefaultRootWindow (display), 297 + 98, 188 + 99, &x, &y, &child);
    XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    for (int step = 1; step <= 40; ++step)
    {
        XTestFakeMotionEvent (display, DefaultScreen (display), x, y - step, CurrentTime);
        XFlush (display);
        loop (1);
    }
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
    loop (10);
    ASSERT_FALSE (writes.empty());
    for (const auto& write : writes)
    {
        EXPECT_EQ (write.port, ignitePort);
        EXPECT_EQ (write.size, sizeof (float));
        EXPECT_EQ (write.protocol, 0u);
    }
    EXPECT_GT (writes.back().value, 5.0f);
    EXPECT_LE (writes.back().value, 100.0f);

    // The host moves Heat: the knob follows, and nothing is sent back.
    writes.clear();
    const auto heatBefore = pixels (display, widget, 163, 125, 77, 78);
    const float heat = 30.0f;
    controls[heatPort] = heat;
    suil_instance_port_event (editor, heatPort, sizeof (float), 0, &heat);
    loop (10);
    EXPECT_NE (pixels (display, widget, 163, 125, 77, 78), heatBefore);
    EXPECT_TRUE (writes.empty());

    suil_instance_free (editor);
    lilv_free (binary);
    lilv_free (bundle);
    lilv_uis_free (uis);
    suil_host_free (host);
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    lilv_node_free (uri);
    lilv_world_free (world);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}
