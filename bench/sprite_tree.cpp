// A tree of 1,000 sprites against the same quads drawn as one vertex array through the
// renderer: a root, three layer sprites and 1,000 leaves showing entries of one atlas page,
// spread over a 1024 x 768 frame. The tree's cost over the array is its walk, the transform
// combining, the quad building and one draw call per sprite into the draw cache.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/render/tdx9view.h"
#include "core/render/teffect.h"
#include "core/render/tproxytexture.h"
#include "core/render/tquadbuilder.h"
#include "core/render/trenderer.h"
#include "core/render/tsprite.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "bench/headlessrenderer.h"

using namespace LF50;

namespace {

// Builds one scene of textured sprites and times two ways of drawing it. The scene's constructor
// makes the atlas page, cuts it into entries, hangs the leaves under the layer nodes, then
// flattens the finished tree once into a stored triangle list. TreeFrame walks the sprites again
// each frame, while ArrayFrame submits the stored list in a single call. Both benchmarks share the
// same scene, and the list is a snapshot, so a sprite changed after construction would make the
// two frames draw different pictures.
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kSprites = 1000, kLayers = 3;
constexpr int kPageSize = 128, kEntrySize = 32, kEntriesPerRow = kPageSize / kEntrySize;

class TScene {
public:
    TScene()
    {
        WispBench::StartHeadlessRenderer(kWidth, kHeight);

        mPage = TTexture::CreateBlank(kPageSize, kPageSize, true, TTexture::kBlankPlain);
        // The fixed seed repeats the same texels, entry choices and positions on each run, so
        // timings stay comparable.
        std::mt19937 random(7);
        std::vector<uint32_t> pixels(static_cast<size_t>(kPageSize * kPageSize));
        for (uint32_t& pixel : pixels)
            pixel = (random() % 4 == 0 ? 0u : 0xFF000000u) | (random() & 0xFFFFFF);
        mPage->GetTextureData()->SetPixels(kPageSize, kPageSize, pixels.data());
        for (int i = 0; i < kEntriesPerRow * kEntriesPerRow; ++i) {
            // Entries are numbered row by row, four to a row: entry 6 gets x = 2 * 32 = 64 and y =
            // 1 * 32 = 32.
            const int x = i % kEntriesPerRow * kEntrySize, y = i / kEntriesPerRow * kEntrySize;
            mEntries.push_back(TProxyTexture::Create(TRect(x, y, x + kEntrySize, y + kEntrySize),
                                                     TString::Printf("entry%d", i), false, mPage));
        }

        mRoot = TSprite::Create();
        std::vector<std::shared_ptr<TSprite>> layers;
        for (int layer = 0; layer < kLayers; ++layer) {
            auto node = TSprite::Create();
            node->SetLayer(layer);
            node->SetPosition({static_cast<float>(layer * 8), 0});
            mRoot->AddChild(node);
            layers.push_back(node);
        }
        for (int i = 0; i < kSprites; ++i) {
            auto leaf = TSprite::Create(mEntries[random() % mEntries.size()]);
            // x runs from 16 to 975. The largest layer shift adds 16, so a 32-pixel entry still
            // ends inside the 1024-pixel frame.
            leaf->SetPosition({static_cast<float>(random() % (kWidth - 64) + 16),
                               static_cast<float>(random() % (kHeight - 64) + 16)});
            leaf->SetLayer(static_cast<int32_t>(random() % 4));
            layers[static_cast<size_t>(i % kLayers)]->AddChild(leaf);
            mLeaves.push_back(leaf);
        }
        // Must come after the last AddChild and SetPosition, since the array copies the transforms
        // as they stand now.
        BuildArray(*mRoot, TWindowTransform());
    }
    ~TScene()
    {
        // Sprites and textures are let go before the renderer and view they were made under.
        // Resetting the root alone would not free the leaves, because mLeaves shares ownership of
        // them.
        mRoot.reset();
        mLeaves.clear();
        mEntries.clear();
        mPage.reset();
        TRenderer::Destroy();
        TDx9View::Destroy();
    }

    void TreeFrame()
    {
        TRenderer* renderer = TRenderer::Existing();
        if (!renderer->BeginDraw())
            return;
        renderer->Begin2d();
        mRoot->Draw(TWindowTransform());
        renderer->End2d();
        renderer->EndDraw();
    }

    void ArrayFrame()
    {
        TRenderer* renderer = TRenderer::Existing();
        if (!renderer->BeginDraw())
            return;
        renderer->Begin2d();
        // Raw vertices name no texture, so the page is bound by hand. The cast is unchecked and
        // relies on the default 2D effect being a TBasicEffect.
        static_cast<TBasicEffect*>(renderer->GetDefault2dEffect().get())->SetTexture(mPage);
        renderer->DrawVertices(
            D3DPT_TRIANGLELIST,
            TVertexArray(TVertexArray::kFormatColor2d, mArray.data(), static_cast<int32_t>(mArray.size())));
        renderer->End2d();
        renderer->EndDraw();
    }

private:
    // The quads the tree draws, in its drawing order, as one triangle list on the page.
    void BuildArray(TSprite& sprite, const TWindowTransform& parent)
    {
        // Each level passes its combined transform down, so a leaf in layer 2 picks up that
        // layer's shift of 16 pixels.
        const TWindowTransform combined = TWindowTransform::Combine(parent, sprite.GetTransform());
        const auto& children = sprite.GetChildren();
        if (sprite.GetTexture() != nullptr) {
            // Every textured sprite here must show an entry of mPage, as the quad below is cut
            // from that page.
            auto entry = SharedCast<TProxyTexture>(sprite.GetTexture().get());
            float rect[4];
            entry->GetSubRect(rect, nullptr);
            TWindowTransform onPage = combined;
            // The sub-rectangle is in fractions of the page: 0.5 * 128 gives texel 64. Quarter
            // steps are exact in a float, so the truncation loses nothing.
            const auto x = static_cast<int32_t>(rect[0] * kPageSize), y = static_cast<int32_t>(rect[1] * kPageSize);
            onPage.mSourceRect = TRect(x, y, x + kEntrySize, y + kEntrySize);
            onPage.mFlags |= TWindowTransform::kUseSourceRect;
            TVec2 corners[4];
            TVec2 uv[2];
            mPage->GetQuad(onPage, corners, uv);
            TVertex2d quad[4];
            BuildQuadVertices(std::span<const TVec2, 4>(corners), std::span<const TVec2, 2>(uv),
                              std::span<TVertex2d, 4>(quad), combined.mAlpha, combined.mTint);
            // Two triangles share the diagonal from corner 0 to corner 2, giving six vertices per
            // sprite and 6,000 for the leaves.
            for (int corner : {0, 1, 2, 0, 2, 3})
                mArray.push_back(quad[corner]);
        }
        if (children.IsEmpty())
            return;
        for (auto it = children.Begin(), end = children.End(); !it->Equals(*end); it->Next())
            BuildArray(**it->Get(), combined);
    }

    // Declared first, so it is destroyed after the other members.
    TAssetManager mAssets;
    std::shared_ptr<TTexture> mPage;
    std::vector<std::shared_ptr<TTexture>> mEntries;
    std::shared_ptr<TSprite> mRoot;
    std::vector<std::shared_ptr<TSprite>> mLeaves;
    std::vector<TVertex2d> mArray;
};

TScene& Scene()
{
    // Built on the first call, which both benchmarks make before their timed loop, so setup is not
    // measured.
    static TScene scene;
    return scene;
}

void BM_SpriteTreeFrame(benchmark::State& state)
{
    TScene& scene = Scene();
    for (auto _ : state)
        scene.TreeFrame();
}
BENCHMARK(BM_SpriteTreeFrame)->Unit(benchmark::kMillisecond);

void BM_VertexArrayFrame(benchmark::State& state)
{
    TScene& scene = Scene();
    for (auto _ : state)
        scene.ArrayFrame();
}
BENCHMARK(BM_VertexArrayFrame)->Unit(benchmark::kMillisecond);

} // namespace
