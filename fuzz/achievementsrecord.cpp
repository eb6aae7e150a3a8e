// Fuzz target: bytes read as the achievements record into the registry built from the sample's
// description, a few game events sent, and the record written and read into a rebuilt registry,
// which must read it whole and come to the same counts and logics.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/script/tluatable.h"
#include "core/script/tscript.h"
#include "game/base/tbuffer.h"
#include "game/ui/tachievements.h"

using namespace LF50;

namespace {

void BuildSampleAchievements()
{
    // Never destroyed: the registry's Lua handles live in its state.
    auto* script = new TScript();
    TAchievementsManager& registry = TAchievementsManager::Instance();
    RegisterAchievementsLua(script, registry);
    std::ifstream file(WISP_SOURCE_DIR "/assets/scripts/achievements.lua");
    std::stringstream text;
    text << file.rdbuf();
    script->DoLuaString(text.str().c_str());
    if (!registry.Build(script->GetGlobalTable("Achievements")) || registry.GetAchievements().size() != 2)
        std::abort();
}

// Counts, maxCounts and logic states of every achievement.
std::string Summary(const TAchievementsManager& registry)
{
    std::string summary;
    for (const auto& [id, achievement] : registry.GetAchievements()) {
        summary += std::string(id.CStr()) + ":" + std::to_string(achievement->GetCount()) + "/" +
            std::to_string(achievement->GetMaxCount()) + ":" + std::to_string(achievement->GetLogicCount());
        if (const TAchievementLogic* logic = achievement->GetGlobalLogic())
            summary += logic->IsActive() ? "a" : "i";
        summary += ";";
    }
    return summary;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool built = (BuildSampleAchievements(), true);
    (void)built;
    if (size > (1u << 16))
        return 0;
    TAchievementsManager& registry = TAchievementsManager::Instance();
    registry.Rebuild();
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    registry.Deserialize(input);
    for (uint32_t event : {kGameEventISpyStarted, kGameEventISpyItemFound, kGameEventISpyItemFound})
        registry.SendEvent(event, "fuzz");

    TBuffer saved;
    registry.Serialize(saved);
    if (saved.HasError())
        std::abort();
    const std::string before = Summary(registry);
    registry.Rebuild();
    TBuffer again;
    again.Assign(saved.GetData(), saved.GetSize());
    if (!registry.Deserialize(again) || again.GetBytesLeft() != 0 || Summary(registry) != before)
        std::abort();
    return 0;
}
