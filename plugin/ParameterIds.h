#pragma once

// Parameter identifiers and display names. The identifiers are what hosts, saved projects
// and preset files bind to: they never change.
inline constexpr const char* inputID      = "inputID";
inline constexpr const char* bodyID       = "bodyID";
inline constexpr const char* mainID       = "mainID";
inline constexpr const char* punchID      = "punchID";
inline constexpr const char* outputID     = "outputID";
inline constexpr const char* air1ID       = "air1ID";
inline constexpr const char* clipDrive1ID = "clipDrive1ID";
inline constexpr const char* bypassID     = "bypassID";

inline constexpr const char* inputName      = "Input";
inline constexpr const char* bodyName       = "Weight";
inline constexpr const char* mainName       = "Ignite";
inline constexpr const char* punchName      = "Punch";
inline constexpr const char* outputName     = "Output";
inline constexpr const char* air1Name       = "Air";
inline constexpr const char* clipDrive1Name = "Heat";
inline constexpr const char* bypassName     = "Bypass";
