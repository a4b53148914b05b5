// The LV2 editor in a small host made of lilv and suil, as LV2 hosts load it: the built bundle,
// the plug-in instantiated and running, its UI embedded in a window of ours under the display and
// handled with the display's own input.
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
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using namespace zephin::lv2;
using lilvhost::idleOf;
using lilvhost::pixels;
// Ignite and Heat, the third and the seventh parameter.
constexpr uint32_t ignitePort = firstParameterPort + 2, heatPort = firstParameterPort + 6;

// What the UI told the host, in order: a port's new value, or a gesture's start or end.
struct HostEvent
{
    enum Kind { write, touch, release } kind;
    uint32_t port, size, protocol;
    float value;
};

struct Resize
{
    int width = 0, height = 0;
};

// A host of lilv and suil: the plug-in instantiated and running, its UI embedded in our window.
struct Lv2Ui : ::testing::Test
{
    lilvhost::World lv2;
    Display* const display = lv2.display;
    const LilvPlugin* const plugin = lv2.plugin;
    UridMap map;
    LV2_Feature mapFeature { LV2_URID__map, &map.feature };
    LilvInstance* instance = nullptr;
    lilvhost::Ports controls {};
    lilvhost::Audio audio {};
    std::optional<lilvhost::Embedding> embedding;

    std::vector<HostEvent> events;
    // suil passes the touch feature on to the UI as it is.
    LV2UI_Touch touch { &events, [] (LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
                        {
                            static_cast<std::vector<HostEvent>*> (handle)
                                ->push_back ({ grabbed ? HostEvent::touch : HostEvent::release, port, 0, 0, 0.0f });
                        } };
    Resize resized;
    LV2UI_Resize resize { &resized, [] (LV2UI_Feature_Handle handle, int width, int height)
                          {
                              *static_cast<Resize*> (handle) = { width, height };
                              return 0;
                          } };
    LV2_Feature parentFeature { LV2_UI__parent, nullptr };
    LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, nullptr };
    LV2_Feature resizeFeature { LV2_UI__resize, &resize };
    LV2_Feature touchFeature { LV2_UI__touch, &touch };
    const LV2_Feature* uiFeatures[6] { &mapFeature, &parentFeature, &instanceFeature, &resizeFeature, &touchFeature, nullptr };

    void SetUp() override
    {
        ASSERT_NE (display, nullptr) << "no display";
        ASSERT_NE (plugin, nullptr);
        instantiate();
        ASSERT_NE (instance, nullptr);

        embedding.emplace (display,
                           [] (SuilController controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
                           {
                               static_cast<std::vector<HostEvent>*> (controller)
                                   ->push_back ({ HostEvent::write, port, size, protocol,
                                                  size == 4 ? *static_cast<const float*> (buffer) : 0.0f });
                           });
        parentFeature.data = reinterpret_cast<void*> (embedding->parent);
        ASSERT_EQ (lilvhost::uiCount (plugin), 1u);
    }

    // The instance first, as a host cleans up; the window and the world go after.
    void TearDown() override { lilvhost::stop (instance); }

    // Instantiated, connected and activated, as a host starts a plug-in.
    void instantiate()
    {
        const LV2_Feature* pluginFeatures[] { &mapFeature, nullptr };
        instance = lilvhost::start (plugin, pluginFeatures, audio, controls);
        if (instance == nullptr)
            return;
        instanceFeature.data = lilv_instance_get_handle (instance);
    }

    SuilInstance* openEditor() { return embedding->open (plugin, &events, uiFeatures); }

    bool loopUntil (SuilInstance* editor, const std::function<bool()>& condition)
    {
        return lilvhost::loopUntil (editor, instance, condition);
    }

    // Whether the window is shown with something drawn in it; its attributes when it is there.
    bool drawn (Window widget, XWindowAttributes& attributes)
    {
        return lilvhost::viewable (display, widget, attributes) && ! pixels (display, widget, 163, 125, 77, 78).empty();
    }

    // The windows in ours: the embedded editor's.
    std::vector<Window> childrenOfParent()
    {
        XSync (display, False);
        return lilvhost::treeOf (display, embedding->parent).children;
    }
};
} // namespace

TEST_F (Lv2Ui, EmbedsTheEditorSendsItsChangesToTheHostAndFollowsPortEvents)
{
    auto* editor = openEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (idleOf (editor), nullptr);
    const auto widget = (Window) suil_instance_get_widget (editor);
    const auto* idle = idleOf (editor);
    XWindowAttributes attributes {};
    ASSERT_TRUE (loopUntil (editor, [&] { return drawn (widget, attributes); })) << "the editor was never shown";

    // A second UI on the same instance is refused; the first goes on.
    EXPECT_EQ (openEditor(), nullptr);

    // Drawn at the editor's size, inside our window, which the UI asked to fit it.
    EXPECT_EQ (attributes.width, 793);
    EXPECT_EQ (attributes.height, 520);
    EXPECT_EQ (resized.width, 793);
    EXPECT_EQ (resized.height, 520);
    const auto widgetParent = lilvhost::treeOf (display, widget).parent;
    EXPECT_EQ (widgetParent, embedding->parent);

    // A drag up on the Ignite knob: the host hears each new value on the knob's port, between the
    // touch and the release of that port.
    const auto [x, y] = lilvhost::pointAt (display, widget, 297 + 98, 188 + 99);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XFlush (display);
    ASSERT_TRUE (loopUntil (editor, [&] { return ! events.empty(); })) << "the press reached no control";
    for (int step = 1; step <= 40; ++step)
        XTestFakeMotionEvent (display, DefaultScreen (display), x, y - step, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
    ASSERT_TRUE (loopUntil (editor, [&] { return events.back().kind == HostEvent::release; })) << "the drag never ended";
    ASSERT_GE (events.size(), 3u);
    EXPECT_EQ (events.front().kind, HostEvent::touch);
    for (const auto& event : events)
    {
        EXPECT_EQ (event.port, ignitePort);
        if (&event != &events.front() && &event != &events.back())
        {
            EXPECT_EQ (event.kind, HostEvent::write);
            EXPECT_EQ (event.size, sizeof (float));
            EXPECT_EQ (event.protocol, 0u);
        }
    }
    const auto dragged = events[events.size() - 2].value;
    EXPECT_GT (dragged, 5.0f);
    EXPECT_LE (dragged, 100.0f);

    // The host moves Heat: the knob follows, and nothing is sent back.
    events.clear();
    const auto heatBefore = pixels (display, widget, 163, 125, 77, 78);
    const float heat = 30.0f;
    controls[heatPort] = heat;
    suil_instance_port_event (editor, heatPort, sizeof (float), 0, &heat);
    EXPECT_TRUE (loopUntil (editor, [&] { return pixels (display, widget, 163, 125, 77, 78) != heatBefore; })) << "the knob did not follow";
    for (int i = 0; i < 20; ++i)
        idle->idle (suil_instance_get_handle (editor));
    EXPECT_TRUE (events.empty());

    // Closed, the instance takes a new UI.
    suil_instance_free (editor);
    editor = openEditor();
    ASSERT_NE (editor, nullptr);
    suil_instance_free (editor);
}

// LV2 asks a host to clean up a UI before its instance. One that does not meets no crash: the
// instance closes its editor as it goes, and the UI left behind does nothing (its idle calls say
// that it is closed) until the host cleans it up, even when it outlives the module's last instance.
TEST_F (Lv2Ui, AnInstanceCleanedUpBeforeItsUiClosesTheEditorAndLeavesTheUiHarmless)
{
    auto* editor = openEditor();
    ASSERT_NE (editor, nullptr);
    const auto widget = (Window) suil_instance_get_widget (editor);
    XWindowAttributes attributes {};
    ASSERT_TRUE (loopUntil (editor, [&] { return drawn (widget, attributes); })) << "the editor was never shown";
    ASSERT_EQ (childrenOfParent(), std::vector<Window> { widget });
    events.clear();

    // On a thread of the host's choice, as LV2 lets a host clean up, while the UI thread goes on
    // with its idle calls.
    const auto* idle = idleOf (editor);
    std::atomic<bool> cleanedUp { false };
    std::thread cleanup ([&] { lilvhost::stop (instance); cleanedUp = true; });
    while (! cleanedUp)
        idle->idle (suil_instance_get_handle (editor));
    cleanup.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! childrenOfParent().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    EXPECT_TRUE (childrenOfParent().empty()) << "the editor's window outlived its instance";
    EXPECT_NE (idle->idle (suil_instance_get_handle (editor)), 0);
    const float heat = 30.0f;
    suil_instance_port_event (editor, heatPort, sizeof (float), 0, &heat);
    EXPECT_NE (idle->idle (suil_instance_get_handle (editor)), 0);
    suil_instance_free (editor);
    EXPECT_TRUE (events.empty());

    // The module starts afresh for the next instance and its UI.
    instantiate();
    ASSERT_NE (instance, nullptr);
    editor = openEditor();
    ASSERT_NE (editor, nullptr);
    const auto reopened = (Window) suil_instance_get_widget (editor);
    EXPECT_TRUE (loopUntil (editor, [&] { return drawn (reopened, attributes); })) << "the next editor was never shown";
    suil_instance_free (editor);
}
