// The game's 2D drawing against the engine's own paths, in the same run:
// - 1,000 rotated 32 x 32 textured quads spread over a 1024 x 768 frame through
//   DrawImageRotated2D, against the same quads through the texture's own draw with a
//   TWindowTransform holding the same rotation and position;
// - the shape hit test over 64 shapes (circles and polygons, most points missing them all)
//   against a bare loop of b2Shape::TestPoint over the same shapes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <box2d/b2_shape.h>
#include <lua.hpp>

#include "bench/headlessrenderer.h"
#include "core/foundation/tassetmanager.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "core/render/twindowtransform.h"
#include "core/script/tluatable.h"
#include "game/base/draw2d.h"
#include "game/base/tshapehittestentity.h"

using namespace LF50;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kQuads = 1000, kQuadSize = 32;
// One iteration of either hit test benchmark tests all 1,024 points, so the reported time is for
// the whole set and not for a single test.
constexpr int kShapes = 64, kPoints = 1024;

struct TQuad {
    TRect mRect;
    float mAngle;
};

// The two drawing benchmarks share one scene, so they draw the same texture, rectangles and
// angles. Set-up order matters: the renderer starts before the texture is made, and the destructor
// undoes the steps in reverse.
class TQuadScene {
public:
    TQuadScene()
    {
        WispBench::StartHeadlessRenderer(kWidth, kHeight);
        mTexture = TTexture::CreateBlank(kQuadSize, kQuadSize, true, TTexture::kBlankPlain);
        std::mt19937 random(11);
        std::vector<uint32_t> pixels(static_cast<size_t>(kQuadSize * kQuadSize));
        for (uint32_t& pixel : pixels)
            pixel = 0xFF000000u | (random() & 0xFFFFFF);
        mTexture->GetTextureData()->SetPixels(kQuadSize, kQuadSize, pixels.data());
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
        for (int i = 0; i < kQuads; ++i) {
            // The left edge falls in 16 to 975, so the centre lies in 32 to 991. A corner of a
            // rotated quad reaches about 22.6 pixels from the centre, which keeps every quad
            // inside the frame at any angle. The same margin holds for y.
            const auto x = static_cast<int32_t>(random() % (kWidth - 2 * kQuadSize)) + kQuadSize / 2;
            const auto y = static_cast<int32_t>(random() % (kHeight - 2 * kQuadSize)) + kQuadSize / 2;
            mQuads.push_back({TRect(x, y, x + kQuadSize, y + kQuadSize), angle(random)});
        }
        InitDraw2D();
    }
    ~TQuadScene()
    {
        ShutdownDraw2D();
        // Members are destroyed only after this body ends, so the texture has to be released by
        // hand while the renderer and the view still exist.
        mTexture.reset();
        TRenderer::Destroy();
        TDx9View::Destroy();
    }

    void Draw2DFrame()
    {
        TRenderer* renderer = TRenderer::Existing();
        if (!renderer->BeginDraw())
            return;
        renderer->Begin2d();
        TDraw2DState& state = GetDraw2DState();
        state.mViewportRelative = false;
        const TColor white(1.0f, 1.0f, 1.0f, 1.0f);
        for (const TQuad& quad : mQuads) {
            // DrawImageRotated2D takes no angle argument; the rotation travels through the shared
            // state, so it must be set before each call. The last quad's angle stays there after
            // the frame.
            state.mRotation = quad.mAngle;
            DrawImageRotated2D(quad.mRect, mTexture, white);
        }
        renderer->End2d();
        renderer->EndDraw();
    }

    void TextureFrame()
    {
        TRenderer* renderer = TRenderer::Existing();
        if (!renderer->BeginDraw())
            return;
        renderer->Begin2d();
        for (const TQuad& quad : mQuads) {
            TWindowTransform transform;
            transform.mMatrix.SetRotation(quad.mAngle);
            // Elements 6 and 7 hold the translation, here the centre of the quad: a left edge of
            // 100 gives 116.
            transform.mMatrix.m[6] = static_cast<float>(quad.mRect.left) + kQuadSize / 2.0f;
            transform.mMatrix.m[7] = static_cast<float>(quad.mRect.top) + kQuadSize / 2.0f;
            mTexture->Draw(transform);
        }
        renderer->End2d();
        renderer->EndDraw();
    }

private:
    TAssetManager mAssets;
    std::shared_ptr<TTexture> mTexture;
    std::vector<TQuad> mQuads;
};

TQuadScene& QuadScene()
{
    // Built on the first call, which both benchmarks make ahead of their timed loop, and kept
    // until the program exits.
    static TQuadScene scene;
    return scene;
}

void BM_DrawImageRotated2D(benchmark::State& state)
{
    TQuadScene& scene = QuadScene();
    for (auto _ : state)
        scene.Draw2DFrame();
}
BENCHMARK(BM_DrawImageRotated2D)->Unit(benchmark::kMillisecond);

void BM_TextureDrawWithTransform(benchmark::State& state)
{
    TQuadScene& scene = QuadScene();
    for (auto _ : state)
        scene.TextureFrame();
}
BENCHMARK(BM_TextureDrawWithTransform)->Unit(benchmark::kMillisecond);

class TShapeScene {
public:
    TShapeScene()
    {
        // Circles and quadrilaterals in a grid over 1024 x 768, each a 16-pixel cell's worth.
        std::string table = "return {";
        for (int i = 0; i < kShapes; ++i) {
            // Eight columns 120 apart and eight rows 90 apart: shape 9 sits in column 1, row 1, at
            // (184, 138). With an even number of columns, even columns hold only circles and odd
            // ones only quadrilaterals.
            const int x = 64 + (i % 8) * 120, y = 48 + (i / 8) * 90;
            if (i % 2 == 0)
                table += "{type = 0, radius = 12, center = {x = " + std::to_string(x) + ", y = " + std::to_string(y) + "}},";
            else
                table += "{type = 2, {x = " + std::to_string(x - 10) + ", y = " + std::to_string(y - 8) + "}, {x = " +
                         std::to_string(x + 12) + ", y = " + std::to_string(y - 6) + "}, {x = " + std::to_string(x + 9) +
                         ", y = " + std::to_string(y + 10) + "}, {x = " + std::to_string(x - 7) + ", y = " +
                         std::to_string(y + 8) + "}},";
        }
        table += "}";
        // The chunk returns its table on top of the Lua stack, where the next line picks it up.
        luaL_dostring(mState, table.c_str());
        const TLuaTable shapes(mState);
        mEntity.SetShapes(&shapes, "bench");
        std::mt19937 random(5);
        std::uniform_real_distribution<float> x(0.0f, kWidth), y(0.0f, kHeight);
        for (int i = 0; i < kPoints; ++i)
            mPoints.push_back(b2Vec2(x(random), y(random)));
    }
    ~TShapeScene() { lua_close(mState); }

    // This initializer runs before the constructor body, which needs an open state.
    lua_State* mState = luaL_newstate();
    TShapeHitTestEntity mEntity;
    std::vector<b2Vec2> mPoints;
};

TShapeScene& ShapeScene()
{
    static TShapeScene scene;
    return scene;
}

void BM_ShapeHitTest(benchmark::State& state)
{
    TShapeScene& scene = ShapeScene();
    for (auto _ : state) {
        int hits = 0;
        for (const b2Vec2& p : scene.mPoints)
            hits += scene.mEntity.HitTest(p.x, p.y);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_ShapeHitTest)->Unit(benchmark::kMicrosecond);

void BM_BareTestPointLoop(benchmark::State& state)
{
    TShapeScene& scene = ShapeScene();
    const TShapeHitTestEntity::TShapeList& shapes = *scene.mEntity.GetShapes();
    b2Transform identity;
    // b2Transform's default constructor sets nothing, so this call is required. Identity fits
    // because the shapes already carry their frame coordinates.
    identity.SetIdentity();
    for (auto _ : state) {
        int hits = 0;
        for (const b2Vec2& p : scene.mPoints) {
            for (const std::unique_ptr<b2Shape>& shape : shapes) {
                if (shape->TestPoint(identity, p)) {
                    ++hits;
                    // A point counts once at most. The shapes cover about 3% of the frame, so most
                    // points run through all 64 tests.
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_BareTestPointLoop)->Unit(benchmark::kMicrosecond);

} // namespace
