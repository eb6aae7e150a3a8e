// The renderer's Begin/End state machine, its stacks, options and frame statistics.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/foundation/telapsedtime.h"
#include "core/foundation/tloaderhooks.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tdx9displayhandler.h"
#include "core/render/teffect.h"
#include "core/render/trendererdata.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The name also becomes the GoogleTest parameter name, so it must be unique and hold only letters,
// digits and underscores. The message may be a part of what is logged.
struct TMisuseCase {
    std::string name;
    // Steps may leave a mode or the frame open; the test body closes whatever remains.
    std::function<void(TRenderer&)> steps;
    std::string message;
};

// GoogleTest finds this overload by the argument's type and prints the name in its reports instead
// of the raw bytes of the struct.
void PrintTo(const TMisuseCase& c, std::ostream* os)
{
    *os << c.name;
}

// The vertices are all zero because the case that calls this only asks whether the draw is refused
// outside a mode, not what it paints.
void DrawOneTriangle(TRenderer& renderer)
{
    TVertex2d vertices[3] = {};
    renderer.DrawVertices(D3DPT_TRIANGLELIST, TVertexArray(TVertexArray::kFormatColor2d, vertices, 3));
}

// GoogleTest builds a new fixture for each case, so a state broken by one wrong order cannot reach
// the next.
class RendererMisuseTest : public ::testing::TestWithParam<TMisuseCase> {
protected:
    TRenderHarness mHarness;
};

TEST_P(RendererMisuseTest, LogsItsMessageAndLeavesTheRendererUsable)
{
    TRenderer& renderer = mHarness.Renderer();
    TRendererData& data = renderer.GetData();
    {
        // This capture ends with the block, so its lines stay separate from those of the clean
        // frame below, which must log nothing.
        TLogCapture log;
        GetParam().steps(renderer);
        EXPECT_TRUE(log.Contains(GetParam().message)) << GetParam().message;
    }
    // Closes what the steps left open, modes before the frame, because End2d or End3d after
    // EndDraw is itself one of the logged errors. After Begin2dIn3d, for example, the 3d mode and
    // the frame are still open here.
    if (data.mIn2d)
        renderer.End2d();
    if (data.mIn3d)
        renderer.End3d();
    if (data.mDrawing)
        renderer.EndDraw();
    // BeginDraw takes the lock and EndDraw gives it back, so any count left over means that a
    // refused call upset the balance.
    EXPECT_EQ(data.mLock.HeldByCaller(), 0);

    // A full frame with both modes proves that the renderer still works: it must begin, log
    // nothing and really paint. Pixel (1, 1) lies inside the 4 x 4 rectangle and reads back as
    // opaque red in ARGB order.
    TLogCapture log;
    ASSERT_TRUE(renderer.BeginDraw());
    ASSERT_TRUE(renderer.Begin2d());
    renderer.FillRect(TRect(0, 0, 4, 4), TColor(1, 0, 0, 1));
    renderer.End2d();
    ASSERT_TRUE(renderer.Begin3d());
    renderer.End3d();
    renderer.EndDraw();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(mHarness.Pixel(1, 1), 0xFFFF0000u);
}

INSTANTIATE_TEST_SUITE_P(
    WrongOrders, RendererMisuseTest,
    ::testing::Values(
        TMisuseCase{"Begin2dOutsideFrame", [](TRenderer& r) { EXPECT_FALSE(r.Begin2d()); },
                    "ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"},
        TMisuseCase{"DrawOutsideMode",
                    [](TRenderer& r) {
                        // Outside a frame Begin2d is refused, so the draw that follows runs in no
                        // mode. The log then holds both complaints, and the case looks for the one
                        // from the draw.
                        EXPECT_FALSE(r.Begin2d());
                        DrawOneTriangle(r);
                    },
                    "DrawVertices called when not in Begin2d or Begin3d state"},
        TMisuseCase{"IndexedDrawOutsideMode",
                    [](TRenderer& r) {
                        TVertex2d vertices[3] = {};
                        const uint16_t indices[3] = {0, 1, 2};
                        r.DrawIndexedVertices(D3DPT_TRIANGLELIST,
                                              TVertexArray(TVertexArray::kFormatColor2d, vertices, 3), indices, 3);
                    },
                    "DrawIndexedVertices called when not in Begin2d or Begin3d state"},
        TMisuseCase{"Begin2dTwice",
                    [](TRenderer& r) {
                        // A failed ASSERT_TRUE returns only from this lambda, so the test body
                        // still goes on to its cleanup.
                        ASSERT_TRUE(r.BeginDraw());
                        ASSERT_TRUE(r.Begin2d());
                        EXPECT_FALSE(r.Begin2d());
                        // The refused second call leaves the first in force, and a single End2d is
                        // enough to leave the mode: the calls do not nest.
                        EXPECT_TRUE(r.Is2d());
                        r.End2d();
                        EXPECT_FALSE(r.Is2d());
                    },
                    "Begin2d called when already in Begin2d state"},
        TMisuseCase{"Begin2dIn3d",
                    [](TRenderer& r) {
                        ASSERT_TRUE(r.BeginDraw());
                        ASSERT_TRUE(r.Begin3d());
                        // The refusal must leave the 3d mode as it was; the test body ends it
                        // afterwards.
                        EXPECT_FALSE(r.Begin2d());
                    },
                    "Begin2d called when already in Begin3d state"},
        TMisuseCase{"Begin3dIn2d",
                    [](TRenderer& r) {
                        ASSERT_TRUE(r.BeginDraw());
                        ASSERT_TRUE(r.Begin2d());
                        EXPECT_FALSE(r.Begin3d());
                    },
                    "Begin3d called when already in Begin2d state"},
        TMisuseCase{"Begin3dTwice",
                    [](TRenderer& r) {
                        ASSERT_TRUE(r.BeginDraw());
                        ASSERT_TRUE(r.Begin3d());
                        EXPECT_FALSE(r.Begin3d());
                    },
                    "Begin3d called when already in Begin3d state"},
        TMisuseCase{"Begin3dOutsideFrame", [](TRenderer& r) { EXPECT_FALSE(r.Begin3d()); },
                    "ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!"},
        TMisuseCase{"End2dWithout2d", [](TRenderer& r) { r.End2d(); }, "End2d called when not in Begin2d state"},
        TMisuseCase{"End3dWithout3d", [](TRenderer& r) { r.End3d(); }, "End3d called when not in Begin3d state"},
        TMisuseCase{"End2dAfterEndDraw",
                    [](TRenderer& r) {
                        ASSERT_TRUE(r.BeginDraw());
                        ASSERT_TRUE(r.Begin2d());
                        // The frame is closed while the 2d mode is still open, which is the wrong
                        // order this case is about.
                        r.EndDraw();
                        r.End2d();
                        // The late End2d logs its error but still leaves the mode, so the cleanup
                        // in the test body has nothing more to end.
                        EXPECT_FALSE(r.Is2d());
                    },
                    "ERROR: Calling End2d after EndDraw or EndRenderTarget!"},
        TMisuseCase{"End3dAfterEndDraw",
                    [](TRenderer& r) {
                        ASSERT_TRUE(r.BeginDraw());
                        ASSERT_TRUE(r.Begin3d());
                        r.EndDraw();
                        r.End3d();
                    },
                    "Calling End3d after EndDraw or EndRenderTarget!"}),
    [](const auto& info) { return info.param.name; });

// An animation showing the given frame.
class TTestAnimation : public TAnimatedTexture {
public:
    explicit TTestAnimation(std::shared_ptr<TTexture> frame) : TAnimatedTexture("test"), mFrame(std::move(frame))
    {
        // No file is read for this animation, so it marks itself as loaded.
        SetLoadState(kAssetLoaded);
    }
    std::shared_ptr<TTexture> GetCurrentFrameTexture() override { return mFrame; }

private:
    std::shared_ptr<TTexture> mFrame;
};

// A loaded texture that is a pixel source only.
class TSlowTexture : public TTestTexture {
public:
    TSlowTexture() : TTestTexture(2, 2, std::vector<uint32_t>(4, 0)) { }
    // The size and pixels are those of an ordinary test texture; this answer is the one difference
    // that makes BindTexture refuse it.
    bool IsSlowLoad() override { return true; }
};

class RendererTest : public ::testing::Test {
protected:
    TRenderHarness mHarness;
    // The reference is taken from the harness, so it must stay declared after it; members are
    // initialised in declaration order.
    TRenderer& mRenderer = mHarness.Renderer();
};

TEST_F(RendererTest, BindTextureResolvesAnimationsAndSkipsPixelSources)
{
    auto page = std::make_shared<TTestTexture>(2, 2, std::vector<uint32_t>(4, 0));
    auto entry = std::make_shared<TTestAtlasEntry>(page, 0.0f, 0.0f, 0.5f, 0.5f);
    TRendererData& data = mRenderer.GetData();

    // The caller gets back the frame that the animation shows, not the animation, while the bound
    // page is the texture on which that frame lies.
    EXPECT_EQ(mRenderer.BindTexture(std::make_shared<TTestAnimation>(entry)), entry);
    EXPECT_EQ(data.mBoundPage, page);
    EXPECT_EQ(mRenderer.BindTexture(page), page);
    EXPECT_EQ(data.mCurrentTexture, page);

    // Three ways to have nothing to bind: a pixel source, an animation whose frame is a whole page
    // instead of an atlas entry, and an animation with no frame at all.
    const std::shared_ptr<TTexture> unbindable[] = {std::make_shared<TSlowTexture>(),
                                                    std::make_shared<TTestAnimation>(page),
                                                    std::make_shared<TTestAnimation>(nullptr)};
    for (const auto& texture : unbindable) {
        // Binding the page first in each round makes the null checks meaningful: a refused texture
        // must clear the earlier binding, not leave it in place.
        mRenderer.BindTexture(page);
        EXPECT_EQ(mRenderer.BindTexture(texture), nullptr);
        EXPECT_EQ(data.mCurrentTexture, nullptr);
        EXPECT_EQ(data.mBoundPage, nullptr);
    }
}

TEST_F(RendererTest, RenderTargetInsideFrameIsRefusedWithoutTouchingTheLock)
{
    auto target = std::make_shared<TTestTexture>(8, 8, std::vector<uint32_t>{}, true);
    ASSERT_TRUE(mRenderer.BeginDraw());
    EXPECT_EQ(mRenderer.GetData().mLock.HeldByCaller(), 1);
    EXPECT_FALSE(mRenderer.BeginRenderTarget(target));
    // The refused call must neither take the lock again nor release it; a count of 0 here would
    // leave the open frame without its lock.
    EXPECT_EQ(mRenderer.GetData().mLock.HeldByCaller(), 1);
    mRenderer.EndDraw();
    EXPECT_EQ(mRenderer.GetData().mLock.HeldByCaller(), 0);
}

TEST_F(RendererTest, TheLockIsPublishedForTheLoader)
{
    // The addresses are compared because the loader has to wait on the renderer's own lock;
    // another lock would not keep the two apart.
    EXPECT_EQ(GetRendererLock(), &mRenderer.GetData().mLock);
    EXPECT_EQ(GetRendererOption("16bitmode"), "");
}

TEST_F(RendererTest, SetEffectIsIgnoredIn2d)
{
    auto other = T2dEffect::Create();
    ASSERT_TRUE(mRenderer.BeginDraw());
    ASSERT_TRUE(mRenderer.Begin2d());
    mRenderer.SetEffect(other);
    EXPECT_EQ(mRenderer.GetEffect(), mRenderer.GetDefault2dEffect());
    mRenderer.End2d();
    // The same call now takes effect although the frame is still open, so it is the 2d mode that
    // blocks it and not the frame.
    mRenderer.SetEffect(other);
    EXPECT_EQ(mRenderer.GetEffect(), other);
    mRenderer.EndDraw();
}

TEST_F(RendererTest, Begin2dPutsTheDefaultEffectBackTo2dSettings)
{
    auto effect = std::static_pointer_cast<T2dEffect>(mRenderer.GetDefault2dEffect());
    // Moves the settings away from their 2d values and then clears the dirty flag, so the flag
    // found set after Begin2d can only come from Begin2d putting them back.
    effect->SetBlendMode(5);
    effect->SetFilter(0);
    effect->SetDepthTest(true);
    effect->ConsumeDirty();
    ASSERT_TRUE(mRenderer.BeginDraw());
    ASSERT_TRUE(mRenderer.Begin2d());
    EXPECT_EQ(effect->GetBlendMode(), 0);
    EXPECT_TRUE(effect->GetAlphaTest());
    EXPECT_EQ(effect->GetFilter(), 1);
    EXPECT_FALSE(effect->GetDepthTest());
    EXPECT_TRUE(effect->ConsumeDirty());
    mRenderer.End2d();
    mRenderer.EndDraw();
}

TEST_F(RendererTest, PopsKeepTheLastEntry)
{
    // With one entry on each stack a pop does nothing, so there is always a viewport and a clip
    // rectangle to read. The remaining one is the full 64 x 48 screen.
    mRenderer.PopViewport();
    mRenderer.PopClipRect();
    EXPECT_EQ(mRenderer.GetData().mViewportStack.size(), 1u);
    EXPECT_EQ(mRenderer.GetClipRect(), TRect(0, 0, 64, 48));
    mRenderer.PushClipRect(TRect(1, 2, 3, 4));
    EXPECT_EQ(mRenderer.GetClipRect(), TRect(1, 2, 3, 4));
    mRenderer.PopClipRect();
    EXPECT_EQ(mRenderer.GetClipRect(), TRect(0, 0, 64, 48));
    mRenderer.PushViewport(TRect(8, 8, 40, 40));
    // Push and pop reach the display handler at once, without an open frame.
    EXPECT_EQ(mRenderer.GetDisplayHandler().GetViewport(), TRect(8, 8, 40, 40));
    mRenderer.PopViewport();
    EXPECT_EQ(mRenderer.GetDisplayHandler().GetViewport(), TRect(0, 0, 64, 48));
}

TEST_F(RendererTest, ResetClipStackDropsTheLastAndSetsTheFirst)
{
    mRenderer.PushClipRect(TRect(1, 1, 5, 5));
    mRenderer.PushClipRect(TRect(2, 2, 6, 6));
    // Of the three entries, screen, (1, 1, 5, 5) and (2, 2, 6, 6), the last is dropped and the
    // first is replaced by the argument. The middle one stays on top, so this is not a full reset
    // to one entry.
    mRenderer.ResetClipStack(TRect(0, 0, 1024, 768));
    const std::vector<TRect> expected{TRect(0, 0, 1024, 768), TRect(1, 1, 5, 5)};
    EXPECT_EQ(mRenderer.GetData().mClipStack, expected);
}

TEST_F(RendererTest, OptionsSetTheDeviceSizeAndQueriesAnswerEmpty)
{
    // Options arrive as text, and the sizes are stored as numbers. A query does not read back what
    // was set: fps answers an empty string even after it was set to 1.
    mRenderer.SetOption("width", "800");
    mRenderer.SetOption("height", "600");
    mRenderer.SetOption("fps", "1");
    EXPECT_EQ(mRenderer.GetData().mDeviceWidth, 800);
    EXPECT_EQ(mRenderer.GetData().mDeviceHeight, 600);
    EXPECT_EQ(mRenderer.GetOption("fps"), "");
    EXPECT_EQ(mRenderer.GetOption("16bitmode"), "");
}

TEST_F(RendererTest, ToggleFpsOverlayAnswersThePreviousState)
{
    EXPECT_FALSE(mRenderer.ToggleFpsOverlay());
    EXPECT_TRUE(mRenderer.GetData().mOverlayOn);
    // The answer is the state before the call: the first call says off and turns the overlay on,
    // the second says on.
    EXPECT_TRUE(mRenderer.ToggleFpsOverlay());
}

TEST_F(RendererTest, FrameRateCountsIntervals)
{
    int32_t now = 1000;
    // The clock reads the local variable by reference, so each step of 10 ms is seen at once and
    // the result does not depend on real time.
    SetElapsedTimeSource([&now] { return now; });
    for (int frame = 1; frame <= 120; ++frame) {
        now += 10;
        ASSERT_TRUE(mRenderer.BeginDraw());
        mRenderer.EndDraw();
        if (frame == 59) {
            EXPECT_EQ(mRenderer.GetFramesPerSecond(), 0.0f);
        }
        // The rate is renewed after each 60 frames and is 0 until then. From frame 1 to frame 60
        // there are 59 intervals in 590 ms, which is 100 per second; dividing 60 frames by that
        // span would give about 101.7.
        if (frame == 60 || frame == 120) {
            EXPECT_FLOAT_EQ(mRenderer.GetFramesPerSecond(), 100.0f) << frame;
        }
    }
    EXPECT_EQ(mRenderer.GetLastFrameTime(), 10u);
    // The source refers to the local counter, so it has to be removed before the test returns.
    SetElapsedTimeSource(nullptr);
}

TEST_F(RendererTest, RenderTargetBlockRestoresViewportClipAndOffset)
{
    auto target = std::make_shared<TTestTexture>(16, 8, std::vector<uint32_t>{}, true);
    mRenderer.PushViewport(TRect(4, 4, 40, 30));
    mRenderer.PushClipRect(TRect(5, 5, 20, 20));
    mRenderer.SetScreenOffset(TVec3(3, 2, 0));
    ASSERT_TRUE(mRenderer.BeginRenderTarget(target));
    // Inside the block the target's full 16 x 8 area replaces both the viewport and the clip
    // rectangle, whatever was pushed before.
    EXPECT_EQ(mRenderer.GetDisplayHandler().GetViewport(), TRect(0, 0, 16, 8));
    EXPECT_EQ(mRenderer.GetClipRect(), TRect(0, 0, 16, 8));
    mRenderer.EndRenderTarget();
    EXPECT_EQ(mRenderer.GetDisplayHandler().GetViewport(), TRect(4, 4, 40, 30));
    EXPECT_EQ(mRenderer.GetClipRect(), TRect(5, 5, 20, 20));
    // Unlike the viewport and the clip rectangle, the offset does not return to its earlier value:
    // it was 3 and reads 0 after the block.
    EXPECT_EQ(mRenderer.GetScreenOffset().x, 0.0f);
    const TMat4 after = mRenderer.GetDisplayHandler().GetProjectionMatrix();
    TMat4 expected;
    // The viewport (4, 4, 40, 30) is 36 x 26, and each bound is moved by half a pixel, giving 0.5
    // to 36.5 and 0.5 to 26.5. The earlier offset of (3, 2) leaves no trace in the matrix.
    expected.SetOrtho(0.5f, 36.5f, 26.5f, 0.5f, 0.0f, 1.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(after.m[i], expected.m[i]) << i;
    EXPECT_EQ(mRenderer.GetData().mLock.HeldByCaller(), 0);
}

TEST_F(RendererTest, RenderTargetWithoutDeviceDataFailsAndKeepsTheBackBuffer)
{
    // A target of no size stands for one without device data, as the Created check confirms.
    auto loading = std::make_shared<TTestTexture>(0, 0, std::vector<uint32_t>{}, true);
    EXPECT_FALSE(loading->Created());
    EXPECT_FALSE(mRenderer.BeginRenderTarget(loading));
    EXPECT_FALSE(mRenderer.IsDrawing());
    // The failed begin has to give back any lock it took, since no EndRenderTarget will follow to
    // do so.
    EXPECT_EQ(mRenderer.GetData().mLock.HeldByCaller(), 0);
    ASSERT_TRUE(mRenderer.BeginDraw());
    // Ending a block that never began leaves the frame and its lock alone.
    mRenderer.EndRenderTarget();
    EXPECT_TRUE(mRenderer.IsDrawing());
    EXPECT_EQ(mRenderer.GetData().mLock.HeldByCaller(), 1);
    mRenderer.EndDraw();
}

} // namespace
