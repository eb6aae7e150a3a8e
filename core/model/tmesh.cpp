// Plain meshes: building from and writing to messages, normal generation and drawing.
#include "core/model/tmesh.h"

#include <cmath>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tvector.h"
#include "core/model/tmessageconversions.h"
#include "core/proto/mesh.pb.h"
#include "core/render/trenderer.h"
#include "platform/d3d9/d3d9.h"

namespace LF50 {

// Turns mesh messages into drawable indexed meshes, writes them back and hands their geometry to
// the renderer. CreateFromMessage checks the message, chooses one of two vertex layouts and moves
// the arrays into the matching constructor; the 3D one also fills in missing normals before the
// mesh is registered. A mesh holds vertices in at most one layout, and drawing and writing tell
// which by the vector that is not empty. The drawing itself is a free function, so it can serve
// vertex arrays that do not belong to a TMeshImpl.
LF50_DEFINE_CLASS_ID(TMesh)
LF50_DEFINE_DERIVED_CLASS(TMesh, TAsset)

namespace {

// What 16-bit indices reach.
constexpr int kMaxVertices = 65536;

TVec3 PositionOf(const TVertex3d& v)
{
    return {v.x, v.y, v.z};
}

// An all-zero normal stands for "not given". The comparison is exact: a tiny normal such as (0, 0,
// 0.001) counts as given and is kept as it is.
bool HasNormal(const TVertex3d& v)
{
    return v.nx != 0.0f || v.ny != 0.0f || v.nz != 0.0f;
}

} // namespace

// The state becomes loaded here, before a derived constructor has filled its arrays. A mesh must
// therefore not be shared until its construction is complete; CreateFromMessage registers it only
// afterwards.
TMesh::TMesh(const TString& name) : mName(name)
{
    SetLoadState(kAssetLoaded);
}

bool TMesh::Process()
{
    return GetLoadState() == kAssetLoaded;
}

// The count is read from the member because the parameter has been moved from by then. This works
// since mVertexCount is declared after mVertices3d; members are initialised in the order of
// declaration, not in the order listed here.
TMeshImpl::TMeshImpl(const TString& name, std::vector<TVertex3d> vertices, std::vector<uint16_t> indices,
                     int32_t primitiveType)
    : TMesh(name),
      mPrimitiveType(primitiveType),
      mVertices3d(std::move(vertices)),
      mIndices(std::move(indices)),
      mVertexCount(static_cast<int32_t>(mVertices3d.size()))
{
    GenerateNormals();
}

// This layout has no normals, so nothing is generated. mVertices3d stays empty, and that is what
// makes Draw and WriteToMessage choose the coloured vertices.
TMeshImpl::TMeshImpl(const TString& name, std::vector<TVertex2d> vertices, std::vector<uint16_t> indices,
                     int32_t primitiveType)
    : TMesh(name),
      mPrimitiveType(primitiveType),
      mVertices2d(std::move(vertices)),
      mIndices(std::move(indices)),
      mVertexCount(static_cast<int32_t>(mVertices2d.size()))
{
}

// Works in two passes: the first adds each triangle's face normal to those of its corners that
// lack a normal, the second scales the sums to length one. Needs vertices, indices and primitive
// type to be in place.
void TMeshImpl::GenerateNormals()
{
    // Points and lines have no faces to take a normal from, so their zero normals stay.
    if (mPrimitiveType != D3DPT_TRIANGLELIST && mPrimitiveType != D3DPT_TRIANGLESTRIP &&
        mPrimitiveType != D3DPT_TRIANGLEFAN)
        return;
    // Recorded before any sum is formed: after the first triangle a summed normal is no longer
    // zero, and HasNormal would take it for a given one.
    std::vector<bool> given(mVertices3d.size());
    bool allGiven = true;
    for (size_t v = 0; v < mVertices3d.size(); ++v) {
        given[v] = HasNormal(mVertices3d[v]);
        allGiven = allGiven && given[v];
    }
    if (allGiven)
        return;

    // Strips keep the listed winding of every triangle; face normals stay unnormalised, so
    // larger triangles weigh more.
    const size_t count = mIndices.size();
    // A list uses three new indices per triangle, a strip or fan one. Six indices make two
    // triangles as a list (i = 0 and 3) and four as a strip (i = 0 to 3).
    const size_t step = mPrimitiveType == D3DPT_TRIANGLELIST ? 3 : 1;
    // Written as i + 2 < count because count - 2 would wrap around for fewer than two indices.
    // Left-over indices are ignored: a list of seven stops after i = 3.
    for (size_t i = 0; i + 2 < count; i += step) {
        // Every fan triangle shares the first index: five indices give the positions (0, 1, 2),
        // (0, 2, 3) and (0, 3, 4).
        const size_t first = mPrimitiveType == D3DPT_TRIANGLEFAN ? 0 : i;
        const uint16_t corners[3] = {mIndices[first], mIndices[i + 1], mIndices[i + 2]};
        // The constructor is public and does not check its indices, so a triangle that reaches
        // past the vertices is skipped here instead of being read out of bounds.
        if (corners[0] >= mVertices3d.size() || corners[1] >= mVertices3d.size() || corners[2] >= mVertices3d.size())
            continue;
        const TVec3 p0 = PositionOf(mVertices3d[corners[0]]);
        // The cross product is twice the triangle's area in length: edges (1, 0, 0) and (0, 1, 0)
        // give (0, 0, 1), edges twice as long give (0, 0, 4). A triangle without area adds
        // nothing.
        const TVec3 face = Cross(PositionOf(mVertices3d[corners[1]]) - p0, PositionOf(mVertices3d[corners[2]]) - p0);
        for (uint16_t corner : corners) {
            if (given[corner])
                continue;
            // Sums go by index, not by position, so two vertices at the same place with different
            // indices keep separate normals and the edge between them stays hard.
            TVertex3d& v = mVertices3d[corner];
            v.nx += face.x;
            v.ny += face.y;
            v.nz += face.z;
        }
    }
    for (size_t v = 0; v < mVertices3d.size(); ++v) {
        TVertex3d& vertex = mVertices3d[v];
        const float length = std::sqrt(vertex.nx * vertex.nx + vertex.ny * vertex.ny + vertex.nz * vertex.nz);
        // Given normals are not rescaled. A zero length means a vertex without triangles or one
        // whose faces cancel out; it keeps its zero normal, as dividing would give NaN.
        if (given[v] || length == 0.0f)
            continue;
        vertex.nx /= length;
        vertex.ny /= length;
        vertex.nz /= length;
    }
}

std::shared_ptr<TMeshImpl> TMeshImpl::CreateFromMessage(const TString& baseName, const LfProtoBuf::Mesh& message)
{
    const TString name(message.name().data(), message.name().size());
    const int32_t primitiveType = PrimitiveTypeFromMessage(message.primitive_type());
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<size_t>(message.indices_size()));
    for (uint32_t index : message.indices())
        indices.push_back(static_cast<uint16_t>(index));
    const int vertexCount = message.vertices_size();
    // Tested before the vertex type, so an empty mesh is passed over without a log line whatever
    // its type.
    if (vertexCount == 0)
        return nullptr;

    const int vertexType = message.vertex_type();
    if (vertexType != LfProtoBuf::Mesh::POSITION_NORMAL_UV && vertexType != LfProtoBuf::Mesh::POSITION_COLOR_UV) {
        LogLine(TString::Printf("TMeshImpl : Attempt to create a mesh with unknown vertex type %d", vertexType));
        return nullptr;
    }
    // Exactly 65536 vertices are still accepted, as the highest index is then 65535.
    if (vertexCount > kMaxVertices) {
        LogLine(TString::Printf("[TMeshImpl::CreateFromMessage] Mesh %s has %d vertices, more than 16-bit indices "
                                "reach; not built.",
                                name.CStr(), vertexCount));
        return nullptr;
    }
    for (uint16_t index : indices) {
        if (index >= vertexCount) {
            LogLine(TString::Printf("[TMeshImpl::CreateFromMessage] Mesh %s has index %u past its %d vertices; "
                                    "not built.",
                                    name.CStr(), static_cast<unsigned>(index), vertexCount));
            return nullptr;
        }
    }

    std::shared_ptr<TMeshImpl> mesh;
    if (vertexType == LfProtoBuf::Mesh::POSITION_NORMAL_UV) {
        std::vector<TVertex3d> vertices;
        vertices.reserve(static_cast<size_t>(vertexCount));
        for (const LfProtoBuf::Vertex& source : message.vertices()) {
            const TVec3 position = Vec3FromMessage(source.position());
            // A zero normal is passed on as it is; the constructor computes one from the
            // triangles.
            const TVec3 normal = Vec3FromMessage(source.normal());
            const TVec2 uv = Vec2FromMessage(source.uv());
            vertices.push_back({position.x, position.y, position.z, normal.x, normal.y, normal.z, uv.x, uv.y});
        }
        mesh = std::make_shared<TMeshImpl>(name, std::move(vertices), std::move(indices), primitiveType);
    } else {
        std::vector<TVertex2d> vertices;
        vertices.reserve(static_cast<size_t>(vertexCount));
        for (const LfProtoBuf::Vertex& source : message.vertices()) {
            const TVec3 position = Vec3FromMessage(source.position());
            const TVec2 uv = Vec2FromMessage(source.uv());
            vertices.push_back(
                {position.x, position.y, position.z, TColor32(PackedColorFromMessage(source.color())), uv.x, uv.y});
        }
        mesh = std::make_shared<TMeshImpl>(name, std::move(vertices), std::move(indices), primitiveType);
    }
    // Done last, so that only a finished mesh can be found by name. Without an asset manager the
    // mesh is still returned, just not registered.
    if (TAssetManager* assets = GetAssetManager())
        assets->AddAsset(baseName + "<" + name + ">", false, mesh);
    return mesh;
}

// Adds to the message's index and vertex lists without clearing them, so the message should come
// in empty. Generated normals are written like given ones and are therefore kept, not computed
// anew, when the message is read again.
void TMeshImpl::WriteToMessage(LfProtoBuf::Mesh& message) const
{
    message.set_name(GetName().CStr());
    message.set_primitive_type(PrimitiveTypeToMessage(mPrimitiveType));
    for (uint16_t index : mIndices)
        message.add_indices(index);
    for (const TVertex3d& v : mVertices3d) {
        LfProtoBuf::Vertex& target = *message.add_vertices();
        Vec3ToMessage({v.x, v.y, v.z}, *target.mutable_position());
        Vec3ToMessage({v.nx, v.ny, v.nz}, *target.mutable_normal());
        Vec2ToMessage({v.u, v.v}, *target.mutable_uv());
    }
    for (const TVertex2d& v : mVertices2d) {
        LfProtoBuf::Vertex& target = *message.add_vertices();
        Vec3ToMessage({v.x, v.y, v.z}, *target.mutable_position());
        PackedColorToMessage(v.color.GetValue(), *target.mutable_color());
        Vec2ToMessage({v.u, v.v}, *target.mutable_uv());
    }
    // A mesh without any vertices is marked as the layout with normals.
    message.set_vertex_type(mVertices3d.empty() && !mVertices2d.empty() ? LfProtoBuf::Mesh::POSITION_COLOR_UV
                                                                        : LfProtoBuf::Mesh::POSITION_NORMAL_UV);
}

void TMeshImpl::Draw()
{
    DrawMeshVertices(mPrimitiveType, GetVertices3d(), GetVertices2d(), mVertexCount, mIndices.data(), GetIndexCount());
}

void DrawMeshVertices(int32_t primitiveType, TVertex3d* vertices3d, TVertex2d* vertices2d, int32_t vertexCount,
                      const uint16_t* indices, int32_t indexCount)
{
    // Without indices the renderer would take the vertices as a plain list.
    if (indexCount <= 0 || vertexCount <= 0)
        return;
    // The 3D array decides when it is present; vertices2d is used only when vertices3d is null and
    // must then hold vertexCount entries. The array object is given the caller's pointer, so the
    // vertices must stay alive through the draw call.
    const TVertexArray array = vertices3d != nullptr
        ? TVertexArray(TVertexArray::kFormat3d, vertices3d, vertexCount)
        : TVertexArray(TVertexArray::kFormatColor3d, vertices2d, vertexCount);
    TRenderer::Instance()->DrawIndexedVertices(primitiveType, array, indices, indexCount);
}

} // namespace LF50
