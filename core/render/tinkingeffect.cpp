// The inking pass: ink states, and the silhouette drawn in screen pixels.
#include "core/render/tinkingeffect.h"

#include <algorithm>

#include "core/render/tdx9displayhandler.h"
#include "core/render/trenderer.h"
#include "core/render/trendererdata.h"
#include "core/render/tsilhouette.h"
#include "platform/d3d9/d3d9.h"

namespace LF50 {

// Draws a mesh's outline in place of the mesh. Apply settles the inherited material, colour and
// lighting from the ink colour and sends them; Draw then computes the outline triangles and puts
// them in the shared draw cache under a pixel projection. What others have batched must go out
// under the old matrices and the outline under the new ones, so flushes and matrix changes in Draw
// are strictly ordered.
LF50_DEFINE_CLASS_ID(TInkingEffect)
LF50_DEFINE_DERIVED_CLASS(TInkingEffect, T3dEffect)

namespace {

constexpr int32_t kCullNone = 1;

} // namespace

TInkingEffect::TInkingEffect()
{
    SetAddress(1, 1);
    TEffect::SetDefaults();
    ConsumeDirty();
}

std::shared_ptr<TInkingEffect> TInkingEffect::Create()
{
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<TInkingEffect>(new TInkingEffect());
}

std::shared_ptr<TEffect> TInkingEffect::Clone() const
{
    return std::shared_ptr<TEffect>(new TInkingEffect(*this));
}

bool TInkingEffect::Apply(TDx9RendererImpl& impl, TRendererData& data)
{
    // SetInkColor does not touch the material, so a new ink colour reaches it only here, at the
    // next Apply.
    const TMaterial ink{mInkColor, mInkColor, mInkColor, mInkColor, 0.0f};
    if (!(GetMaterial() == ink)) {
        SetMaterial(ink);
        MarkDirty();
    }
    if (!(GetColor() == mInkColor)) {
        SetColor(mInkColor);
        MarkDirty();
    }
    if (!GetLighting()) {
        SetLighting(true);
        MarkDirty();
    }
    // Runs after the fields are settled, because it sends them, and before the cull call, which
    // must have the last word.
    T3dEffect::Apply(impl, data);
    // The outline strips face either way.
    impl.GetHandler().SetCullMode(kCullNone);
    return false;
}

void TInkingEffect::Draw(TRendererData& data, int32_t primitiveType, const TVertexArray& array, const uint16_t* indices,
                         int32_t indexCount)
{
    // The silhouette reads positions and normals of triangles.
    if (primitiveType != D3DPT_TRIANGLELIST || array.GetFormat() != TVertexArray::kFormat3d)
        return;
    TRenderer& renderer = *TRenderer::Instance();
    TSilhouette silhouette(mInkColor, mInkWidth);
    int32_t outlineCount = 0;
    TVertex2d* outline = silhouette.Compute(static_cast<const TVertex3d*>(array.GetVertices()), indices,
                                            array.GetCount(), indexCount, outlineCount);

    // Held by value, so the setters below cannot alter what is put back.
    const TMat4 world = renderer.GetWorldMatrix();
    const TMat4 view = renderer.GetViewMatrix();
    const TMat4 projection = renderer.GetProjectionMatrix();
    renderer.SetWorldMatrix(TMat4());
    renderer.SetViewMatrix(TMat4());
    // The projection is changed only after an explicit flush, here and at the end.
    data.mDrawCache->Flush();
    const TRect& viewport = renderer.GetDisplayHandler().GetViewport();
    TMat4 pixels;
    // For an 800x600 viewport x runs 0..800 and y 0..600 downwards; the minimum of 1 avoids an
    // empty range.
    pixels.SetOrtho(0.0f, static_cast<float>(std::max(viewport.GetWidth(), 1)),
                    static_cast<float>(std::max(viewport.GetHeight(), 1)), 0.0f, 0.0f, 1.0f);
    renderer.SetProjectionMatrix(pixels);
    if (outline != nullptr && outlineCount > 0)
        data.mDrawCache->Add(D3DPT_TRIANGLELIST, TVertexArray(TVertexArray::kFormatColor2d, outline, outlineCount));
    // Setting a matrix flushes first: the outline goes out with identity world and view.
    renderer.SetWorldMatrix(world);
    renderer.SetViewMatrix(view);
    data.mDrawCache->Flush();
    renderer.SetProjectionMatrix(projection);
}

} // namespace LF50
