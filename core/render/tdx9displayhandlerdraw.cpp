// The display handler's drawing: vertex formats, primitive draws, rectangle fills, depth
// clears and the render-target block.
#include "core/render/tdx9displayhandler.h"

#include "core/render/tdisplaygeometry.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"

namespace LF50 {

namespace {

// Turns vertex arrays into immediate draws from the caller's memory and builds rectangle fills,
// depth clears and render-target blocks on the cached setters. A draw first selects the vertex
// format, which also checks for a device, then derives the primitive count and submits. FillRect
// and ClearDepth copy the members they are about to change and put them back through the same
// setters. BeginRenderTarget and EndRenderTarget belong in pairs, since one pushes on the
// renderer's stacks what the other pops.
constexpr float kFillDepth = 0.95f;

// The flags describe the byte layout of a vertex, so they must agree with the vertex structures
// and with GetVertexSize. Zero means no drawable format, and SetVertexFormat turns it into false.
DWORD FvfOf(int32_t format)
{
    switch (format) {
    case TVertexArray::kFormat3d:
        return D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    case TVertexArray::kFormatColor3d:
    case TVertexArray::kFormatColor2d:
        return D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    case TVertexArray::kFormatTransformed:
        return D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    default:
        return 0;
    }
}

D3DPRIMITIVETYPE PrimitiveOf(int32_t type)
{
    // The point list is only a fallback for the cast: PrimitiveCount gives 0 for the same unknown
    // types, so the draw ends before it is used.
    return type >= static_cast<int32_t>(D3DPT_POINTLIST) && type <= static_cast<int32_t>(D3DPT_TRIANGLEFAN)
        ? static_cast<D3DPRIMITIVETYPE>(type)
        : D3DPT_POINTLIST;
}

// Left-over vertices are ignored: 8 vertices make 2 list triangles, while a fan or strip of 4
// makes 2 as well.
UINT PrimitiveCount(int32_t type, int32_t count)
{
    int32_t primitives = 0;
    switch (type) {
    case D3DPT_POINTLIST:
        primitives = count;
        break;
    case D3DPT_LINELIST:
        primitives = count / 2;
        break;
    case D3DPT_LINESTRIP:
        primitives = count - 1;
        break;
    case D3DPT_TRIANGLELIST:
        primitives = count / 3;
        break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        primitives = count - 2;
        break;
    default:
        break;
    }
    // Strips and fans that are too short come out negative, such as 1 - 2 = -1 for a fan of one
    // vertex; as an unsigned number that would be enormous.
    return static_cast<UINT>(std::max(primitives, 0));
}

} // namespace

bool TDx9DisplayHandler::SetVertexFormat(const TVertexArray& array)
{
    const DWORD fvf = FvfOf(array.GetFormat());
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    return fvf != 0 && device != nullptr && SUCCEEDED(device->SetFVF(fvf));
}

void TDx9DisplayHandler::DrawPrimitive(const TVertexArray& array, int32_t primitiveType)
{
    if (!SetVertexFormat(array))
        return;
    const UINT primitives = PrimitiveCount(primitiveType, array.GetCount());
    if (primitives == 0)
        return;
    // The device is not null here, because SetVertexFormat has already failed without one. The
    // vertices need to stay valid only until the call returns.
    TDx9View::CurrentDevice()->DrawPrimitiveUP(PrimitiveOf(primitiveType), primitives, array.GetVertices(),
                                               static_cast<UINT>(TVertexArray::GetVertexSize(array.GetFormat())));
}

void TDx9DisplayHandler::DrawIndexedPrimitive(const TVertexArray& array, int32_t primitiveType, const uint16_t* indices,
                                              int32_t indexCount)
{
    if (!SetVertexFormat(array))
        return;
    const UINT primitives = PrimitiveCount(primitiveType, indexCount);
    if (primitives == 0 || indices == nullptr)
        return;
    // Each index must be below the array's count, which is passed as the size of the vertex range
    // starting at 0.
    TDx9View::CurrentDevice()->DrawIndexedPrimitiveUP(
        PrimitiveOf(primitiveType), 0, static_cast<UINT>(array.GetCount()), primitives, indices, D3DFMT_INDEX16,
        array.GetVertices(), static_cast<UINT>(TVertexArray::GetVertexSize(array.GetFormat())));
}

void TDx9DisplayHandler::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const TColor& color,
                                  const std::shared_ptr<TTexture>& target)
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (target != nullptr || device == nullptr)
        return;
    const TRect savedViewport = mViewport;
    const TRect savedScissor = mScissor;
    const TMat4 savedWorld = mWorld;
    const TMat4 savedView = mView;
    const TMat4 savedProjection = mProjection;
    // This reference keeps the texture alive while SetTexture(nullptr) drops the handler's own.
    const std::shared_ptr<TTexture> savedTexture = mBoundTexture;
    const bool savedColorWrite = mColorWrite;
    const bool savedAlphaWrite = mAlphaWrite;

    int32_t referenceWidth = 0, referenceHeight = 0;
    GetReferenceSize(referenceWidth, referenceHeight);
    // The whole target, starting left of and above design (0, 0) by the letterbox offset: a
    // viewport of the plain reference size would be moved past the target's edge, which the
    // device refuses. The vertices move by the offset instead.
    TDisplayGeometry letterbox;
    if (!mRenderTarget.IsActive())
        letterbox = GetDisplayGeometry();
    const int32_t ox = letterbox.mOffsetX, oy = letterbox.mOffsetY;
    // With offset 100 and reference width 1000 this spans -100 to 900; ToDevice adds the offset
    // back, giving 0 to 1000, the full width.
    const TRect whole(-ox, -oy, referenceWidth - ox, referenceHeight - oy);
    SetViewport(whole);
    SetScissorRect(whole);
    SetWorldMatrix(TMat4());
    SetViewMatrix(TMat4());
    // Has to follow SetViewport, since the projection is built from mViewport.
    Set2dProjection(0.0f, 1.0f);
    SetTexture(nullptr);

    const TColor32 packed = PackColor(color);
    // Design x 0 becomes 100 with an offset of 100, which lies that far inside the widened
    // viewport.
    const auto l = static_cast<float>(left + ox), t = static_cast<float>(top + oy);
    const auto r = static_cast<float>(right + ox), b = static_cast<float>(bottom + oy);
    TVertex2d vertices[6] = {{l, t, kFillDepth, packed, 0, 0}, {r, t, kFillDepth, packed, 0, 0},
                             {r, b, kFillDepth, packed, 0, 0}, {l, t, kFillDepth, packed, 0, 0},
                             {r, b, kFillDepth, packed, 0, 0}, {l, b, kFillDepth, packed, 0, 0}};
    SetColorWrite(true);
    SetAlphaWrite(true);
    // Blending and the alpha test are switched off past the cache, so mAlphaTest keeps the wanted
    // value for SendAlphaTest below.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    DrawPrimitive(TVertexArray(TVertexArray::kFormatColor2d, vertices, 6), D3DPT_TRIANGLELIST);

    SendAlphaTest();
    // Blending has no cached flag: SendFixedStates turns it on for good, so it is turned on again
    // unconditionally.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    SetColorWrite(savedColorWrite);
    SetAlphaWrite(savedAlphaWrite);
    SetViewport(savedViewport);
    SetScissorRect(savedScissor);
    SetWorldMatrix(savedWorld);
    SetViewMatrix(savedView);
    SetProjectionMatrix(savedProjection);
    SetTexture(savedTexture);
}

void TDx9DisplayHandler::ClearDepth(float value)
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr)
        return;
    const bool zWrite = mZWrite;
    // When depth writing is on already, neither this call nor the one after the clear sends
    // anything.
    SetZWrite(true);
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, value, 0);
    SetZWrite(zWrite);
}

bool TDx9DisplayHandler::BeginRenderTarget(const std::shared_ptr<TTexture>& texture)
{
    if (!mRenderTarget.Begin(texture))
        return false;
    // The same design rectangle covers other pixels on the new target. Clearing the cached ones
    // makes the setters send again, even when a 256 x 256 viewport is followed by a 256 x 256
    // texture.
    mViewport = TRect();
    mScissor = TRect();
    if (TRenderer* renderer = TRenderer::Existing()) {
        const TRect whole(0, 0, mRenderTarget.GetWidth(), mRenderTarget.GetHeight());
        renderer->PushViewport(whole);
        renderer->Flush();
        renderer->PushClipRect(whole);
        renderer->Set2dProjection(0.0f, 1.0f);
    }
    return true;
}

void TDx9DisplayHandler::EndRenderTarget()
{
    if (!mRenderTarget.IsActive())
        return;
    // Ended before the pops, so that the restored rectangles are converted for the back buffer,
    // letterbox offset included.
    mRenderTarget.End();
    // Cleared for the same reason as at the start of the block: an equal rectangle would otherwise
    // not be sent for the back buffer.
    mViewport = TRect();
    mScissor = TRect();
    if (TRenderer* renderer = TRenderer::Existing()) {
        renderer->PopViewport();
        renderer->PopClipRect();
        renderer->Flush();
        renderer->Set2dProjection(0.0f, 1.0f);
    }
}

} // namespace LF50
