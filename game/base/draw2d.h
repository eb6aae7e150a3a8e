// The game's own 2D drawing: lines, closed outlines, filled polygons, circles, rectangle fills
// and outlines, textured quads with rotation, zoom, skew and flips, textured meshes, one line of
// text and a 3D debug line, all drawn straight through the renderer. The parameters of the next
// textured draw live in one process-wide record, TDraw2DState, which callers set before a draw
// and restore afterwards; rotation and scale are consumed by the draw that uses them.
//
// Main thread only, inside the renderer's draw block. The untextured primitives expect 2D mode;
// the rectangle fill and outline and the textured draws enter it themselves when needed.
// Packed colour words hold alpha in the top byte, then red, green, blue.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"
#include "core/render/tvertexarray.h"

namespace LF50 {
class T3dEffect;
class TTextGraphic;
class TTexture;
} // namespace LF50

struct TDraw2DState {
    // Size of the vertex store shared by the untextured primitives.
    static constexpr int32_t kVertexCapacity = 1000;

    TDraw2DState();
    ~TDraw2DState();
    TDraw2DState(const TDraw2DState&) = delete;
    TDraw2DState& operator=(const TDraw2DState&) = delete;

    // Used only by DrawLine3D.
    std::shared_ptr<LF50::T3dEffect> mEffect;
    // Pivot of rotation and zoom, relative to the centre of the destination rectangle (pixels).
    LF50::TVec2 mPivotOffset;
    // Radians; reset to 0 by the textured draw that uses it.
    float mRotation = 0.0f;
    // Uniform scale of the next DrawImageRotated2D or DrawImagePart2D; reset to 1 after it.
    float mScale = 1.0f;
    // True: the rectangle keeps its size but is placed at (0, 0) of the current viewport.
    // False: viewport and clip go to the whole design screen and the rectangle is used as is.
    bool mViewportRelative = true;
    bool mFlipVertical = false;
    bool mFlipHorizontal = false;
    // Texture coordinate at the quad's top-left corner.
    LF50::TVec2 mTextureOffset;
    // With texture scaling on, the quad spans 1 / scale of the texture in each direction.
    LF50::TVec2 mTextureScale{1.0f, 1.0f};
    // The engine's blend mode of textured draws (0 normal alpha ... 6).
    int32_t mBlendMode = 0;
    // Texture addressing of textured draws, for u and v: 0 clamp, 1 wrap, 2 mirror.
    int32_t mAddressMode = 0;
    // Off: the texture coordinates span the whole texture.
    bool mTextureScaling = false;
    // Overwritten by every untextured draw; nothing of it survives a call.
    LF50::TVertex2d mVertices[kVertexCapacity];
    // The graphic of DrawText2D, made on first use.
    std::unique_ptr<LF50::TTextGraphic> mTextGraphic;
};

// The one record, set up by InitDraw2D on first use.
TDraw2DState& GetDraw2DState();

// Puts every field back to its start value and makes a fresh effect for DrawLine3D.
void InitDraw2D();
// Deletes the text graphic and releases the effect; the next use sets the record up again.
void ShutdownDraw2D();

// One segment (line list of 2); expects 2D mode.
void DrawLine2D(LF50::TColor32 color, float x1, float y1, float x2, float y2);
// The closed outline through the points (line strip of count + 1); nothing for count < 1 or
// count + 1 above the vertex store.
void DrawPolyline2D(const LF50::TVec2* points, int32_t count, LF50::TColor32 color);
// The filled convex polygon (triangle fan); nothing for count < 1 or count >= the store size.
void DrawPolygon2D(const LF50::TVec2* points, int32_t count, LF50::TColor32 color);
// Filled circle: a fan of 16 rim vertices.
void FillCircle2D(LF50::TColor32 color, float centerX, float centerY, float radius);
// Circle outline: a strip of 17 vertices, the first repeated.
void DrawCircle2D(LF50::TColor32 color, float centerX, float centerY, float radius);
void DrawCircleFilledOutlined2D(LF50::TColor32 fill, LF50::TColor32 outline, float centerX, float centerY,
                                float radius);
// The four corners filled, then their closed outline.
void DrawRect2D(LF50::TColor32 fill, LF50::TColor32 outline, const LF50::TVec2* corners);
// Untextured filled rectangle on the whole design screen's viewport; enters 2D when needed.
void DrawImage2D(const LF50::TColor& color, const LF50::TRect& rect);
// Untextured rectangle outline, framed as DrawImage2D.
void DrawImageOutline2D(const LF50::TColor& color, const LF50::TRect& rect);
// Textured quad with the record's pivot, rotation, scale, flips and texture settings; nothing
// without a texture or with alpha 0.
void DrawImageRotated2D(const LF50::TRect& rect, const std::shared_ptr<LF50::TTexture>& texture,
                        const LF50::TColor& color);
// Textured quad zoomed and skewed (radians) about the pivot, then rotated and flipped; leaves
// the record's pivot offset pointing at the same place of the moved quad. Ignores the scale.
void DrawImageTransformed2D(const LF50::TRect& rect, const std::shared_ptr<LF50::TTexture>& texture,
                            const LF50::TColor& color, float zoomX, float zoomY, float skewX, float skewY);
// The caller's textured mesh (triangle list). The rectangle only places the pivot; rotation and
// scale move the caller's first four vertices (or fewer) in place.
void DrawImagePart2D(const LF50::TRect& rect, const std::shared_ptr<LF50::TTexture>& texture,
                     const LF50::TColor& color, LF50::TVertex2d* vertices, int32_t count, const uint16_t* indices,
                     int32_t indexCount);
// One line of text at (x, y), font size in pixels; laid out again only when something changed.
void DrawText2D(int32_t x, int32_t y, const LF50::TString& text, int32_t size, LF50::TColor32 color);
// The same in the named font (empty: the default font); the text may carry markup.
void DrawText2D(int32_t x, int32_t y, const LF50::TString& text, const LF50::TString& fontName, int32_t size,
                LF50::TColor32 color);
// One 3D segment through the record's effect, inside a 3D block.
void DrawLine3D(const LF50::TVec3& p1, const LF50::TVec3& p2, LF50::TColor32 color);
// The same, its colour running from color1 at p1 to color2 at p2.
void DrawLine3D(const LF50::TVec3& p1, const LF50::TVec3& p2, LF50::TColor32 color1, LF50::TColor32 color2);
