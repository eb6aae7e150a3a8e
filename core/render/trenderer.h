// TRenderer: the engine's one drawing front end. Frames are opened and closed by BeginDraw and
// EndDraw (or a render-target block outside a frame), and hold 2D and 3D blocks with draws
// inside them. The renderer keeps the frame's state (mode flags, current texture and effect,
// viewport and clip stacks, screen offset, view transform, projection), runs every draw
// through the passes of the current effect, batches 2D triangles in the draw cache and hands
// device work to the display handler and the view. It also measures the frame rate.
//
// A singleton made on first use and destroyed by the platform shutdown. Main thread only; the
// renderer lock (recursive) is held from a successful BeginDraw or BeginRenderTarget to the
// matching end, and the loader thread's texture work takes the same lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/trect.h"
#include "core/foundation/tsingleton.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"
#include "core/render/trendererimpl.h"
#include "core/render/tvertexarray.h"

namespace LF50 {

class TDx9DisplayHandler;
class TEffect;
class TTexture;
struct TRendererData;

class TRenderer : public TSingleton<TRenderer> {
public:
    // Begin2d on the singleton (made when needed) for a scope; End2d at its end when the begin
    // succeeded.
    class Begin2dScope {
    public:
        Begin2dScope();
        ~Begin2dScope();
        Begin2dScope(const Begin2dScope&) = delete;
        Begin2dScope& operator=(const Begin2dScope&) = delete;
        bool Began() const { return mBegan; }

    private:
        bool mBegan;
    };

    // The singleton, made with its display handler, draw cache and default 2D effect on first
    // call.
    static TRenderer* Instance();
    // Clears the texture tracker and deletes the singleton.
    static void Destroy();
    ~TRenderer();
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    // Frames. BeginDraw takes the lock and begins the device scene; false (lock released) when
    // the scene cannot begin, and the caller then draws nothing and skips EndDraw. EndDraw
    // flushes, records the frame time, ends the scene, releases the lock and presents.
    bool BeginDraw();
    void EndDraw();
    // Drawing into a render-target texture, outside a frame; false inside a frame or when the
    // target cannot be bound.
    bool BeginRenderTarget(const std::shared_ptr<TTexture>& target);
    // Nothing outside a render-target block.
    void EndRenderTarget();
    // Modes inside a frame; misuse is logged and changes nothing.
    bool Begin2d();
    void End2d();
    bool Begin3d();
    void End3d();
    bool IsDrawing() const;
    bool Is2d() const;
    bool HasViewTransform() const;

    // Drawing, only in 2D or 3D: through every pass of the current effect.
    void DrawVertices(int32_t primitiveType, const TVertexArray& array);
    void DrawIndexedVertices(int32_t primitiveType, const TVertexArray& array, const uint16_t* indices,
                             int32_t indexCount);
    // Fills a design rectangle on the screen (target empty), moved into the current viewport
    // and by the screen offset, or on a render-target texture.
    void FillRect(const TRect& rect, const TColor& color, const std::shared_ptr<TTexture>& target = {});
    // The texture really bound (an animated texture's current frame), empty when none.
    std::shared_ptr<TTexture> BindTexture(const std::shared_ptr<TTexture>& texture);
    void ClearDepth(float value);
    // Submits the batched triangles.
    void Flush();

    // Effects. SetEffect is ignored in 2D, which always draws with the default 2D effect.
    void SetEffect(const std::shared_ptr<TEffect>& effect);
    std::shared_ptr<TEffect> GetEffect() const;
    std::shared_ptr<TEffect> GetDefault2dEffect() const;

    // Viewport and clip stacks (design coordinates). Pops keep the last entry.
    void SetViewport(const TRect& viewport);
    void PushViewport(const TRect& viewport);
    void PopViewport();
    void SetClipRect(const TRect& clip);
    void PushClipRect(const TRect& clip);
    void PopClipRect();
    // The top of the clip stack; all zero when it is empty.
    TRect GetClipRect() const;
    // Drops the last of several clip rectangles, then makes screen the first one and applies it
    // as the scissor rectangle.
    void ResetClipStack(const TRect& screen);

    // Transforms. The device projection is the stored projection followed by the screen offset
    // (pixels) and the view transform (zoom about the viewport's top-left, then its
    // translation in pixels).
    void SetScreenOffset(const TVec3& offset);
    TVec3 GetScreenOffset() const;
    bool SetViewTransform(const TMat4& transform);
    void ClearViewTransform();
    void Set2dProjection(float nearZ, float farZ);
    void SetPerspective(float nearZ, float farZ, float fieldOfView, float aspect);
    void SetProjectionMatrix(const TMat4& projection);
    TMat4 GetProjectionMatrix() const;
    void LookAt(const TVec3& eye, const TVec3& target, const TVec3& up);
    void SetViewMatrix(const TMat4& view);
    void SetWorldMatrix(const TMat4& world);
    TMat4 GetViewMatrix() const;
    TMat4 GetWorldMatrix() const;

    // Options: "initcache" allocates the draw cache, "width" and "height" set the logical
    // device size; every key but "initcache" goes on to the display handler. Every query
    // answers the empty text.
    void SetOption(const TString& key, const TString& value);
    TString GetOption(const TString& key) const;
    // Flips the frame-rate overlay; true when it was on before.
    bool ToggleFpsOverlay();
    // Draws the overlay's text at the top left of the screen inside a 2D block. Text lives
    // above the renderer, so the text layer installs it; without one the overlay shows nothing.
    using TOverlayTextDrawer = std::function<void(const TString& text)>;
    static void SetOverlayTextDrawer(TOverlayTextDrawer drawer);
    float GetFramesPerSecond() const;
    uint32_t GetLastFrameTime() const;
    // Stored only; no drawing reads it.
    void SetColor(const TColor& color);
    TColor GetColor() const;

    TDx9DisplayHandler& GetDisplayHandler() const;
    TDx9RendererImpl& GetImpl() const { return *mImpl; }
    TRendererData& GetData() const { return *mData; }

private:
    friend class TSingleton<TRenderer>;
    TRenderer();

    void ApplyProjection();
    void FillScreenRect(const TRect& rect, const TColor& color);
    // Applies the effect's passes and draws or batches the array for each.
    void DrawPasses(int32_t primitiveType, const TVertexArray& array, const uint16_t* indices, int32_t indexCount);
    void RecordFrameTime();
    void DrawFpsOverlay();

    // The state record goes after the implementation, whose display handler still reaches it.
    std::unique_ptr<TRendererData> mData;
    std::unique_ptr<TDx9RendererImpl> mImpl;
};

} // namespace LF50
