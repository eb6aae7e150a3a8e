// Textures and surfaces: creation rules, locking rules, render-to-texture with read-back,
// system-memory copies in both directions and reading the back buffer after Present.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/support/devicesupport.h"

using namespace WispTest;

namespace {

// Creates textures and surfaces, fills them through locks or draws, and compares what comes back
// with values computed in the test. Creation and lock rules run from tables of cases in which each
// row names the result the call must return, refusals included. Render targets refuse locks, so
// their pixels are reached by copying with GetRenderTargetData into a system-memory surface, which
// ReadSurface turns into a vector. Each test makes its own device, so no state passes from one to
// the next, and whatever a test creates by hand it must release itself, on refused paths too.
struct TCreateCase {
    const char* name;
    UINT width, height, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    HRESULT result;
};

TEST(TextureCreateTest, AcceptsTheEngineKindsAndRefusesTheRest)
{
    // Each refused row breaks one rule that an accepted row keeps, so a wrong result points at
    // that rule. The size limit is held from both sides: 2048 is accepted as a render target and
    // 2049 is refused as a managed texture. A render target must be in the default pool and may
    // not be dynamic as well.
    const TCreateCase cases[] = {
        {"ManagedNotPowerOfTwo", 300, 200, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK},
        {"Dynamic", 64, 64, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3D_OK},
        {"RenderTarget", 2048, 2048, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3D_OK},
        {"DefaultPlain", 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3D_OK},
        {"ZeroWidth", 0, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"TooLarge", 2049, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"TwoLevels", 16, 16, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"OtherFormat", 16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"ManagedRenderTarget", 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
         D3DERR_INVALIDCALL},
        {"DynamicRenderTarget", 16, 16, 1, D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8,
         D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {"SystemMemoryTexture", 16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, D3DERR_INVALIDCALL},
    };
    TDevice device;
    for (const TCreateCase& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &texture, nullptr),
                  c.result);
        // The pointer starts null, so this also shows that a refused call leaves no object behind.
        // Success with a null pointer, or failure with a texture, fails here even when the result
        // code is right.
        EXPECT_EQ(texture != nullptr, c.result == D3D_OK);
        if (!texture)
            continue;
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
        EXPECT_EQ(desc.Pool, c.pool);
        EXPECT_EQ(texture->GetLevelCount(), 1u);
        texture->Release();
    }
}

// Every way storage is had (the allocator, a mapping of its own, a mapping on huge page
// boundaries) starts clear and reaches its last texel; a second texture made after the first was
// written and let go starts clear too.
TEST(TextureCreateTest, NewTexturesStartCleared)
{
    // At four bytes a texel these take at least 9600 bytes, 240000 bytes, 3 MiB and 16 MiB, which
    // is what spreads them over the kinds of storage. Changing a size may move a case from one
    // kind to another and leave a kind untested.
    const struct {
        const char* name;
        UINT width, height;
    } cases[] = {{"Allocated", 60, 40}, {"Mapped", 300, 200}, {"FullScreen", 1024, 768}, {"Largest", 2048, 2048}};
    TDevice device;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {
            IDirect3DTexture9* texture = nullptr;
            ASSERT_EQ(
                device->CreateTexture(c.width, c.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                D3D_OK);
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
            // Pitch counts bytes and may be larger than the row itself, so rows are stepped by
            // pitch and not by width. Dividing by 4 below turns it into a step in whole texels.
            EXPECT_GE(locked.Pitch, static_cast<INT>(c.width * 4));
            auto* pixels = static_cast<uint32_t*>(locked.pBits);
            const size_t pitch = static_cast<size_t>(locked.Pitch / 4);
            // One flag gathers the whole texture, so a dirty one gives a single failure and not up
            // to 2048 x 2048 of them.
            bool allZero = true;
            for (UINT y = 0; y < c.height; ++y)
                for (UINT x = 0; x < c.width; ++x)
                    allZero = allZero && pixels[y * pitch + x] == 0;
            EXPECT_TRUE(allZero);
            // Leaves every texel as 0xABABABAB before the release. If the second round gets the
            // same memory back uncleared, its zero check fails.
            for (UINT y = 0; y < c.height; ++y)
                std::memset(pixels + y * pitch, 0xAB, c.width * 4);
            texture->UnlockRect(0);
            texture->Release();
        }
    }
}

// A large texture written in a few places (an atlas page's members, its gaps left clear) holds
// resident no more than the pages written: one texel at each corner and in the middle of the
// largest texture keeps well under a megabyte of its sixteen.
TEST(TextureCreateTest, StorageWrittenInPartStaysResidentInPart)
{
    TDevice device;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2048, 2048, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto* pixels = static_cast<uint32_t*>(locked.pBits);
    const size_t pitch = static_cast<size_t>(locked.Pitch / 4);
    // With 4 KiB pages and a pitch of 8192 bytes, each of these texels falls in a page of its own:
    // (0, 0) is at byte 0 and (2047, 0) at byte 8188, already the second page. That makes five
    // pages, or 20 KiB. Reading the texture through first, as the test above does, would not
    // belong here, since it touches the pages being counted.
    for (const auto& [x, y] : {std::pair{0, 0}, {2047, 0}, {0, 2047}, {2047, 2047}, {1024, 1024}})
        pixels[y * pitch + x] = 0xFF808080u;
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t bytes = static_cast<size_t>(locked.Pitch) * 2048;
    // mincore writes one byte for each page of the range, counting a last partial page, so the
    // size is rounded up: 16 MiB in 4 KiB pages needs 4096 entries.
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    // mincore fails with EINVAL unless the start address lies on a page boundary, so this also
    // requires the texels of so large a texture to begin on one. It must run while the lock is
    // held, as that is when pBits is valid.
    ASSERT_EQ(mincore(locked.pBits, bytes, resident.data()), 0) << std::strerror(errno);
    // Only the lowest bit of each byte says whether the page is resident; the other bits are
    // reserved and have to be masked off.
    const size_t pages = static_cast<size_t>(std::count_if(resident.begin(), resident.end(),
                                                           [](unsigned char r) { return (r & 1) != 0; }));
    // The limit is 1 MiB, or 256 pages of 4 KiB. A single 2 MiB huge page behind one of the
    // written texels would already exceed it.
    EXPECT_LT(pages * page, size_t(1) << 20) << pages << " pages resident";
    texture->UnlockRect(0);
    texture->Release();
}

// One way of creating a 16 x 8 texture and one lock tried on it. With subRect set the lock asks
// for a rectangle inside the texture, otherwise for the whole of it.
struct TLockCase {
    const char* name;
    DWORD usage;
    D3DPOOL pool;
    DWORD flags;
    bool subRect;
    HRESULT result;
};

TEST(TextureLockTest, LockRulesOfEachKind)
{
    // Discard is accepted on a dynamic texture and for the whole of it, so it is refused on a
    // managed one and for a part. Default-pool textures that are not dynamic refuse even a plain
    // lock.
    const TLockCase cases[] = {
        {"Managed", 0, D3DPOOL_MANAGED, 0, false, D3D_OK},
        {"ManagedReadOnlyPart", 0, D3DPOOL_MANAGED, D3DLOCK_READONLY, true, D3D_OK},
        {"ManagedDiscard", 0, D3DPOOL_MANAGED, D3DLOCK_DISCARD, false, D3DERR_INVALIDCALL},
        {"DynamicDiscard", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3DLOCK_DISCARD, false, D3D_OK},
        {"DynamicDiscardPart", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3DLOCK_DISCARD, true, D3DERR_INVALIDCALL},
        {"DefaultPlain", 0, D3DPOOL_DEFAULT, 0, false, D3DERR_INVALIDCALL},
        {"RenderTarget", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 0, false, D3DERR_INVALIDCALL},
    };
    TDevice device;
    for (const TLockCase& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(16, 8, 1, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture, nullptr), D3D_OK);
        const RECT part{2, 3, 6, 5};
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, c.subRect ? &part : nullptr, c.flags), c.result);
        if (c.result == D3D_OK) {
            // The first lock is still open, so a plain lock that would otherwise be accepted must
            // be refused. The refusal must leave the first lock in place, because the unlock that
            // follows has to succeed.
            EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "locked twice";
            EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        }
        // Runs for both outcomes. After an accepted lock it is the second unlock; after a refused
        // one it shows that the failed call did not leave the texture marked as locked.
        EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL) << "unlocked without a lock";
        texture->Release();
    }
}

TEST(TextureLockTest, PartLockAddressesTheRectangle)
{
    TDevice device;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Right and bottom are exclusive: columns 2 to 5 and rows 3 and 4, four texels by two.
    const RECT part{2, 3, 6, 5};
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, &part, 0), D3D_OK);
    // pBits points at the rectangle's own corner, texel (2, 3), so x and y count from there, while
    // the pitch is still that of the texture. The step is in bytes, hence the cast to uint8_t
    // before adding it.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF00FF00;
    texture->UnlockRect(0);
    // The right edge passes the width of 16 by one, while the bottom edge of 8 is just within the
    // height. The lock is refused and not clipped, and must leave the texture free for the full
    // lock that follows.
    const RECT outside{10, 6, 17, 8};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x],
                      inside ? 0xFF00FF00u : 0u);
        }
    texture->UnlockRect(0);
    texture->Release();
}

TEST(RenderTargetTest, DrawsIntoATextureAndReadsItBack)
{
    TDevice device;
    TTargetTexture targetTexture(device, 32, 16);
    ASSERT_TRUE(targetTexture.Valid());
    IDirect3DTexture9* target = targetTexture.mTexture;
    IDirect3DSurface9* level = targetTexture.mLevel;
    IDirect3DSurface9* backBuffer = targetTexture.mBackBuffer;

    device.BeginFrame(0xFF000000);
    // This viewport is set on the back buffer so that the reset can be seen: changing the target
    // must replace it with the whole of the new one, 32 x 16 at the origin. If it stayed, the
    // clear below would fill no more than its 10 x 10 pixels.
    D3DVIEWPORT9 small{4, 4, 10, 10, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&small), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.X, 0u);
    EXPECT_EQ(viewport.Y, 0u);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 16u);
    // The half-transparent alpha shows that the target stores and returns alpha along with the
    // colour.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF0000, 1.0f, 0);
    device.SetTextureModulate(nullptr);
    device.DrawPre(D3DPT_TRIANGLEFAN, PreQuad(8, 4, 24, 12, 0xFF00FF00), 2);
    // The target goes back to the back buffer before the texture is sampled, since Direct3D 9 does
    // not define drawing with a texture that is also the current target.
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);

    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system-memory surface of the target's size and format, so 32 x
    // 16 has to follow the size given to targetTexture.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(32, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(level, copy), D3D_OK);
    const std::vector<uint32_t> pixels = ReadSurface(copy);
    ASSERT_EQ(pixels.size(), 32u * 16u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(pixels[y * 32 + x], x >= 8 && x < 24 && y >= 4 && y < 12 ? 0xFF00FF00u : 0x80FF0000u);

    // The texture drawn back onto the back buffer, 1:1.
    device.SetTextureModulate(target);
    // The quad is 32 x 16 pixels and starts half a pixel before pixel 2, so that pixel's centre
    // falls at u = 0.5 / 32, the centre of texel 0. Pixel (x, y) therefore shows texel (x - 2, y -
    // 2).
    device.DrawPre(D3DPT_TRIANGLEFAN,
                   {{1.5f, 1.5f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0},
                    {33.5f, 1.5f, 0.5f, 1.0f, 0xFFFFFFFF, 1, 0},
                    {33.5f, 17.5f, 0.5f, 1.0f, 0xFFFFFFFF, 1, 1},
                    {1.5f, 17.5f, 0.5f, 1.0f, 0xFFFFFFFF, 0, 1}},
                   2);
    device.EndFrame();
    ExpectFrameOf(device, [&](int x, int y) {
        const int tx = x - 2, ty = y - 2;
        return tx >= 0 && ty >= 0 && tx < 32 && ty < 16 ? pixels[ty * 32 + tx] : 0xFF000000u;
    });

    // The target's surface refuses a direct lock, and the copy refuses to run the other way, from
    // system memory into the target.
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(level->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderTargetData(copy, level), D3DERR_INVALIDCALL);
    copy->Release();
    // A bound texture is referenced by the device, so it is unbound before targetTexture goes out
    // of scope.
    device->SetTexture(0, nullptr);
}

TEST(RenderTargetTest, UpdateSurfaceCopiesSystemMemoryIntoARenderTarget)
{
    TDevice device;
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    IDirect3DSurface9* staging = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(staging->LockRect(&locked, nullptr, 0), D3D_OK);
    // Each texel carries its own position, 30 x in red and 30 y in green, so a shifted copy shows
    // by how much it is off. The largest value, 7 * 30 = 210, still fits a channel.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                Argb(255, x * 30, y * 30, 0);
    staging->UnlockRect();

    // Three by three texels, columns 1 to 3 and rows 2 to 4, land on columns 4 to 6 and rows 3 to
    // 5.
    const RECT source{1, 2, 4, 5};
    const POINT at{4, 3};
    ASSERT_EQ(device->UpdateSurface(staging, &source, level, &at), D3D_OK);
    // Three columns from 6 would end at 9, past the width of 8. The call must fail as a whole:
    // column 7 is checked to be zero below, so a clipped copy would be noticed.
    const POINT tooFar{6, 3};
    EXPECT_EQ(device->UpdateSurface(staging, &source, level, &tooFar), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->UpdateSurface(level, nullptr, staging, nullptr), D3DERR_INVALIDCALL);

    IDirect3DSurface9* copy = nullptr;
    device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    ASSERT_EQ(device->GetRenderTargetData(level, copy), D3D_OK);
    const std::vector<uint32_t> pixels = ReadSurface(copy);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Target (4, 3) comes from source (1, 2), hence x - 3 and y - 1 below and the value
            // Argb(255, 30, 60, 0). The rest must be zero although the target was never cleared,
            // so new render targets start clear as well.
            const bool inside = x >= 4 && x < 7 && y >= 3 && y < 6;
            EXPECT_EQ(pixels[y * 8 + x], inside ? Argb(255, (x - 3) * 30, (y - 1) * 30, 0) : 0u);
        }
    copy->Release();
    staging->Release();
    level->Release();
    target->Release();
}

TEST(BackBufferTest, FrameStaysReadableAfterPresentWithoutAWindow)
{
    TDevice device;
    device.BeginFrame(0xFF336699);
    device.EndFrame();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL)
        << "the back buffer is lockable only when asked for";
    IDirect3DSurface9* copy = nullptr;
    // The size must equal that of the default TDevice, 64 x 48, for the copy to be accepted.
    device->CreateOffscreenPlainSurface(64, 48, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    ASSERT_EQ(device->GetRenderTargetData(backBuffer, copy), D3D_OK);
    for (uint32_t pixel : ReadSurface(copy))
        ASSERT_EQ(pixel, 0xFF336699u);
    copy->Release();
    backBuffer->Release();
}

TEST(BackBufferTest, LockableBackBufferCanBeLocked)
{
    // The device is created by hand because the lockable flag is part of the presentation
    // parameters. No window is passed, neither here nor in those parameters.
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 8;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    IDirect3DSurface9* backBuffer = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    // The back buffer is read directly, without the system-memory copy that the test above needs.
    const std::vector<uint32_t> pixels = ReadSurface(backBuffer);
    ASSERT_EQ(pixels.size(), 16u * 8u);
    EXPECT_EQ(pixels[0], 0xFF123456u);
    // The surface goes first, then the device, then the object that created it.
    backBuffer->Release();
    device->Release();
    d3d->Release();
}

} // namespace
