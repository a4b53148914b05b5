#pragma once

#include <lv2/urid/urid.h>

#include <map>
#include <string>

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
