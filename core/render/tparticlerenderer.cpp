/*
 * Turns live particle records into textured quads and sends them to the renderer in batches. Draw
 * sizes the shared buffers, sets texture and blend mode on the default 2D effect, then walks the
 * records once, with a separate path for animated textures. Each record becomes four corners,
 * written at the batch's end by AddQuad, and Flush issues the draw and starts the batch over. The
 * buffers are file-wide, so a batch has to be flushed before another one begins.
 */
#include "core/render/tparticlerenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/foundation/tasset.h"
#include "core/foundation/tcolor.h"
#include "core/foundation/tsettings.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/teffect.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "platform/d3d9/d3d9.h"

namespace LF50 {
namespace {

// Shared by every renderer; grown to the largest pool drawn, freed with the last renderer.
int32_t gLivingRenderers = 0;
std::vector<TVertex2d> gVertices;
// The index pattern depends only on a quad's place in the batch, so it is built once and reused by
// later draws.
std::vector<uint16_t> gIndices;

// Toward zero, and 0 for what no int32 holds (NaN, huge values from a spec).
int32_t Truncate(float value)
{
    // NaN fails both comparisons and ends as 0. The test has to come before the cast, because
    // casting a float outside the int32 range is undefined in C++.
    return (value > -2147483648.0f && value < 2147483648.0f) ? static_cast<int32_t>(value) : 0;
}

} // namespace

// In record order: position (0, 0), up (0, -1), scale 1, opaque white, frame 0. With y growing
// downward, that up vector leaves the quad unturned.
const float T2dParticleRenderer::kDefaults[kMemberFloats] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};

T2dParticleRenderer::T2dParticleRenderer()
    : mBrokenIndexedVerts(GetConfigValue(SettingKeys::kBrokenIndexedVerts, "").ToInt() != 0)
{
    ++gLivingRenderers;
}

T2dParticleRenderer::~T2dParticleRenderer()
{
    if (--gLivingRenderers == 0) {
        // Swapping with an empty vector gives the memory back, whereas clear() would keep the
        // capacity.
        std::vector<TVertex2d>().swap(gVertices);
        std::vector<uint16_t>().swap(gIndices);
    }
}

TString T2dParticleRenderer::GetInitScript() const
{
    // The order and sizes of these allocations must match kPosition to kFrame and kDefaults: 2 + 2
    // + 1 + 4 + 1 = 10 floats.
    return "pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\npColor = Allocate(4);\n"
           "pFrame = Allocate(1);\n";
}

void T2dParticleRenderer::SetTexture(const std::shared_ptr<TTexture>& texture)
{
    mTexture = texture;
    // Without a texture the quad size of the previous one stays.
    if (mTexture) {
        mQuadWidth = static_cast<float>(static_cast<uint32_t>(mTexture->GetWidth()));
        mQuadHeight = static_cast<float>(static_cast<uint32_t>(mTexture->GetHeight()));
    }
}

void T2dParticleRenderer::SetOption(const TString& key, const float* values, int32_t count)
{
    if (key == "blendmode" && count >= 1) {
        mBlendMode = Truncate(values[0]);
    }
}

void T2dParticleRenderer::BuildQuad(TVertex2d* vertices, const float* record, const TVec3& base, float alpha) const
{
    BuildCorners(vertices, record, base, alpha, mQuadWidth, mQuadHeight);
}

// Turns each corner by the up vector around the particle's centre. At scale 2 a 32x16 texture
// gives w = 64 and h = 32, so with up (0, -1) the quad runs from x - 32, y - 16 to x + 32, y + 16.
// With up (1, 0) the top left corner lands at x + h/2, y - w/2, a quarter turn clockwise. The up
// vector is not normalized, so its length scales the quad too.
void T2dParticleRenderer::BuildCorners(TVertex2d* vertices, const float* record, const TVec3& base, float alpha,
                                       float width, float height)
{
    const float w = record[kScale] * width;
    const float h = record[kScale] * height;
    const float x = base.x + record[kPosition];
    const float y = base.y + record[kPosition + 1];
    const float ux = record[kUp];
    const float uy = record[kUp + 1];
    TColor32 color = PackColor(TColor(record[kColor], record[kColor + 1], record[kColor + 2], record[kColor + 3]));
    // The product is cut, not rounded: an alpha byte of 255 at 0.5 gives 127. It fits the byte as
    // long as alpha stays within 0..1.
    color.SetAlpha(static_cast<uint8_t>(Truncate(static_cast<float>(color.GetAlpha()) * alpha)));
    static constexpr float kCorners[4][4] = {
        {-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        const float cx = kCorners[i][0];
        const float cy = kCorners[i][1];
        vertices[i] = {x - uy * w * cx - ux * h * cy,
                       y - uy * h * cy + ux * w * cx,
                       base.z,
                       color,
                       kCorners[i][2],
                       kCorners[i][3]};
    }
}

// Makes room for the whole pool before any quad is written. A capacity of 100 with four vertices
// per quad needs 400 vertices and 600 indices. The index list stops at kMaxQuadsPerDraw quads,
// since each batch starts again at vertex 0.
void T2dParticleRenderer::EnsureBuffers(int32_t capacity, int32_t perQuad)
{
    const size_t needed = static_cast<size_t>(capacity) * static_cast<size_t>(perQuad);
    if (gVertices.size() < needed) {
        gVertices.assign(needed, TVertex2d{});
    }
    const size_t quads = static_cast<size_t>(std::min(capacity, kMaxQuadsPerDraw));
    if (perQuad == 4 && gIndices.size() < quads * 6) {
        gIndices.resize(quads * 6);
        for (size_t i = 0; i < quads; ++i) {
            // Quad 1 gets 4, 5, 6, 5, 7, 6. The last possible quad, 16383, starts at 65532 and
            // ends at 65535, the largest 16-bit index.
            const auto first = static_cast<uint16_t>(4 * i);
            const uint16_t quad[6] = {first,
                                      uint16_t(first + 1),
                                      uint16_t(first + 2),
                                      uint16_t(first + 1),
                                      uint16_t(first + 3),
                                      uint16_t(first + 2)};
            std::copy_n(quad, 6, gIndices.begin() + static_cast<std::ptrdiff_t>(i * 6));
        }
    }
}

void T2dParticleRenderer::AddQuad(TBatch& batch, const float* record, const TVec3& base, float alpha) const
{
    if (batch.quads == kMaxQuadsPerDraw) {
        Flush(batch);
    }
    if (!mBrokenIndexedVerts) {
        // No bounds check here: EnsureBuffers sized the buffer by the pool's capacity, so the live
        // list must not hold more records than that.
        BuildCorners(&gVertices[static_cast<size_t>(batch.quads) * 4], record, base, alpha, batch.width, batch.height);
    } else {
        // Two triangles of the quad's corners, in the order of the indexed form.
        TVertex2d corners[4];
        BuildCorners(corners, record, base, alpha, batch.width, batch.height);
        TVertex2d* out = &gVertices[static_cast<size_t>(batch.quads) * 6];
        for (int corner : {0, 1, 2, 1, 3, 2}) {
            *out++ = corners[corner];
        }
    }
    ++batch.quads;
}

void T2dParticleRenderer::Flush(TBatch& batch) const
{
    // An empty batch costs no draw and is not counted, which lets DrawAnimated flush before its
    // first frame.
    if (batch.quads == 0) {
        return;
    }
    TRenderer* renderer = TRenderer::Instance();
    if (mBrokenIndexedVerts) {
        const TVertexArray array(TVertexArray::kFormatColor2d, gVertices.data(), batch.quads * 6);
        renderer->DrawVertices(D3DPT_TRIANGLELIST, array);
    } else {
        const TVertexArray array(TVertexArray::kFormatColor2d, gVertices.data(), batch.quads * 4);
        renderer->DrawIndexedVertices(D3DPT_TRIANGLELIST, array, gIndices.data(), batch.quads * 6);
    }
    batch.quads = 0;
    ++mLastDrawCalls;
}

void T2dParticleRenderer::Draw(const TVec3& offset, float alpha, const TRecordList& live, int32_t capacity)
{
    if (capacity <= 0) {
        return;
    }
    const std::shared_ptr<TEffect> effect = TRenderer::Instance()->GetDefault2dEffect();
    auto* basic = dynamic_cast<TBasicEffect*>(effect.get());
    if (basic == nullptr) {
        return;
    }
    mLastDrawCalls = 0;
    EnsureBuffers(capacity, mBrokenIndexedVerts ? 6 : 4);
    basic->SetTexture(mTexture);
    basic->SetBlendMode(mBlendMode);
    if (std::dynamic_pointer_cast<TAnimatedTexture>(mTexture)) {
        DrawAnimated(offset, alpha, live);
    } else {
        DrawPlain(offset, alpha, live);
    }
    // The default effect is shared with other 2D drawing, so this renderer's blend mode must not
    // stay on it.
    basic->SetBlendMode(0);
}

void T2dParticleRenderer::DrawPlain(const TVec3& offset, float alpha, const TRecordList& live) const
{
    // Direct3D 9 puts pixel centres on whole coordinates, so half a pixel is taken off to line
    // texels up with pixels.
    const TVec3 base(offset.x - 0.5f, offset.y - 0.5f, offset.z);
    TBatch batch{0, mQuadWidth, mQuadHeight};
    for (const float* record : live) {
        AddQuad(batch, record, base, alpha);
    }
    Flush(batch);
}

void T2dParticleRenderer::DrawAnimated(const TVec3& offset, float alpha, const TRecordList& live) const
{
    const auto texture = std::static_pointer_cast<TAnimatedTexture>(mTexture);
    if (texture->GetLoadState() == kAssetNotLoaded) {
        texture->QueueLoad(true);
    }
    // Frame 0 is the reference: the other frames are shifted so that their registration point
    // falls where frame 0's does.
    const TRect rect0 = texture->GetFrameRect(0);
    const float width0 = static_cast<float>(rect0.GetWidth());
    const float height0 = static_cast<float>(rect0.GetHeight());
    const TPoint registration0 = texture->GetFrameRegistration(0);

    TBatch batch{0, mQuadWidth, mQuadHeight};
    bool started = false;
    int32_t last = -1;
    float dx = 0.0f;
    float dy = 0.0f;
    for (const float* record : live) {
        const int32_t frame = Truncate(record[kFrame]);
        // The started flag is needed because a first record with frame -1 would otherwise equal
        // the initial value of last and skip the setup.
        if (!started || frame != last) {
            started = true;
            last = frame;
            // The waiting quads belong to the previous frame and must be drawn before SetFrame
            // changes the texture.
            Flush(batch);
            // Outside the frames the current frame stays, and so does frame 0's registration.
            TPoint registration = registration0;
            if (frame >= -1 && frame < texture->GetFrameCount()) {
                texture->SetFrame(frame);
                if (frame >= 0) {
                    registration = texture->GetFrameRegistration(frame);
                }
            }
            dx = static_cast<float>(registration0.x - registration.x);
            dy = static_cast<float>(registration0.y - registration.y);
            // Read after SetFrame, so that a size that differs between frames is picked up.
            batch.width = static_cast<float>(static_cast<uint32_t>(texture->GetWidth()));
            batch.height = static_cast<float>(static_cast<uint32_t>(texture->GetHeight()));
        }
        const float s = record[kScale];
        // Quads are built around their centre, so a change of size has to be offset as well as a
        // change of registration. If frame 0 is 32 wide with registration x 16 and this frame is
        // 40 wide with 20, dx is -4 and the size term +4, so the centre stays put.
        const TVec3 base(offset.x - 0.5f + s * dx + s * (batch.width - width0) * 0.5f,
                         offset.y - 0.5f + s * dy + s * (batch.height - height0) * 0.5f, offset.z);
        AddQuad(batch, record, base, alpha);
    }
    Flush(batch);
}

} // namespace LF50
