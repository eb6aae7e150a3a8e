// The display handler's state cache, rectangle conversion and transforms.
#include "core/render/tdx9displayhandler.h"

#include <algorithm>
#include <cstring>

#include "core/render/tdisplaygeometry.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"

namespace LF50 {

namespace {

// Keeps the current render states in members and passes changes on to the Direct3D device. Most
// setters compare with the member, store the new value, then send it; without a device the value
// is stored but not sent, and ResetDeviceState can send it later. Viewport and scissor rectangles
// go through ToDevice on their way out. What the device received as transforms, viewport and
// scissor is also kept in mSent, and mGeometryStamp is raised with each such send, so a reader can
// notice a change and replay older geometry.
struct TBlendStates {
    bool mSeparateAlpha;
    // The two alpha factors are sent only when mSeparateAlpha is set, so the zeros in the other
    // rows of the table never reach the device.
    DWORD mSource, mDest, mSourceAlpha, mDestAlpha;
};

// Indexed by blend mode 0..6.
constexpr TBlendStates kBlendTable[] = {
    {false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 0},
    {true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_ONE},
    {false, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0, 0},
    {false, D3DBLEND_ONE, D3DBLEND_ONE, 0, 0},
    {false, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0, 0},
    {false, D3DBLEND_ONE, D3DBLEND_ZERO, 0, 0},
    {true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DBLEND_ONE},
};
constexpr int32_t kBlendModeCount = static_cast<int32_t>(std::size(kBlendTable));

DWORD AddressOf(int32_t mode)
{
    switch (mode) {
    case 1:
        return D3DTADDRESS_WRAP;
    case 2:
        return D3DTADDRESS_MIRROR;
    default:
        return D3DTADDRESS_CLAMP;
    }
}

// Multiply first, in 64 bits; a zero reference leaves the value as it is.
int32_t Scale(int32_t value, int32_t target, int32_t reference)
{
    if (reference == 0)
        return value;
    // The division truncates toward zero: 33 * 1280 / 800 is 52.8 and gives 52, and -33 gives -52.
    return static_cast<int32_t>(static_cast<int64_t>(value) * target / reference);
}

} // namespace

TDx9DisplayHandler* GetDisplayHandler()
{
    TRenderer* renderer = TRenderer::Existing();
    return renderer != nullptr ? &renderer->GetDisplayHandler() : nullptr;
}

TDx9DisplayHandler::TDx9DisplayHandler()
{
    // The device starts with identity transforms.
    for (D3DMATRIX* m : {&mSent.world, &mSent.view, &mSent.projection}) {
        *m = D3DMATRIX{};
        for (int i = 0; i < 4; ++i)
            m->m[i][i] = 1.0f;
    }
    SendFixedStates();
    // Stage 0 is set up for drawing without texture until a texture is bound.
    SendUntextured();
    // The whole design area, which covers the back buffer whatever size the view takes later.
    int32_t referenceWidth = 0, referenceHeight = 0;
    GetReferenceSize(referenceWidth, referenceHeight);
    const TRect whole(0, 0, referenceWidth, referenceHeight);
    SetScissorRect(whole);
    SetViewport(whole);
    // The members start with values these five calls do not match (alpha test 0, blend and cull
    // mode -1, both depth flags true), so each call gets past its equality check and reaches the
    // device.
    SetAlphaTest(false);
    SetBlendMode(kBlendNormal);
    SetCullMode(1);
    SetZEnable(false);
    SetZWrite(false);
}

TDx9DisplayHandler::~TDx9DisplayHandler()
{
    // Returns at once unless a render-target block is still open; then it also pops the viewport
    // and clip rectangle that the block pushed on the renderer, if the renderer still exists.
    EndRenderTarget();
}

void TDx9DisplayHandler::SendFixedStates()
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr)
        return;
    // The scissor test stays on for good, so the scissor rectangle limits each draw; FillRect has
    // to widen it for that reason.
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Together with the comparison below, an enabled alpha test drops only pixels of alpha 0;
    // alpha 1 already passes.
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

void TDx9DisplayHandler::SetBlendMode(int32_t mode)
{
    if (mode == mBlendMode)
        return;
    // The old mode is handed on because SendBlendMode must know whether a subtractive blend
    // operation has to be undone.
    const int32_t previous = mBlendMode;
    mBlendMode = mode;
    SendBlendMode(mode, previous);
}

void TDx9DisplayHandler::SendBlendMode(int32_t mode, int32_t previous)
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr)
        return;
    // A mode outside the table leaves the blend factors on the device as they were; the blend
    // operation below is still checked.
    if (mode >= 0 && mode < kBlendModeCount) {
        const TBlendStates& states = kBlendTable[mode];
        device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, states.mSeparateAlpha ? TRUE : FALSE);
        device->SetRenderState(D3DRS_SRCBLEND, states.mSource);
        device->SetRenderState(D3DRS_DESTBLEND, states.mDest);
        if (states.mSeparateAlpha) {
            device->SetRenderState(D3DRS_SRCBLENDALPHA, states.mSourceAlpha);
            device->SetRenderState(D3DRS_DESTBLENDALPHA, states.mDestAlpha);
        }
    }
    // The table row of this mode holds only the factors one and one, and the operation makes it
    // source minus destination. It is sent on entering and leaving the mode: 0 to 3 sends
    // subtract, 3 to 0 sends add, 0 to 2 sends neither.
    if (mode == kBlendSubtractive)
        device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_SUBTRACT);
    else if (previous == kBlendSubtractive)
        device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
}

void TDx9DisplayHandler::SetCullMode(int32_t mode)
{
    if (mode == mCullMode)
        return;
    mCullMode = mode;
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    // The numbers 1 to 3 are the D3DCULL values themselves, hence the plain cast. Another number
    // is stored without a send, so going back to the earlier valid mode afterwards sends that mode
    // once more.
    if (device != nullptr && mode >= 1 && mode <= 3)
        device->SetRenderState(D3DRS_CULLMODE, static_cast<DWORD>(mode));
}

void TDx9DisplayHandler::SetZEnable(bool on)
{
    if (on == mZEnable)
        return;
    mZEnable = on;
    if (IDirect3DDevice9* device = TDx9View::CurrentDevice())
        device->SetRenderState(D3DRS_ZENABLE, on ? D3DZB_TRUE : D3DZB_FALSE);
}

void TDx9DisplayHandler::SetZWrite(bool on)
{
    if (on == mZWrite)
        return;
    mZWrite = on;
    if (IDirect3DDevice9* device = TDx9View::CurrentDevice())
        device->SetRenderState(D3DRS_ZWRITEENABLE, on ? TRUE : FALSE);
}

void TDx9DisplayHandler::SetColorWrite(bool on)
{
    if (on == mColorWrite)
        return;
    mColorWrite = on;
    SendColorWrite();
}

void TDx9DisplayHandler::SetAlphaWrite(bool on)
{
    if (on == mAlphaWrite)
        return;
    mAlphaWrite = on;
    SendColorWrite();
}

// Colour and alpha writing share one device state, so a change of either flag sends both. Colour
// on with alpha off gives the red, green and blue bits alone.
void TDx9DisplayHandler::SendColorWrite()
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr)
        return;
    const DWORD colour = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE;
    device->SetRenderState(D3DRS_COLORWRITEENABLE,
                           (mColorWrite ? colour : 0) | (mAlphaWrite ? D3DCOLORWRITEENABLE_ALPHA : 0));
}

void TDx9DisplayHandler::SetAlphaTest(bool on)
{
    // Mapped to 1 or 2 so that the starting 0 equals neither, and even a first call with false is
    // sent.
    const int32_t value = on ? 2 : 1;
    if (value == mAlphaTest)
        return;
    mAlphaTest = value;
    SendAlphaTest();
}

// Separate from the setter so that FillRect can switch the test off directly on the device and
// then have the cached value sent again.
void TDx9DisplayHandler::SendAlphaTest()
{
    if (IDirect3DDevice9* device = TDx9View::CurrentDevice())
        device->SetRenderState(D3DRS_ALPHATESTENABLE, mAlphaTest == 2 ? TRUE : FALSE);
}

void TDx9DisplayHandler::SetTextureFilter(int32_t filter)
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr || (filter != 0 && filter != 1))
        return;
    const DWORD value = filter == 0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    device->SetSamplerState(0, D3DSAMP_MINFILTER, value);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, value);
}

void TDx9DisplayHandler::SetTextureAddress(int32_t u, int32_t v)
{
    if (IDirect3DDevice9* device = TDx9View::CurrentDevice()) {
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, AddressOf(u));
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, AddressOf(v));
    }
}

void TDx9DisplayHandler::GetReferenceSize(int32_t& width, int32_t& height) const
{
    // Inside a render target the reference size equals the target size, so ToDevice scales by one
    // and a design unit is one texture pixel.
    if (mRenderTarget.IsActive()) {
        width = mRenderTarget.GetWidth();
        height = mRenderTarget.GetHeight();
        return;
    }
    const TDisplayGeometry geometry = GetDisplayGeometry();
    width = geometry.mDesignWidth;
    height = geometry.mDesignHeight;
}

TRect TDx9DisplayHandler::ToDevice(const TRect& design, bool clipToTarget) const
{
    const int32_t targetWidth = mRenderTarget.GetWidth();
    const int32_t targetHeight = mRenderTarget.GetHeight();
    int32_t referenceWidth = 0, referenceHeight = 0;
    GetReferenceSize(referenceWidth, referenceHeight);
    TRect moved = design;
    if (!mRenderTarget.IsActive()) {
        const TDisplayGeometry geometry = GetDisplayGeometry();
        // The letterbox offset is in design units and must be added before scaling. With offset
        // 100, reference width 1000 and target width 2000, a left edge of 50 becomes (50 + 100) *
        // 2000 / 1000 = 300.
        moved = {design.left + geometry.mOffsetX, design.top + geometry.mOffsetY, design.right + geometry.mOffsetX,
                 design.bottom + geometry.mOffsetY};
    }
    TRect device(Scale(moved.left, targetWidth, referenceWidth), Scale(moved.top, targetHeight, referenceHeight),
                 Scale(moved.right, targetWidth, referenceWidth), Scale(moved.bottom, targetHeight, referenceHeight));
    if (clipToTarget) {
        device.left = std::max(device.left, 0);
        device.top = std::max(device.top, 0);
        device.right = std::min(device.right, targetWidth);
        device.bottom = std::min(device.bottom, targetHeight);
    } else {
        // The size is scaled by itself instead of taken from the two rounded edges, so it does not
        // vary with the position. At a scale of 1.5, a rectangle from 1 to 2 has edges rounded to
        // 1 and 3, and one from 2 to 3 has edges 3 and 4; both get width 1 here.
        device.right = device.left + Scale(design.GetWidth(), targetWidth, referenceWidth);
        device.bottom = device.top + Scale(design.GetHeight(), targetHeight, referenceHeight);
    }
    return device;
}

void TDx9DisplayHandler::SetViewport(const TRect& viewport)
{
    if (viewport == mViewport)
        return;
    mViewport = viewport;
    SendViewport();
}

void TDx9DisplayHandler::SendViewport()
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr)
        return;
    // The result depends on the render target and the letterbox as well as on mViewport. When
    // either changes, an equal design rectangle must be sent again, which the setter alone would
    // skip.
    const TRect r = ToDevice(mViewport, false);
    const D3DVIEWPORT9 viewport{static_cast<DWORD>(r.left),
                                static_cast<DWORD>(r.top),
                                static_cast<DWORD>(std::max(r.GetWidth(), 0)),
                                static_cast<DWORD>(std::max(r.GetHeight(), 0)),
                                0.0f,
                                1.0f};
    device->SetViewport(&viewport);
    // Kept in device pixels, so SendGeometry can replay it later without converting under a
    // different target or letterbox.
    mSent.viewport = viewport;
    // Only a difference between two stamps has a meaning; the unsigned counter wraps, so compare
    // for equality and not for order.
    ++mGeometryStamp;
}

void TDx9DisplayHandler::SetScissorRect(const TRect& scissor)
{
    if (scissor == mScissor)
        return;
    mScissor = scissor;
    SendScissor();
}

void TDx9DisplayHandler::SendScissor()
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr)
        return;
    const TRect r = ToDevice(mScissor, true);
    const RECT rect{r.left, r.top, r.right, r.bottom};
    device->SetScissorRect(&rect);
    mSent.scissor = rect;
    ++mGeometryStamp;
}

void TDx9DisplayHandler::SendTransform(D3DTRANSFORMSTATETYPE state, const TMat4& matrix)
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr)
        return;
    D3DMATRIX d3dMatrix;
    static_assert(sizeof(d3dMatrix.m) == sizeof(matrix.m));
    std::memcpy(d3dMatrix.m, matrix.m, sizeof(matrix.m));
    device->SetTransform(state, &d3dMatrix);
    // Every state other than world and view is recorded as the projection, so only these three
    // transform states may be passed in.
    D3DMATRIX& sent = state == D3DTS_WORLD ? mSent.world : state == D3DTS_VIEW ? mSent.view : mSent.projection;
    sent = d3dMatrix;
    ++mGeometryStamp;
}

// The device must not be null. Neither mSent nor the stamp changes, so after replaying older
// geometry the caller has to send the current one again; otherwise the cached setters would skip
// values the device no longer holds.
void TDx9DisplayHandler::SendGeometry(IDirect3DDevice9* device, const TDeviceGeometry& geometry)
{
    device->SetTransform(D3DTS_WORLD, &geometry.world);
    device->SetTransform(D3DTS_VIEW, &geometry.view);
    device->SetTransform(D3DTS_PROJECTION, &geometry.projection);
    device->SetViewport(&geometry.viewport);
    device->SetScissorRect(&geometry.scissor);
}

void TDx9DisplayHandler::SetWorldMatrix(const TMat4& matrix)
{
    // Unlike the projection, the world and view matrices are not compared first: with a device
    // present, each call sends and raises the stamp, even for an equal matrix.
    mWorld = matrix;
    SendTransform(D3DTS_WORLD, mWorld);
}

void TDx9DisplayHandler::SetViewMatrix(const TMat4& matrix)
{
    mView = matrix;
    SendTransform(D3DTS_VIEW, mView);
}

void TDx9DisplayHandler::SetProjectionMatrix(const TMat4& matrix)
{
    // Windows put the same projection back many times a frame; the device has it already.
    if (std::memcmp(matrix.m, mProjection.m, sizeof(matrix.m)) == 0)
        return;
    mProjection = matrix;
    SendTransform(D3DTS_PROJECTION, mProjection);
}

TMat4 TDx9DisplayHandler::Make2dProjection(float nearZ, float farZ) const
{
    const auto width = static_cast<float>(mViewport.GetWidth());
    const auto height = static_cast<float>(mViewport.GetHeight());
    TMat4 projection;
    // Measured in design units of mViewport, so the viewport has to be set first and a later
    // change of it does not update the projection. A viewport 800 wide spans 0.5 to 800.5
    // horizontally.
    projection.SetOrtho(0.5f, width + 0.5f, height + 0.5f, 0.5f, nearZ, farZ);
    return projection;
}

void TDx9DisplayHandler::Set2dProjection(float nearZ, float farZ)
{
    SetProjectionMatrix(Make2dProjection(nearZ, farZ));
}

void TDx9DisplayHandler::SetTexture(const std::shared_ptr<TTexture>& texture)
{
    // A null mBoundTexture means that stage 0 is set up for vertex colours: each place that clears
    // it also calls SendUntextured. Asking for no texture twice can therefore stop here.
    if (texture == mBoundTexture)
        return;
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    TTextureData* data = texture != nullptr ? texture->GetTextureData() : nullptr;
    // The cast of a null pointer is null, so a missing texture, missing data and data of another
    // type all end in the untextured path.
    auto* dx9Data = dynamic_cast<TDx9TextureData*>(data);
    IDirect3DTexture9* deviceTexture = dx9Data != nullptr ? dx9Data->GetTexture() : nullptr;
    if (deviceTexture != nullptr) {
        mBoundTexture = texture;
        if (device == nullptr)
            return;
        device->SetTexture(0, deviceTexture);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        return;
    }
    // The texture is not remembered, so a later call with the same one looks for its device data
    // again and binds it once the data exists.
    mBoundTexture.reset();
    SendUntextured();
}

void TDx9DisplayHandler::SendUntextured()
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr)
        return;
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Selecting the first argument makes the second irrelevant, so it is not sent; SetTexture
    // sends both arguments again when it binds a texture.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

void TDx9DisplayHandler::ResetDeviceState()
{
    SendFixedStates();
    const TRect tiny(0, 0, 1, 1);
    const TRect viewport = mViewport;
    // Setting the cached rectangle to itself would return without sending, so another value goes
    // first. The second call then converts with the present target and letterbox.
    SetViewport(tiny);
    SetViewport(viewport);
    const TRenderer* renderer = TRenderer::Existing();
    // The clip rectangle is taken from the renderer and not from mScissor, and becomes the cached
    // scissor.
    const TRect scissor = renderer != nullptr ? renderer->GetClipRect() : TRect();
    SetScissorRect(tiny);
    SetScissorRect(scissor);
    const int32_t alphaTest = mAlphaTest;
    mAlphaTest = 0;
    SetAlphaTest(alphaTest == 2);
    const int32_t blendMode = mBlendMode;
    // With -1 as the previous mode, SendBlendMode sends no add operation for the other modes; add
    // is the device's default after a reset.
    mBlendMode = -1;
    SetBlendMode(blendMode);
    const int32_t cullMode = mCullMode;
    mCullMode = -1;
    SetCullMode(cullMode);
    const bool zEnable = mZEnable;
    // A flag has no spare value to mark it as unsent, so it is flipped and set back; the device
    // receives both values.
    SetZEnable(!zEnable);
    SetZEnable(zEnable);
    const bool zWrite = mZWrite;
    SetZWrite(!zWrite);
    SetZWrite(zWrite);
    // A reset puts every device state back to its default, also those the cache holds beyond
    // the fixed ones: the write mask, the transforms and the texture stage.
    SendColorWrite();
    // Sent directly, because SetProjectionMatrix would find the matrix equal to the stored one and
    // return.
    SendTransform(D3DTS_WORLD, mWorld);
    SendTransform(D3DTS_VIEW, mView);
    SendTransform(D3DTS_PROJECTION, mProjection);
    mBoundTexture.reset();
    SendUntextured();
}

void TDx9DisplayHandler::SetOption(const TString& /*key*/, const TString& /*value*/)
{
}

TString TDx9DisplayHandler::GetOption(const TString& /*key*/) const
{
    return {};
}

} // namespace LF50
