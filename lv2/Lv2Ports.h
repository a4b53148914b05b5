#pragma once

#include <cstdint>

// The LV2 plug-in's ports, as its description publishes them and its instance connects them.
namespace zephin::lv2
{
inline constexpr uint32_t audioInputs[] { 0, 1 };
inline constexpr uint32_t audioOutputs[] { 2, 3 };
inline constexpr int numChannels = 2;

// One control input per parameter, in the processor's parameter order, symbols the parameter ids.
inline constexpr uint32_t firstParameterPort = 4;
inline constexpr int numParameters = 8;

// The host's bypass (lv2:enabled: 1 runs, 0 bypasses) and the latency report.
inline constexpr uint32_t enabledPort = firstParameterPort + numParameters;
inline constexpr uint32_t latencyPort = enabledPort + 1;
// The host's free-wheeling flag (lv2:freeWheeling: 1 while it renders faster than real time, as
// an export does), optional. Later ports go after it: sessions name ports by index as well.
inline constexpr uint32_t freeWheelingPort = latencyPort + 1;
inline constexpr uint32_t numPorts = freeWheelingPort + 1;

// ZEPHIN_LV2_URI comes from the build description, where the tests find it too.
inline constexpr const char* pluginUri = ZEPHIN_LV2_URI;
inline constexpr const char* uiUri = ZEPHIN_LV2_URI ":UI";
// The processor's whole state, as one chunk of bytes.
inline constexpr const char* stateKeyUri = ZEPHIN_LV2_URI "#state";
// The ports whose values the host saved only as defaults, as an int of a bit each, when any.
inline constexpr const char* portsTheHostLacksKeyUri = ZEPHIN_LV2_URI "#portsTheHostLacks";
// Where the bundles before this one kept the same bytes, as text.
inline constexpr const char* earlierStateKeyUri = ZEPHIN_LV2_URI ":StateString";
} // namespace zephin::lv2
