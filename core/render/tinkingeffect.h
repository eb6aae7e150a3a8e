// TInkingEffect: the outline pass of a model's drawn look. It never draws the mesh: its Apply
// answers false and its Draw adds the mesh's silhouette edges, widened to the ink width in
// screen pixels, to the draw batch in the ink colour. Culling stays off on the device after it,
// until a later pass sets a cull mode. Model files carry it as the inking part of an effect
// message. Main thread only: all silhouettes share their scratch arrays.
#pragma once

#include <memory>

#include "core/render/teffect.h"

namespace LF50 {

class TInkingEffect : public T3dEffect {
public:
    LF50_CLASS_PROTOCOL

    // 3D defaults, black ink three pixels wide.
    static std::shared_ptr<TInkingEffect> Create();
    std::shared_ptr<TEffect> Clone() const override;
    // Makes material and colour the ink colour and the flag on (marked changed only when they
    // differ), sends the 3D states and turns culling off; false: the renderer calls Draw.
    bool Apply(TDx9RendererImpl& impl, TRendererData& data) override;
    // The silhouette of an indexed triangle list of TVertex3d vertices, drawn with identity world
    // and view and a pixel projection of the viewport; the matrices are put back afterwards.
    // Other layouts and primitive types draw nothing.
    void Draw(TRendererData& data, int32_t primitiveType, const TVertexArray& array, const uint16_t* indices,
              int32_t indexCount) override;

    const TColor& GetInkColor() const { return mInkColor; }
    void SetInkColor(const TColor& color) { Change(mInkColor, color); }
    float GetInkWidth() const { return mInkWidth; }
    void SetInkWidth(float width) { Change(mInkWidth, width); }

private:
    TInkingEffect();
    TInkingEffect(const TInkingEffect&) = default;

    TColor mInkColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mInkWidth = 3.0f;
};

} // namespace LF50
