// Silhouette edges of a mesh and their screen-space quads.
#include "core/render/tsilhouette.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/foundation/tlog.h"
#include "core/render/tdx9displayhandler.h"
#include "core/render/trenderer.h"

namespace LF50 {

namespace {

constexpr size_t kFirstOutlineSize = 50;
constexpr int32_t kVerticesPerLine = 6;
// The largest output the int32 counts can describe with room for the growth factor.
constexpr int64_t kMaxOutline = std::numeric_limits<int32_t>::max() / 2;

std::vector<float> gFacing;
std::vector<TVertex2d> gOutline;

TVec3 PositionOf(const TVertex3d& v)
{
    return {v.x, v.y, v.z};
}

} // namespace

TSilhouette::TSilhouette(const TColor& color, float lineWidth) : mLineWidth(lineWidth), mColor(PackColor(color))
{
    const TRenderer* renderer = TRenderer::Instance();
    TMat4 worldView;
    TMat4::Multiply(renderer->GetWorldMatrix(), renderer->GetViewMatrix(), worldView);
    TMat4::Multiply(worldView, renderer->GetProjectionMatrix(), mTransform);
}

void TSilhouette::FreeScratchArrays()
{
    std::vector<float>().swap(gFacing);
    std::vector<TVertex2d>().swap(gOutline);
}

size_t TSilhouette::GetFacingCapacity()
{
    return gFacing.size();
}

size_t TSilhouette::GetOutlineCapacity()
{
    return gOutline.size();
}

TVertex2d* TSilhouette::Compute(const TVertex3d* vertices, const uint16_t* indices, int32_t vertexCount,
                                int32_t indexCount, int32_t& outCount)
{
    outCount = 0;
    if (vertices == nullptr || vertexCount <= 0)
        return nullptr;
    const int64_t cornerCount = indices != nullptr ? indexCount : vertexCount;
    // Every triangle can give one line.
    if (indexCount < 0 || cornerCount / 3 * kVerticesPerLine > kMaxOutline) {
        LogLine(TString::Printf("[TSilhouette::Compute] %d vertices, %d indices: too many for the outline arrays",
                                vertexCount, indexCount));
        return nullptr;
    }
    if (indices != nullptr) {
        for (int32_t i = 0; i < indexCount; ++i)
            if (indices[i] >= vertexCount) {
                LogLine(TString::Printf("[TSilhouette::Compute] index %d names vertex %d of %d", i, indices[i],
                                        vertexCount));
                return nullptr;
            }
    }
    const auto facingSize = static_cast<size_t>(static_cast<int64_t>(vertexCount) * 3 / 2);
    if (gFacing.size() < facingSize)
        gFacing.resize(facingSize);

    TRenderer* renderer = TRenderer::Instance();
    TMat4 worldView;
    TMat4::Multiply(renderer->GetWorldMatrix(), renderer->GetViewMatrix(), worldView);
    TMat4 inverse;
    worldView.Inverse(inverse);
    // The eye in model space as a homogeneous point: the view's origin under a perspective
    // projection; under an orthographic one (whose w does not follow z) every ray of sight runs
    // along the view's z, from a point at infinity. Taken as the origin there, an eye beside a
    // model far off the view's axis would see its front faces turn away in lines across it.
    const TMat4& projection = renderer->GetProjectionMatrix();
    const bool orthographic = projection.m[3] == 0.0f && projection.m[7] == 0.0f && projection.m[11] == 0.0f;
    const TVec4 eye = inverse.Transform(orthographic ? TVec4(0.0f, 0.0f, -1.0f, 0.0f) : TVec4(0.0f, 0.0f, 0.0f, 1.0f));
    const TVec3 eyePoint(eye.x, eye.y, eye.z);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const TVertex3d& v = vertices[i];
        const TVec3 toVertex = PositionOf(v) * eye.w - eyePoint;
        const float distance = toVertex.Length();
        // A vertex at the eye faces neither way.
        gFacing[i] = distance > 0.0f ? Dot(TVec3(v.nx, v.ny, v.nz), toVertex) / distance : 0.0f;
    }

    const TRect& viewport = renderer->GetDisplayHandler().GetViewport();
    const auto viewportWidth = static_cast<float>(viewport.GetWidth());
    const auto viewportHeight = static_cast<float>(viewport.GetHeight());
    int32_t written = 0;
    for (int64_t corner = 0; corner + 2 < cornerCount; corner += 3) {
        int32_t triangle[3];
        for (int k = 0; k < 3; ++k)
            triangle[k] = indices != nullptr ? indices[corner + k] : static_cast<int32_t>(corner + k);
        TVec3 crossings[2];
        int found = 0;
        for (int k = 0; k < 3; ++k) {
            const int32_t from = triangle[k];
            const int32_t to = triangle[(k + 1) % 3];
            const float f0 = gFacing[from];
            const float f1 = gFacing[to];
            if ((f0 >= 0.0f) == (f1 >= 0.0f))
                continue;
            const float t = f0 / (f0 - f1);
            if (found < 2) {
                const TVec3 p0 = PositionOf(vertices[from]);
                const TVec3 p1 = PositionOf(vertices[to]);
                crossings[found] = p0 + (p1 - p0) * t;
            }
            ++found;
        }
        if (found != 2)
            continue;
        AddLine(crossings[0], crossings[1], written, viewportWidth, viewportHeight);
        written += kVerticesPerLine;
    }
    outCount = written;
    return written > 0 ? gOutline.data() : nullptr;
}

void TSilhouette::AddLine(const TVec3& a, const TVec3& b, int32_t at, float viewportWidth, float viewportHeight)
{
    const auto needed = static_cast<size_t>(at) + kVerticesPerLine;
    if (gOutline.size() < needed) {
        TVertex2d blank{0.0f, 0.0f, 0.0f, mColor, 0.0f, 0.0f};
        gOutline.resize(std::max(kFirstOutlineSize, needed + needed / 2), blank);
    }
    const auto toScreen = [&](const TVec3& p) {
        TVec4 clip = mTransform.Transform(TVec4(p, 1.0f));
        if (clip.w != 0.0f)
            clip /= clip.w;
        return TVec3((clip.x + 1.0f) * 0.5f * viewportWidth, (1.0f - clip.y) * 0.5f * viewportHeight, clip.z);
    };
    const TVec3 first = toScreen(a);
    const TVec3 second = toScreen(b);
    TVec2 direction(second.x - first.x, second.y - first.y);
    direction.Normalize();
    const TVec3 offset(direction.y * mLineWidth / 2.0f, -direction.x * mLineWidth / 2.0f, 0.0f);
    const TVec3 corners[kVerticesPerLine] = {first - offset,  first + offset,  second + offset,
                                             second + offset, second - offset, first - offset};
    // The array is shared: vertices left by a silhouette of another colour take this one's.
    for (int k = 0; k < kVerticesPerLine; ++k) {
        TVertex2d& out = gOutline[at + k];
        out.x = corners[k].x;
        out.y = corners[k].y;
        out.z = corners[k].z;
        out.color = mColor;
    }
}

} // namespace LF50
