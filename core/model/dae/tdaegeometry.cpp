// The geometry library: every primitive element of a "mesh" becomes its own plain mesh, whose
// vertices are shared by the corners that repeat the same indices.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/foundation/tcolor.h"
#include "core/foundation/tlog.h"
#include "core/model/dae/tdaereader.h"
#include "core/model/dae/tdaexml.h"
#include "core/model/tmesh.h"

namespace LF50 {

namespace {

// The chosen value travels through ReadPrimitives and BuildMesh into TMeshImpl unchanged, so these
// numbers cannot be altered here alone.
constexpr int kTriangleList = 4;
constexpr int kTriangleStrip = 5;
constexpr int kTriangleFan = 6;
constexpr int kLineList = 2;
constexpr int kLineStrip = 3;

// 16-bit indices reach this many vertices.
constexpr size_t kMaxVertices = 65536;
// A list element pads its indices to the count it declares; a count far beyond any real mesh is
// refused rather than padded.
constexpr long long kMaxListIndices = 1 << 24;

// The key of an absent input.
constexpr int kAbsent = INT_MIN;

// Offsets of inputs stay below this, far beyond any real vertex layout.
constexpr int kMaxInputOffset = 1 << 16;

} // namespace

bool TDaeReader::ReadGeometries()
{
    bool ok = true;
    DaeForEachChild(DaeChild(mRoot, "library_geometries"), "geometry",
                    [&](const TiXmlElement* geometry) { ok &= ReadGeometry(geometry); });
    return ok;
}

bool TDaeReader::ReadGeometry(const TiXmlElement* geometry)
{
    const TString id = DaeAttribute(geometry, "id");
    bool ok = true;
    DaeForEachChild(geometry, "mesh", [&](const TiXmlElement* mesh) { ok &= ReadMesh(id, mesh); });
    return NoteFailure(ok, "geometry", id);
}

bool TDaeReader::ReadMesh(const TString& geometryId, const TiXmlElement* mesh)
{
    bool ok = true;
    // Sources have to be read before the vertices and primitives, whose inputs are resolved
    // against mSources.
    DaeForEachChild(mesh, "source", [&](const TiXmlElement* source) { ok &= mSources.ReadSource(source); });
    const TDaeAccessor<float>* positions = ReadVertices(mesh);
    // Meshes are built in the order of this table, not of the document: a "lines" element written
    // before "triangles" still ends up after it in mMeshes. Elements of other kinds, such as
    // "polylist", are passed over without a fault.
    static constexpr std::pair<const char*, int> kElements[] = {{"triangles", kTriangleList},
                                                                {"trifans", kTriangleFan},
                                                                {"tristrips", kTriangleStrip},
                                                                {"lines", kLineList},
                                                                {"linestrips", kLineStrip}};
    for (const auto& element : kElements) {
        const int primitiveType = element.second;
        DaeForEachChild(mesh, element.first, [&](const TiXmlElement* primitives) {
            ok &= ReadPrimitives(geometryId, positions, primitives, primitiveType);
        });
    }
    return ok;
}

// The last POSITION input found wins. Null when there is none, which makes each primitive element
// of the mesh fail in ReadPrimitives.
const TDaeAccessor<float>* TDaeReader::ReadVertices(const TiXmlElement* mesh) const
{
    const TDaeAccessor<float>* positions = nullptr;
    DaeForEachChild(mesh, "vertices", [&](const TiXmlElement* vertices) {
        DaeForEachChild(vertices, "input", [&](const TiXmlElement* input) {
            if (DaeAttribute(input, "semantic") == "POSITION")
                positions = mSources.FindFloatAccessor(input);
        });
    });
    return positions;
}

bool TDaeReader::ReadPrimitiveInputs(const TiXmlElement* primitives, TPrimitiveInputs& inputs) const
{
    // Inputs that share an offset share their index, so a COLLADA vertex holds one index for each
    // offset up to the highest, whether its input is read or not.
    bool ok = true;
    DaeForEachChild(primitives, "input", [&](const TiXmlElement* input) {
        const TString semantic = DaeAttribute(input, "semantic");
        const int offset = DaeIntAttribute(input, "offset", 0);
        const int set = DaeIntAttribute(input, "set", 0);
        // The upper bound also keeps the stride at 65536 or less, so the product of count, stride
        // and corners in ReadPrimitives fits a long long.
        if (offset < 0 || offset >= kMaxInputOffset) {
            ok = false;
            return;
        }
        // Inputs at offsets 0, 1 and 2 give a stride of 3; if two of them share offset 1 and none
        // is higher, the stride is 2.
        inputs.mStride = std::max(inputs.mStride, offset + 1);
        if (semantic == "VERTEX") {
            inputs.mPositionOffset = offset;
        } else if (semantic == "TEXCOORD") {
            if (set >= 0) {
                // Sets may come in any order. A lone set 2 makes three entries, the first two
                // without an accessor, and BuildMesh skips those when it picks a set.
                if (inputs.mTexCoords.size() <= static_cast<size_t>(set))
                    inputs.mTexCoords.resize(static_cast<size_t>(set) + 1);
                inputs.mTexCoords[static_cast<size_t>(set)] = {mSources.FindFloatAccessor(input), offset};
            }
        } else if ((semantic == "NORMAL" || semantic == "COLOR") && set <= 0) {
            // Higher sets are not read.
            (semantic == "NORMAL" ? inputs.mNormal : inputs.mColor) = {mSources.FindFloatAccessor(input), offset};
        }
    });
    // Without a VERTEX input there is no position index to read, so the element is refused.
    return ok && inputs.mPositionOffset >= 0;
}

bool TDaeReader::ReadPrimitives(const TString& geometryId, const TDaeAccessor<float>* positions,
                                const TiXmlElement* primitives, int primitiveType)
{
    const TString material = DaeAttribute(primitives, "material");
    TPrimitiveInputs inputs;
    if (!ReadPrimitiveInputs(primitives, inputs) || positions == nullptr || DaeChild(primitives, "p") == nullptr)
        return false;

    if (primitiveType == kTriangleList || primitiveType == kLineList) {
        const long long count = DaeIntAttribute(primitives, "count", 0);
        // 12 triangles with a stride of 3 need 12 * 3 * 3 = 108 indices. A missing, zero or
        // negative count ends as a fault just below.
        const long long expected = count * inputs.mStride * (primitiveType == kTriangleList ? 3 : 2);
        if (expected <= 0)
            return false;
        if (expected > kMaxListIndices) {
            LogLine(TString::Printf("[TDaeReader::ReadPrimitives] %s: %lld indices is too many.", geometryId.CStr(),
                                    expected));
            return false;
        }
        std::vector<int> indices = DaeReadInts(DaeText(DaeChild(primitives, "p")));
        // Missing indices become 0 and surplus ones are cut off, so BuildMesh sees exactly the
        // declared number of corners.
        indices.resize(static_cast<size_t>(expected));
        return BuildMesh(geometryId, material, *positions, inputs, indices, primitiveType);
    }

    // Each "p" of a strip or fan element is one whole strip or fan.
    bool ok = true;
    DaeForEachChild(primitives, "p", [&](const TiXmlElement* p) {
        const std::vector<int> indices = DaeReadInts(DaeText(p));
        // Too short for even one vertex. The fault is noted, but the other strips or fans of the
        // element are still built, each as its own mesh.
        if (indices.size() < static_cast<size_t>(inputs.mStride)) {
            ok = false;
            return;
        }
        ok &= BuildMesh(geometryId, material, *positions, inputs, indices, primitiveType);
    });
    return ok;
}

bool TDaeReader::BuildMesh(const TString& geometryId, const TString& material, const TDaeAccessor<float>& positions,
                           const TPrimitiveInputs& inputs, const std::vector<int>& indices, int primitiveType)
{
    // A normal wins over a colour; the first set of texture coordinates that was found is used.
    const TInput noInput;
    const TInput& normal = inputs.mNormal;
    const TInput& color = normal.mAccessor != nullptr ? noInput : inputs.mColor;
    const TInput* texCoord = &noInput;
    for (const TInput& candidate : inputs.mTexCoords) {
        if (candidate.mAccessor != nullptr) {
            texCoord = &candidate;
            break;
        }
    }
    const bool coloured = color.mAccessor != nullptr;
    // Normal and colour never occur together in a mesh, so one slot of the vertex key serves both.
    const TInput& second = coloured ? color : normal;

    // Maps the index triple of position, normal or colour, and texture coordinate to the vertex
    // made for it. Its size always equals the number of vertices built so far.
    std::map<std::array<int, 3>, uint16_t> keys;
    std::map<int, std::vector<int>> positionMap;
    std::vector<TVertex3d> vertices3d;
    std::vector<TVertex2d> vertices2d;
    std::vector<uint16_t> meshIndices;
    const size_t stride = static_cast<size_t>(inputs.mStride);
    // The division drops an incomplete last vertex: 10 indices with a stride of 3 give 3 vertices.
    const size_t vertexCount = indices.size() / stride;
    meshIndices.reserve(vertexCount);
    // An absent input gives the same key part for every corner, so it never splits a vertex.
    // Offsets are below the stride, which keeps the lookup inside the indices.
    const auto indexOf = [&](size_t base, const TInput& input) {
        return input.mAccessor != nullptr ? indices[base + static_cast<size_t>(input.mOffset)] : kAbsent;
    };
    for (size_t j = 0; j < vertexCount; ++j) {
        const size_t base = j * stride;
        const int position = indices[base + static_cast<size_t>(inputs.mPositionOffset)];
        const std::array<int, 3> key = {position, indexOf(base, second), indexOf(base, *texCoord)};
        // The size is taken before the insertion, so a new vertex gets the next free index. A
        // known triple keeps its old index and adds no vertex.
        auto [it, isNew] = keys.try_emplace(key, static_cast<uint16_t>(keys.size()));
        if (isNew) {
            // The 65536th vertex has index 65535, the last that fits 16 bits; one more would wrap
            // to 0. Nothing has been registered yet, so the unfinished mesh simply goes away.
            if (keys.size() > kMaxVertices) {
                LogLine(TString::Printf("[TDaeReader::BuildMesh] %s: more than %zu vertices.", geometryId.CStr(),
                                        kMaxVertices));
                return false;
            }
            // One position can yield several vertices: a cube corner used with three normals gives
            // three. The map keeps them all under the document's position index.
            positionMap[position].push_back(it->second);
            const float x = mUnitScale * positions.Value(position, 0);
            const float y = mUnitScale * positions.Value(position, 1);
            const float z = mUnitScale * positions.Value(position, 2);
            float u = 0.0f;
            float v = 0.0f;
            if (texCoord->mAccessor != nullptr) {
                u = texCoord->mAccessor->Value(key[2], 0);
                // V is flipped, so 0.25 becomes 0.75. Coordinates with a single component get a V
                // of 0.
                v = texCoord->mAccessor->mComponents.size() >= 2 ? 1.0f - texCoord->mAccessor->Value(key[2], 1) : 0.0f;
            }
            if (coloured) {
                // Alpha is fixed at 1; a fourth colour component in the source is not used.
                const TColor rgba(color.mAccessor->Value(key[1], 0), color.mAccessor->Value(key[1], 1),
                                  color.mAccessor->Value(key[1], 2), 1.0f);
                vertices2d.push_back({x, y, z, PackColor(rgba), u, v});
            } else {
                const TDaeAccessor<float>* n = normal.mAccessor;
                vertices3d.push_back({x, y, z, n != nullptr ? n->Value(key[1], 0) : 0.0f,
                                      n != nullptr ? n->Value(key[1], 1) : 0.0f,
                                      n != nullptr ? n->Value(key[1], 2) : 0.0f, u, v});
            }
        }
        // Runs for repeated corners too: two triangles sharing an edge may give the indices 0, 1,
        // 2, 0, 2, 3 over only four vertices.
        meshIndices.push_back(it->second);
    }

    std::shared_ptr<TMeshImpl> mesh = coloured
        ? std::make_shared<TMeshImpl>(geometryId, std::move(vertices2d), std::move(meshIndices), primitiveType)
        : std::make_shared<TMeshImpl>(geometryId, std::move(vertices3d), std::move(meshIndices), primitiveType);
    // Keyed by the mesh's address, which stays valid because the lists filled below share
    // ownership of the mesh.
    mVertexMaps[mesh.get()] = std::move(positionMap);
    RegisterUnique(geometryId, mesh);
    mGeometryEntries[geometryId].push_back({mesh, material, {}, {}});
    mMeshes.push_back(mesh);
    return true;
}

} // namespace LF50
