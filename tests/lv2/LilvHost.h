#pragma once
// What the lilv-based test hosts share: an instance started as a host starts a plug-in.
#include "lv2/Lv2Ports.h"

#include <lilv/lilv.h>

#include <array>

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
} // namespace lilvhost
