// zenrun-opencc.so: reads OpenCC's character tables for the client (core/chartable.h).
#include <opencc/Lexicon.hpp>
#include <opencc/MarisaDict.hpp>

#include <cstdio>

#include "core/chartable.h"

extern "C" __attribute__((visibility("default"))) bool zenrun_read_chartable(
    const char* path, ZenrunCharEntry each, void* context) {
    std::FILE* fp = std::fopen(path, "rb");
    if (!fp) return false;
    bool ok = true;
    try {
        const opencc::MarisaDictPtr dict = opencc::MarisaDict::NewFromFile(fp);
        for (const auto& entry : *dict->GetLexicon()) {
            const std::string key = entry->Key();
            const std::string value = entry->GetDefault();
            each(context, key.data(), key.size(), value.data(), value.size());
        }
    } catch (...) {
        // A C entry point: nothing may cross it, and OpenCC's own exceptions are no
        // std::exception. The client logs the false it gets.
        ok = false;
    }
    std::fclose(fp);
    return ok;
}
