// The game's PlaySound and StopSound rows: 100 play-and-stop pairs through the functions the Lua
// rows call (the play-type suffix, the controller's registry), against the same pairs through the
// sound asset directly. Run with ALSOFT_DRIVERS=null.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/foundation/tfileindex.h"
#include "core/media/toggdatasource.h"
#include "core/media/tsound.h"
#include "core/media/tsoundmanager.h"
#include "game/core/tgame.h"
#include "game/rows/tgamerows.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/oggencode.h"

using namespace LF50;

namespace {

constexpr int kPairs = 100;

class TRowSounds {
public:
    TRowSounds() : mTone(WispTest::EncodeOggTone(1, 22050, 22050 / 4))
    {
        RegisterOggDataSource();
        TSoundManager::Install(std::make_unique<TSoundManager>());
        // Both sides name the same asset: the rows append the play type's "?group=0".
        RegisterMemoryFile("audio/sfx/click.ogg", mTone.data(), mTone.size());
    }
    ~TRowSounds()
    {
        TSoundContoller::StopAll();
        TSoundManager::Destroy();
    }

private:
    std::string mTone;
};

void BM_GameRows(benchmark::State& state)
{
    TRowSounds sounds;
    TGame game;
    const TString name("audio/sfx/click.ogg");
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            RowPlaySound(game, name, false);
            RowStopSound(game, name);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void BM_SoundDirect(benchmark::State& state)
{
    TRowSounds sounds;
    const TString name("audio/sfx/click.ogg?group=0");
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            const std::shared_ptr<TSound> sound = TSound::Get(name, false);
            if (sound) {
                sound->Play(false, 0.0f);
                sound->Stop(0.0f);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

BENCHMARK(BM_GameRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundDirect)->Unit(benchmark::kMicrosecond);

} // namespace
