#pragma once

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <utility>

// A host's URID map, for tests that drive the LV2 instance directly.
struct UridMap
{
    UridMap() : feature { this, [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); } } {}

    LV2_URID map (const char* uri)
    {
        const auto [entry, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
        return entry->second;
    }

    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map feature;
};

// A host's store of saved state: key to (type, bytes). The functions take it as their handle.
struct StoredState : std::map<LV2_URID, std::pair<LV2_URID, std::string>>
{
    static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
    {
        (*static_cast<StoredState*> (handle))[key] = { type, std::string (static_cast<const char*> (value), size) };
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& stored = *static_cast<StoredState*> (handle);
        const auto found = stored.find (key);
        if (found == stored.end())
            return nullptr;
        *size = found->second.second.size();
        *type = found->second.first;
        *flags = LV2_STATE_IS_POD;
        return found->second.second.data();
    }
};
