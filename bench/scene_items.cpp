// Scene items against plain loops, in the same run:
// - StepAnimations of 500 items, each with a move, a resize, a spin and a colour morph running,
//   against the same arithmetic in a loop over plain structs;
// - one flash tick on a 256 x 256 private copy of an item's image, against a plain saturating
//   add over the same number of pixels in memory.
// The items have no window manager: the inventory's placing flag keeps their task bookkeeping
// out of the way, so only the records' own work is timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/headlessrenderer.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tcolor.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

// Times two pairs of benchmarks, each doing one job through TGameItem and again in a bare loop. In
// the first pair MakeAnimatedItems and BM_ItemsPlainLoop draw positions from equal random seeds,
// so items and TPlainItem structs start out alike, and StepPlain advances the structs by the same
// tick. In the second, TFlashImage supplies the texture that an item finds by name and flashes,
// while the plain side adds to a buffer of equal size. Both sides of a pair count the same units,
// items or pixels, so their rates compare directly.
constexpr int kItems = 500;
constexpr int kImageSide = 256;
// Long enough that no record ends while the benchmark runs.
constexpr float kForever = 1.0e6f;
// A record would need a nominal 1e9 such steps to reach kForever. In the plain structs the float
// sum stops growing at 32,768 already, where neighbouring floats are 0.0039 apart and 0.001 rounds
// away.
constexpr float kTick = 0.001f;

// Position and size are set before UpdateCenter, and the centre before the move: an item at (100,
// 200) has its centre at (120, 215) and heads for (200, 250). The caller owns the items.
std::vector<std::unique_ptr<TGameItem>> MakeAnimatedItems()
{
    gInventoryPlacing = true;
    // The seed and the order of the draws, x before y, must match BM_ItemsPlainLoop, or the two
    // sides would work on different positions.
    std::mt19937 random(5);
    std::vector<std::unique_ptr<TGameItem>> items;
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_unique<TGameItem>();
        const int32_t x = static_cast<int32_t>(random() % 900);
        const int32_t y = static_cast<int32_t>(random() % 700);
        item->SetPosition(x, y);
        item->SetSize(40, 30);
        item->UpdateCenter();
        item->BeginMoveCenterTo(TPoint(x + 100, y + 50), kForever, (i & 1) != 0);
        item->BeginResize(80, 60, kForever);
        item->BeginSpin(kForever);
        item->StartColorMorph(kForever, TColor(1, 0, 0, 1), TColor(0, 0, 1, 0.5f));
        items.push_back(std::move(item));
    }
    return items;
}

// The records' arithmetic without a window: the same fields, steps, end tests and writes.
struct TPlainItem {
    float mSpinElapsed = 0, mSpinPeriod = kForever, mSpinSpeed = 0, mSpinStart = 0, mAngle = 0;
    bool mSpinActive = true;
    float mColourElapsed = 0, mColourDuration = kForever;
    bool mColourActive = true;
    TColor mFrom{1, 0, 0, 1}, mTo{0, 0, 1, 0.5f}, mColour;
    float mResizeElapsed = 0, mResizeDuration = kForever;
    bool mResizeActive = true;
    int32_t mStartWidth = 40, mStartHeight = 30, mTargetWidth = 80, mTargetHeight = 60;
    int32_t mStartImageWidth = 0, mStartImageHeight = 0, mImageWidth = 0, mImageHeight = 0;
    float mMoveElapsed = 0, mMoveDuration = kForever;
    bool mMoveActive = true;
    bool mEaseIn = false;
    TPoint mStart, mTarget, mCentre;
    TRect mRect;
};

// Blends linearly and cuts the fraction off: Mix(0.5, 30, 61) is 45.5 and returns 45. At t = 1 the
// first term vanishes, so a finished resize lands on its target size.
int32_t Mix(float t, int32_t from, int32_t to)
{
    return static_cast<int32_t>((1 - t) * static_cast<float>(from) + t * static_cast<float>(to));
}

// Runs the records in the order spin, colour, resize, move. The resize has to come before the
// move, which centres the rectangle using the width and height just computed.
void StepPlain(TPlainItem& item, float dt)
{
    if (item.mSpinActive) {
        item.mSpinElapsed += dt;
        item.mAngle = item.mSpinSpeed * item.mSpinElapsed + item.mSpinStart;
        if (item.mSpinElapsed >= item.mSpinPeriod) {
            item.mSpinActive = false;
            item.mAngle = item.mSpinSpeed * item.mSpinPeriod + item.mSpinStart;
        }
    }
    if (item.mColourActive) {
        item.mColourElapsed += dt;
        float c = item.mColourElapsed / item.mColourDuration;
        if (c >= 1) {
            c = 1;
            item.mColourActive = false;
        }
        // Alpha is the one channel held to 0..1; halfway through this morph it is 1 + (0.5 - 1) *
        // 0.5 = 0.75.
        const float a = item.mFrom.a + (item.mTo.a - item.mFrom.a) * c;
        item.mColour =
            TColor(item.mFrom.r + (item.mTo.r - item.mFrom.r) * c, item.mFrom.g + (item.mTo.g - item.mFrom.g) * c,
                   item.mFrom.b + (item.mTo.b - item.mFrom.b) * c, a < 0 ? 0 : (a > 1 ? 1 : a));
    }
    int32_t width = item.mRect.GetWidth();
    int32_t height = item.mRect.GetHeight();
    if (item.mResizeActive) {
        item.mResizeElapsed += dt;
        float r = item.mResizeElapsed / item.mResizeDuration;
        if (item.mResizeElapsed >= item.mResizeDuration) {
            r = 1;
            item.mResizeActive = false;
        }
        width = Mix(r, item.mStartWidth, item.mTargetWidth);
        height = Mix(r, item.mStartHeight, item.mTargetHeight);
        item.mRect.right = item.mRect.left + width;
        item.mRect.bottom = item.mRect.top + height;
        item.mImageWidth = Mix(r, item.mStartImageWidth, item.mTargetWidth);
        item.mImageHeight = Mix(r, item.mStartImageHeight, item.mTargetHeight);
    }
    if (item.mMoveActive) {
        // The move uses the time before this tick, so its first step stays at the start and it
        // ends one step after the time runs out: with a duration of 1 and ticks of 0.5 the steps
        // see 0, 0.5 and 1, and the third one ends it on the target.
        float before = item.mMoveElapsed;
        item.mMoveElapsed += dt;
        if (before >= item.mMoveDuration) {
            item.mMoveActive = false;
            before = item.mMoveDuration;
        }
        float p = before / item.mMoveDuration;
        // Squaring makes a slow start: at half the time the item has covered a quarter of the way.
        if (item.mEaseIn)
            p *= p;
        const int32_t x = static_cast<int32_t>(static_cast<float>(item.mStart.x) +
                                               p * static_cast<float>(item.mTarget.x - item.mStart.x));
        const int32_t y = static_cast<int32_t>(static_cast<float>(item.mStart.y) +
                                               p * static_cast<float>(item.mTarget.y - item.mStart.y));
        // An odd size loses no pixel, because right and bottom add the full size to the left and
        // top: width 41 around x = 100 spans 80 to 121, and the centre comes back as 201 / 2 =
        // 100.
        item.mRect = TRect(x - width / 2, y - height / 2, x - width / 2 + width, y - height / 2 + height);
        item.mCentre = TPoint((item.mRect.left + item.mRect.right) / 2, (item.mRect.top + item.mRect.bottom) / 2);
    }
}

void BM_ItemsStepAnimations(benchmark::State& state)
{
    std::vector<std::unique_ptr<TGameItem>> items = MakeAnimatedItems();
    for (auto _ : state) {
        for (const std::unique_ptr<TGameItem>& item : items)
            benchmark::DoNotOptimize(item->StepAnimations(kTick));
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ItemsStepAnimations);

void BM_ItemsPlainLoop(benchmark::State& state)
{
    std::mt19937 random(5);
    std::vector<TPlainItem> items(kItems);
    for (int i = 0; i < kItems; ++i) {
        TPlainItem& item = items[static_cast<size_t>(i)];
        const int32_t x = static_cast<int32_t>(random() % 900);
        const int32_t y = static_cast<int32_t>(random() % 700);
        item.mRect = TRect(x, y, x + 40, y + 30);
        item.mCentre = TPoint(x + 20, y + 15);
        item.mStart = item.mCentre;
        item.mTarget = TPoint(x + 100, y + 50);
        item.mEaseIn = (i & 1) != 0;
        item.mSpinSpeed = 6.2831855f / item.mSpinPeriod;
    }
    for (auto _ : state) {
        for (TPlainItem& item : items)
            StepPlain(item, kTick);
        benchmark::DoNotOptimize(items.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ItemsPlainLoop);

// A 256 x 256 image in the asset cache, under the name the cache keys a blank texture by.
class TFlashImage {
public:
    TFlashImage()
    {
        WispBench::StartHeadlessRenderer(64, 64);
        mTexture = TTexture::CreateBlank(kImageSide, kImageSide, true, TTexture::kBlankPlain);
        std::vector<uint32_t> pixels(static_cast<size_t>(kImageSide * kImageSide));
        std::mt19937 random(3);
        for (uint32_t& pixel : pixels)
            pixel = 0xFF000000u | (random() & 0x3F3F3F);
        mTexture->GetTextureData()->SetPixels(kImageSide, kImageSide, pixels.data());
        // The name is built from the texture object's address in hex, so it fits this texture
        // only: an address of 0x1a40 gives "1a40:tex:r".
        mName =
            TString::Printf("%llx:tex:r", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(mTexture.get())));
    }
    ~TFlashImage()
    {
        mTexture.reset();
        TRenderer::Destroy();
        TDx9View::Destroy();
    }

    // Declared first, so the cache is there before the texture is made and is destroyed after the
    // other members.
    TAssetManager mAssets;
    std::shared_ptr<TTexture> mTexture;
    TString mName;
};

void BM_ItemFlashTick(benchmark::State& state)
{
    TFlashImage image;
    gInventoryPlacing = true;
    TGameItem item;
    item.SetImageName(image.mName);
    // Comparing the pointers proves that the name led to this very texture; without an image to
    // flash, the loop would time empty steps.
    if (item.GetImageTexture() != image.mTexture || !item.BeginFlash(1.0f)) {
        state.SkipWithError("the item has no image to flash");
        return;
    }
    for (auto _ : state) {
        // A share of 0.01 adds 2 to each channel; the record restarts before it would end.
        item.BeginFlash(1.0f);
        item.StepAnimations(0.01f);
    }
    state.SetItemsProcessed(state.iterations() * kImageSide * kImageSide);
}
BENCHMARK(BM_ItemFlashTick);

void BM_PlainSaturatingAdd(benchmark::State& state)
{
    // The buffer isn't refilled between iterations: red climbs from 16 by 2 and reaches 255 on the
    // 120th, green and blue sooner, and from then on the values stay put.
    std::vector<uint32_t> pixels(static_cast<size_t>(kImageSide * kImageSide), 0xFF102030u);
    const uint32_t amount = 2;
    for (auto _ : state) {
        for (uint32_t& pixel : pixels) {
            // Without the cap, 254 + 2 would carry into the next channel when the pixel is put
            // together.
            const uint32_t r = std::min<uint32_t>(((pixel >> 16) & 0xFF) + amount, 255);
            const uint32_t g = std::min<uint32_t>(((pixel >> 8) & 0xFF) + amount, 255);
            const uint32_t b = std::min<uint32_t>((pixel & 0xFF) + amount, 255);
            pixel = (pixel & 0xFF000000u) | r << 16 | g << 8 | b;
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kImageSide * kImageSide);
}
BENCHMARK(BM_PlainSaturatingAdd);

} // namespace
