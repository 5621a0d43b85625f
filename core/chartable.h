#pragma once

#include <cstddef>

// What zenrun-opencc.so, the part of the client that reads OpenCC's character tables, offers.
// It is loaded only when simplified and traditional Chinese are first converted, so that a
// client that never shows traditional Chinese does not map OpenCC.
extern "C" {

// One entry of a table: its key and the first of its candidates, in UTF-8.
using ZenrunCharEntry = void (*)(void* context, const char* key, std::size_t keyBytes,
                                 const char* value, std::size_t valueBytes);

// Reads the OpenCC table (.ocd2) at `path`, entry by entry; false when it cannot be read
// (entries already given are then to be dropped).
bool zenrun_read_chartable(const char* path, ZenrunCharEntry each, void* context);
}

// The name the module's entry point is looked up by.
inline constexpr const char* kChartableModule = "zenrun-opencc.so";
inline constexpr const char* kChartableEntry = "zenrun_read_chartable";
