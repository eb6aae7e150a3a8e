// TDx9DisplayHandler: the Direct3D 9 side of the renderer. It caches the device states the
// engine changes and sends a state only when it changes, converts rectangles from design
// coordinates to device pixels (letterbox included), maps vertex formats and primitive types,
// draws vertex arrays, fills rectangles, clears depth and holds the render-target record.
// Owned by the renderer implementation. Main thread, under the renderer lock.
//
// The cache is the only sender of these states. The renderer flushes its draw cache before it
// calls any setter but those of the viewport, the scissor rectangle and the transforms: the
// draw cache notes those with each run of its batch (GetDeviceGeometry), so windows drawn from
// one texture page share a draw.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/render/tdx9rendertarget.h"
#include "core/render/tvertexarray.h"
#include "platform/d3d9/d3d9.h"

namespace LF50 {

class TTexture;

class TDx9DisplayHandler {
public:
    // Blend modes (TBlendMode).
    static constexpr int32_t kBlendNormal = 0;
    static constexpr int32_t kBlendKeepDestAlpha = 1;
    static constexpr int32_t kBlendAdditive = 2;
    static constexpr int32_t kBlendSubtractive = 3;
    static constexpr int32_t kBlendMultiplicative = 4;
    static constexpr int32_t kBlendOpaque = 5;
    static constexpr int32_t kBlendAdditiveAlpha = 6;

    // Sends the fixed states and the starting viewport, scissor and blend states.
    TDx9DisplayHandler();
    // Ends a pending render target.
    ~TDx9DisplayHandler();
    TDx9DisplayHandler(const TDx9DisplayHandler&) = delete;
    TDx9DisplayHandler& operator=(const TDx9DisplayHandler&) = delete;

    // Cached states; an equal value sends nothing. Blend mode and cull mode numbers outside
    // their tables are only stored.
    void SetBlendMode(int32_t mode);
    // 1 none, 2 clockwise, 3 counter-clockwise.
    void SetCullMode(int32_t mode);
    void SetZEnable(bool on);
    void SetZWrite(bool on);
    void SetColorWrite(bool on);
    void SetAlphaWrite(bool on);
    void SetAlphaTest(bool on);
    // Not cached, always sent: 0 point, 1 linear (other values send nothing); 0 clamp, 1 wrap,
    // 2 mirror (other values clamp).
    void SetTextureFilter(int32_t filter);
    void SetTextureAddress(int32_t u, int32_t v);

    // Rectangles in design coordinates; the scissor is clipped to the target, the viewport
    // is not.
    void SetViewport(const TRect& viewport);
    void SetScissorRect(const TRect& scissor);
    const TRect& GetViewport() const { return mViewport; }
    const TRect& GetScissorRect() const { return mScissor; }

    // Store and send.
    void SetWorldMatrix(const TMat4& matrix);
    void SetViewMatrix(const TMat4& matrix);
    void SetProjectionMatrix(const TMat4& matrix);
    // The orthographic projection of the current viewport, pixel centres on texel centres,
    // depth near .. far to 0 .. 1.
    TMat4 Make2dProjection(float nearZ, float farZ) const;
    void Set2dProjection(float nearZ, float farZ);
    const TMat4& GetWorldMatrix() const { return mWorld; }
    const TMat4& GetViewMatrix() const { return mView; }
    const TMat4& GetProjectionMatrix() const { return mProjection; }

    // The transforms, viewport and scissor rectangle as last sent to the device, and a number
    // that changes whenever one of them is sent.
    struct TDeviceGeometry {
        D3DMATRIX world, view, projection;
        D3DVIEWPORT9 viewport;
        RECT scissor;
    };
    const TDeviceGeometry& GetDeviceGeometry() const { return mSent; }
    uint32_t GetGeometryStamp() const { return mGeometryStamp; }
    // Sends geometry of an earlier run to the device without storing it; SendGeometry(
    // GetDeviceGeometry()) puts the device back.
    static void SendGeometry(IDirect3DDevice9* device, const TDeviceGeometry& geometry);

    // Binds the texture's device data on stage 0 (texture x diffuse); a texture without device
    // data, or none, draws the vertex colours.
    void SetTexture(const std::shared_ptr<TTexture>& texture);
    const std::shared_ptr<TTexture>& GetBoundTexture() const { return mBoundTexture; }

    // Selects the array's vertex format; false for format 4 (nothing may be drawn).
    bool SetVertexFormat(const TVertexArray& array);
    void DrawPrimitive(const TVertexArray& array, int32_t primitiveType);
    void DrawIndexedPrimitive(const TVertexArray& array, int32_t primitiveType, const uint16_t* indices,
                              int32_t indexCount);

    // Fills the rectangle (design coordinates of the whole target) with the colour, replacing
    // the pixels, and puts every state back. Does nothing for a target texture.
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const TColor& color,
                  const std::shared_ptr<TTexture>& target);
    void ClearDepth(float value);

    // Renders into the texture: pushes its viewport and clip rectangle on the renderer and
    // sets the 2D projection; false when the target cannot be begun.
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& texture);
    // Back to the back buffer, with the renderer's viewport, clip rectangle and 2D projection
    // of before the block; nothing when no target is active.
    void EndRenderTarget();

    // After a device reset or a letterbox change: sends the fixed states, the viewport, the
    // scissor rectangle, the cached states and the transforms again, and binds no texture
    // until the next draw binds one.
    void ResetDeviceState();

    // Options mean nothing here: keys are ignored and every query answers the empty text.
    void SetOption(const TString& key, const TString& value);
    TString GetOption(const TString& key) const;

    // A design rectangle in device pixels of the current target (letterbox offset added when
    // the target is the back buffer); scissor rectangles are also clipped to the target.
    TRect ToDevice(const TRect& design, bool clipToTarget) const;

private:
    void SendFixedStates();
    void SendBlendMode(int32_t mode, int32_t previous);
    void SendAlphaTest();
    void SendViewport();
    void SendScissor();
    void SendColorWrite();
    // Stage 0 without texture: the vertex colour passes through.
    void SendUntextured();
    void SendTransform(D3DTRANSFORMSTATETYPE state, const TMat4& matrix);
    // The size design rectangles refer to: the render target's, else the visible design size.
    void GetReferenceSize(int32_t& width, int32_t& height) const;

    TRect mViewport;
    TRect mScissor;
    TDeviceGeometry mSent;
    uint32_t mGeometryStamp = 0;
    TMat4 mWorld;
    TMat4 mView;
    TMat4 mProjection;
    std::shared_ptr<TTexture> mBoundTexture;
    TDx9RenderTarget mRenderTarget;
    int32_t mBlendMode = -1;
    int32_t mCullMode = -1;
    bool mZEnable = true;
    bool mZWrite = true;
    bool mColorWrite = true;
    bool mAlphaWrite = true;
    int32_t mAlphaTest = 0; // 0 not yet sent, 1 off, 2 on
};

// The display handler of the renderer implementation, null while there is no renderer.
TDx9DisplayHandler* GetDisplayHandler();

} // namespace LF50
