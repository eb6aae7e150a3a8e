// Toon and inking passes drawn on the software device: a sphere with smooth normals (flat faces
// would turn away from the eye all at once and give no clean silhouette) seen straight on, 16
// pixels per unit, its outline a circle of radius 16 about the centre of a 64 x 64 target.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/tmesh.h"
#include "core/render/tinkingeffect.h"
#include "core/render/ttoonshadingeffect.h"
#include "tests/support/modelsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

constexpr uint32_t kBackground = 0xFF000000u;
constexpr uint32_t kSkin = 0xFF3060C0u;
constexpr uint32_t kInk = 0xFFFF0000u;

// A unit sphere of triangles whose normals are the positions: neighbouring faces share them.
// Its poles face the eye and no ring of vertices lies on the outline, where a facing of exactly
// zero leaves gaps.
std::shared_ptr<TMeshImpl> Sphere()
{
    constexpr int kRings = 25;
    constexpr int kSegments = 48;
    std::vector<TVertex3d> vertices;
    for (int r = 0; r <= kRings; ++r) {
        const float theta = static_cast<float>(M_PI) * r / kRings;
        for (int s = 0; s <= kSegments; ++s) {
            // Half a segment round: outline joints, where the strips leave a small wedge open,
            // stay off the rows and columns through the centre.
            const float phi = 2.0f * static_cast<float>(M_PI) * (s + 0.5f) / kSegments;
            const float x = std::sin(theta) * std::cos(phi);
            const float y = std::sin(theta) * std::sin(phi);
            const float z = std::cos(theta);
            vertices.push_back({x, y, z, x, y, z, static_cast<float>(s) / kSegments, static_cast<float>(r) / kRings});
        }
    }
    std::vector<uint16_t> indices;
    for (int r = 0; r < kRings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const auto a = static_cast<uint16_t>(r * (kSegments + 1) + s);
            const auto b = static_cast<uint16_t>(a + kSegments + 1);
            indices.insert(
                indices.end(),
                {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(b + 1)});
        }
    }
    return std::make_shared<TMeshImpl>("sphere", std::move(vertices), std::move(indices), 4);
}

class InkingEffectTest : public ::testing::Test {
protected:
    InkingEffectTest() : mHarness(64, 64, true), mSphere(Sphere()) { }

    // One frame drawing the sphere through the effect; the target's pixels. With an offset the
    // sphere stands that far off the view's axis and the orthographic view follows it, so that
    // it shows in the same place.
    std::vector<uint32_t> DrawSphere(const std::shared_ptr<TEffect>& effect, const TVec2& offset = TVec2())
    {
        TRenderer& renderer = mHarness.Renderer();
        EXPECT_TRUE(DrawOrthoFrame(mHarness, offset.x - 2, offset.x + 2, offset.y - 2, offset.y + 2, [&] {
            TMat4 world;
            world.Translate(offset.x, offset.y, 0);
            renderer.SetWorldMatrix(world);
            const TMat4 projection = renderer.GetProjectionMatrix();
            renderer.SetEffect(effect);
            mSphere->Draw();
            // The pass leaves the renderer's matrices as it found them.
            EXPECT_EQ(renderer.GetProjectionMatrix().m[0], projection.m[0]);
            EXPECT_EQ(renderer.GetWorldMatrix().m[12], offset.x);
            renderer.SetWorldMatrix(TMat4());
        }));
        return mHarness.ReadTarget();
    }

    // The pixels along the row through the centre, from the centre out to the right.
    static std::vector<uint32_t> RightOfCentre(const std::vector<uint32_t>& frame)
    {
        return std::vector<uint32_t>(frame.begin() + 32 * 64 + 32, frame.begin() + 33 * 64);
    }

    static int Count(const std::vector<uint32_t>& pixels, uint32_t colour)
    {
        int count = 0;
        for (uint32_t pixel : pixels)
            count += pixel == colour ? 1 : 0;
        return count;
    }

    std::shared_ptr<TToonShadingEffect> Toon()
    {
        auto toon = TToonShadingEffect::Create();
        toon->SetTexture(std::make_shared<TTestTexture>(2, 2, std::vector<uint32_t>(4, kSkin)));
        return toon;
    }

    static std::shared_ptr<TInkingEffect> Ink(float width)
    {
        auto ink = TInkingEffect::Create();
        ink->SetInkColor(TColor(1, 0, 0, 1));
        ink->SetInkWidth(width);
        return ink;
    }

    TRenderHarness mHarness;
    std::shared_ptr<TMeshImpl> mSphere;
};

TEST_F(InkingEffectTest, ToonThenInkingShowsTheTextureInsideAnInkRing)
{
    auto toon = Toon();
    toon->SetNextPass(Ink(6));
    const std::vector<uint32_t> frame = DrawSphere(toon);
    const std::vector<uint32_t> row = RightOfCentre(frame);
    // Seen from 5 units away the outline lies 15.7 pixels out. The outer half of the band lies
    // beyond the sphere; the inner half is behind its surface.
    EXPECT_EQ(row[0], kSkin);
    EXPECT_EQ(row[15], kSkin);
    EXPECT_EQ(row[16], kInk);
    EXPECT_EQ(row[18], kInk);
    EXPECT_EQ(row[19], kBackground);
    EXPECT_EQ(Count(row, kInk), 3);
    // A ring all around, not a line on one side.
    EXPECT_EQ(frame[32 * 64 + 32 - 17], kInk);
    EXPECT_EQ(frame[(32 - 17) * 64 + 32], kInk);
    EXPECT_EQ(frame[(32 + 16) * 64 + 32], kInk);
}

// Under an orthographic view every ray of sight runs along z: a sphere far off the view's axis
// (as the credits' lantern stands beside the screen's corner) gets the same ring and no ink
// across its face.
TEST_F(InkingEffectTest, TheInkRingIsTheSameWhereverTheOrthographicViewLooks)
{
    for (const TVec2& offset : {TVec2(0, 0), TVec2(30, 0), TVec2(-12, 20)}) {
        SCOPED_TRACE(testing::Message() << offset.x << ", " << offset.y);
        auto toon = Toon();
        toon->SetNextPass(Ink(6));
        const std::vector<uint32_t> frame = DrawSphere(toon, offset);
        int insideInk = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const float distance = std::hypot(x + 0.5f - 32.0f, y + 0.5f - 32.0f);
                if (distance < 14.0f)
                    insideInk += frame[y * 64 + x] != kSkin ? 1 : 0;
            }
        }
        EXPECT_EQ(insideInk, 0) << "ink across the sphere's face";
        for (int at : {32 * 64 + 32 + 17, 32 * 64 + 32 - 17, (32 - 17) * 64 + 32, (32 + 16) * 64 + 32})
            EXPECT_EQ(frame[at], kInk) << at % 64 << ", " << at / 64;
    }
}

TEST_F(InkingEffectTest, InkingAloneDrawsOnlyTheBandOfItsWidth)
{
    struct TCase {
        float mWidth;
        int mInkAlongRow; // pixels right of the centre
    };
    // The band is centred on the outline, 15.7 pixels out.
    for (const TCase& c : {TCase{6, 6}, TCase{2, 2}, TCase{0, 0}}) {
        SCOPED_TRACE(c.mWidth);
        const std::vector<uint32_t> frame = DrawSphere(Ink(c.mWidth));
        const std::vector<uint32_t> row = RightOfCentre(frame);
        EXPECT_EQ(row[0], kBackground);
        EXPECT_EQ(Count(row, kInk), c.mInkAlongRow);
        EXPECT_EQ(Count(row, kBackground), static_cast<int>(row.size()) - c.mInkAlongRow);
        if (c.mWidth == 0) {
            EXPECT_EQ(Count(frame, kBackground), 64 * 64);
        }
    }
}

TEST_F(InkingEffectTest, CullingStaysOffAfterInkingUntilAPassSetsIt)
{
    auto ink = Ink(2);
    // A pass that names no cull mode, then one that culls.
    auto loose = TEffect::Create();
    loose->SetCullMode(-1);
    auto culling = TEffect::Create();
    culling->SetCullMode(3);
    ink->SetNextPass(loose);
    loose->SetNextPass(culling);

    TRecordingDevice& device = *mHarness.Recorder();
    device.ClearCalls();
    DrawSphere(ink);
    std::vector<DWORD> cullStates;
    for (const TRecordingDevice::TCall& call : device.Of("SetRenderState"))
        if (call.mA == D3DRS_CULLMODE)
            cullStates.push_back(call.mB);
    // Inking sends its own counter-clockwise mode, then turns culling off; the loose pass keeps
    // it off; the culling pass turns it on again.
    EXPECT_EQ(cullStates, (std::vector<DWORD>{D3DCULL_CCW, D3DCULL_NONE, D3DCULL_CCW}));
}

TEST_F(InkingEffectTest, ApplyMarksTheInkStatesChangedOnlyWhenTheyDiffer)
{
    auto ink = Ink(2);
    DrawSphere(ink);
    EXPECT_EQ(ink->GetColor(), TColor(1, 0, 0, 1));
    EXPECT_EQ(ink->GetMaterial().mEmissive, TColor(1, 0, 0, 1));
    EXPECT_EQ(ink->GetMaterial().mPower, 0.0f);
    EXPECT_TRUE(ink->GetLighting());
    EXPECT_TRUE(ink->ConsumeDirty());
    DrawSphere(ink);
    EXPECT_FALSE(ink->ConsumeDirty());
}

TEST_F(InkingEffectTest, EachOutlineHasItsOwnInkColour)
{
    // The silhouettes share their outline array; a later, narrower outline of another colour
    // reuses vertices the first one left there.
    DrawSphere(Ink(6));
    auto green = Ink(2);
    green->SetInkColor(TColor(0, 1, 0, 1));
    const std::vector<uint32_t> row = RightOfCentre(DrawSphere(green));
    EXPECT_EQ(Count(row, 0xFF00FF00u), 2);
    EXPECT_EQ(Count(row, kInk), 0);
}

} // namespace
