// The display handler's state cache and design-to-device conversion, checked on the calls
// that reach the device.
#include <gtest/gtest.h>

#include "core/render/tdx9displayhandler.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Drives the display handler through its setters and compares the Direct3D 9 calls that a
// recording device received. The handler remembers what it last sent, so many tests make the same
// call twice and expect one entry. Others check how rectangles are clipped, shifted and scaled on
// the way to the device. The fixture uses a 64 x 48 target; the letterbox tests build their own
// harness because they need other sizes and a set geometry.
class DisplayHandlerTest : public ::testing::Test {
protected:
    TRenderHarness mHarness{64, 48, true};
    // Both references point into mHarness, so it has to be declared, and therefore constructed,
    // before them.
    TDx9DisplayHandler& mHandler = mHarness.Renderer().GetDisplayHandler();
    TRecordingDevice& mDevice = *mHarness.Recorder();

    // Runs after the harness is built, so calls recorded during its construction do not count in a
    // test.
    void SetUp() override { mDevice.ClearCalls(); }

    // Picks the values sent for one render state out of the recorded SetRenderState calls, where
    // mA is the state and mB the value. They stay in sending order, so a test can check sequence
    // as well as number; the result is empty if the state was never sent.
    std::vector<DWORD> ValuesOf(D3DRENDERSTATETYPE state) const
    {
        std::vector<DWORD> values;
        for (const auto& call : mDevice.Of("SetRenderState"))
            if (call.mA == static_cast<DWORD>(state))
                values.push_back(call.mB);
        return values;
    }
};

TEST_F(DisplayHandlerTest, EqualStatesAreSentOnce)
{
    mHandler.SetBlendMode(2);
    mHandler.SetBlendMode(2);
    mHandler.SetZEnable(true);
    mHandler.SetZEnable(true);
    mHandler.SetColorWrite(false);
    mHandler.SetColorWrite(false);
    EXPECT_EQ(ValuesOf(D3DRS_DESTBLEND), std::vector<DWORD>{D3DBLEND_ONE});
    EXPECT_EQ(ValuesOf(D3DRS_ZENABLE), std::vector<DWORD>{D3DZB_TRUE});
    EXPECT_EQ(ValuesOf(D3DRS_COLORWRITEENABLE), std::vector<DWORD>{D3DCOLORWRITEENABLE_ALPHA});
}

TEST_F(DisplayHandlerTest, BlendOperationFollowsOnlyTheSubtractiveMode)
{
    mHandler.SetBlendMode(3);
    mHandler.SetBlendMode(0);
    mHandler.SetBlendMode(2);
    // Mode 3 sends SUBTRACT and mode 0 sends ADD. Mode 2 also needs ADD, which the device already
    // has, so a third entry would mean the operation is not cached.
    EXPECT_EQ(ValuesOf(D3DRS_BLENDOP), (std::vector<DWORD>{D3DBLENDOP_SUBTRACT, D3DBLENDOP_ADD}));
}

TEST_F(DisplayHandlerTest, SeparateAlphaModesSendTheirAlphaFactors)
{
    struct TCase {
        int32_t mode;
        DWORD source, dest, sourceAlpha, destAlpha;
    };
    // A zero in the alpha columns marks a mode without separate alpha factors. It cannot be
    // mistaken for a real factor, because D3DBLEND_ZERO has the value 1.
    const TCase cases[] = {{1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_ONE},
                           {6, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DBLEND_ONE},
                           {4, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0, 0},
                           {5, D3DBLEND_ONE, D3DBLEND_ZERO, 0, 0}};
    // The order matters: modes 1 and 6 share their colour factors and both use separate alpha, yet
    // both expect these states to be sent. A change of mode therefore sends them again even where
    // the values are equal, unlike the blend operation.
    for (const TCase& c : cases) {
        mDevice.ClearCalls();
        mHandler.SetBlendMode(c.mode);
        EXPECT_EQ(ValuesOf(D3DRS_SRCBLEND), std::vector<DWORD>{c.source}) << c.mode;
        EXPECT_EQ(ValuesOf(D3DRS_DESTBLEND), std::vector<DWORD>{c.dest}) << c.mode;
        const bool separate = c.sourceAlpha != 0;
        EXPECT_EQ(ValuesOf(D3DRS_SEPARATEALPHABLENDENABLE), std::vector<DWORD>{separate ? 1u : 0u}) << c.mode;
        // Without separate alpha, the alpha factors must not be sent at all, so the count is
        // checked before the values.
        EXPECT_EQ(ValuesOf(D3DRS_SRCBLENDALPHA).size(), separate ? 1u : 0u) << c.mode;
        if (separate) {
            EXPECT_EQ(ValuesOf(D3DRS_SRCBLENDALPHA), std::vector<DWORD>{c.sourceAlpha}) << c.mode;
            EXPECT_EQ(ValuesOf(D3DRS_DESTBLENDALPHA), std::vector<DWORD>{c.destAlpha}) << c.mode;
        }
    }
}

TEST_F(DisplayHandlerTest, UnknownCullModeIsStoredButNotSent)
{
    mHandler.SetCullMode(7);
    EXPECT_TRUE(ValuesOf(D3DRS_CULLMODE).empty());
    // A valid mode after the unknown one must still reach the device, so the stored 7 may not
    // block later changes.
    mHandler.SetCullMode(1);
    EXPECT_EQ(ValuesOf(D3DRS_CULLMODE), std::vector<DWORD>{D3DCULL_NONE});
}

TEST_F(DisplayHandlerTest, CullSetDuringRenderTargetStaysAfterIt)
{
    auto target = std::make_shared<TTestTexture>(16, 16, std::vector<uint32_t>{}, true);
    ASSERT_TRUE(mHarness.Renderer().BeginRenderTarget(target));
    mHandler.SetCullMode(3);
    mHarness.Renderer().EndRenderTarget();
    // Ending the render target must leave the cull mode alone. This repeated call is swallowed by
    // the cache, so if the device had been put back to an older mode behind the handler's back,
    // nothing would correct it.
    mHandler.SetCullMode(3);
    EXPECT_EQ(ValuesOf(D3DRS_CULLMODE), std::vector<DWORD>{D3DCULL_CCW});
    DWORD cull = 0;
    // Asks the device for its current state, since the list of sent values alone would not show a
    // change made by another route.
    mDevice.GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
}

TEST_F(DisplayHandlerTest, ScissorIsClippedToTheTargetViewportIsNot)
{
    // Against the 64 x 48 target, (-10, -5, 100, 60) is cut to (0, 0, 64, 48). The viewport below
    // keeps its full size of 100 - 10 = 90 by 60 - 8 = 52, although it reaches past the target.
    mHandler.SetScissorRect(TRect(-10, -5, 100, 60));
    mHandler.SetViewport(TRect(10, 8, 100, 60));
    const RECT scissor = mDevice.Of("SetScissorRect").back().mRect;
    EXPECT_EQ(scissor.left, 0);
    EXPECT_EQ(scissor.top, 0);
    EXPECT_EQ(scissor.right, 64);
    EXPECT_EQ(scissor.bottom, 48);
    const D3DVIEWPORT9 viewport = mDevice.Of("SetViewport").back().mViewport;
    EXPECT_EQ(viewport.X, 10u);
    EXPECT_EQ(viewport.Y, 8u);
    EXPECT_EQ(viewport.Width, 90u);
    EXPECT_EQ(viewport.Height, 52u);
}

TEST_F(DisplayHandlerTest, SameRectangleIsNotSentAgain)
{
    mDevice.ClearCalls();
    mHandler.SetScissorRect(TRect(1, 2, 30, 40));
    mHandler.SetScissorRect(TRect(1, 2, 30, 40));
    mHandler.SetViewport(TRect(1, 2, 30, 40));
    mHandler.SetViewport(TRect(1, 2, 30, 40));
    EXPECT_EQ(mDevice.Count("SetScissorRect"), 1);
    EXPECT_EQ(mDevice.Count("SetViewport"), 1);
}

TEST(DisplayHandlerLetterboxTest, DesignRectanglesMoveIntoTheLetterbox)
{
    TRenderHarness harness(1152, 768, true);
    // The 1024 x 768 design area centred in a 1152 x 768 visible design area.
    TRenderHarness::SetGeometry({1152, 768, 64, 0});
    TDx9DisplayHandler& handler = harness.Renderer().GetDisplayHandler();
    // The design area starts (1152 - 1024) / 2 = 64 pixels from the left, so x = 0 becomes 64 and
    // x = 1024 becomes 1088. Sizes are not scaled here, as the target is as wide as the visible
    // design area.
    handler.SetScissorRect(TRect(0, 0, 1024, 768));
    const RECT scissor = harness.Recorder()->Of("SetScissorRect").back().mRect;
    EXPECT_EQ(scissor.left, 64);
    EXPECT_EQ(scissor.right, 1088);
    EXPECT_EQ(scissor.bottom, 768);
    handler.SetViewport(TRect(0, 0, 1024, 768));
    const D3DVIEWPORT9 viewport = harness.Recorder()->Of("SetViewport").back().mViewport;
    EXPECT_EQ(viewport.X, 64u);
    EXPECT_EQ(viewport.Width, 1024u);
}

TEST(DisplayHandlerLetterboxTest, DesignSizeIsScaledToTheBackBuffer)
{
    TRenderHarness harness(512, 384, true);
    TRenderHarness::SetGeometry({1024, 768, 0, 0});
    // The back buffer is half the design size, so 100 becomes 50 and 768 becomes 384. The odd edge
    // 301 gives 150.5 and is expected as 150, which pins down how fractions are treated.
    harness.Renderer().GetDisplayHandler().SetScissorRect(TRect(100, 50, 301, 768));
    const RECT scissor = harness.Recorder()->Of("SetScissorRect").back().mRect;
    EXPECT_EQ(scissor.left, 50);
    EXPECT_EQ(scissor.top, 25);
    EXPECT_EQ(scissor.right, 150);
    EXPECT_EQ(scissor.bottom, 384);
}

TEST_F(DisplayHandlerTest, FormatFourDrawsNothing)
{
    TVertex2d vertices[3] = {};
    const TVertexArray none(TVertexArray::kFormatNone, vertices, 3);
    EXPECT_FALSE(mHandler.SetVertexFormat(none));
    // Called even though the format was refused, since drawing must itself stop on such an array
    // and not rely on the caller having checked the result.
    mHandler.DrawPrimitive(none, D3DPT_TRIANGLELIST);
    EXPECT_EQ(mDevice.Count("DrawPrimitiveUP"), 0);
}

TEST_F(DisplayHandlerTest, ResetDeviceStateSendsCachedStatesAgain)
{
    mHandler.SetBlendMode(3);
    mHandler.SetCullMode(2);
    mHandler.SetZEnable(true);
    // Drops the calls made by the setters above, so what follows shows what the reset sends by
    // itself.
    mDevice.ClearCalls();
    mHandler.ResetDeviceState();
    EXPECT_EQ(ValuesOf(D3DRS_BLENDOP), std::vector<DWORD>{D3DBLENDOP_SUBTRACT});
    EXPECT_EQ(ValuesOf(D3DRS_CULLMODE), std::vector<DWORD>{D3DCULL_CW});
    // Depth testing is sent twice, first off and then with the cached value. The order counts,
    // because the last value is the one that stays on the device.
    EXPECT_EQ(ValuesOf(D3DRS_ZENABLE), (std::vector<DWORD>{D3DZB_FALSE, D3DZB_TRUE}));
    EXPECT_EQ(ValuesOf(D3DRS_SCISSORTESTENABLE), std::vector<DWORD>{TRUE});
    EXPECT_EQ(mDevice.Count("SetViewport"), 2);
    EXPECT_EQ(mDevice.Count("SetTransform"), 3);
}

} // namespace
