// Plain meshes: normals made by walking the triangles, building from the model-file message
// (vertex layouts, refusals, registration) and the trip back into a message.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tvector.h"
#include "core/model/tmesh.h"
#include "core/proto/mesh.pb.h"
#include "core/render/teffect.h"
#include "tests/support/logsupport.h"
#include "tests/support/modelsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Builds TMeshImpl objects straight from vertex and index arrays or from protobuf messages, then
// checks the vertices, indices, log lines and pixels that come out. The message tests start from
// TriangleMessage, a valid three-vertex mesh, and change it before handing it to
// CreateFromMessage, so a different result can be put down to the change. Of GetVertices2d and
// GetVertices3d only the one for the mesh's layout is non-null, which is how the tests tell the
// coloured layout from the one with normals. The last test puts directly built meshes through the
// renderer and reads single pixels back.
constexpr int32_t kList = 4;
constexpr int32_t kStrip = 5;
constexpr int32_t kFan = 6;

// The default normal of (0, 0, 0) counts as missing, so the mesh fills it in from its triangles;
// any other normal passed here is kept, even one that is not of unit length.
TVertex3d At(float x, float y, float z, TVec3 normal = {0, 0, 0})
{
    return {x, y, z, normal.x, normal.y, normal.z, 0, 0};
}

void ExpectNormal(const TVertex3d& v, const TVec3& n)
{
    EXPECT_NEAR(v.nx, n.x, 1e-6f);
    EXPECT_NEAR(v.ny, n.y, 1e-6f);
    EXPECT_NEAR(v.nz, n.z, 1e-6f);
}

TEST(MeshTest, MissingNormalsComeFromTheTrianglesAsTheyAreListed)
{
    // Each component of (0, 1, 1) once normalised. In the bent pair, triangle (0, 1, 2) gives (0,
    // 0, 1) and (0, 3, 1) gives (0, 1, 0); vertices 0 and 1 belong to both and get the sum divided
    // by its length, √2.
    const float r = std::sqrt(0.5f);
    struct TCase {
        const char* mWhat;
        std::vector<TVertex3d> mVertices;
        std::vector<uint16_t> mIndices;
        int32_t mType;
        // One expected normal for each entry of mVertices, in the same order.
        std::vector<TVec3> mNormals;
    };
    // A triangle (a, b, c) adds the cross product of b - a and c - a to its three corners, and the
    // sum is normalised at the end. The cross product is not normalised first, which is what
    // weighs by area: in the fan, (0, 0, 1) and (2, 0, 0) add up to (2, 0, 1), of length √5. A sum
    // of zero stays zero instead of being divided by its length.
    const std::vector<TCase> cases = {
        {"list", {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)}, {0, 1, 2}, kList, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
        {"a given normal is kept as it is",
         {At(0, 0, 0, {0, 0, 5}), At(1, 0, 0), At(0, 1, 0)},
         {0, 1, 2},
         kList,
         {{0, 0, 5}, {0, 0, 1}, {0, 0, 1}}},
        // The second triangle (1, 2, 3) is not flipped: it faces -z and cancels at the shared edge,
        // which then keeps (0, 0, 0).
        {"strip",
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(1, 1, 0)},
         {0, 1, 2, 3},
         kStrip,
         {{0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, -1}}},
        // Triangles (0, 1, 2) and (0, 2, 3); the second is twice as large and weighs twice as much
        // at vertices 0 and 2.
        {"fan, weighted by area",
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(0, 0, 2)},
         {0, 1, 2, 3},
         kFan,
         {{2 / std::sqrt(5.0f), 0, 1 / std::sqrt(5.0f)},
          {0, 0, 1},
          {2 / std::sqrt(5.0f), 0, 1 / std::sqrt(5.0f)},
          {1, 0, 0}}},
        {"lines keep their zeros",
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)},
         {0, 1, 2},
         2,
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"fewer than three indices", {At(0, 0, 0), At(1, 0, 0)}, {0, 1}, kList, {{0, 0, 0}, {0, 0, 0}}},
        {"a bent pair of a list",
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(0, 0, 1)},
         {0, 1, 2, 0, 3, 1},
         kList,
         {{0, r, r}, {0, r, r}, {0, 0, 1}, {0, 1, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mWhat);
        TMeshImpl mesh("m", c.mVertices, c.mIndices, c.mType);
        // Stops the test here on null, because the loop below indexes the returned array.
        ASSERT_NE(mesh.GetVertices3d(), nullptr);
        for (size_t v = 0; v < c.mNormals.size(); ++v)
            ExpectNormal(mesh.GetVertices3d()[v], c.mNormals[v]);
    }
}

// Leaves the normals, colours, vertex type and primitive type unset, so each test adds just what
// it is about. The UVs repeat x and y, which lets a test recognise a vertex by its texture
// coordinates too.
LfProtoBuf::Mesh TriangleMessage(const char* name)
{
    LfProtoBuf::Mesh message;
    message.set_name(name);
    const float corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (const auto& corner : corners) {
        LfProtoBuf::Vertex& vertex = *message.add_vertices();
        vertex.mutable_position()->set_x(corner[0]);
        vertex.mutable_position()->set_y(corner[1]);
        // Set although it is zero: a vector message needs all its components present to count as
        // complete.
        vertex.mutable_position()->set_z(0);
        vertex.mutable_uv()->set_x(corner[0]);
        vertex.mutable_uv()->set_y(corner[1]);
    }
    for (uint32_t index : {0u, 1u, 2u})
        message.add_indices(index);
    return message;
}

TEST(MeshTest, BuildsEitherLayoutAndRegistersUnderTheContainersName)
{
    // Declared before the meshes and so destroyed after them. It is not passed to
    // CreateFromMessage, yet the new mesh can be found through it.
    TAssetManager assets;
    LfProtoBuf::Mesh message = TriangleMessage("lid");
    message.set_primitive_type(LfProtoBuf::Mesh::TRIANGLE_STRIP);
    std::shared_ptr<TMeshImpl> mesh = TMeshImpl::CreateFromMessage("models/chest", message);
    ASSERT_NE(mesh, nullptr);
    // The key is the container's name followed by the mesh's own name in angle brackets.
    EXPECT_EQ(assets.FindAsset("models/chest<lid>"), mesh);
    EXPECT_STREQ(mesh->GetClassName(), "TMesh");
    EXPECT_EQ(mesh->GetLoadState(), kAssetLoaded);
    EXPECT_TRUE(mesh->Process());
    EXPECT_EQ(mesh->GetPrimitiveType(), kStrip);
    EXPECT_EQ(mesh->GetVertexCount(), 3);
    EXPECT_EQ(mesh->GetIndexCount(), 3);
    EXPECT_EQ(mesh->GetVertices2d(), nullptr);
    // The message holds no normals, so this one was computed from the strip's single triangle, (0,
    // 1, 2).
    ExpectNormal(mesh->GetVertices3d()[1], {0, 0, 1});
    EXPECT_EQ(mesh->GetVertices3d()[1].u, 1.0f);

    // The coloured layout keeps its colour words and gets no normals; no colour is transparent black.
    message.set_vertex_type(LfProtoBuf::Mesh::POSITION_COLOR_UV);
    // Only vertex 1 gets a colour; vertex 0 is left without one to show what an unset colour
    // becomes.
    message.mutable_vertices(1)->mutable_color()->set_value(0x80FF0000u);
    std::shared_ptr<TMeshImpl> coloured = TMeshImpl::CreateFromMessage("models/chest", message);
    ASSERT_NE(coloured, nullptr);
    EXPECT_EQ(coloured->GetVertices3d(), nullptr);
    ASSERT_NE(coloured->GetVertices2d(), nullptr);
    EXPECT_EQ(coloured->GetVertices2d()[1].color.GetValue(), 0x80FF0000u);
    EXPECT_EQ(coloured->GetVertices2d()[0].color.GetValue(), 0u);
    EXPECT_EQ(coloured->GetVertices2d()[2].y, 1.0f);
}

TEST(MeshTest, RefusesWhatItCannotDrawSafely)
{
    struct TCase {
        const char* mWhat;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*mChange)(LfProtoBuf::Mesh&);
        const char* mLog; // null: refused silently
    };
    const std::vector<TCase> cases = {
        {"no vertices", [](LfProtoBuf::Mesh& m) { m.clear_vertices(); }, nullptr},
        {"vertex type 3", [](LfProtoBuf::Mesh& m) { m.set_vertex_type(LfProtoBuf::Mesh::VERTEX_TYPE_3); },
         "TMeshImpl : Attempt to create a mesh with unknown vertex type 3"},
        {"an index past the vertices", [](LfProtoBuf::Mesh& m) { m.add_indices(3); },
         "[TMeshImpl::CreateFromMessage] Mesh m has index 3 past its 3 vertices; not built."},
        // Kept as its low 16 bits, 4464, still past the three vertices.
        {"an index of 70000", [](LfProtoBuf::Mesh& m) { m.add_indices(70000); }, "index 4464 past"},
        {"more vertices than 16 bits reach",
         [](LfProtoBuf::Mesh& m) {
             // 3 + 65534 = 65537 vertices, one more than the 65536 that indices 0 to 65535 can
             // address.
             for (int i = 0; i < 65534; ++i)
                 *m.add_vertices() = m.vertices(0);
         },
         "[TMeshImpl::CreateFromMessage] Mesh m has 65537 vertices, more than 16-bit indices reach; not built."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mWhat);
        LfProtoBuf::Mesh message = TriangleMessage("m");
        c.mChange(message);
        // Created anew for each case, after the message is ready, so the lines it holds come from
        // this build alone.
        TLogCapture log;
        EXPECT_EQ(TMeshImpl::CreateFromMessage("f", message), nullptr);
        if (c.mLog != nullptr)
            EXPECT_TRUE(log.Contains(c.mLog)) << log.Lines().size();
        else
            EXPECT_TRUE(log.Lines().empty());
    }

    // The low 16 bits of 70000 index the 4465th vertex of a mesh that has it.
    LfProtoBuf::Mesh large = TriangleMessage("large");
    // Fills the mesh up to 4465 vertices, which makes 4464 the last valid index.
    for (int i = 3; i < 4465; ++i)
        *large.add_vertices() = large.vertices(0);
    // 70000 - 65536 = 4464. The two indices after it complete a second triangle, (4464, 0, 1).
    large.add_indices(70000);
    large.add_indices(0);
    large.add_indices(1);
    std::shared_ptr<TMeshImpl> mesh = TMeshImpl::CreateFromMessage("f", large);
    ASSERT_NE(mesh, nullptr);
    // Position 3, because TriangleMessage already put 0, 1 and 2 in front.
    EXPECT_EQ(mesh->GetIndices()[3], 4464);
}

TEST(MeshTest, WritesBackWhatItWasBuiltFrom)
{
    for (auto type : {LfProtoBuf::Mesh::POSITION_NORMAL_UV, LfProtoBuf::Mesh::POSITION_COLOR_UV}) {
        LfProtoBuf::Mesh message = TriangleMessage("m");
        message.set_vertex_type(type);
        message.set_primitive_type(LfProtoBuf::Mesh::TRIANGLE_FAN);
        // Fills only the attribute that the layout stores. In the layout with normals every vertex
        // needs one, since a missing normal would be computed and then written back as a field the
        // message never had.
        for (LfProtoBuf::Vertex& vertex : *message.mutable_vertices()) {
            if (type == LfProtoBuf::Mesh::POSITION_NORMAL_UV) {
                vertex.mutable_normal()->set_x(0);
                // (0, 1, 0) differs from the triangle's own normal, (0, 0, 1), so a mesh that
                // recomputed given normals would fail the comparison.
                vertex.mutable_normal()->set_y(1);
                vertex.mutable_normal()->set_z(0);
            } else {
                vertex.mutable_color()->set_value(0xFF102030u);
            }
        }
        std::shared_ptr<TMeshImpl> mesh = TMeshImpl::CreateFromMessage("f", message);
        ASSERT_NE(mesh, nullptr);
        LfProtoBuf::Mesh written;
        mesh->WriteToMessage(written);
        // Comparing the encoded bytes also catches a field that is written without having been
        // set, or left out after being set.
        EXPECT_EQ(written.SerializeAsString(), message.SerializeAsString()) << type;
    }
}

// Both layouts drawn side by side, and an unindexed mesh between them, on a 64 x 48 target through an untextured 3D
// pass, the view mapping model (x, y) to pixel (32 + 8x, 24 - 8y): the coloured mesh shows its vertex colour.
TEST(MeshTest, EachLayoutDrawsWithItsOwnVertexFormat)
{
    TRenderHarness harness(64, 48);
    TRenderer& renderer = harness.Renderer();
    // Two triangles sharing the diagonal from corner 0 to corner 2; both squares list their
    // corners in the order this expects.
    const std::vector<uint16_t> square = {0, 1, 2, 0, 2, 3};
    const TColor32 green(0xFF00FF00u);
    TMeshImpl coloured(
        "left",
        std::vector<TVertex2d>{
            {-3, -1, 0, green, 0, 0}, {-1, -1, 0, green, 0, 0}, {-1, 1, 0, green, 0, 0}, {-3, 1, 0, green, 0, 0}},
        square, 4);
    TMeshImpl plain("right", std::vector<TVertex3d>{At(1, -1, 0), At(3, -1, 0), At(3, 1, 0), At(1, 1, 0)}, square, 4);
    // Vertices without indices draw nothing, rather than a plain list of their own.
    TMeshImpl unindexed("middle", std::vector<TVertex3d>{At(-0.5f, -1, 0), At(0.5f, -1, 0), At(0, 1, 0)}, {}, 4);
    auto effect = T3dEffect::Create();
    effect->SetCullMode(1);

    ASSERT_TRUE(DrawOrthoFrame(harness, -4, 4, -3, 3, [&] {
        renderer.SetEffect(effect);
        coloured.Draw();
        plain.Draw();
        unindexed.Draw();
    }));
    // Pixel (16, 24) is model (-2, 0), the middle of the left square, which covers x -3 to -1, or
    // pixels 8 to 24. Pixel (48, 24) is likewise (2, 0), the middle of the right one.
    EXPECT_EQ(harness.Pixel(16, 24), 0xFF00FF00u);
    // The 3D layout has no colour of its own: white.
    EXPECT_EQ(harness.Pixel(48, 24), 0xFFFFFFFFu);
    // Model (0, 0) lies inside the unindexed triangle, so the background colour here proves that
    // it was not drawn.
    EXPECT_EQ(harness.Pixel(32, 24), 0xFF000000u);
}

} // namespace
