// Fuzz target: bytes as a level's scripts in a memory tree, read by the generators' level script
// reader. NULs split the input into "start.lua", "items.lua" and the two scripts of every folder
// the start names. The reader must end, read only inside each text, and keep only non-empty names
// of the three kinds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/tools/levelscripts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string parts[4];
    for (std::string& part : parts) {
        const size_t split = bytes.find('\0');
        part = std::string(bytes.substr(0, split));
        bytes = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
    }
    for (const bool ce : {false, true}) {
        TGeneratorSettings settings;
        settings.mCe = ce;
        TScenesMap scenes;
        GetScenesMap(settings, scenes, [&](const std::string& name) -> std::string {
            const std::string_view file = std::string_view(name).substr(settings.mFolder.size());
            if (file == "start.lua")
                return parts[0];
            if (file == "items.lua")
                return parts[1];
            return file.ends_with("/items.lua") ? parts[2] : parts[3];
        });
        for (const auto& [name, scene] : scenes) {
            if (name.empty() || scene.mKind < SceneInfo::kGameScene || scene.mKind > SceneInfo::kFolderScene)
                std::abort();
            for (const auto& [item, state] : scene.mItems) {
                if (item.empty())
                    std::abort();
            }
            for (const std::string& enlarge : scene.mEnlarges) {
                if (enlarge.empty())
                    std::abort();
            }
        }
    }
    return 0;
}
