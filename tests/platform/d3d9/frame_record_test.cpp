// The back buffer's frames are recorded and drawn at Present only in the bands of rows whose
// clears and draws changed; every frame's pixels are those of drawing each call at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/d3d9_testhooks.h"
#include "tests/support/devicesupport.h"

using namespace WispTest;

namespace {

constexpr UINT kRecordWidth = 64, kRecordHeight = 48; // three bands of 16 rows
constexpr D3DCOLOR kRecordClear = 0xFF102030u;

void BlendOn(TDevice& d, bool on)
{
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, on ? TRUE : FALSE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

std::vector<uint32_t> CheckerOf(UINT size, uint32_t a, uint32_t b)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x)
            pixels[y * size + x] = ((x + y) % 2 == 0) ? a : b;
    return pixels;
}

void FillTexture(IDirect3DTexture9* texture, uint32_t colour)
{
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
            static_cast<uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x] = colour;
    texture->UnlockRect(0);
}

// Collects the whole-frame check's faults while it lives.
struct TWholeFrameFaults {
    TWholeFrameFaults()
    {
        WispD3D9SetWholeFrameFault(
            [](void* context, const char* message) {
                static_cast<TWholeFrameFaults*>(context)->mMessages.emplace_back(message);
            },
            this);
    }
    ~TWholeFrameFaults() { WispD3D9SetWholeFrameFault(nullptr, nullptr); }
    TWholeFrameFaults(const TWholeFrameFaults&) = delete;
    TWholeFrameFaults& operator=(const TWholeFrameFaults&) = delete;

    std::vector<std::string> mMessages;
};

class FrameRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDevice.Valid());
        mTexture = mDevice.MakeTexture(8, 8, CheckerOf(8, 0xFFFF0000u, 0x80FFFFFFu));
        ASSERT_NE(mTexture, nullptr);
    }
    void TearDown() override
    {
        if (mTexture)
            mTexture->Release();
    }

    // A frame: the clear, then a textured quad in each band, the middle one at column x.
    void DrawFrame(float x)
    {
        mDevice.BeginFrame(kRecordClear);
        BlendOn(mDevice, true);
        mDevice.SetTextureModulate(mTexture);
        mDevice.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(4, 2, 12, 10, 0xFFFFFFFFu), 2);
        mDevice.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(x, 20, x + 8, 28, 0xFFFFFFFFu), 2);
        mDevice.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(40, 36, 48, 44, 0xC0FFFFFFu), 2);
        mDevice.EndFrame();
    }
    unsigned Present()
    {
        EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        return WispD3D9RowsDrawnAtLastPresent(mDevice.Get());
    }

    TDevice mDevice{kRecordWidth, kRecordHeight};
    IDirect3DTexture9* mTexture = nullptr;
};

TEST_F(FrameRecordTest, PresentDrawsOnlyTheBandsThatChanged)
{
    // A watch on the presents hears whether each picture changed.
    std::vector<bool> changes;
    WispD3D9SetPresentWatch(
        mDevice.Get(),
        [](void* context, const uint32_t*, int, int, int, bool changed) {
            static_cast<std::vector<bool>*>(context)->push_back(changed);
        },
        &changes);
    DrawFrame(20);
    EXPECT_EQ(Present(), kRecordHeight); // the first frame is drawn whole
    const std::vector<uint32_t> first = mDevice.ReadTarget();

    DrawFrame(20);
    EXPECT_EQ(Present(), 0u);
    EXPECT_EQ(mDevice.ReadTarget(), first);

    DrawFrame(21);
    EXPECT_EQ(Present(), 16u); // the middle band
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
    WispD3D9SetPresentWatch(mDevice.Get(), nullptr, nullptr);
    const std::vector<uint32_t> moved = mDevice.ReadTarget();
    EXPECT_NE(moved, first);

    // The texture's new texels change every band that samples it.
    FillTexture(mTexture, 0xFF00FF00u);
    DrawFrame(21);
    EXPECT_EQ(Present(), kRecordHeight);

    WispD3D9RedrawChangedRowsOnly(mDevice.Get(), false);
    DrawFrame(21);
    EXPECT_EQ(Present(), 0u); // drawn at once, nothing left for Present
    WispD3D9RedrawChangedRowsOnly(mDevice.Get(), true);
    DrawFrame(21);
    EXPECT_EQ(Present(), kRecordHeight);
    DrawFrame(21);
    EXPECT_EQ(Present(), 0u);
}

// A scene of frames, each step a frame or something between draws; played once drawing every call
// at once and once recorded, every read-back must match.
struct TRecordStep {
    const char* name;
    std::function<void(TDevice&, IDirect3DTexture9*)> run;
};

TEST_F(FrameRecordTest, RecordedFramesHoldThePixelsOfDrawingAtOnce)
{
    const auto quad = [](TDevice& d, float x, float y, D3DCOLOR colour) {
        d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(x, y, x + 10, y + 10, colour), 2);
    };
    const auto blendedFrame = [&](TDevice& d, IDirect3DTexture9* t) {
        d.BeginFrame(kRecordClear);
        BlendOn(d, true);
        d.SetTextureModulate(t);
        quad(d, 3, 3, 0xFFFFFFFFu);
        quad(d, 30, 25, 0x80FFFFFFu);
        d.EndFrame();
    };
    const auto scissoredFrame = [&](TDevice& d, const RECT& scissor) {
        d.BeginFrame(kRecordClear);
        d.SetTextureModulate(nullptr);
        d->SetScissorRect(&scissor);
        d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(0, 4, 64, 44, 0xFFFF8000u), 2);
        d->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        d.EndFrame();
    };
    const std::vector<TRecordStep> steps = {
        {"blended quads over a clear", blendedFrame},
        {"the same frame again", blendedFrame},
        {"no clear: the quads blend over the last frame", [&](TDevice& d, IDirect3DTexture9* t) {
             ASSERT_EQ(d->BeginScene(), D3D_OK);
             BlendOn(d, true);
             d.SetTextureModulate(t);
             quad(d, 3, 3, 0x80FFFFFFu);
             d.EndFrame();
         }},
        {"a texture written between two draws that sample it", [&](TDevice& d, IDirect3DTexture9* t) {
             d.BeginFrame(kRecordClear);
             BlendOn(d, false);
             d.SetTextureModulate(t);
             quad(d, 3, 3, 0xFFFFFFFFu);
             FillTexture(t, 0xFF0000FFu);
             quad(d, 20, 30, 0xFFFFFFFFu);
             d.EndFrame();
         }},
        {"the back buffer read in the middle of a frame", [&](TDevice& d, IDirect3DTexture9* t) {
             d.BeginFrame(0xFF000000u);
             d.SetTextureModulate(nullptr);
             quad(d, 5, 5, 0xFFFF00FFu);
             EXPECT_EQ(d.Pixel(8, 8), 0xFFFF00FFu);
             quad(d, 7, 7, 0xFF00FFFFu);
             d.SetTextureModulate(t);
             d.EndFrame();
         }},
        {"clears by rectangle and a depth-tested quad", [&](TDevice& d, IDirect3DTexture9*) {
             d.BeginFrame(kRecordClear);
             const D3DRECT rects[] = {{0, 0, 32, 20}, {40, 30, 64, 48}};
             ASSERT_EQ(d->Clear(2, rects, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0), D3D_OK);
             d.SetTextureModulate(nullptr);
             d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
             d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(10, 10, 40, 40, 0xFFFF0000u, 0.3f), 2);
             d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(20, 20, 50, 45, 0xFF00FF00u, 0.6f), 2);
             d.EndFrame();
         }},
        {"a render-target texture drawn then shown", [&](TDevice& d, IDirect3DTexture9*) {
             TTargetTexture target(d, 16, 16);
             ASSERT_TRUE(target.Valid());
             d.BeginFrame(kRecordClear);
             d.SetTextureModulate(nullptr);
             quad(d, 2, 30, 0xFFFFFF00u);
             ASSERT_EQ(d->SetRenderTarget(0, target.mLevel), D3D_OK);
             ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0), D3D_OK);
             quad(d, 3, 3, 0xFFFF0000u);
             ASSERT_EQ(d->SetRenderTarget(0, target.mBackBuffer), D3D_OK);
             d.SetTextureModulate(target.mTexture);
             d.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(30, 5, 46, 21, 0xFFFFFFFFu), 2);
             d.EndFrame();
         }},
        {"a texture let go before Present", [&](TDevice& d, IDirect3DTexture9*) {
             IDirect3DTexture9* passing = d.MakeTexture(4, 4, CheckerOf(4, 0xFF00FF00u, 0xFFFF0000u));
             ASSERT_NE(passing, nullptr);
             d.BeginFrame(kRecordClear);
             d.SetTextureModulate(passing);
             quad(d, 12, 12, 0xFFFFFFFFu);
             d.SetTextureModulate(nullptr);
             passing->Release();
             d.EndFrame();
         }},
        {"the blended frame before its texture is rewritten", blendedFrame},
        {"the texture rewritten with the same opacity", [&](TDevice& d, IDirect3DTexture9* t) {
             FillTexture(t, 0xFF00FF00u); // opaque, as the last step's texels
             blendedFrame(d, t);
         }},
        {"a scissored quad", [&](TDevice& d, IDirect3DTexture9*) { scissoredFrame(d, RECT{0, 0, 20, 48}); }},
        {"the scissor alone moves", [&](TDevice& d, IDirect3DTexture9*) { scissoredFrame(d, RECT{30, 0, 50, 48}); }},
    };
    // The whole-frame check finds nothing in frames the record draws right.
    TWholeFrameFaults faults;
    std::vector<std::vector<uint32_t>> atOnce;
    for (bool recorded : {false, true}) {
        TDevice device{kRecordWidth, kRecordHeight};
        ASSERT_TRUE(device.Valid());
        WispD3D9RedrawChangedRowsOnly(device.Get(), recorded);
        WispD3D9CheckWholeFrame(device.Get(), recorded);
        IDirect3DTexture9* texture = device.MakeTexture(8, 8, CheckerOf(8, 0xFFFF0000u, 0x80FFFFFFu));
        ASSERT_NE(texture, nullptr);
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(steps[i].name);
            steps[i].run(device, texture);
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            if (!recorded)
                atOnce.push_back(device.ReadTarget());
            else
                EXPECT_EQ(device.ReadTarget(), atOnce[i]);
        }
        texture->Release();
    }
    EXPECT_EQ(faults.mMessages, std::vector<std::string>{});
}

// A texture written through a pointer kept from its lock keeps its stamp: the bands that sample it
// look unchanged and keep the old texels, which the whole-frame check finds.
TEST_F(FrameRecordTest, TheWholeFrameCheckFindsBandsKeptWrongly)
{
    TWholeFrameFaults faults;
    WispD3D9CheckWholeFrame(mDevice.Get(), true);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(mTexture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto* kept = static_cast<uint32_t*>(locked.pBits);
    mTexture->UnlockRect(0);
    DrawFrame(20);
    Present();
    DrawFrame(21);
    EXPECT_EQ(Present(), 16u);
    EXPECT_EQ(faults.mMessages, std::vector<std::string>{});

    std::fill(kept, kept + 8 * (locked.Pitch / 4), 0xFF0000FFu);
    DrawFrame(21);
    EXPECT_EQ(Present(), 0u);
    ASSERT_EQ(faults.mMessages.size(), 1u);
    EXPECT_NE(faults.mMessages[0].find("frame 3, band 0 (rows 0-15, kept): pixel (4, 2)"), std::string::npos)
        << faults.mMessages[0];
}

} // namespace

namespace {

// The loader writes textures on its own thread while the main thread records a frame that samples
// them: the write meets the recorded draws already made, in the pixels and under the sanitizer.
TEST(FrameRecordThreadTest, ATextureWrittenOnAnotherThreadLeavesEarlierDrawsTheirTexels)
{
    TDevice device{kRecordWidth, kRecordHeight};
    ASSERT_TRUE(device.Valid());
    IDirect3DTexture9* texture = device.MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFFFF0000u));
    ASSERT_NE(texture, nullptr);
    device.BeginFrame(0xFF000000u);
    device.SetTextureModulate(texture);
    device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(0, 0, 16, 16, 0xFFFFFFFFu), 2);
    std::thread([texture] { FillTexture(texture, 0xFF00FF00u); }).join();
    device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(32, 32, 48, 48, 0xFFFFFFFFu), 2);
    device.EndFrame();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device.Pixel(8, 8), 0xFFFF0000u);
    EXPECT_EQ(device.Pixel(40, 40), 0xFF00FF00u);
    texture->Release();
}

} // namespace
