// Scene item pictures and records against plain baselines, in the same run:
// - the save records of a 200-item scene written into one buffer and read back into the items,
//   against the same bytes written and read back as plain 32-bit fields in memory;
// - 200 items drawn (plain, rotated, and two-frame morphs of mode 0), against the same quads
//   drawn through TSprite::Draw (two for each morph).
// The items have no window manager: the inventory's placing flag keeps their task bookkeeping
// out of the way. The pictures are the sample's lantern and firefly animation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "bench/headlessrenderer.h"
#include "bench/plainrecords.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/render/tsprite.h"
#include "core/render/ttexture.h"
#include "core/render/twindowtransform.h"
#include "game/base/tbuffer.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

constexpr int kItems = 200;
constexpr int32_t kSide = 40;
constexpr const char* kImage = "images/lantern.png";
constexpr const char* kAnimation = "images/firefly";

std::vector<std::unique_ptr<TGameItem>> MakeRecordItems()
{
    gInventoryPlacing = true;
    // The fixed seed gives both record benchmarks the same items, so the plain side copies the
    // bytes of the same records. The two draws inside SetPosition have no guaranteed order, so x
    // and y may trade draws under another compiler, but not between the benchmarks of one build.
    std::mt19937 random(7);
    std::vector<std::unique_ptr<TGameItem>> items;
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_unique<TGameItem>();
        item->SetName(TString::Printf("item%d", i));
        item->SetPosition(static_cast<int32_t>(random() % 900), static_cast<int32_t>(random() % 700));
        item->SetSize(kSide, kSide);
        // State, count, angle and origin vary with i so that the records differ: item 5 gets both
        // flags, count 2, angle 0.05 and origin x 5.
        item->SetState((i & 1) != 0 ? (itAvailable | itUsable) : itAvailable, 1);
        item->SetCount(i % 3);
        item->SetAngle(static_cast<float>(i) * 0.01f);
        item->SetOrigin(static_cast<float>(i % 7), 0.0f);
        items.push_back(std::move(item));
    }
    return items;
}

void BM_ItemRecordsSaveRestore(benchmark::State& state)
{
    std::vector<std::unique_ptr<TGameItem>> items = MakeRecordItems();
    TBuffer buffer;
    for (auto _ : state) {
        // A finished pass leaves the position at the end of the records; without this rewind the
        // next pass would write behind them instead of over them.
        buffer.SetPosition(0);
        for (const std::unique_ptr<TGameItem>& item : items)
            item->Serialize(buffer);
        const int32_t size = buffer.GetPosition();
        buffer.SetPosition(0);
        for (const std::unique_ptr<TGameItem>& item : items)
            item->Deserialize(buffer);
        // Reading has to end exactly where writing ended, so a record whose save and restore
        // disagree on its length can show up here, as can an error noted by the buffer.
        if (buffer.GetPosition() != size || buffer.HasError()) {
            state.SkipWithError("the records did not read back");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ItemRecordsSaveRestore)->Unit(benchmark::kMicrosecond);

void BM_PlainFieldsThroughMemory(benchmark::State& state)
{
    // The items serve just to produce the bytes: they are saved once, outside the timed loop.
    std::vector<std::unique_ptr<TGameItem>> items = MakeRecordItems();
    TBuffer records;
    for (const std::unique_ptr<TGameItem>& item : items)
        item->Serialize(records);
    // Both vectors live outside the loop so that their storage can be reused from one iteration to
    // the next.
    std::vector<uint8_t> store;
    std::vector<uint32_t> fields;
    for (auto _ : state) {
        if (!WispBench::CopyFieldsThroughMemory(records.GetData(), static_cast<size_t>(records.GetSize()), store,
                                                fields)) {
            state.SkipWithError("the fields did not come back");
            break;
        }
        benchmark::DoNotOptimize(fields.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PlainFieldsThroughMemory)->Unit(benchmark::kMicrosecond);

// The sample's pictures loaded on the headless renderer, from the source tree's assets.
class TPictureScene {
public:
    // The order matters: the asset names are relative, so the directory changes before the index
    // is built, and the renderer is started before the pictures are processed.
    TPictureScene()
    {
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(WISP_SOURCE_DIR);
        BuildFileIndex();
        WispBench::StartHeadlessRenderer(1024, 768);
        mImage = TTexture::Get(kImage);
        if (mImage != nullptr && mImage->Process())
            mImage->SetLoadState(kAssetLoaded);
        mAnimation = TAnimatedTexture::Get(kAnimation, false);
        if (mAnimation != nullptr && mAnimation->Process())
            mAnimation->SetLoadState(kAssetLoaded);
    }
    // The scene's pictures are let go while the renderer and the view still exist. The working
    // directory is process-wide, so it is put back for whatever runs next.
    ~TPictureScene()
    {
        mImage.reset();
        mAnimation.reset();
        TRenderer::Destroy();
        TDx9View::Destroy();
        std::filesystem::current_path(mPrevious);
    }
    // A morph blends a frame with the one after it, so at least two frames are needed: with one,
    // (frame + 1) % 1 would give the same frame again.
    bool IsReady() const { return mImage != nullptr && mAnimation != nullptr && mAnimation->GetFrameCount() > 1; }

    // Declared first, so it is built before the constructor body asks for pictures and destroyed
    // after the other members.
    TAssetManager mAssets;
    std::shared_ptr<TTexture> mImage;
    std::shared_ptr<TAnimatedTexture> mAnimation;
    std::filesystem::path mPrevious;
};

// Item i: plain, rotated or a morph, in turn.
int KindOf(int i)
{
    // Over 200 items this gives 67 plain, 67 rotated and 66 morphs, so the sprite side makes 67 +
    // 67 + 2 * 66 = 266 draws a frame.
    return i % 3;
}

TPoint PlaceOf(int i)
{
    // Spreads the items without a random source, so both draw benchmarks use the same places. x
    // stays within 20 to 959 and y within 20 to 719, which keeps an unrotated 40-pixel quad inside
    // 1024 x 768. Item 30 lands at (190, 210).
    return TPoint(20 + (i * 37) % 940, 20 + (i * 53) % 700);
}

// Both draw benchmarks go through here, so they carry the same frame overhead. When BeginDraw
// refuses, the callback is not run and EndDraw is not called.
void DrawFrame(const std::function<void()>& draw)
{
    TRenderer* renderer = TRenderer::Instance();
    TDx9View::Instance()->BeginFrame();
    if (!renderer->BeginDraw())
        return;
    renderer->Begin2d();
    draw();
    renderer->End2d();
    renderer->EndDraw();
}

void BM_ItemsDraw(benchmark::State& state)
{
    // Declared before the items so that it is destroyed after them: their hold on the pictures
    // ends before the renderer goes.
    TPictureScene scene;
    if (!scene.IsReady()) {
        state.SkipWithError("the sample pictures did not load");
        return;
    }
    gInventoryPlacing = true;
    std::vector<std::unique_ptr<TGameItem>> items;
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_unique<TGameItem>();
        const TPoint place = PlaceOf(i);
        item->SetPosition(place.x, place.y);
        item->SetSize(kSide, kSide);
        // As an inventory would: the picture is resolved once.
        item->SetInventorySize(kSide, kSide);
        if (KindOf(i) == 2) {
            item->SetAnimation(kAnimation, 100, true, "main");
            // Different clocks put the morphs at different points of the animation: 0.026 for item
            // 2, 2.561 for item 197.
            item->SetMorphClock(static_cast<float>(i) * 0.013f);
        } else {
            item->SetImageName(kImage);
        }
        if (KindOf(i) == 1)
            item->SetAngle(0.5f);
        // Repeated after the picture is set, so that 40 x 40 is the final size whatever the
        // setters above did to it.
        item->SetSize(kSide, kSide);
        items.push_back(std::move(item));
    }
    for (auto _ : state) {
        DrawFrame([&items] {
            for (const std::unique_ptr<TGameItem>& item : items)
                item->Draw();
        });
    }
    // A morph counts as one item here and in BM_SpritesDraw, though it takes two sprite draws
    // there, so the two rates compare item for item.
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ItemsDraw)->Unit(benchmark::kMicrosecond);

void BM_SpritesDraw(benchmark::State& state)
{
    TPictureScene scene;
    if (!scene.IsReady()) {
        state.SkipWithError("the sample pictures did not load");
        return;
    }
    // The same 40 x 40 quads as the items: the picture stretched to the item's size.
    const float imageScaleX = static_cast<float>(kSide) / static_cast<float>(scene.mImage->GetWidth());
    const float imageScaleY = static_cast<float>(kSide) / static_cast<float>(scene.mImage->GetHeight());
    const TRect bounds = scene.mAnimation->GetBounds();
    // One scale, taken from the width, serves the whole frame: bounds 80 wide would give 0.5.
    const float frameScale = static_cast<float>(kSide) / static_cast<float>(bounds.GetWidth());
    std::vector<std::shared_ptr<TSprite>> sprites;
    std::vector<std::shared_ptr<TAnimatedSprite>> morphs;
    // Runs parallel to sprites: entry i of both belongs to item i.
    std::vector<TWindowTransform> placed;
    for (int i = 0; i < kItems; ++i) {
        const TPoint place = PlaceOf(i);
        TWindowTransform transform(TVec2(static_cast<float>(place.x), static_cast<float>(place.y)));
        if (KindOf(i) == 2) {
            std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create();
            sprite->SetTexture(scene.mAnimation);
            transform.mMatrix.Scale(frameScale);
            transform.mBlendMode = 2;
            morphs.push_back(sprite);
            sprites.push_back(sprite);
        } else {
            sprites.push_back(TSprite::Create(scene.mImage));
            transform.mMatrix.ScaleXY(imageScaleX, imageScaleY);
            if (KindOf(i) == 1)
                transform.mMatrix.Rotate(0.5f);
        }
        placed.push_back(transform);
    }
    for (auto _ : state) {
        DrawFrame([&] {
            for (int i = 0; i < kItems; ++i) {
                TSprite& sprite = *sprites[static_cast<size_t>(i)];
                // The sprite gets its own copy each frame, so the alpha changes below never reach
                // the stored transform.
                sprite.GetTransform() = placed[static_cast<size_t>(i)];
                if (KindOf(i) == 2) {
                    // The cast holds because the setup loop put a TAnimatedSprite at exactly the
                    // indices where KindOf gives 2; the two tests must change together.
                    auto& animated = static_cast<TAnimatedSprite&>(sprite);
                    // With 8 frames, item 23 starts at frame 7 and its second draw wraps round to
                    // frame 0.
                    const int32_t frame = i % animated.GetFrameCount();
                    // The morph's first draw happens inside this branch at 0.6; the branch then
                    // sets 0.4 and the next frame, and leaves the second draw to the shared call
                    // below.
                    sprite.GetTransform().mAlpha = 0.6f;
                    animated.SetFrame(frame);
                    animated.Draw(TWindowTransform());
                    sprite.GetTransform().mAlpha = 0.4f;
                    animated.SetFrame((frame + 1) % animated.GetFrameCount());
                }
                sprite.Draw(TWindowTransform());
            }
        });
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_SpritesDraw)->Unit(benchmark::kMicrosecond);

} // namespace
