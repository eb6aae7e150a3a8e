// Spline items in frame mode against their sprites drawn directly, in the same run: one frame of
// 20 items (their texture task, their frame step and their draw) against one frame drawing the 20
// sprites straight to the screen. Two item cases: a steady frame, where the texture already holds
// what the step would render (most frames: a frame shows 100 ms and fades in over 40), and a
// frame in the middle of a cross-fade, where each item renders two 64 x 64 frames into its
// texture. The items come from their descriptions under a window manager with a window script,
// as the game makes them; no game window exists, so their frame delta is 0. Last, frame mode
// beside its floor: the items' own textures drawn directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchlimit.h"
#include "bench/headlessrenderer.h"
#include "bench/processcpu.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "game/app/gamemain.h"
#include "game/scene/tgameitemex.h"
#include "tests/support/animationsupport.h"
#include "tests/support/filesupport.h"

using namespace LF50;

namespace {

constexpr int kItems = 20;
constexpr int kSide = 64;

class TSplineBenchWorld {
public:
    TSplineBenchWorld()
    {
        WispBench::StartHeadlessRenderer(1024, 768);
        mTree.Write("assets/anims/flame.png",
                    WispTest::FrameSheetPng(kSide, kSide, {0xFFE08030u, 0xFFF0C060u, 0xC0FFE0A0u, 0xFFD06020u}));
        std::string frames = "<img name=\"flame.png\"/><framelist>";
        for (int i = 0; i < 4; ++i) {
            frames += "<frame x=\"" + std::to_string(kSide * i) + "\" w=\"64\" h=\"64\" regx=\"32\" regy=\"32\"/>";
        }
        mTree.Write("assets/anims/flame.xml", "<s>" + frames +
                                                   "</framelist><timeline name=\"main\" frametime=\"100\">"
                                                   "<keyframe frame=\"1\"/></timeline></s>");
        mHere = std::make_unique<WispTest::TCurrentFolder>(mTree.Root());
        WispTest::ResetFileLayer();
        ScanFolder("assets", "");
        mAssets.GetLoader();
        mManager = std::make_unique<TWindowManager>();
        TWindowManagerLinks links;
        links.mTaskList = &mTasks;
        mManager->SetLinks(links);
        mScreen = new TScreen();
        mManager->SetScreen(mScreen);
        mScreen->SetSize(1024, 768);
        mManager->SetScript(new TWindowScript());
        mManager->RegisterWindowType("GameItemEx", &TGameItemEx::Create);
        for (int i = 0; i < kItems; ++i) {
            const int x = 60 + (i % 5) * 200;
            const int y = 80 + (i / 5) * 180;
            mManager->RunScriptWithParent(mScreen, TString::Format("MakeDialog { GameItemEx { name = 'flame%d', "
                                                                   "image = 'anims/flame', morphTime = 40, x = %d, "
                                                                   "y = %d } }",
                                                                   i, x, y));
        }
        for (TWindow* child : mScreen->GetChildren()) {
            if (TGameItemEx* item = AsGameItemEx(child)) {
                item->StartAnimation("main");
                // Frame 1 fading in from frame 0: two sprite draws into the texture each frame.
                item->SetFrame(1);
                mItems.push_back(item);
            }
        }
    }
    ~TSplineBenchWorld()
    {
        mItems.clear();
        mManager.reset();
        ShutdownGameSingletons();
        WispTest::ResetFileLayer();
        TRenderer::Destroy();
        TDx9View::Destroy();
    }

    WispTest::TTempTree mTree;
    std::unique_ptr<WispTest::TCurrentFolder> mHere;
    TAssetManager mAssets;
    TTaskList mTasks;
    std::unique_ptr<TWindowManager> mManager;
    TScreen* mScreen = nullptr;
    std::vector<TGameItemEx*> mItems;
};

void BM_SplineItemsFrameMode(benchmark::State& state)
{
    TSplineBenchWorld world;
    if (world.mItems.size() != kItems) {
        state.SkipWithError("the items were not made");
        return;
    }
    TRenderer* renderer = TRenderer::Instance();
    for (auto _ : state) {
        world.mTasks.Run(1);
        for (TGameItemEx* item : world.mItems)
            item->Animate();
        TDx9View::Instance()->BeginFrame();
        if (renderer->BeginDraw()) {
            for (TGameItemEx* item : world.mItems)
                item->Draw();
            renderer->EndDraw();
        }
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SplineItemsFrameMode)->Unit(benchmark::kMicrosecond);

void BM_SplineItemsCrossFading(benchmark::State& state)
{
    TSplineBenchWorld world;
    if (world.mItems.size() != kItems) {
        state.SkipWithError("the items were not made");
        return;
    }
    TRenderer* renderer = TRenderer::Instance();
    int32_t elapsed = 0;
    for (auto _ : state) {
        world.mTasks.Run(1);
        // A new share of the fade every frame, as a running fade gives.
        elapsed = (elapsed + 1) % 40;
        for (TGameItemEx* item : world.mItems)
            item->RenderFrameToTexture(0, 1, static_cast<float>(elapsed), 40.0f);
        TDx9View::Instance()->BeginFrame();
        if (renderer->BeginDraw()) {
            for (TGameItemEx* item : world.mItems)
                item->Draw();
            renderer->EndDraw();
        }
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SplineItemsCrossFading)->Unit(benchmark::kMicrosecond);

// Draws each picture where its record puts it, in one 2D pass of one frame.
template <typename Picture>
void DrawEachAt(const std::vector<std::shared_ptr<Picture>>& pictures, const std::vector<TWindowTransform>& records)
{
    TRenderer* renderer = TRenderer::Instance();
    TDx9View::Instance()->BeginFrame();
    if (!renderer->BeginDraw())
        return;
    if (renderer->Begin2d()) {
        for (size_t i = 0; i < pictures.size(); ++i)
            pictures[i]->Draw(records[i]);
        renderer->End2d();
    }
    renderer->EndDraw();
}

void BM_SpritesDrawnDirectly(benchmark::State& state)
{
    TSplineBenchWorld world;
    if (world.mItems.size() != kItems) {
        state.SkipWithError("the items were not made");
        return;
    }
    // The items' own sprites, drawn where the items draw their textures.
    std::vector<std::shared_ptr<TAnimatedSprite>> sprites;
    std::vector<TWindowTransform> records;
    for (TGameItemEx* item : world.mItems) {
        sprites.push_back(item->GetSprite());
        records.push_back(item->GetDrawRecord());
    }
    for (auto _ : state)
        DrawEachAt(sprites, records);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SpritesDrawnDirectly)->Unit(benchmark::kMicrosecond);

// Frame mode and its floor in one loop, frame by frame, every thread's CPU counted. Frame mode
// draws each item's own texture, a square as wide as the frame's diagonal (room for the item to
// turn): twice the pixels of its 64 x 64 sprite, so the sprites drawn directly are no floor for
// it. The floor draws those same textures where the items' sprites draw, without the items'
// texture task and step; frame mode must stay within 1.5 times it.
constexpr double kFrameModeOverFloorLimit = 1.5;

void BM_SplineItemsFrameModeOverFloor(benchmark::State& state)
{
    TSplineBenchWorld world;
    if (world.mItems.size() != kItems) {
        state.SkipWithError("the items were not made");
        return;
    }
    std::vector<std::shared_ptr<TTexture>> textures;
    std::vector<TWindowTransform> records;
    for (TGameItemEx* item : world.mItems) {
        textures.push_back(item->GetRenderTexture());
        records.push_back(item->GetDrawRecord());
    }
    if (std::find(textures.begin(), textures.end(), nullptr) != textures.end()) {
        state.SkipWithError("an item has no texture of its own");
        return;
    }
    TRenderer* renderer = TRenderer::Instance();
    double frameModeCpu = 0.0, floorCpu = 0.0;
    for (auto _ : state) {
        const double start = WispBench::ProcessCpuSeconds();
        world.mTasks.Run(1);
        for (TGameItemEx* item : world.mItems)
            item->Animate();
        TDx9View::Instance()->BeginFrame();
        if (renderer->BeginDraw()) {
            for (TGameItemEx* item : world.mItems)
                item->Draw();
            renderer->EndDraw();
        }
        const double middle = WispBench::ProcessCpuSeconds();
        DrawEachAt(textures, records);
        floorCpu += WispBench::ProcessCpuSeconds() - middle;
        frameModeCpu += middle - start;
    }
    WispBench::CheckAtMost(state, "frame_mode_over_floor", floorCpu > 0.0 ? frameModeCpu / floorCpu : 0.0,
                           kFrameModeOverFloorLimit);
}
BENCHMARK(BM_SplineItemsFrameModeOverFloor)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
