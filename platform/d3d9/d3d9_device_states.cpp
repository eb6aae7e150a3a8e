// The software device's fixed-function states: render, texture stage and sampler states,
// transforms, viewport, scissor rectangle, vertex format, bound texture and render target.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_surface.h"
#include "platform/d3d9/d3d9_texture.h"

namespace D3D9Soft {

namespace {

// Both ends count as inside.
bool InRange(DWORD value, DWORD lo, DWORD hi)
{
    return value >= lo && value <= hi;
}

// False for a state this device does not keep or a value it cannot draw with.
bool IsValidRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // There is no default case: states not listed fall out of the switch to the final return, and
    // so are refused.
    switch (state) {
    case D3DRS_ZENABLE: return value == D3DZB_FALSE || value == D3DZB_TRUE;
    case D3DRS_FILLMODE: return value == D3DFILL_SOLID;
    case D3DRS_SHADEMODE: return value == D3DSHADE_GOURAUD;
    // These states take any DWORD and keep it unmasked, so a reader must not expect exactly TRUE
    // or FALSE.
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_LASTPIXEL:
    case D3DRS_DITHERENABLE:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_LIGHTING:
    case D3DRS_SCISSORTESTENABLE:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_ALPHAREF:
    case D3DRS_COLORWRITEENABLE: return true;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_SRCBLENDALPHA:
    // The range ends before D3DBLEND_SRCALPHASAT, so that factor and the ones after it are
    // refused, as is 0.
    case D3DRS_DESTBLENDALPHA: return InRange(value, D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR);
    case D3DRS_CULLMODE: return InRange(value, D3DCULL_NONE, D3DCULL_CCW);
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC: return InRange(value, D3DCMP_NEVER, D3DCMP_ALWAYS);
    case D3DRS_BLENDOP:
    case D3DRS_BLENDOPALPHA: return InRange(value, D3DBLENDOP_ADD, D3DBLENDOP_MAX);
    }
    return false;
}

// Must list the same states as IsValidRenderState: one missing here could be set but not read
// back. It also bounds the index that GetRenderState uses into mRenderStates.
bool IsKnownRenderState(D3DRENDERSTATETYPE state)
{
    switch (state) {
    case D3DRS_ZENABLE: case D3DRS_FILLMODE: case D3DRS_SHADEMODE: case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE: case D3DRS_LASTPIXEL: case D3DRS_SRCBLEND: case D3DRS_DESTBLEND:
    case D3DRS_CULLMODE: case D3DRS_ZFUNC: case D3DRS_ALPHAREF: case D3DRS_ALPHAFUNC: case D3DRS_DITHERENABLE:
    case D3DRS_ALPHABLENDENABLE: case D3DRS_LIGHTING: case D3DRS_COLORWRITEENABLE: case D3DRS_BLENDOP:
    case D3DRS_SCISSORTESTENABLE: case D3DRS_SEPARATEALPHABLENDENABLE: case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA: case D3DRS_BLENDOPALPHA: return true;
    }
    return false;
}

// Compares whole values, so an argument combined with a modifier flag such as D3DTA_COMPLEMENT is
// refused.
bool IsValidArgument(DWORD value)
{
    return value == D3DTA_DIFFUSE || value == D3DTA_CURRENT || value == D3DTA_TEXTURE;
}

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

} // namespace

// Resets states, transforms, vertex format and texture. The depth buffer must be settled before
// the call, because the depth test default depends on it. Viewport and scissor rectangle are left
// alone; SetRenderTargetLocked sets those.
void TSoftDevice::SetDefaultStatesLocked()
{
    // Zeroing first gives slots without a default below a known value.
    mRenderStates.fill(0);
    mRenderStates[D3DRS_ZENABLE] = mDepthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    mRenderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
    mRenderStates[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    mRenderStates[D3DRS_ZWRITEENABLE] = TRUE;
    mRenderStates[D3DRS_ALPHATESTENABLE] = FALSE;
    mRenderStates[D3DRS_LASTPIXEL] = TRUE;
    mRenderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    mRenderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    mRenderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    mRenderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    mRenderStates[D3DRS_ALPHAREF] = 0;
    mRenderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    mRenderStates[D3DRS_DITHERENABLE] = FALSE;
    mRenderStates[D3DRS_ALPHABLENDENABLE] = FALSE;
    mRenderStates[D3DRS_LIGHTING] = TRUE;
    // The four low bits enable writes to red, green, blue and alpha.
    mRenderStates[D3DRS_COLORWRITEENABLE] = 0xF;
    mRenderStates[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    mRenderStates[D3DRS_SCISSORTESTENABLE] = FALSE;
    mRenderStates[D3DRS_SEPARATEALPHABLENDENABLE] = FALSE;
    mRenderStates[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    mRenderStates[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    mRenderStates[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    // One set of stage states is enough, as SetTextureStageState accepts stage 0 only; the array
    // is indexed directly by state type.
    mStageStates.fill(0);
    mStageStates[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    mStageStates[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    mStageStates[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    mStageStates[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    mStageStates[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    mStageStates[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;

    mSamplerStates.fill(0);
    mSamplerStates[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    mSamplerStates[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    mSamplerStates[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    mSamplerStates[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    mSamplerStates[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;

    mWorld = mView = mProjection = Identity();
    mFvf = 0;
    // The device holds a binding on its texture, which must be given back before the pointer is
    // dropped.
    if (mTexture)
        mTexture->UnbindLocked();
    mTexture = nullptr;
}

// Without a render target this is an empty rectangle, and SetViewport then refuses a viewport of
// any size above zero.
RECT TSoftDevice::TargetRect() const
{
    return RECT{0, 0, mRenderTarget ? mRenderTarget->Width() : 0, mRenderTarget ? mRenderTarget->Height() : 0};
}

// Needs a non-null surface and the lock held. The new target is bound before the old one is
// unbound, so setting the same surface again cannot drop its last binding in between.
void TSoftDevice::SetRenderTargetLocked(TSoftSurface* surface)
{
    surface->Owner().BindLocked();
    if (mRenderTarget)
        mRenderTarget->Owner().UnbindLocked();
    // Draws already recorded for the back buffer may go on waiting: ReplayLocked writes to
    // mBackBuffer whatever the current target is. RecordingLocked compares these two pointers to
    // decide whether later draws are recorded.
    mRenderTarget = surface;
    // A new render target brings a viewport and a scissor rectangle covering all of it.
    const RECT all = TargetRect();
    mViewport = D3DVIEWPORT9{0, 0, static_cast<DWORD>(all.right), static_cast<DWORD>(all.bottom), 0.0f, 1.0f};
    mScissor = all;
}

// Only target 0 exists, and it can be replaced but not removed.
HRESULT TSoftDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    TSoftSurface* target = AsSoftSurface(surface);
    if (index != 0 || !target)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    // A surface with another core is refused, as the lock held here is this core's.
    if (!target->IsRenderTarget() || target->Core() != mCore)
        return D3DERR_INVALIDCALL;
    SetRenderTargetLocked(target);
    return D3D_OK;
}

HRESULT TSoftDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    if (index != 0 || !surface)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    *surface = mRenderTarget;
    // The caller's pointer has already been set to null when this failure is returned.
    if (!mRenderTarget)
        return D3DERR_INVALIDCALL;
    // The caller gets a reference of its own and must release it, as with other Direct3D getters.
    mRenderTarget->Owner().AddPublicLocked();
    return D3D_OK;
}

// Keeps each matrix as given and computes no product here. States other than these three, such as
// the further world matrices, are refused.
HRESULT TSoftDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (!matrix)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    switch (state) {
    case D3DTS_WORLD: mWorld = *matrix; return D3D_OK;
    case D3DTS_VIEW: mView = *matrix; return D3D_OK;
    case D3DTS_PROJECTION: mProjection = *matrix; return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

// For an unsupported state the caller's matrix is left untouched.
HRESULT TSoftDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    switch (state) {
    case D3DTS_WORLD: *matrix = mWorld; return D3D_OK;
    case D3DTS_VIEW: *matrix = mView; return D3D_OK;
    case D3DTS_PROJECTION: *matrix = mProjection; return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT TSoftDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    // The viewport must lie inside the render target, with a depth range inside 0 .. 1.
    const RECT all = TargetRect();
    // Added in 64 bits so the sum cannot wrap: X 4294967295 with Width 2 would give 1 in 32 bits
    // and pass the test below.
    const uint64_t right = static_cast<uint64_t>(viewport->X) + viewport->Width;
    const uint64_t bottom = static_cast<uint64_t>(viewport->Y) + viewport->Height;
    if (right > static_cast<uint64_t>(all.right) || bottom > static_cast<uint64_t>(all.bottom))
        return D3DERR_INVALIDCALL;
    // Written as a negated conjunction so that NaN is refused too: each comparison with NaN is
    // false, which makes the whole condition true.
    if (!(viewport->MinZ >= 0.0f && viewport->MaxZ <= 1.0f && viewport->MinZ <= viewport->MaxZ))
        return D3DERR_INVALIDCALL;
    mViewport = *viewport;
    return D3D_OK;
}

HRESULT TSoftDevice::GetViewport(D3DVIEWPORT9* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    *viewport = mViewport;
    return D3D_OK;
}

// Unlike the viewport, the rectangle is not checked against the target, so code that reads
// mScissor must not assume it lies inside. The next change of render target replaces it.
HRESULT TSoftDevice::SetScissorRect(const RECT* rect)
{
    if (!rect)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    mScissor = *rect;
    return D3D_OK;
}

HRESULT TSoftDevice::GetScissorRect(RECT* rect)
{
    if (!rect)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    *rect = mScissor;
    return D3D_OK;
}

HRESULT TSoftDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // Checking comes before the store because the state is also the array index; only listed
    // states get that far.
    if (!IsValidRenderState(state, value))
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    // No flush is needed on a state change: each recorded draw carries its own copy of its setup.
    mRenderStates[state] = value;
    return D3D_OK;
}

// Refuses unknown states instead of returning the zero that fills their slots.
HRESULT TSoftDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || !IsKnownRenderState(state))
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    *value = mRenderStates[state];
    return D3D_OK;
}

// A null texture is valid and leaves nothing bound.
HRESULT TSoftDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    TSoftTexture* soft = AsSoftTexture(texture);
    // Tells a deliberate null from a non-null texture that AsSoftTexture did not accept; only the
    // latter fails.
    if (stage != 0 || (texture && !soft))
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    if (soft && soft->Core() != mCore)
        return D3DERR_INVALIDCALL;
    // Binding the new texture before unbinding the old keeps a texture alive when it is set again
    // over itself. Recorded draws hold bindings of their own from NextDrawCommandLocked, so the
    // unbinding here does not take a texture away from a waiting frame.
    if (soft)
        soft->BindLocked();
    if (mTexture)
        mTexture->UnbindLocked();
    mTexture = soft;
    return D3D_OK;
}

// Checks both type and value before storing, so types outside the cases below never index
// mStageStates.
HRESULT TSoftDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage != 0)
        return D3DERR_INVALIDCALL;
    switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
        // Accepts disable, the two argument selections and plain modulate; D3DTOP_MODULATE2X and
        // later operations are refused.
        if (!InRange(value, D3DTOP_DISABLE, D3DTOP_MODULATE))
            return D3DERR_INVALIDCALL;
        break;
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
        if (!IsValidArgument(value))
            return D3DERR_INVALIDCALL;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    std::lock_guard<std::mutex> hold(mCore->mLock);
    mStageStates[type] = value;
    return D3D_OK;
}

// Works as SetTextureStageState does, for the single sampler 0.
HRESULT TSoftDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    if (sampler != 0)
        return D3DERR_INVALIDCALL;
    switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
        // Wrap, mirror and clamp pass; border addressing lies beyond the range.
        if (!InRange(value, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP))
            return D3DERR_INVALIDCALL;
        break;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
        // Point and linear only: D3DTEXF_NONE lies below the range and anisotropic above it.
        if (!InRange(value, D3DTEXF_POINT, D3DTEXF_LINEAR))
            return D3DERR_INVALIDCALL;
        break;
    case D3DSAMP_MIPFILTER:
        // Textures have one level; the mip filter is kept but has nothing to choose from.
        if (!InRange(value, D3DTEXF_NONE, D3DTEXF_LINEAR))
            return D3DERR_INVALIDCALL;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    std::lock_guard<std::mutex> hold(mCore->mLock);
    mSamplerStates[type] = value;
    return D3D_OK;
}

// Decodes the format only to learn whether it is supported. The layout is thrown away and just the
// code is kept, so a user of mFvf has to decode it again.
HRESULT TSoftDevice::SetFVF(DWORD fvf)
{
    TVertexLayout layout;
    if (!DecodeFvf(fvf, layout))
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    mFvf = fvf;
    return D3D_OK;
}

// Gives 0 after SetDefaultStatesLocked until a format is set.
HRESULT TSoftDevice::GetFVF(DWORD* fvf)
{
    if (!fvf)
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mCore->mLock);
    *fvf = mFvf;
    return D3D_OK;
}

} // namespace D3D9Soft
