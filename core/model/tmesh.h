// TMesh: the drawable geometry of one model part (a vertex array, 16-bit indices and a primitive
// type), and TMeshImpl, the plain indexed mesh built from a model-file mesh message.
//
// Meshes are built complete on the loader thread and are read-only afterwards; drawing runs on
// the main thread inside a renderer 3D block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tasset.h"
#include "core/foundation/tstring.h"
#include "core/render/tvertexarray.h"

namespace LfProtoBuf {
class Mesh;
} // namespace LfProtoBuf

namespace LF50 {

class TMesh : public TAsset {
public:
    LF50_CLASS_PROTOCOL

    // The mesh's name inside its container.
    const TString& GetName() const { return mName; }
    // Nothing to read: meshes are built whole. True once loaded.
    bool Process() override;

    // Draws every primitive through the renderer's current effect and world matrix.
    virtual void Draw() = 0;
    virtual const uint16_t* GetIndices() const = 0;
    virtual int32_t GetIndexCount() const = 0;
    // The vertices of one layout; null for the other.
    virtual TVertex3d* GetVertices3d() = 0;
    virtual TVertex2d* GetVertices2d() = 0;
    virtual int32_t GetVertexCount() const = 0;
    // The device's primitive type number (4 triangle list, 5 strip, 6 fan, ...).
    virtual int32_t GetPrimitiveType() const = 0;

protected:
    explicit TMesh(const TString& name);

private:
    TString mName;
};

class TMeshImpl : public TMesh {
public:
    // Takes the 3D vertices and gives every vertex whose normal is all zeros the normalised sum
    // of its triangles' face normals (triangle lists, strips and fans only).
    TMeshImpl(const TString& name, std::vector<TVertex3d> vertices, std::vector<uint16_t> indices,
              int32_t primitiveType);
    // Takes the coloured vertices as they are.
    TMeshImpl(const TString& name, std::vector<TVertex2d> vertices, std::vector<uint16_t> indices,
              int32_t primitiveType);

    // The mesh of the message, registered with the asset manager as baseName<name>. Null for a
    // message without vertices (silently), of a vertex type other than 1 or 2, with more vertices
    // than 16-bit indices reach or with an index past its vertices (logged).
    static std::shared_ptr<TMeshImpl> CreateFromMessage(const TString& baseName, const LfProtoBuf::Mesh& message);
    void WriteToMessage(LfProtoBuf::Mesh& message) const;

    void Draw() override;
    const uint16_t* GetIndices() const override { return mIndices.data(); }
    int32_t GetIndexCount() const override { return static_cast<int32_t>(mIndices.size()); }
    TVertex3d* GetVertices3d() override { return mVertices3d.empty() ? nullptr : mVertices3d.data(); }
    TVertex2d* GetVertices2d() override { return mVertices2d.empty() ? nullptr : mVertices2d.data(); }
    int32_t GetVertexCount() const override { return mVertexCount; }
    int32_t GetPrimitiveType() const override { return mPrimitiveType; }

private:
    void GenerateNormals();

    int32_t mPrimitiveType;
    std::vector<TVertex3d> mVertices3d;
    std::vector<TVertex2d> mVertices2d;
    std::vector<uint16_t> mIndices;
    int32_t mVertexCount;
};

// Draws indexed vertices of either layout through the renderer (made when needed); nothing
// without indices or vertices.
void DrawMeshVertices(int32_t primitiveType, TVertex3d* vertices3d, TVertex2d* vertices2d, int32_t vertexCount,
                      const uint16_t* indices, int32_t indexCount);

} // namespace LF50
