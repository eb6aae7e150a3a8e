// The game's sound controller: one step with 48 music tracks and 32 ambient loops playing on the
// null device (the duck ramp, the music fades and the ambients' gains), against setting the same
// instance gains directly. Run with ALSOFT_DRIVERS=null.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tfileindex.h"
#include "core/media/toggdatasource.h"
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/oggencode.h"

using namespace LF50;

namespace {

constexpr int kMusics = 48;
constexpr int kAmbients = 32;

// 0.5 s of 22,050 Hz mono, shared by every name.
const std::string& ToneOgg()
{
    static const std::string bytes = WispTest::EncodeOggTone(1, 22050, 22050 / 2);
    return bytes;
}

// The sound manager and a controller whose set plays: every music track fading in over a long
// time, every ambient looping, the music and ambients ducked.
class TControllerSet {
public:
    TControllerSet()
    {
        RegisterOggDataSource();
        TSoundManager::Install(std::make_unique<TSoundManager>());
        for (int i = 0; i < kMusics; ++i)
            Register(TString::Format("audio/music/m%d.ogg", i));
        for (int i = 0; i < kAmbients; ++i)
            Register(TString::Format("audio/ambients/a%d.ogg", i));
        SeedSoundRandom(1);
        TSoundContoller& controller = TSoundContoller::Instance();
        for (int i = 0; i < kMusics; ++i)
            controller.PlayMusic(TString::Format("m%d", i), 0.0f);
        // A known track fades back to 1.0: a running fade on every track.
        for (int i = 0; i < kMusics; ++i)
            controller.PlayMusic(TString::Format("m%d", i), 1e6f);
        for (int i = 0; i < kAmbients; ++i)
            controller.AddAmbient(TString::Format("a%d", i), 0.0f, 0.5f, 0.0f, 1);
        controller.Duck(0.3f, 1e6f);
        controller.Animate();
        for (const auto& entry : controller.GetMusics())
            mInstances.push_back(entry.mInstance);
        for (const auto& entry : controller.GetAmbients())
            mInstances.push_back(entry.mInstance);
    }
    ~TControllerSet()
    {
        TSoundContoller::StopAll();
        TSoundManager::Destroy();
    }
    const std::vector<std::shared_ptr<TSoundInstance>>& Instances() const { return mInstances; }

private:
    void Register(const TString& name) { RegisterMemoryFile(name, ToneOgg().data(), ToneOgg().size()); }

    std::vector<std::shared_ptr<TSoundInstance>> mInstances;
};

void BM_ControllerStep(benchmark::State& state)
{
    TControllerSet set;
    TSoundContoller& controller = TSoundContoller::Instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(controller.Animate());
    state.counters["voices"] = static_cast<double>(set.Instances().size());
}

void BM_DirectGains(benchmark::State& state)
{
    TControllerSet set;
    const float factor = TSoundContoller::Instance().GetDuckFactor();
    float volume = 0.5f;
    for (auto _ : state) {
        for (const std::shared_ptr<TSoundInstance>& instance : set.Instances())
            instance->SetVolume(volume * factor);
        volume = volume < 0.9f ? volume + 1e-6f : 0.5f;
    }
    state.counters["voices"] = static_cast<double>(set.Instances().size());
}

} // namespace

BENCHMARK(BM_ControllerStep);
BENCHMARK(BM_DirectGains);
