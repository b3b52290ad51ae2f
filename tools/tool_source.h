// The bound of the readable sources the tools turn into game files (script,
// tip, pan, animation and effect texts): what the tools' inputs pass the one
// file check with. Game files the tools read back keep the engine's bounds.
#pragma once
#include <cstdint>

constexpr uint64_t TOOL_SOURCE_MAX_BYTES = 64ull << 20;
