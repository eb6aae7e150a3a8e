// The overlay windows' per-frame work against the plain work they stand on, in the same run:
// - one ambient step of the flashlight on its 1024 x 768 copy (the texture locked, every colour
//   channel raised with saturation, unlocked) against a saturating byte add over the same number
//   of pixels in memory, the tight loop the step stands for;
// - a credits frame of 500 lines (the scroll position from the clock and the three columns drawn
//   from it) against a frame that draws the three laid-out columns at a fixed offset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <emmintrin.h>
#include <lua.hpp>

#include "bench/headlessrenderer.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tglyphpages.h"
#include "core/gui/tscreen.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/ttexturedata.h"
#include "core/script/tluatable.h"
#include "game/ui/tcredits.h"
#include "game/scene/tflashlight.h"

using namespace LF50;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr uint32_t kStep = 5;
constexpr int kCreditsLines = 500;

class TAmbientScene {
public:
    TAmbientScene() : mPlain(static_cast<size_t>(kWidth) * kHeight, 0x80102030u)
    {
        WispBench::StartHeadlessRenderer(kWidth, kHeight);
        mCopy = TSurfaceTexture::CreateBlank(true, kWidth, kHeight, TTexture::kBlankDynamic, true);
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        if (mCopy->Lock(&pixels, &pitch, TTextureData::kLockWriteOnly)) {
            for (int y = 0; y < kHeight; ++y)
                std::fill_n(pixels + static_cast<size_t>(y) * pitch, kWidth, 0x80102030u);
        }
        mCopy->Unlock();
    }

    // What the flashlight's fade does to its copy in one step.
    void AmbientStep()
    {
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        if (mCopy->Lock(&pixels, &pitch, TTextureData::kLockReadWrite))
            BrightenPixels(pixels, mCopy->GetWidth(), mCopy->GetHeight(), pitch, kStep);
        mCopy->Unlock();
    }

    // The least work of the same step: red, green and blue raised with saturation, sixteen byte
    // lanes at a time, alpha's lane adding 0.
    void PlainAdd()
    {
        uint32_t* pixels = mPlain.data();
        const size_t count = mPlain.size();
        const __m128i add = _mm_set1_epi32(static_cast<int>(kStep * 0x00010101u));
        static_assert(kWidth * kHeight % 4 == 0, "whole groups of four pixels");
        for (size_t i = 0; i < count; i += 4) {
            auto* at = reinterpret_cast<__m128i*>(pixels + i);
            _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), add));
        }
        benchmark::DoNotOptimize(pixels);
    }

private:
    TAssetManager mAssets;
    std::shared_ptr<TTexture> mCopy;
    std::vector<uint32_t> mPlain;
};

TAmbientScene& AmbientScene()
{
    static TAmbientScene scene;
    return scene;
}

void BM_FlashLightAmbientStep(benchmark::State& state)
{
    TAmbientScene& scene = AmbientScene();
    for (auto _ : state)
        scene.AmbientStep();
}
BENCHMARK(BM_FlashLightAmbientStep)->Unit(benchmark::kMicrosecond);

void BM_PlainSaturatingAdd(benchmark::State& state)
{
    TAmbientScene& scene = AmbientScene();
    for (auto _ : state)
        scene.PlainAdd();
}
BENCHMARK(BM_PlainSaturatingAdd)->Unit(benchmark::kMicrosecond);

// A temporary assets folder with a credits file and the sample face, a window manager and a
// credits window of 500 lines on a 1024 x 768 screen.
class TCreditsScene {
public:
    TCreditsScene()
    {
        mRoot = std::filesystem::temp_directory_path() / ("wisp_bench_credits_" + std::to_string(::getpid()));
        std::filesystem::create_directories(mRoot / "assets" / "fonts");
        std::filesystem::copy_file(WISP_SAMPLE_FONTS_DIR "/default.ttf",
                                   mRoot / "assets" / "fonts" / "default.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream file(mRoot / "assets" / "credits.txt");
        for (int i = 0; i < kCreditsLines; ++i)
            file << (i % 5 == 0 ? "[Header " + std::to_string(i) + "]\n"
                                : "Role " + std::to_string(i) + " | Name " + std::to_string(i) + "\n");
        file.close();
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(mRoot);
        BuildFileIndex();
        WispBench::StartHeadlessRenderer(kWidth, kHeight);
        mFonts = std::make_unique<TFontRegistry>();
        mFonts->ScanFontFolder();

        TWindowManagerLinks links;
        links.mTaskList = &mTasks;
        mManager.SetLinks(links);
        auto* screen = new TScreen();
        mManager.SetScreen(screen);
        screen->SetSize(kWidth, kHeight);

        luaL_dostring(mState,
                      "return { x = 0, y = 0, w = 1024, h = 768, font = 'fonts/default', fontsize = 20, "
                      "file = 'credits.txt', time = 60000, columnwidth = 300, columngap = 40 }");
        TLuaTable description(mState);
        TWindowStyle style(&description);
        mCredits = new TCredits();
        mCredits->ModifyFlags(TWindow::kFlagNeedsInit | TWindow::kFlagNeedsPostInit, true);
        screen->AddChild(mCredits, true);
        mCredits->Init(style);
        mCredits->PostChildrenInit(style);
    }
    ~TCreditsScene()
    {
        std::filesystem::current_path(mPrevious);
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    void CreditsFrame()
    {
        TRenderer* renderer = TRenderer::Existing();
        if (!renderer->BeginDraw())
            return;
        mCredits->Draw();
        renderer->EndDraw();
    }

    // The columns at a fixed scroll, placed as the window places them.
    void FixedFrame()
    {
        TRenderer* renderer = TRenderer::Existing();
        if (!renderer->BeginDraw())
            return;
        renderer->Begin2d();
        const struct {
            TCredits::TColumn column;
            float x;
        } columns[] = {
            {TCredits::kLeftColumn, 512 - 300 - 20}, {TCredits::kRightColumn, 512 + 20}, {TCredits::kCentreColumn, 0}};
        for (const auto& c : columns) {
            auto* graphic = const_cast<TTextGraphic*>(mCredits->GetColumn(c.column));
            graphic->SetScroll(40.5f);
            graphic->Draw(TVec2(c.x, -20.0f), kHeight + 40, 1.0f, 1.0f);
        }
        renderer->End2d();
        renderer->EndDraw();
    }

private:
    std::filesystem::path mRoot;
    std::filesystem::path mPrevious;
    TAssetManager mAssets;
    std::unique_ptr<TFontRegistry> mFonts;
    TTaskList mTasks;
    TWindowManager mManager;
    lua_State* mState = luaL_newstate();
    TCredits* mCredits = nullptr;
};

TCreditsScene& CreditsScene()
{
    static TCreditsScene scene;
    return scene;
}

void BM_CreditsDraw500Lines(benchmark::State& state)
{
    TCreditsScene& scene = CreditsScene();
    for (auto _ : state)
        scene.CreditsFrame();
}
BENCHMARK(BM_CreditsDraw500Lines)->Unit(benchmark::kMicrosecond);

void BM_LaidOutColumnsAtAFixedOffset(benchmark::State& state)
{
    TCreditsScene& scene = CreditsScene();
    for (auto _ : state)
        scene.FixedFrame();
}
BENCHMARK(BM_LaidOutColumnsAtAFixedOffset)->Unit(benchmark::kMicrosecond);

} // namespace
