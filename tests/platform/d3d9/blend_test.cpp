// The output merger: each blend mode of the engine's table, the alpha test and the colour
// write masks, on a grid of source colours (rows) over destination colours (columns).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/support/devicesupport.h"

using namespace WispTest;

namespace {

// Checks blending by drawing one small grid and recomputing each of its pixels on the CPU.
// DrawGrid clears five destination columns, then draws four source rows across them under the
// states a test supplies, so every source meets every destination in a 12-pixel cell. ExpectGrid
// looks up the same pair of colours for a pixel and asks the test's rule for the result. The tests
// therefore differ only in their states and rule, and the two must describe the same operation.
// Each grid drawn gets a fresh device, so states do not carry over between cases.
const uint32_t kDest[] = {0xFF000000, 0x80FF8040, 0x00123456, 0xFFFFFFFF, 0x40C0A020};
// The source alphas 0x80, 0xFF, 0 and 0x40 give each blend a partial, a full and an empty weight,
// and serve as boundary values for the alpha test.
const uint32_t kSource[] = {0x80FF0000, 0xFF20C0FF, 0x00FFFFFF, 0x40808080};
constexpr int kCell = 12;

// Paints the destination columns, then draws each source colour over a row band.
void DrawGrid(TDevice& device, const std::function<void()>& setStates)
{
    device.BeginFrame(0);
    for (int c = 0; c < 5; ++c) {
        D3DRECT column{c * kCell, 0, (c + 1) * kCell, 48};
        device->Clear(1, &column, D3DCLEAR_TARGET, kDest[c], 1.0f, 0);
    }
    device.SetTextureModulate(nullptr);
    // Set before setStates runs, so that a test can still switch blending off; the other order
    // would override it.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    setStates();
    // Each band spans all 60 pixels of the columns. Its edges lie on whole coordinates, where
    // Direct3D 9 has its pixel centres, and the top-left fill rule gives pixel row 12 to the
    // second band alone, so no pixel is blended twice.
    for (int r = 0; r < 4; ++r)
        device.DrawPre(D3DPT_TRIANGLEFAN,
                       PreQuad(0.0f, static_cast<float>(r * kCell), 60.0f, static_cast<float>((r + 1) * kCell),
                               kSource[r]),
                       2);
    device.EndFrame();
}

// Expected pixel of the grid from a per-pixel rule out(source, destination).
template <typename Rule>
void ExpectGrid(const TDevice& device, const Rule& rule)
{
    ExpectFrameOf(device, [&](int x, int y) {
        // Right of the columns, from x = 60, the frame keeps the 0 passed to BeginFrame. There is
        // no such bound for y: y / kCell stays inside kSource only for y below 48.
        if (x >= 5 * kCell)
            return 0u;
        return rule(kSource[y / kCell], kDest[x / kCell]);
    });
}

// Applies f to the four bytes of an ARGB pair and packs the results. f gets the channel of s and
// of d, then both alphas, then whether this is the alpha byte. It must return at most 255, as a
// larger value would spill into the next channel.
uint32_t PerChannel(uint32_t s, uint32_t d, const std::function<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, bool)>& f)
{
    const uint32_t sa = ChannelOf(s, 24), da = ChannelOf(d, 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= f(ChannelOf(s, shift), ChannelOf(d, shift), sa, da, shift == 24) << shift;
    return out;
}

// Divides by 255 to the nearest integer: 255 * 128 = 32640 gives 128. Weighted sums are passed in
// whole, so they are rounded once rather than term by term, and the largest, 255 * 255, gives 255.
uint32_t Round255(uint32_t t)
{
    return (t + 127) / 255;
}

// The device's factors and operation beside the same blend written for one channel. srcAlpha and
// destAlpha are read only when separate is true; otherwise they are 0 and the colour factors apply
// to alpha too.
struct TBlendCase {
    std::string name;
    DWORD src, dest, op;
    bool separate;
    DWORD srcAlpha, destAlpha;
    std::function<uint32_t(uint32_t s, uint32_t d, uint32_t sa, uint32_t da, bool alpha)> channel;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const TBlendCase& c, std::ostream* os)
{
    *os << c.name;
}

// The engine's blend modes 0 to 6, each with its channel rule.
std::vector<TBlendCase> BlendCases()
{
    // The rules below capture this lambda by value, because they are called after BlendCases has
    // returned.
    auto over = [](uint32_t s, uint32_t d, uint32_t sa) { return Round255(s * sa + d * (255 - sa)); };
    // SUBTRACT takes the destination from the source and REVSUBTRACT the source from the
    // destination, both stopping at 0: for s = 0x20 and d = 0x80 they give 0 and 0x60.
    return {
        {"Normal", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, false, 0, 0,
         [=](uint32_t s, uint32_t d, uint32_t sa, uint32_t, bool) { return over(s, d, sa); }},
        {"NormalKeepingDestinationAlpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, true,
         D3DBLEND_ZERO, D3DBLEND_ONE,
         [=](uint32_t s, uint32_t d, uint32_t sa, uint32_t, bool alpha) { return alpha ? d : over(s, d, sa); }},
        {"Additive", D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, false, 0, 0,
         [](uint32_t s, uint32_t d, uint32_t sa, uint32_t, bool) { return std::min(255u, d + Mul255(s, sa)); }},
        {"Subtractive", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, false, 0, 0,
         [](uint32_t s, uint32_t d, uint32_t, uint32_t, bool) { return s > d ? s - d : 0u; }},
        {"Multiplicative", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, false, 0, 0,
         [](uint32_t s, uint32_t d, uint32_t, uint32_t, bool) { return Mul255(s, d); }},
        {"Opaque", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, false, 0, 0,
         [](uint32_t s, uint32_t, uint32_t, uint32_t, bool) { return s; }},
        {"NormalWithAdditiveAlpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, true, D3DBLEND_ONE,
         D3DBLEND_ONE,
         [=](uint32_t s, uint32_t d, uint32_t sa, uint32_t, bool alpha) {
             // The grid reaches the clamp: source alpha 0x80 on destination alpha 0x80 adds up to
             // 256 and is held at 255.
             return alpha ? std::min(255u, s + d) : over(s, d, sa);
         }},
        {"ReverseSubtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, false, 0, 0,
         [](uint32_t s, uint32_t d, uint32_t, uint32_t, bool) { return d > s ? d - s : 0u; }},
        {"InverseDestinationAlpha", D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA, D3DBLENDOP_ADD, false, 0, 0,
         [](uint32_t s, uint32_t d, uint32_t, uint32_t da, bool) { return Round255(s * (255 - da) + d * da); }},
    };
}

class BlendTest : public ::testing::TestWithParam<TBlendCase> {};

TEST_P(BlendTest, BlendsEverySourceOverEveryDestination)
{
    const TBlendCase& c = GetParam();
    TDevice device;
    ASSERT_TRUE(device.Valid());
    DrawGrid(device, [&] {
        device->SetRenderState(D3DRS_SRCBLEND, c.src);
        device->SetRenderState(D3DRS_DESTBLEND, c.dest);
        device->SetRenderState(D3DRS_BLENDOP, c.op);
        device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, c.separate ? TRUE : FALSE);
        // The alpha operation is not set here, so both separate cases rely on its Direct3D 9
        // default, ADD.
        if (c.separate) {
            device->SetRenderState(D3DRS_SRCBLENDALPHA, c.srcAlpha);
            device->SetRenderState(D3DRS_DESTBLENDALPHA, c.destAlpha);
        }
    });
    ExpectGrid(device, [&](uint32_t s, uint32_t d) { return PerChannel(s, d, c.channel); });
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(EngineModes, BlendTest, ::testing::ValuesIn(BlendCases()),
                         [](const auto& info) { return info.param.name; });

TEST(BlendTest, BlendingOffWritesTheSourceWhateverTheFactors)
{
    TDevice device;
    // These factors would show if blending stayed on: 0xFF20C0FF over black would come out black,
    // as the source is multiplied by the destination colour.
    DrawGrid(device, [&] {
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    });
    ExpectGrid(device, [](uint32_t s, uint32_t) { return s; });
}

// An opaque texture is copied rather than blended; once its texels are written again with
// alpha, through a lock or a copy into it, it must blend again.
TEST(BlendTest, ATextureWrittenWithAlphaAgainBlendsAgain)
{
    struct TWriteCase {
        const char* name;
        D3DPOOL pool;
    };
    // The pool selects the way of writing: a managed texture can be locked, while UpdateSurface
    // needs a default-pool target and a system-memory source.
    const TWriteCase cases[] = {{"Lock", D3DPOOL_MANAGED}, {"UpdateSurface", D3DPOOL_DEFAULT}};
    for (const TWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDevice device;
        IDirect3DTexture9* texture = device.MakeTexture(4, 4, std::vector<uint32_t>(16, 0xFF000000u), c.pool);
        ASSERT_NE(texture, nullptr);
        // A failed ASSERT in here leaves only this lambda, which has to return void for it; the
        // test itself goes on.
        auto write = [&](uint32_t texel) {
            const std::vector<uint32_t> texels(16, texel);
            if (c.pool == D3DPOOL_MANAGED) {
                D3DLOCKED_RECT locked{};
                ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
                // Rows are copied one at a time because Pitch may exceed the 16 bytes of four
                // texels.
                for (int y = 0; y < 4; ++y)
                    std::copy_n(texels.data() + y * 4, 4,
                                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch));
                ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
                return;
            }
            IDirect3DSurface9* staging = nullptr;
            ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr),
                      D3D_OK);
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(staging->LockRect(&locked, nullptr, 0), D3D_OK);
            for (int y = 0; y < 4; ++y)
                std::copy_n(texels.data() + y * 4, 4,
                            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch));
            staging->UnlockRect();
            IDirect3DSurface9* level = nullptr;
            ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
            ASSERT_EQ(device->UpdateSurface(staging, nullptr, level, nullptr), D3D_OK);
            // GetSurfaceLevel added a reference to the level, so it is released as well as the
            // staging surface.
            level->Release();
            staging->Release();
        };
        auto drawOver = [&] {
            device.BeginFrame(0xFF808080u);
            device.SetTextureModulate(texture);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            for (const DWORD address : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV})
                device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(address), D3DTADDRESS_CLAMP);
            // The half-pixel offset lines texel centres up with Direct3D 9's pixel centres, so the
            // 4 by 4 texture covers pixels 0 to 3 one to one.
            device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFFu), 2);
            device.EndFrame();
            return device.Pixel(1, 1);
        };
        write(0xFF102030u);
        EXPECT_EQ(drawOver(), 0xFF102030u);
        write(0x80102030u);
        // Red should be (16 * 128 + 128 * 127) / 255 = 71; a plain copy would leave 16, far
        // outside the tolerance of 1.
        const uint32_t blended = drawOver();
        // Half of 0x10 and half of 0x80 (the grey beneath), each within rounding.
        EXPECT_NEAR(static_cast<int>(ChannelOf(blended, 16)), (0x10 * 128 + 0x80 * 127) / 255, 1) << std::hex << blended;
        // The device holds a reference to a bound texture, so it is unbound before the test's own
        // is released.
        device->SetTexture(0, nullptr);
        texture->Release();
    }
}

TEST(BlendTest, UnknownFactorsAndOperationsAreRefused)
{
    TDevice device;
    EXPECT_EQ(device->SetRenderState(D3DRS_SRCBLEND, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderState(D3DRS_DESTBLEND, 11), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderState(D3DRS_BLENDOP, 6), D3DERR_INVALIDCALL);
    DWORD value = 0;
    // A refused value must leave the state alone: SRCBLEND still reads its default, ONE. Starting
    // value at 0 keeps it from matching by chance.
    ASSERT_EQ(device->GetRenderState(D3DRS_SRCBLEND, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_ONE));
}

// passes takes the source alpha first and the reference second, the order in which Direct3D
// compares them.
struct TAlphaTestCase {
    DWORD func;
    DWORD ref;
    std::function<bool(uint32_t alpha, uint32_t ref)> passes;
};

TEST(AlphaTestTest, DropsPixelsThatFailTheComparison)
{
    // The references sit on or next to alphas of the grid. At 0x80 the first source row passes
    // GREATEREQUAL and fails LESS, which pins down the equal case; reference 1 drops only the row
    // with alpha 0.
    const TAlphaTestCase cases[] = {
        {D3DCMP_GREATEREQUAL, 1, [](uint32_t a, uint32_t r) { return a >= r; }},
        {D3DCMP_GREATEREQUAL, 0x80, [](uint32_t a, uint32_t r) { return a >= r; }},
        {D3DCMP_LESS, 0x80, [](uint32_t a, uint32_t r) { return a < r; }},
        {D3DCMP_EQUAL, 0x40, [](uint32_t a, uint32_t r) { return a == r; }},
        {D3DCMP_NOTEQUAL, 0xFF, [](uint32_t a, uint32_t r) { return a != r; }},
        {D3DCMP_NEVER, 0, [](uint32_t, uint32_t) { return false; }},
        {D3DCMP_ALWAYS, 0, [](uint32_t, uint32_t) { return true; }},
    };
    for (const TAlphaTestCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "func " << c.func << " ref " << c.ref);
        TDevice device;
        DrawGrid(device, [&] {
            // With blending off a cell can only be the untouched source or, where the test fails,
            // the untouched destination, alpha included.
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
            device->SetRenderState(D3DRS_ALPHAREF, c.ref);
            device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        });
        ExpectGrid(device, [&](uint32_t s, uint32_t d) { return c.passes(ChannelOf(s, 24), c.ref) ? s : d; });
    }
}

TEST(WriteMaskTest, KeepsTheChannelsThatAreNotWritten)
{
    const DWORD masks[] = {0,
                           D3DCOLORWRITEENABLE_RED,
                           D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE,
                           D3DCOLORWRITEENABLE_ALPHA,
                           D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE,
                           0xF};
    for (DWORD mask : masks) {
        SCOPED_TRACE(testing::Message() << "mask " << mask);
        // The mask's bit order differs from the ARGB byte order (red is the lowest mask bit but
        // the third byte), so each flag is mapped by hand.
        uint32_t bits = 0;
        if (mask & D3DCOLORWRITEENABLE_RED) bits |= 0x00FF0000;
        if (mask & D3DCOLORWRITEENABLE_GREEN) bits |= 0x0000FF00;
        if (mask & D3DCOLORWRITEENABLE_BLUE) bits |= 0x000000FF;
        if (mask & D3DCOLORWRITEENABLE_ALPHA) bits |= 0xFF000000;
        TDevice device;
        DrawGrid(device, [&] {
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            device->SetRenderState(D3DRS_COLORWRITEENABLE, mask);
        });
        ExpectGrid(device, [&](uint32_t s, uint32_t d) {
            const uint32_t blended = PerChannel(s, d, [](uint32_t sc, uint32_t dc, uint32_t sa, uint32_t, bool) {
                return Round255(sc * sa + dc * (255 - sa));
            });
            // The mask picks channels after blending. With red alone, 0x80FF0000 over 0xFF000000
            // blends to red 0x80 and alpha 0xBF, but the alpha stays 0xFF and the pixel is
            // 0xFF800000.
            return (blended & bits) | (d & ~bits);
        });
    }
}

} // namespace
