// The content generators on a level of many views, as a designer runs them from the console: the
// level's start runs one folder once per view, and that folder's items.lua creates every view
// (Create_Enlarge) with an item of its own; the use table names each item. One run is
// GenerateHintTable, then GenerateDisabledUsesTable (which reads the level twice, once per
// edition), each writing its table into a working folder of the benchmark's own. Figures: the
// seconds of each command at 20,000, 50,000 and 100,000 views, and the level reader's work per
// character of the level's text, which stays flat when the reader is linear in the text.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tsettings.h"
#include "game/tools/generatorcommands.h"
#include "game/tools/levelscripts.h"
#include "platform/win32/win32_debugoutput.h"

using namespace LF50;

namespace {

namespace fs = std::filesystem;

constexpr const char* kHintTable = "assets/scripts/hud/hint_items_SE.lua";
constexpr const char* kDisabledUses = "assets/scripts/levels/level1/disabled_uses_table.lua";

// The level in a temporary working folder, which is the current folder while it lives.
class TLevelOfViews {
public:
    explicit TLevelOfViews(int views)
    {
        char pattern[] = "/tmp/wisp-bench-generators-XXXXXX";
        const char* made = mkdtemp(pattern);
        mRoot = made != nullptr ? fs::path(made) : fs::path();
        if (mRoot.empty())
            return;
        std::string start = "if runCE == false then\n";
        std::string items;
        std::string uses = "UseTable = {\n";
        for (int i = 0; i < views; ++i) {
            const std::string n = std::to_string(i);
            start += "execute('hall/items.lua') -- view " + n + "\n";
            items += "Create_Enlarge('view" + n + "')\nGameItem { name = 'thing" + n + "', state = itAvailable, }\n";
            uses += "{ 'hall:thing" + n + "', 'lamp' },\n";
        }
        const fs::path level = mRoot / "assets/scripts/levels/level1";
        fs::create_directories(level / "hall");
        fs::create_directories(mRoot / "assets/scripts/hud");
        Write(level / "start.lua", start + "end\n");
        Write(level / "items.lua", "function AddGameItemsSE() local t = {} Create_GameScene('hall') return Group(t) end");
        Write(level / "hall/items.lua", items);
        Write(level / "use.lua", uses + "}\n");
        mBefore = fs::current_path();
        fs::current_path(mRoot);
        ScanFolder("assets", "");
    }
    ~TLevelOfViews()
    {
        if (mRoot.empty())
            return;
        ClearFileIndex();
        fs::current_path(mBefore);
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    TLevelOfViews(const TLevelOfViews&) = delete;
    TLevelOfViews& operator=(const TLevelOfViews&) = delete;

    bool IsReady() const { return !mRoot.empty(); }
    // The characters of the level's scripts the reader scans.
    uint64_t TextSize() const { return mTextSize; }

private:
    void Write(const fs::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
        if (path.filename() != "use.lua")
            mTextSize += text.size();
    }

    fs::path mRoot;
    fs::path mBefore;
    uint64_t mTextSize = 0;
};

double SecondsOf(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GeneratorsOnViews(benchmark::State& state)
{
    // A view missing from the map is logged once per command: the lines go nowhere here.
    SetDebugOutputSink([](const char16_t*) { });
    SetConfigValue(SettingKeys::kCheatMode, "1");
    TLevelOfViews level(static_cast<int>(state.range(0)));
    if (!level.IsReady()) {
        state.SkipWithError("no working folder");
        return;
    }
    double hint = 0.0;
    double uses = 0.0;
    uint64_t work = 0;
    for (auto _ : state) {
        std::error_code ignored;
        fs::remove(kHintTable, ignored);
        fs::remove(kDisabledUses, ignored);
        const uint64_t before = LevelReaderWork();
        const double hintSeconds = SecondsOf([] { RunGenerateHintTable(false); });
        const double usesSeconds = SecondsOf([] { RunGenerateDisabledUsesTable(""); });
        work += LevelReaderWork() - before;
        state.SetIterationTime(hintSeconds + usesSeconds);
        hint += hintSeconds;
        uses += usesSeconds;
        if (!fs::exists(kHintTable) || !fs::exists(kDisabledUses)) {
            state.SkipWithError("a table was not written");
            break;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["hint_s"] = hint / runs;
    state.counters["uses_s"] = uses / runs;
    // Three reads of the level a run: the hint table's and the disabled uses' two editions.
    state.counters["work_per_char"] = static_cast<double>(work) / runs / 3.0 / static_cast<double>(level.TextSize());
    SetConfigValue(SettingKeys::kCheatMode, "0");
    SetDebugOutputSink({});
}

BENCHMARK(BM_GeneratorsOnViews)
    ->Arg(20000)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
