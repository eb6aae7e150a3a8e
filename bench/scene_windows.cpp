// A scene window's off-screen picture against the frame, in the same run: the 50 item windows of
// a scene drawn into the scene's 1024 x 768 render target ("renderScene", one animation step's
// work) against the same items drawn into the back buffer inside a frame. The items draw their
// 96 x 72 pictures at their places through the same draw call on both sides, so the figure is the
// cost of the render target itself.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/headlessrenderer.h"
#include "core/foundation/tassetmanager.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"

using namespace LF50;

namespace {

constexpr int kSceneItems = 50;
constexpr int kPictureWidth = 96;
constexpr int kPictureHeight = 72;

// An item that draws its picture at its place, unscaled.
class TBenchSceneItem : public TGameItem {
public:
    void Draw() override
    {
        const TRect& rect = GetRect();
        GetImageTexture()->DrawAt(static_cast<float>(rect.left + rect.right) * 0.5f,
                                  static_cast<float>(rect.top + rect.bottom) * 0.5f, 1.0f, 1.0f, 0.0f, 0);
    }
};

// A scene of 50 items over one picture kept in the asset cache, and its render target.
class TBenchScene {
public:
    TBenchScene()
    {
        WispBench::StartHeadlessRenderer(1024, 768);
        gInventoryPlacing = true;
        mPicture = TTexture::CreateBlank(kPictureWidth, kPictureHeight, true, TTexture::kBlankPlain);
        std::vector<uint32_t> pixels(static_cast<size_t>(kPictureWidth * kPictureHeight));
        std::mt19937 random(11);
        for (uint32_t& pixel : pixels)
            pixel = 0xC0000000u | (random() & 0xFFFFFF);
        mPicture->GetTextureData()->SetPixels(kPictureWidth, kPictureHeight, pixels.data());
        const TString name =
            TString::Printf("%llx:tex:r", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(mPicture.get())));
        mScene = std::make_unique<TImageWindow>();
        mScene->SetSize(1024, 768);
        for (int i = 0; i < kSceneItems; ++i) {
            auto* item = new TBenchSceneItem();
            item->SetPosition(static_cast<int32_t>(random() % (1024 - kPictureWidth)),
                              static_cast<int32_t>(random() % (768 - kPictureHeight)));
            item->SetSize(kPictureWidth, kPictureHeight);
            item->SetImageName(name);
            mScene->AddChild(item, false);
            mItems.push_back(item);
        }
        mScene->SetSceneTexture(
            TTexture::CreateBlank(TImageWindow::kSceneTextureWidth, TImageWindow::kSceneTextureHeight, true,
                                  TTexture::kBlankRenderTarget));
    }
    ~TBenchScene()
    {
        mScene.reset();
        mPicture.reset();
        TRenderer::Destroy();
        TDx9View::Destroy();
    }

    TAssetManager mAssets;
    std::shared_ptr<TTexture> mPicture;
    std::unique_ptr<TImageWindow> mScene;
    // Owned by the scene; in the order they were added, the bottom-most first.
    std::vector<TGameItem*> mItems;
};

void BM_SceneIntoItsRenderTarget(benchmark::State& state)
{
    TBenchScene scene;
    if (scene.mItems.front()->GetImageTexture() == nullptr) {
        state.SkipWithError("the items have no picture");
        return;
    }
    for (auto _ : state)
        scene.mScene->RenderScene();
    state.SetItemsProcessed(state.iterations() * kSceneItems);
}
BENCHMARK(BM_SceneIntoItsRenderTarget)->Unit(benchmark::kMicrosecond);

void BM_SceneIntoTheBackBuffer(benchmark::State& state)
{
    TBenchScene scene;
    TRenderer* renderer = TRenderer::Instance();
    for (auto _ : state) {
        TDx9View::Instance()->BeginFrame();
        if (!renderer->BeginDraw()) {
            state.SkipWithError("no frame");
            return;
        }
        {
            TRenderer::Begin2dScope scope;
            for (auto it = scene.mItems.begin(); it != scene.mItems.end(); ++it)
                (*it)->Draw();
        }
        renderer->EndDraw();
    }
    state.SetItemsProcessed(state.iterations() * kSceneItems);
}
BENCHMARK(BM_SceneIntoTheBackBuffer)->Unit(benchmark::kMicrosecond);

} // namespace
