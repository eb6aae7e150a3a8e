// TTextDrawSpec: the one draw record of text drawing: the rotation, italic and outline of the
// current run, the glyph scales, the line origin, the colours, and the six vertices of one
// glyph quad, reused for every glyph. It sets up the renderer's default 2D effect for text,
// touching it only when the glyph page changes, and puts the effect back at the end of a block.
// Made by the shell at start-up (or by the first text drawn) and destroyed at shutdown.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/tsingleton.h"
#include "core/render/tvertexarray.h"

namespace LF50 {

class TGlyphData;
class TTexture;

class TTextDrawSpec : public TSingleton<TTextDrawSpec> {
public:
    // The singleton, null when none exists.
    static TTextDrawSpec* Instance() { return Existing(); }
    // The singleton, made when missing.
    static TTextDrawSpec& Get() { return *CreateIfMissing(); }
    // Makes the singleton when it does not exist.
    using TSingleton<TTextDrawSpec>::CreateIfMissing;

    // Puts one glyph quad at the pen (relative to the origin); with offsetOutline and an outline
    // width set, six copies shifted by one pixel around it instead.
    void DrawGlyph(const TGlyphData& glyph, float penX, float penY, bool offsetOutline);
    // An untextured bar from (x, y) relative to the origin, in the body colour.
    void DrawBar(float x, float y, float width, float height);
    // Puts the effect's blend mode back when text was drawn.
    void EndBlock();

    float mCosine = 1.0f;
    float mSine = 0.0f;
    bool mItalic = false;
    float mOutlineWidth = 0.0f;
    float mOutlineHeight = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mOriginX = 0.0f;
    float mOriginY = 0.0f;
    TColor mBodyColor;
    TColor mOutlineColor;

private:
    friend class TSingleton<TTextDrawSpec>;
    TTextDrawSpec();

    // Fills the six vertices of the quad with corners turned about (px, py).
    void FillQuad(float px, float py, float left, float top, float right, float bottom, float shear, const float uv[4],
                  uint32_t color);
    // Binds the page on the default 2D effect when it changed; the first use saves the blend mode.
    void SetPage(const std::shared_ptr<TTexture>& page);

    std::array<TVertex2d, 6> mVertices{};
    TVertexArray mArray;
    bool mBatchStarted = false;
    int32_t mSavedBlendMode = 0;
};

} // namespace LF50
