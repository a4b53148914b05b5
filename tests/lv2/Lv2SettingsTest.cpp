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

#include <array>
#include <functional>
#include <optional>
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
        embedding.reset();
        lilvhost::stop (instance);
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
        embedding.emplace (display,
                           [] (SuilController controller, uint32_t port, uint32_t size, uint32_t, const void* buffer)
                           {
                               if (size == sizeof (float))
                                   static_cast<HostedInstance*> (controller)
                                       ->writes.push_back ({ port, *static_cast<const float*> (buffer) });
                           });
        parentFeature = { LV2_UI__parent, reinterpret_cast<void*> (embedding->parent) };
        instanceFeature = { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
        const LV2_Feature* uiFeatures[] { &mapFeature, &parentFeature, &instanceFeature, nullptr };
        editor = embedding->open (plugin, this, uiFeatures);
        if (editor == nullptr)
            return false;
        idle = lilvhost::idleOf (editor);
        widget = (Window) suil_instance_get_widget (editor);
        return idle != nullptr && loopUntil ([this] { return ! pixelAt (lampX, lampY).empty(); });
    }

    void closeEditor()
    {
        if (editor != nullptr)
            suil_instance_free (std::exchange (editor, nullptr));
    }

    bool loopUntil (const std::function<bool()>& condition, int milliseconds = 10000)
    {
        return lilvhost::loopUntil (editor, instance, condition, milliseconds);
    }

    // The host moves a port, and tells the editor.
    void setPort (uint32_t port, float value)
    {
        ports[port] = value;
        run();
        if (editor != nullptr)
            suil_instance_port_event (editor, port, sizeof (float), 0, &value);
    }

    void click (int x, int y) { lilvhost::click (display, widget, x, y); }

    // Long enough for the editor to take in what the host sent it.
    void settle() { loopUntil ([] { return false; }, 300); }

    // A pixel of the editor as drawn: none while nothing is shown.
    std::vector<unsigned long> pixelAt (int x, int y)
    {
        XWindowAttributes attributes {};
        if (! lilvhost::viewable (display, widget, attributes))
            return {};
        return lilvhost::pixels (display, widget, x, y, 1, 1);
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

    std::optional<lilvhost::Embedding> embedding;
    Window widget = 0;
    SuilInstance* editor = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2_Feature parentFeature {}, instanceFeature {};
    std::vector<UiWrite> writes;
};
} // namespace

TEST (Lv2Settings, ABAndMatchLoudnessSurviveASaveAndReloadWithTheEditorOpenAndWithout)
{
    const lilvhost::World lv2;
    auto* const display = lv2.display;
    ASSERT_NE (display, nullptr) << "no display";
    const auto* const plugin = lv2.plugin;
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
}
