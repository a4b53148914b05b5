// The A/B sets and Match loudness in an LV2 host made of lilv and suil: the built bundle, set
// through its editor with the display's own input, saved through the plug-in's state interface
// as hosts save a session, and there again after a reload, with the editor open and without.
#include <gtest/gtest.h>

#include "LilvHost.h"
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
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace zephin::lv2;
constexpr uint32_t heatPort = firstParameterPort + 6;
// At the editor's design size: the A/B switch's centre, a point of its B half that the lit key
// covers, and the Match loudness lamp's centre.
constexpr int abX = 334, abY = 459, bKeyX = 341, bKeyY = 452, lampX = 395, lampY = 459;

struct UiWrite
{
    uint32_t port;
    float value;
};

// One instance of the bundle as a host runs it: its ports, its audio, and its editor when open.
struct HostedInstance
{
    HostedInstance (const LilvPlugin* p, UridMap& uridMap, Display* d)
        : plugin (p), map (uridMap), display (d)
    {
        instance = lilvhost::start (plugin, pluginFeatures, audio, ports);
        if (instance == nullptr)
            return;
        state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    ~HostedInstance()
    {
        closeEditor();
        if (host != nullptr)
            suil_host_free (host);
        if (parent != 0)
            XDestroyWindow (display, parent);
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    void run() { lilv_instance_run (instance, 256); }

    // What a host saves of a session: its ports, and the plug-in's own state.
    StoredState save()
    {
        StoredState saved;
        EXPECT_EQ (state->save (lilv_instance_get_handle (instance), StoredState::store, &saved, LV2_STATE_IS_POD, nullptr),
                   LV2_STATE_SUCCESS);
        return saved;
    }
    void restore (const std::array<float, numPorts>& savedPorts, StoredState& saved)
    {
        ports = savedPorts;
        ports[enabledPort] = 1.0f;
        EXPECT_EQ (state->restore (lilv_instance_get_handle (instance), StoredState::retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
        run();
    }

    bool openEditor()
    {
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1000, 700, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
        host = suil_host_new (
            [] (SuilController controller, uint32_t port, uint32_t size, uint32_t, const void* buffer)
            {
                if (size == sizeof (float))
                    static_cast<HostedInstance*> (controller)->writes.push_back ({ port, *static_cast<const float*> (buffer) });
            },
            nullptr, nullptr, nullptr);
        parentFeature = { LV2_UI__parent, reinterpret_cast<void*> (parent) };
        instanceFeature = { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
        const LV2_Feature* uiFeatures[] { &mapFeature, &parentFeature, &instanceFeature, nullptr };

        auto* uis = lilv_plugin_get_uis (plugin);
        const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
        auto* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
        auto* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
        editor = suil_instance_new (host, this, LV2_UI__X11UI, ZEPHIN_LV2_URI, lilv_node_as_uri (lilv_ui_get_uri (ui)), LV2_UI__X11UI,
                                    bundle, binary, uiFeatures);
        lilv_free (binary);
        lilv_free (bundle);
        lilv_uis_free (uis);
        if (editor == nullptr)
            return false;
        idle = static_cast<const LV2UI_Idle_Interface*> (suil_instance_extension_data (editor, LV2_UI__idleInterface));
        widget = (Window) suil_instance_get_widget (editor);
        return idle != nullptr && loopUntil ([this] { return ! pixelAt (lampX, lampY).empty(); });
    }

    void closeEditor()
    {
        if (editor != nullptr)
            suil_instance_free (std::exchange (editor, nullptr));
    }

    // The host's loop: the UI's idle calls and the audio, until something holds or a deadline.
    bool loopUntil (const std::function<bool()>& condition, int milliseconds = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        do
        {
            if (editor != nullptr)
                idle->idle (suil_instance_get_handle (editor));
            run();
            if (condition())
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // The host moves a port, and tells the editor.
    void setPort (uint32_t port, float value)
    {
        ports[port] = value;
        run();
        if (editor != nullptr)
            suil_instance_port_event (editor, port, sizeof (float), 0, &value);
    }

    void click (int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates (display, widget, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
    }

    // Long enough for the editor to take in what the host sent it.
    void settle() { loopUntil ([] { return false; }, 300); }

    // A pixel of the editor as drawn: none while nothing is shown.
    std::vector<unsigned long> pixelAt (int x, int y)
    {
        XSync (display, False);
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, widget, &attributes) == 0 || attributes.map_state != IsViewable)
            return {};
        std::vector<unsigned long> result;
        if (auto* image = XGetImage (display, widget, x, y, 1, 1, AllPlanes, ZPixmap))
        {
            result.push_back (XGetPixel (image, 0, 0));
            XDestroyImage (image);
        }
        return result;
    }
    bool lampLit()
    {
        const auto pixel = pixelAt (lampX, lampY);
        // The art's accent is orange: red well above blue.
        return ! pixel.empty() && ((pixel[0] >> 16) & 0xff) > 0xc0 && (pixel[0] & 0xff) < 0x80;
    }

    const LilvPlugin* plugin;
    UridMap& map;
    Display* display;
    LV2_Feature mapFeature { LV2_URID__map, &map.feature };
    const LV2_Feature* pluginFeatures[2] { &mapFeature, nullptr };
    LilvInstance* instance = nullptr;
    const LV2_State_Interface* state = nullptr;
    lilvhost::Ports ports {};
    lilvhost::Audio audio {};

    Window parent = 0, widget = 0;
    SuilHost* host = nullptr;
    SuilInstance* editor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2_Feature parentFeature {}, instanceFeature {};
    std::vector<UiWrite> writes;
};
} // namespace

TEST (Lv2Settings, ABAndMatchLoudnessSurviveASaveAndReloadWithTheEditorOpenAndWithout)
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

    // A at Heat 15; a click on A/B, and B (A's copy) at Heat 3; Match loudness on; saved with the
    // editor open.
    StoredState saved;
    std::array<float, numPorts> savedPorts {};
    {
        HostedInstance first (plugin, map, display);
        ASSERT_NE (first.state, nullptr);
        ASSERT_TRUE (first.openEditor()) << "the editor was never shown";
        first.setPort (heatPort, 15.0f);
        first.settle();
        EXPECT_FALSE (first.lampLit());
        const auto aShown = first.pixelAt (bKeyX, bKeyY);
        first.click (abX, abY);
        ASSERT_TRUE (first.loopUntil ([&] { return first.pixelAt (bKeyX, bKeyY) != aShown; })) << "A/B never showed B";
        EXPECT_TRUE (first.writes.empty()); // B is A's copy: nothing changes
        first.setPort (heatPort, 3.0f);
        first.settle();
        first.click (lampX, lampY);
        ASSERT_TRUE (first.loopUntil ([&] { return first.lampLit(); })) << "Match loudness never switched on";
        saved = first.save();
        savedPorts = first.ports;
    }

    // Reloaded and saved again by a host that never opens the editor.
    {
        HostedInstance unseen (plugin, map, display);
        unseen.restore (savedPorts, saved);
        saved = unseen.save();
        savedPorts = unseen.ports;
    }
    EXPECT_FLOAT_EQ (savedPorts[heatPort], 3.0f);

    // Reloaded with the editor open: Match loudness is lit, and A/B flips back to the same A.
    {
        HostedInstance reopened (plugin, map, display);
        reopened.restore (savedPorts, saved);
        ASSERT_TRUE (reopened.openEditor()) << "the editor was never shown";
        EXPECT_TRUE (reopened.loopUntil ([&] { return reopened.lampLit(); })) << "Match loudness was lost";
        reopened.click (abX, abY);
        ASSERT_TRUE (reopened.loopUntil ([&] { return ! reopened.writes.empty(); })) << "A/B sent nothing to the host";
        ASSERT_EQ (reopened.writes.size(), 1u);
        EXPECT_EQ (reopened.writes[0].port, heatPort);
        EXPECT_FLOAT_EQ (reopened.writes[0].value, 15.0f);
    }

    lilv_node_free (uri);
    lilv_world_free (world);
    XCloseDisplay (display);
}
