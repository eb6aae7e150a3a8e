// Effects: their fields and clones, and the states they put on the software device, compared
// by the pixels drawn through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/foundation/tassetmanager.h"
#include "core/proto/effect.pb.h"
#include "core/render/tdx9view.h"
#include "core/render/teffect.h"
#include "core/render/teffectmessagecodec.h"
#include "core/render/tproxytexture.h"
#include "tests/support/devicesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Setting a blend mode also sets the alpha test: off for modes 1 and 5, on for the others listed.
// A new effect is in mode 0 and clean, so setting mode 0 is no change and leaves it clean.
TEST(EffectTest, BlendModesSwitchTheAlphaTestAndMarkRealChanges)
{
    struct TCase {
        int32_t mMode;
        bool mAlphaTest;
    };
    for (const TCase& test : {TCase{0, true}, TCase{1, false}, TCase{2, true}, TCase{3, true}, TCase{4, true},
                              TCase{5, false}, TCase{6, true}}) {
        SCOPED_TRACE(test.mMode);
        auto effect = T2dEffect::Create();
        effect->SetBlendMode(test.mMode);
        EXPECT_EQ(effect->GetAlphaTest(), test.mAlphaTest);
        EXPECT_EQ(effect->ConsumeDirty(), test.mMode != 0);
        effect->SetBlendMode(test.mMode);
        EXPECT_FALSE(effect->ConsumeDirty());
    }
}

// ConsumeDirty both answers and clears, so each check below also prepares the state for the next
// one. Extra calls between them would change the results.
TEST(EffectTest, DirtyPassesAnswerThroughTheChainOnce)
{
    auto first = T2dEffect::Create();
    auto second = TEffect::Create();
    first->SetNextPass(second);
    EXPECT_TRUE(first->ConsumeDirty());
    // The same pass again is no change, and leaves a clean effect clean.
    first->SetNextPass(second);
    EXPECT_FALSE(first->ConsumeDirty());
    second->SetCullMode(3);
    // The change was made on the second pass but the question goes to the first. One call collects
    // the whole chain and clears it, which is why the next call answers false.
    EXPECT_TRUE(first->ConsumeDirty());
    EXPECT_FALSE(first->ConsumeDirty());
    // Dirty stays dirty when the same pass is set.
    first->SetFilter(0);
    first->SetNextPass(second);
    EXPECT_TRUE(first->ConsumeDirty());
    // The texture is compared by the renderer, not marked.
    first->SetTexture(std::make_shared<TTestTexture>(1, 1, std::vector<uint32_t>{0}));
    EXPECT_FALSE(first->ConsumeDirty());
}

TEST(EffectTest, DefaultsOfEachClass)
{
    auto plain = TEffect::Create();
    auto flat = T2dEffect::Create();
    auto solid = T3dEffect::Create();
    EXPECT_STREQ(plain->GetClassName(), "TEffect");
    EXPECT_STREQ(flat->GetClassName(), "T2dEffect");
    EXPECT_STREQ(solid->GetClassName(), "T3dEffect");
    EXPECT_TRUE(solid->IsKindOf(TBasicEffect::ClassId()));
    EXPECT_FALSE(flat->IsKindOf(T3dEffect::ClassId()));
    // The cast gives both list entries the same pointer type; without it the type of the braced
    // list could not be deduced.
    for (const TEffect* effect : {plain.get(), static_cast<TEffect*>(flat.get())}) {
        EXPECT_EQ(effect->GetBlendMode(), 0);
        EXPECT_EQ(effect->GetCullMode(), 1);
        EXPECT_FALSE(effect->GetDepthTest());
        EXPECT_FALSE(effect->GetDepthWrite());
        EXPECT_TRUE(effect->GetAlphaTest());
    }
    // As the pixel tests below show, filter 0 samples single texels, address 0 clamps and address
    // 1 wraps. A new 2D effect therefore clamps, while a 3D effect wraps.
    EXPECT_EQ(flat->GetFilter(), 1);
    EXPECT_EQ(flat->GetAddressU(), 0);
    EXPECT_EQ(solid->GetCullMode(), 3);
    EXPECT_TRUE(solid->GetDepthTest());
    EXPECT_TRUE(solid->GetDepthWrite());
    EXPECT_EQ(solid->GetAddressU(), 1);
    EXPECT_EQ(solid->GetAddressV(), 1);
    EXPECT_EQ(solid->GetLightingModel(), T3dEffect::kLightingLit);
    EXPECT_EQ(solid->GetLight(0)->mDirection.z, 1.0f);
    EXPECT_GT(solid->GetLight(3)->mRange, 1e19f);
    // The lights have indexes 0 to 3, and an index past them answers null, so a caller looping
    // over lights can stop there.
    EXPECT_EQ(solid->GetLight(4), nullptr);
    // SetDefaults does not bring back the state that T2dEffect::Create gives: the address mode
    // goes from 0 to 1 and the cull mode from 1 to 3, the values a T3dEffect starts with.
    flat->SetDefaults();
    EXPECT_EQ(flat->GetAddressV(), 1);
    EXPECT_EQ(flat->GetCullMode(), 3);
}

TEST(EffectTest, ClonesKeepTheirClassCopyTheStatesAndShareTextureAndNextPass)
{
    auto texture = std::make_shared<TTestTexture>(1, 1, std::vector<uint32_t>{0});
    auto next = T2dEffect::Create();
    auto original = T3dEffect::Create();
    original->SetTexture(texture);
    original->SetNextPass(next);
    original->SetBlendMode(2);
    TMaterial material;
    material.mPower = 8.0f;
    original->SetMaterial(material);
    // GetLight gives access to the effect's own light, so writing through the pointer changes the
    // effect without a setter.
    original->GetLight(1)->mEnabled = 1;

    std::shared_ptr<TEffect> copy = original->Clone();
    // Clone answers a base class pointer. The cast back to T3dEffect shows that the copy kept its
    // class; the assertion stops the test before a null result is used.
    auto copy3d = SharedCast<T3dEffect>(copy.get());
    ASSERT_NE(copy3d, nullptr);
    // A fresh clone reports itself dirty although nothing has been set on it since it was made.
    EXPECT_TRUE(copy3d->ConsumeDirty());
    // Texture and next pass are compared by address: the clone refers to the same objects as the
    // original, so a later change to the shared pass shows through both.
    EXPECT_EQ(copy3d->GetTexture(), texture);
    EXPECT_EQ(copy3d->GetNextPass(), next);
    EXPECT_EQ(copy3d->GetBlendMode(), 2);
    EXPECT_EQ(copy3d->GetMaterial().mPower, 8.0f);
    EXPECT_EQ(copy3d->GetLight(1)->mEnabled, 1);
    // Material and lights are the clone's own.
    material.mPower = 2.0f;
    copy3d->SetMaterial(material);
    copy3d->GetLight(1)->mEnabled = 0;
    EXPECT_EQ(original->GetMaterial().mPower, 8.0f);
    EXPECT_EQ(original->GetLight(1)->mEnabled, 1);

    for (const std::shared_ptr<TEffect>& effect : {TEffect::Create(), std::shared_ptr<TEffect>(T2dEffect::Create())}) {
        std::shared_ptr<TEffect> clone = effect->Clone();
        EXPECT_STREQ(clone->GetClassName(), effect->GetClassName());
        EXPECT_NE(clone, effect);
        EXPECT_EQ(SharedCast<TEffect>(clone.get()), clone);
    }
}

TEST(EffectTest, ModelMessagesNeedAnInstalledCodecAndNumbersMapBothWays)
{
    TLogCapture log;
    auto effect = T3dEffect::Create();
    LfProtoBuf::Effect message;
    // Without a codec the call fails with a log line naming the cause, instead of leaving an empty
    // message that looks written.
    EXPECT_FALSE(effect->WriteToMessage(message));
    EXPECT_TRUE(log.Contains("[TEffect::WriteToMessage] No model-file effect codec is installed."));

    using namespace EffectMessageNumbers;
    // Two mapping functions and two parallel lists. The last entry of each list is the unknown
    // case: a value without a message number, and the number 1 that stands for it.
    struct TCase {
        int32_t (*mTo)(int32_t);
        int32_t (*mFrom)(int32_t);
        std::vector<int32_t> mValues;
        std::vector<int32_t> mNumbers;
    };
    for (const TCase& test : {TCase{&FilterToMessage, &FilterFromMessage, {0, 1, 7}, {2, 3, 1}},
                              TCase{&AddressToMessage, &AddressFromMessage, {0, 1, 2, -3}, {2, 3, 4, 1}},
                              TCase{&LightingModelToMessage, &LightingModelFromMessage, {1, 2, 0}, {2, 3, 1}},
                              TCase{&BlendModeToMessage, &BlendModeFromMessage, {0, 1, 2, 3, 4, 5}, {2, 3, 4, 5, 6, 1}},
                              TCase{&CullModeToMessage, &CullModeFromMessage, {1, 2, 3, 0}, {2, 3, 4, 1}}}) {
        for (size_t i = 0; i < test.mValues.size(); ++i) {
            EXPECT_EQ(test.mTo(test.mValues[i]), test.mNumbers[i]);
            // Known entries must map there and back, but the last one only maps one way: filter 7
            // becomes 1, and 1 comes back as -1. Blend mode 5 is such an entry, although effects
            // accept it as a mode.
            const bool known = i + 1 < test.mValues.size();
            EXPECT_EQ(test.mFrom(test.mNumbers[i]), known ? test.mValues[i] : -1);
        }
    }
}

TEST(EffectTest, ModelTexturesAreFoundBesideTheirContainerFirst)
{
    TRenderHarness harness(8, 8);
    TAssetManager assets;
    std::shared_ptr<TTexture> page = TTexture::CreateBlank(16, 16, true, TTexture::kBlankPlain);
    ASSERT_NE(page, nullptr);
    // The entries share one page and differ in name, so the lookup below can only tell them apart
    // by the name it builds.
    const auto entry = [&](const char* name) { return TProxyTexture::Create(TRect(0, 0, 4, 4), name, false, page); };
    auto beside = entry("models/bark.png");
    auto alone = entry("bark.png");
    auto elsewhere = entry("leaf.png");
    struct TCase {
        const char* mContainer;
        const char* mText;
        std::shared_ptr<TTexture> mFound;
    };
    // The text is first looked up in the container's folder and then as it stands. "bark.png" from
    // "models/tree.p3d" finds "models/bark.png" although a plain "bark.png" exists; "leaf.png" is
    // not in that folder and is found by its bare name. An unknown or empty text gives null.
    for (const TCase& test :
         {TCase{"models/tree.p3d", "bark.png", beside}, TCase{"tree.p3d", "bark.png", alone},
          TCase{"models/tree.p3d", "leaf.png", elsewhere}, TCase{"models/tree.p3d", "missing.png", nullptr},
          TCase{"models/tree.p3d", "", nullptr}}) {
        SCOPED_TRACE(testing::Message() << test.mContainer << " " << test.mText);
        EXPECT_EQ(TBasicEffect::FindMessageTexture(test.mContainer, test.mText), test.mFound);
    }
}

// Quads drawn through the default 2D effect over a known background.
class EffectPixelTest : public ::testing::Test {
protected:
    // Must stay declared before mRenderer, which is bound to the harness's renderer; members are
    // initialised in the order of declaration.
    TRenderHarness mHarness{32, 16};
    TRenderer& mRenderer = mHarness.Renderer();

    // This is the renderer's own default effect, not a copy. What a test sets on it stays in force
    // for later draws and frames of that test, so loops have to set each field they depend on
    // again.
    std::shared_ptr<T2dEffect> Effect() const
    {
        return std::static_pointer_cast<T2dEffect>(mRenderer.GetDefault2dEffect());
    }
    void BeginFrame(const TColor& background)
    {
        TDx9View::Instance()->BeginFrame();
        // A failed ASSERT in a helper only leaves the helper, so the calling test goes on to its
        // draws. The background is filled before Begin2d, with its alpha, which the blending tests
        // read back.
        ASSERT_TRUE(mRenderer.BeginDraw());
        mRenderer.FillRect(TRect(0, 0, 32, 16), background);
        ASSERT_TRUE(mRenderer.Begin2d());
    }
    void EndFrame()
    {
        // Closes in the reverse order of BeginFrame. The tests read pixels only after this call.
        mRenderer.End2d();
        mRenderer.EndDraw();
    }
    void DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, bool reversed = false)
    {
        // Swapping corners 1 and 3 turns the fan 0, 1, 2, 3 into 0, 3, 2, 1: the same area with
        // the opposite winding. The vertex array only refers to this vector, which therefore lives
        // until the draw returns.
        std::vector<TVertex2d> quad = Quad2d(x0, y0, x1, y1, colour);
        if (reversed)
            std::swap(quad[1], quad[3]);
        mRenderer.DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(TVertexArray::kFormatColor2d, quad.data(), 4));
    }
    static void ExpectNear(uint32_t actual, uint32_t expected, int tolerance)
    {
        for (int shift : {24, 16, 8, 0}) {
            // The channels are compared as signed numbers, since an unsigned difference would wrap
            // to a huge value when the actual channel is the smaller one.
            const int difference =
                static_cast<int>(ChannelOf(actual, shift)) - static_cast<int>(ChannelOf(expected, shift));
            EXPECT_LE(std::abs(difference), tolerance) << std::hex << actual << " expected " << expected;
        }
    }
};

TEST_F(EffectPixelTest, EachBlendModeMixesSourceAndTargetByItsTable)
{
    // Target (a, r, g, b) = (0x80, 0x40, 0x80, 0xC0); source (0x80, 0xFF, 0x20, 0x00).
    const double dst[4] = {0x80, 0x40, 0x80, 0xC0};
    const double src[4] = {0x80, 0xFF, 0x20, 0x00};
    const double sa = src[0] / 255.0;
    // Ordinary alpha mixing. For red in mode 0 that is 255 * 128/255 + 64 * 127/255, about 159.9,
    // so 160.
    const auto over = [&](int c) { return src[c] * sa + dst[c] * (1 - sa); };
    // Alpha, then red, green and blue of the result.
    const auto channels = [&](int32_t mode) {
        std::array<double, 4> out{};
        for (int c = 0; c < 4; ++c) {
            switch (mode) {
            case 0:
                out[c] = over(c);
                break;
            case 1:
                // Mixes like mode 0 but keeps the target's alpha.
                out[c] = c == 0 ? dst[0] : over(c);
                break;
            case 2:
                // Alpha is weighted by itself as well: 128 * 128/255 + 128 is about 192. Sums stop
                // at 255.
                out[c] = std::min(255.0, src[c] * sa + dst[c]);
                break;
            case 3:
                // Source minus target, stopping at 0: red gives 0xFF - 0x40 = 0xBF, while green
                // would be negative and gives 0.
                out[c] = std::max(0.0, src[c] - dst[c]);
                break;
            case 4:
                out[c] = src[c] * dst[c] / 255.0;
                break;
            case 5:
                out[c] = src[c];
                break;
            case 6:
                // Colours mix as in mode 0, but the alphas are added: 128 + 128 is limited to 255.
                out[c] = c == 0 ? std::min(255.0, src[0] + dst[0]) : over(c);
                break;
            }
        }
        return out;
    };
    for (int32_t mode = 0; mode <= 6; ++mode) {
        SCOPED_TRACE(mode);
        BeginFrame(MakeColor(0x40, 0x80, 0xC0, 0x80));
        Effect()->SetBlendMode(mode);
        DrawQuad(4, 4, 12, 12, 0x80FF2000u);
        EndFrame();
        const std::array<double, 4> c = channels(mode);
        const auto round = [](double v) { return static_cast<uint32_t>(std::lround(v)); };
        ExpectNear(mHarness.Pixel(8, 8), Argb(round(c[0]), round(c[1]), round(c[2]), round(c[3])), 2);
        // A pixel outside the quad has to keep the background exactly, so a mode left over from
        // the previous round must not affect the fill.
        ExpectNear(mHarness.Pixel(20, 8), 0x804080C0u, 0);
    }
}

TEST_F(EffectPixelTest, AlphaTestAndWriteMasksDecideWhatReachesTheTarget)
{
    struct TCase {
        const char* mName;
        bool mAlphaTest;
        bool mColourWrite;
        bool mAlphaWrite;
        uint32_t mSource;
        uint32_t mExpected;
    };
    // Opaque blending, so that the source replaces what it is allowed to.
    for (const TCase& test : {TCase{"all written", false, true, true, 0x00FF2000u, 0x00FF2000u},
                              TCase{"transparent source refused", true, true, true, 0x00FF2000u, 0x804080C0u},
                              TCase{"visible source passes", true, true, true, 0x01FF2000u, 0x01FF2000u},
                              TCase{"alpha only", false, false, true, 0x20FF2000u, 0x204080C0u},
                              TCase{"colour only", false, true, false, 0x20FF2000u, 0x80FF2000u},
                              TCase{"neither", false, false, false, 0x20FF2000u, 0x804080C0u}}) {
        SCOPED_TRACE(test.mName);
        BeginFrame(MakeColor(0x40, 0x80, 0xC0, 0x80));
        Effect()->SetBlendMode(5);
        // The alpha test has to be set after the blend mode, because SetBlendMode(5) switches it
        // off. The cases place the limit between alpha 0, which is refused, and alpha 1, which
        // passes.
        Effect()->SetAlphaTest(test.mAlphaTest);
        Effect()->SetColorWrite(test.mColourWrite);
        Effect()->SetAlphaWrite(test.mAlphaWrite);
        DrawQuad(4, 4, 12, 12, test.mSource);
        EndFrame();
        EXPECT_EQ(mHarness.Pixel(8, 8), test.mExpected);
    }
}

TEST_F(EffectPixelTest, CullingDropsTrianglesOfOneWinding)
{
    struct TCase {
        // Cull mode 1 drops nothing, 2 drops clockwise triangles and 3 drops counter-clockwise
        // ones, the numbering of Direct3D 9.
        int32_t mCull;
        bool mReversed;
        bool mDrawn;
    };
    // Quad2d winds clockwise on the screen.
    for (const TCase& test : {TCase{1, false, true}, TCase{1, true, true}, TCase{2, false, false}, TCase{2, true, true},
                              TCase{3, false, true}, TCase{3, true, false}}) {
        SCOPED_TRACE(testing::Message() << "cull " << test.mCull << (test.mReversed ? " reversed" : ""));
        BeginFrame(TColor(0, 0, 0, 1));
        Effect()->SetCullMode(test.mCull);
        DrawQuad(4, 4, 12, 12, 0xFF00FF00u, test.mReversed);
        EndFrame();
        EXPECT_EQ(mHarness.Pixel(8, 8), test.mDrawn ? 0xFF00FF00u : 0xFF000000u);
    }
}

TEST_F(EffectPixelTest, EveryPassOfAChainDraws)
{
    auto second = T2dEffect::Create();
    // Each pass draws with its own states, so the second needs the adding mode too. In its initial
    // mode 0 the opaque quad would replace the first one and red would stay 0x40.
    second->SetBlendMode(2);
    BeginFrame(TColor(0, 0, 0, 1));
    Effect()->SetBlendMode(2);
    Effect()->SetNextPass(second);
    DrawQuad(0, 0, 8, 8, 0xFF400000u);
    Effect()->SetNextPass(nullptr);
    DrawQuad(16, 0, 24, 8, 0xFF400000u);
    EndFrame();
    // Added twice, then once.
    EXPECT_EQ(mHarness.Pixel(4, 4), 0xFF800000u);
    EXPECT_EQ(mHarness.Pixel(20, 4), 0xFF400000u);
}

TEST_F(EffectPixelTest, FieldChangesBetweenDrawsReachTheirOwnDraws)
{
    // A 2 x 1 texture, red then green, stretched twice over with point sampling.
    auto page = std::make_shared<TTestTexture>(2, 1, std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u});
    auto blue = std::make_shared<TTestTexture>(1, 1, std::vector<uint32_t>{0xFF0000FFu});
    BeginFrame(TColor(0, 0, 0, 1));
    // The states change several times before EndFrame, and each draw must use those in force when
    // it was issued.
    Effect()->SetFilter(0);
    Effect()->SetTexture(page);
    std::vector<TVertex2d> wide = Quad2d(0, 0, 16, 4, 0xFFFFFFFFu);
    // With u running to 2 over 16 pixels, each texel covers 4. The pixel at x = 10 has u of about
    // 1.31: clamping reads the last texel, green, and wrapping reads 0.31, red.
    wide[1].u = wide[2].u = 2.0f;
    mRenderer.DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(TVertexArray::kFormatColor2d, wide.data(), 4));
    Effect()->SetAddress(1, 1);
    for (TVertex2d& v : wide)
        v.y += 6;
    // The same vector was moved after the first draw, so that draw must have finished with its
    // vertices when it returned. The second strip is 6 pixels lower.
    mRenderer.DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(TVertexArray::kFormatColor2d, wide.data(), 4));
    Effect()->SetTexture(blue);
    DrawQuad(20, 0, 24, 4, 0xFFFFFFFFu);
    Effect()->SetTexture(nullptr);
    Effect()->SetBlendMode(2);
    // Red is added over the blue square at the same place. Magenta at (22, 2) needs the texture,
    // its removal and the new blend mode each to have reached the right draw.
    DrawQuad(20, 0, 24, 4, 0xFFFF0000u);
    EndFrame();
    struct TCase {
        int x, y;
        uint32_t mExpected;
    };
    // Clamped: red, then green to the end. Wrapped: red, green, red, green.
    for (const TCase& test : {TCase{2, 2, 0xFFFF0000u}, TCase{6, 2, 0xFF00FF00u}, TCase{10, 2, 0xFF00FF00u},
                              TCase{14, 2, 0xFF00FF00u}, TCase{2, 8, 0xFFFF0000u}, TCase{6, 8, 0xFF00FF00u},
                              TCase{10, 8, 0xFFFF0000u}, TCase{14, 8, 0xFF00FF00u}, TCase{22, 2, 0xFFFF00FFu}}) {
        SCOPED_TRACE(testing::Message() << test.x << ", " << test.y);
        EXPECT_EQ(mHarness.Pixel(test.x, test.y), test.mExpected);
    }
}

} // namespace
