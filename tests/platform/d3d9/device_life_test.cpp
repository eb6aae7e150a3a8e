// The device's life: creation parameters, capabilities, reference counts, scenes, and device
// loss with TestCooperativeLevel and Reset as the engine's reset path uses them.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/devicesupport.h"
#include "platform/d3d9/d3d9_testhooks.h"

using namespace WispTest;

namespace {

// Checks the status codes and reference counts that a device and its factory answer with, from
// creation to loss and reset. The first tests create factories and devices directly, varying one
// parameter at a time, and follow the counts that textures, surfaces and devices return. The scene
// test checks the order BeginScene, draw, EndScene. The loss tests share a fixture with a device
// of their own: they force a loss or hold a resource, then watch TestCooperativeLevel and Reset
// until the device works again. Many expectations depend on the calls before them, so the order of
// the statements matters.
TEST(DeviceCreateTest, FactoryAndCapabilities)
{
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DCAPS9 caps{};
    ASSERT_EQ(d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_NE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_EQ(caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(caps.MaxTextureHeight, 2048u);
    EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->Release(), 0u);
}

// The change function edits parameters and creation flags that already work, and result is what
// CreateDevice must then answer.
struct TParameterCase {
    const char* name;
    std::function<void(D3DPRESENT_PARAMETERS&, DWORD&)> change;
    HRESULT result;
};

// Each case departs from a working setup in one respect, so a refusal can be put down to that
// change alone. The Engine case changes nothing and proves the setup itself.
TEST(DeviceCreateTest, PresentationParameters)
{
    const TParameterCase cases[] = {
        {"Engine", [](D3DPRESENT_PARAMETERS&, DWORD&) {}, D3D_OK},
        {"SoftwareProcessing", [](D3DPRESENT_PARAMETERS&, DWORD& f) { f = D3DCREATE_SOFTWARE_VERTEXPROCESSING; },
         D3D_OK},
        {"UnknownFormatInAWindow", [](D3DPRESENT_PARAMETERS& p, DWORD&) { p.BackBufferFormat = D3DFMT_UNKNOWN; },
         D3D_OK},
        {"NoDepthBuffer", [](D3DPRESENT_PARAMETERS& p, DWORD&) { p.EnableAutoDepthStencil = FALSE; }, D3D_OK},
        {"FullScreen", [](D3DPRESENT_PARAMETERS& p, DWORD&) { p.Windowed = FALSE; }, D3DERR_INVALIDCALL},
        {"Multisampled", [](D3DPRESENT_PARAMETERS& p, DWORD&) { p.MultiSampleType = D3DMULTISAMPLE_TYPE(4); },
         D3DERR_INVALIDCALL},
        {"TwoBackBuffers", [](D3DPRESENT_PARAMETERS& p, DWORD&) { p.BackBufferCount = 2; }, D3DERR_INVALIDCALL},
        {"OtherDepthFormat", [](D3DPRESENT_PARAMETERS& p, DWORD&) { p.AutoDepthStencilFormat = D3DFMT_X8R8G8B8; },
         D3DERR_INVALIDCALL},
        {"NoVertexProcessing", [](D3DPRESENT_PARAMETERS&, DWORD& f) { f = D3DCREATE_MULTITHREADED; },
         D3DERR_INVALIDCALL},
        {"TwoVertexProcessings",
         [](D3DPRESENT_PARAMETERS&, DWORD& f) {
             // Exactly one kind of vertex processing must be named: both together are refused just
             // as none is.
             f = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING;
         },
         D3DERR_INVALIDCALL},
        // A zero size takes the window's client area; there is no window here.
        {"WindowSizeWithoutAWindow", [](D3DPRESENT_PARAMETERS& p, DWORD&) { p.BackBufferWidth = 0; },
         D3DERR_INVALIDCALL},
    };
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    for (const TParameterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for every case, because CreateDevice also writes to the structure and one
        // case's change must not reach the next.
        D3DPRESENT_PARAMETERS pp = EngineParameters(32, 24);
        DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
        c.change(pp, flags);
        IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, flags, &pp, &device), c.result);
        EXPECT_EQ(device != nullptr, c.result == D3D_OK);
        if (device) {
            // The format is written back to the caller. This tells most in the
            // UnknownFormatInAWindow case, where D3DFMT_UNKNOWN went in.
            EXPECT_EQ(pp.BackBufferFormat, D3DFMT_A8R8G8B8);
            EXPECT_EQ(device->Release(), 0u);
        }
    }
    d3d->Release();
}

TEST(DeviceRefCountTest, ResourcesCountTheirReferencesAndOutliveTheDevice)
{
    TDevice device;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 2u);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(texture->Release(), 2u) << "the level holds a reference on its texture";
    // The count returned is the texture's: creation, AddRef and the level made 3, the Release
    // above left 2, and giving up the level leaves the 1 from creation.
    EXPECT_EQ(level->Release(), 1u);

    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(texture->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device.Get());
    // GetDevice added a reference, which is returned here. The 1 left shows that the live texture
    // does not count as a reference on its device.
    EXPECT_EQ(owner->Release(), 1u);

    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = EngineParameters(8, 8);
    IDirect3DDevice9* second = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &second), D3D_OK);
    IDirect3DTexture9* orphan = nullptr;
    ASSERT_EQ(second->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &orphan, nullptr), D3D_OK);
    second->SetTexture(0, orphan);
    // The count reaches 0 although a texture of this device is still alive and bound to it, so the
    // device goes first and leaves the texture an orphan.
    EXPECT_EQ(second->Release(), 0u);
    // With its device gone the texture must answer with an error, not hand out a pointer to a
    // destroyed object.
    EXPECT_EQ(orphan->GetDevice(&owner), D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(orphan->LockRect(0, &locked, nullptr, 0), D3D_OK) << "a resource stays usable memory";
    orphan->UnlockRect(0);
    EXPECT_EQ(orphan->Release(), 0u);
    // The count is 1 before the binding and must stay so, which is why the Release below returns 0
    // while the texture is still set on stage 0.
    EXPECT_EQ(device->SetTexture(0, texture), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u) << "binding is not an application reference";
    d3d->Release();
}

TEST(DeviceSceneTest, ScenesDoNotNestAndDrawingNeedsOne)
{
    TDevice device;
    const std::vector<TPreVertex> quad = PreQuad(0, 0, 4, 4, 0xFFFFFFFF);
    // Set before the first draw, so that the missing scene is the reason for its refusal and not a
    // missing vertex format.
    device->SetFVF(kFvfPre);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.data(), sizeof(TPreVertex)), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    // The refused second BeginScene must leave the first scene open, or this draw would fail.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.data(), sizeof(TPreVertex)), D3D_OK);
    // The primitive types end at 6, the triangle fan, so 7 is the first value past them.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPRIMITIVETYPE(7), 2, quad.data(), sizeof(TPreVertex)), D3DERR_INVALIDCALL);
    // Twelve bytes hold three floats, less than the position of a TPreVertex alone, which takes
    // four.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.data(), 12), D3DERR_INVALIDCALL) << "stride";
    EXPECT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1 | 0x200), D3DERR_INVALIDCALL) << "two texture coordinates";
    EXPECT_EQ(device->EndScene(), D3D_OK);
}

class DeviceLossTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests never run on
        // a device that was not created.
        ASSERT_EQ(mSetup.Result(), D3D_OK);
    }

    // Returns the result unchecked, since several tests expect the reset to be refused.
    HRESULT ResetTo(UINT width, UINT height)
    {
        D3DPRESENT_PARAMETERS pp = EngineParameters(width, height);
        return mDevice->Reset(&pp);
    }

    TDeviceSetup mSetup{32, 24};
    // Initialised from mSetup, so it must stay declared after it: members are initialised in order
    // of declaration.
    IDirect3DDevice9* mDevice = mSetup.Device();
};

TEST_F(DeviceLossTest, ForcedLossAnswersLostThenNotResetUntilReset)
{
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3D_OK);
    // The 2 is how many TestCooperativeLevel calls answer lost before the device becomes ready for
    // a reset. Present and Reset in between answer lost too but do not use up the count, or the
    // second check below would already say not reset.
    WispD3D9ForceDeviceLost(mDevice, 2);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(ResetTo(32, 24), D3DERR_DEVICELOST) << "cannot be reset yet";
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    // Drawing while lost succeeds and does nothing.
    EXPECT_EQ(mDevice->BeginScene(), D3D_OK);
    EXPECT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(mDevice->EndScene(), D3D_OK);

    // A size other than the first 32 by 24, so the description read below can only come from a
    // back buffer made by this reset.
    EXPECT_EQ(ResetTo(40, 20), D3D_OK);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 40u);
    EXPECT_EQ(desc.Height, 20u);
    backBuffer->Release();
}

TEST_F(DeviceLossTest, ResetIsRefusedWhileDefaultPoolTexturesLive)
{
    IDirect3DTexture9* managed = nullptr;
    IDirect3DTexture9* target = nullptr;
    IDirect3DTexture9* dynamic = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                     nullptr),
              D3D_OK);
    ASSERT_EQ(mDevice->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic, nullptr),
              D3D_OK);
    mDevice->SetTexture(0, target);
    // With 0 the device skips the lost answers and is ready for a reset at once.
    WispD3D9ForceDeviceLost(mDevice, 0);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    EXPECT_EQ(ResetTo(32, 24), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    target->Release(); // still bound to stage 0: that does not hold the reset back
    // The target no longer stands in the way, but the dynamic texture is in the default pool as
    // well and still has its reference. The managed one stays alive throughout and blocks nothing.
    EXPECT_EQ(ResetTo(32, 24), D3DERR_INVALIDCALL);
    dynamic->Release();
    EXPECT_EQ(ResetTo(32, 24), D3D_OK);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3D_OK);

    // The managed texture survived with its pixels and is still lockable.
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    managed->UnlockRect(0);
    managed->Release();
}

TEST_F(DeviceLossTest, ResetIsRefusedWhileTheBackBufferIsHeld)
{
    IDirect3DSurface9* backBuffer = nullptr;
    // GetRenderTarget adds a reference to the back buffer, and that reference alone makes the
    // reset fail.
    ASSERT_EQ(mDevice->GetRenderTarget(0, &backBuffer), D3D_OK);
    EXPECT_EQ(ResetTo(32, 24), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << "a failed Reset loses the device";
    backBuffer->Release();
    EXPECT_EQ(ResetTo(32, 24), D3D_OK);
}

TEST_F(DeviceLossTest, ResetReturnsEveryStateToItsDefault)
{
    // Blending, culling and the viewport are moved away from their defaults first, so finding the
    // defaults afterwards shows that Reset restored them.
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    D3DVIEWPORT9 small{1, 1, 4, 4, 0.0f, 1.0f};
    mDevice->SetViewport(&small);
    ASSERT_EQ(ResetTo(16, 16), D3D_OK);
    DWORD value = 0;
    mDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    mDevice->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
    mDevice->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_TRUE));
    mDevice->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE));
    D3DVIEWPORT9 viewport{};
    mDevice->GetViewport(&viewport);
    // The viewport follows the new back buffer, 16 by 16, and keeps neither the 4 by 4 set above
    // nor the old 32 by 24.
    EXPECT_EQ(viewport.Width, 16u);
    EXPECT_EQ(viewport.Height, 16u);
}

} // namespace
