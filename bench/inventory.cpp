// The inventory against plain references, in the same run:
// - reading a 34-item items text with the strict reader, against compiling the same text (inside
//   the MakeDialog call the save would once have run) with luaL_loadbuffer;
// - the hit test of a turned item whose pixels decide (the sprite pixel test on the software
//   device), against sampling its image through the inverse transform in memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

#include "bench/headlessrenderer.h"
#include "core/foundation/tassetmanager.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "game/scene/inventoryrecord.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

constexpr int kSavedItems = 34;
constexpr int kImageSide = 64;
constexpr float kTurn = 0.7f;

std::string MakeItemsText()
{
    std::string text;
    for (int i = 0; i < kSavedItems; ++i) {
        TSavedItem item;
        item.mName = "item_" + std::to_string(i);
        item.mX = 20 + 100 * i;
        item.mY = 10;
        item.mWidth = 80;
        item.mHeight = 60;
        item.mImage = "images/items/item_" + std::to_string(i);
        item.mOnBeginDrag = "PlaySound('audio/common/pick.ogg')";
        item.mOnEndDrag = "if capturedItem == 'key' then ShowHint(']]') end";
        AppendSavedItem(text, item);
    }
    return text;
}

void BM_ReadItemsText(benchmark::State& state)
{
    const std::string text = MakeItemsText();
    std::vector<TSavedItem> items;
    for (auto _ : state) {
        if (!ReadSavedItems(text, items) || items.size() != kSavedItems) {
            state.SkipWithError("the items text did not read");
            return;
        }
        benchmark::DoNotOptimize(items.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadItemsText);

void BM_CompileItemsText(benchmark::State& state)
{
    const std::string text = "MakeDialog { " + MakeItemsText() + " } ";
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadbuffer(L, text.data(), text.size(), "items") != 0) {
            state.SkipWithError("the items text did not compile");
            break;
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CompileItemsText);

// A disc of opaque pixels on a clear square, in the asset cache under the name a blank texture is
// keyed by.
class TTracedImage {
public:
    TTracedImage()
    {
        WispBench::StartHeadlessRenderer(64, 64);
        mTexture = TTexture::CreateBlank(kImageSide, kImageSide, true, TTexture::kBlankPlain);
        mPixels.resize(static_cast<size_t>(kImageSide * kImageSide));
        const float middle = kImageSide / 2.0f;
        for (int y = 0; y < kImageSide; ++y) {
            for (int x = 0; x < kImageSide; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - middle;
                const float dy = static_cast<float>(y) + 0.5f - middle;
                mPixels[static_cast<size_t>(y * kImageSide + x)] =
                    dx * dx + dy * dy < middle * middle * 0.8f ? 0xFF806040u : 0x00000000u;
            }
        }
        mTexture->GetTextureData()->SetPixels(kImageSide, kImageSide, mPixels.data());
        mName =
            TString::Printf("%llx:tex:r", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(mTexture.get())));
    }
    ~TTracedImage()
    {
        mTexture.reset();
        TRenderer::Destroy();
        TDx9View::Destroy();
    }

    TAssetManager mAssets;
    std::shared_ptr<TTexture> mTexture;
    std::vector<uint32_t> mPixels;
    TString mName;
};

// The points tested: a grid over the item, inside and outside the disc.
std::vector<TPoint> GridPoints(int32_t width, int32_t height)
{
    std::vector<TPoint> points;
    for (int32_t y = 1; y < height; y += 7) {
        for (int32_t x = 1; x < width; x += 7)
            points.emplace_back(x, y);
    }
    return points;
}

void BM_ItemPixelHitTest(benchmark::State& state)
{
    TTracedImage image;
    gInventoryPlacing = true;
    TGameItem item;
    item.SetImageName(image.mName);
    item.SetSize(96, 80);
    item.SetAngle(kTurn);
    item.SetState(itPixelMap, 1);
    if (item.GetImageTexture() != image.mTexture) {
        state.SkipWithError("the item has no image");
        return;
    }
    const std::vector<TPoint> points = GridPoints(96, 80);
    int64_t hits = 0;
    for (auto _ : state) {
        for (const TPoint& point : points)
            hits += item.HitTest(point) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_ItemPixelHitTest);

void BM_InverseTransformSample(benchmark::State& state)
{
    TTracedImage image;
    const int32_t width = 96;
    const int32_t height = 80;
    const std::vector<TPoint> points = GridPoints(width, height);
    const float scaleX = static_cast<float>(width) / kImageSide;
    const float scaleY = static_cast<float>(height) / kImageSide;
    const float cosine = std::cos(kTurn);
    const float sine = std::sin(kTurn);
    int64_t hits = 0;
    for (auto _ : state) {
        for (const TPoint& point : points) {
            // Undo the turn about the pivot, then the scale, and read the texel under the point.
            const float px = static_cast<float>(point.x) + 0.5f - width / 2.0f;
            const float py = static_cast<float>(point.y) + 0.5f - height / 2.0f;
            const float u = (px * cosine + py * sine) / scaleX + kImageSide / 2.0f;
            const float v = (-px * sine + py * cosine) / scaleY + kImageSide / 2.0f;
            if (u < 0 || v < 0 || u >= kImageSide || v >= kImageSide)
                continue;
            const uint32_t pixel =
                image.mPixels[static_cast<size_t>(static_cast<int>(v) * kImageSide + static_cast<int>(u))];
            hits += (pixel >> 24) >= 1 ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_InverseTransformSample);

} // namespace
