// The player profiles' blobs: writing and loading a 64 KiB blob through TSettings (its size and
// bytes in one commit, the stored length checked on load) against the store's own SetBytes and
// GetBytes of the same bytes. The database lives in a temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/media/tprefsdb.h"
#include "game/base/tbuffer.h"
#include "game/ui/tsettings.h"

using namespace LF50;

namespace {

constexpr int32_t kBlobBytes = 64 * 1024;

// A user folder of its own with one player, and a 64 KiB blob written into a buffer.
class TProfileSet {
public:
    TProfileSet()
    {
        // The process id keeps two runs at the same time out of each other's folder.
        mFolder = std::filesystem::temp_directory_path() / ("wisp_bench_profiles_" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        const std::string folder = mFolder.string();
        // The key and the folders are set before TSettings::Create, which takes no arguments of
        // its own.
        SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
        SetFileFolders(folder.c_str(), folder.c_str(), folder.c_str(), folder.c_str(), folder.c_str());
        mSettings = TSettings::Create();
        // A folder that already holds a player keeps that one and gets no second.
        if (mSettings->GetNumUsers() == 0)
            mSettings->CreateNewUser("Ada");
        mBytes.resize(kBlobBytes);
        // The step of 31 is odd, so all 256 byte values occur before the pattern repeats: byte 8
        // is 255 and byte 9 wraps to 30.
        for (size_t i = 0; i < mBytes.size(); ++i)
            mBytes[i] = static_cast<uint8_t>(i * 31 + 7);
        // The same bytes as mBytes, so the blob and the raw benchmarks carry an equal payload.
        mBuffer.WriteBytes(mBytes.data(), kBlobBytes);
    }
    ~TProfileSet()
    {
        // The settings go before their folder is removed. The error code keeps a failed removal
        // from throwing out of the destructor.
        TSettings::Destroy();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    // Not owned through this pointer: the destructor releases it with TSettings::Destroy.
    TSettings* mSettings = nullptr;
    std::vector<uint8_t> mBytes;
    TBuffer mBuffer;

private:
    std::filesystem::path mFolder;
};

TProfileSet& Profiles()
{
    // Built by whichever benchmark asks first, ahead of its timed loop, then shared by the others
    // and destroyed at exit.
    static TProfileSet set;
    return set;
}

void BM_SetPropertyBlob(benchmark::State& state)
{
    TProfileSet& set = Profiles();
    for (auto _ : state)
        set.mSettings->SetPropertyBlob("bench", set.mBuffer);
    // The iteration count is 64-bit, so the product does not overflow in 32 bits on long runs.
    state.SetBytesProcessed(state.iterations() * kBlobBytes);
}
BENCHMARK(BM_SetPropertyBlob);

void BM_PrefsSetBytes(benchmark::State& state)
{
    TProfileSet& set = Profiles();
    TPrefsDB* prefs = set.mSettings->GetPrefs();
    for (auto _ : state)
        prefs->SetBytes("raw_data", set.mBytes.data(), kBlobBytes, TPrefsDB::kCurrentUser, true);
    state.SetBytesProcessed(state.iterations() * kBlobBytes);
}
BENCHMARK(BM_PrefsSetBytes);

void BM_LoadPropertyBlob(benchmark::State& state)
{
    TProfileSet& set = Profiles();
    // Written here so that the benchmark also works when a filter runs it alone.
    set.mSettings->SetPropertyBlob("bench", set.mBuffer);
    TBuffer buffer;
    for (auto _ : state) {
        if (!set.mSettings->LoadPropertyBlob(buffer, "bench"))
            state.SkipWithError("no blob");
        benchmark::DoNotOptimize(buffer.GetData());
    }
    state.SetBytesProcessed(state.iterations() * kBlobBytes);
}
BENCHMARK(BM_LoadPropertyBlob);

void BM_PrefsGetBytes(benchmark::State& state)
{
    TProfileSet& set = Profiles();
    TPrefsDB* prefs = set.mSettings->GetPrefs();
    // Stored first for the same reason: the read must not depend on BM_PrefsSetBytes having run.
    prefs->SetBytes("raw_data", set.mBytes.data(), kBlobBytes, TPrefsDB::kCurrentUser, true);
    std::vector<uint8_t> out(kBlobBytes);
    for (auto _ : state) {
        // Zero counts as success here, unlike LoadPropertyBlob, which is tested for true.
        if (prefs->GetBytes("raw_data", out.data(), kBlobBytes, TPrefsDB::kCurrentUser) != 0)
            state.SkipWithError("no bytes");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kBlobBytes);
}
BENCHMARK(BM_PrefsGetBytes);

} // namespace
