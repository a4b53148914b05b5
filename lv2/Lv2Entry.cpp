// The module's two entry points: the plug-in and its editor, as the LV2 host finds them.
#include "lv2/Lv2Editor.h"
#include "lv2/Lv2Instance.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace zephin::lv2
{
namespace
{
// Null means either that the host does not offer the feature or that it offers it without data;
// callers treat both alike. The list itself may be null and otherwise ends with a null entry.
const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

// The longest block the host promises, when it says; blocks longer than announced are processed
// in slices, so any figure works.
int maximumBlockLength (const LV2_Feature* const* features, const LV2_URID_Map* map)
{
    constexpr int unannounced = 4096;
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));
    if (options == nullptr || map == nullptr)
        return unannounced;
    // Option keys are numbers that the host assigns to URIs, so without its map they cannot be
    // recognised.
    const auto maxKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto nominalKey = map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength);
    const auto intType = map->map (map->handle, LV2_ATOM__Int);
    // The maximum wins in either order, and the nominal length counts just while nothing has been
    // found. Nominal 512 then maximum 2048 sets 512 and overwrites it with 2048; with the maximum
    // first, the nominal length is passed over. A result of zero or less falls back to 4096.
    int found = 0;
    for (auto* option = options; option->key != 0; ++option)
        if ((option->key == maxKey || (option->key == nominalKey && found == 0)) && option->type == intType && option->value != nullptr)
            found = *static_cast<const int32_t*> (option->value);
    return found > 0 ? found : unannounced;
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    // The map may be null: the instance is still created, but maps no state keys.
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    if (rate <= 0.0)
        return nullptr;
    // The host holds this pointer as its handle until the descriptor's cleanup function deletes
    // it.
    return new Instance (rate, maximumBlockLength (features, map), map);
}

Instance& instanceOf (LV2_Handle handle) { return *static_cast<Instance*> (handle); }

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                            const LV2_Feature* const*)
{
    return instanceOf (handle).save (store, state);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                               const LV2_Feature* const*)
{
    return instanceOf (handle).restore (retrieve, state);
}

// The host gets this table by asking the descriptor's last function for the state interface's URI.
const LV2_State_Interface stateInterface { saveState, restoreState };

// The entries are positional and follow LV2_Descriptor: URI, instantiate, connect_port, activate,
// run, deactivate, cleanup, extension_data. The lambdas capture nothing, which lets them convert
// to C function pointers. The URI has to equal the one in the bundle's Turtle, by which the host
// finds the plug-in.
const LV2_Descriptor plugin {
    pluginUri,
    instantiate,
    [] (LV2_Handle handle, uint32_t port, void* data) { instanceOf (handle).connect (port, data); },
    [] (LV2_Handle handle) { instanceOf (handle).activate(); },
    [] (LV2_Handle handle, uint32_t samples) { instanceOf (handle).run (samples); },
    [] (LV2_Handle handle) { instanceOf (handle).deactivate(); },
    [] (LV2_Handle handle) { delete &instanceOf (handle); },
    [] (const char* uri) -> const void* { return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr; },
};

LV2UI_Handle instantiateEditor (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                                LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* parent = const_cast<void*> (findFeature (features, LV2_UI__parent));
    // Instance access passes the plug-in's own handle, the pointer that instantiate returned,
    // which is why the cast back to Instance below holds.
    auto* instance = const_cast<void*> (findFeature (features, LV2_INSTANCE_ACCESS_URI));
    if (parent == nullptr || instance == nullptr || write == nullptr)
        return nullptr;
    auto editor = Editor::open (*static_cast<Instance*> (instance), parent, write, controller,
                                static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize)),
                                static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch)));
    // Null here means that the instance already has an editor; returning null tells the host that
    // this UI did not open.
    if (editor == nullptr)
        return nullptr;
    *widget = editor->getWidget();
    // Ownership passes to the host, which ends it through the editor descriptor's cleanup
    // function.
    return editor.release();
}

Editor& editorOf (LV2UI_Handle handle) { return *static_cast<Editor*> (handle); }

const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle handle) { return editorOf (handle).idle(); } };

// Positional as well, after LV2UI_Descriptor: URI, instantiate, cleanup, port_event,
// extension_data. The idle interface handed out last is what drives the editor's messages.
const LV2UI_Descriptor editorDescriptor {
    uiUri,
    instantiateEditor,
    [] (LV2UI_Handle handle) { delete &editorOf (handle); },
    [] (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    { editorOf (handle).portEvent (port, size, format, buffer); },
    [] (const char* uri) -> const void* { return std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr; },
};
} // namespace
} // namespace zephin::lv2

// Hosts count the index up from 0 until they get null, so index 0 is the one plug-in here.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &zephin::lv2::plugin : nullptr;
}

// The same counting applies to UIs, separately from the plug-in's index.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &zephin::lv2::editorDescriptor : nullptr;
}
