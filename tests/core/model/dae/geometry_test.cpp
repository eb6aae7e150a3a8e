// COLLADA geometry: shared vertices by index key, the inputs and their sets, each primitive
// element and each strip its own mesh, registration, unit scale and the bounds of bad input.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/tmesh.h"
#include "tests/support/daesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The corners of a unit square in the plane z = 0: 0 is (0, 0), 1 is (1, 0), 2 is (1, 1) and 3 is
// (0, 1). The expected values in the tests below rely on this order.
const std::string kPositions = DaeFloatSource("pos", "0 0 0 1 0 0 1 1 0 0 1 0", 12, 3, "XYZ");

// A geometry "g" with the standard positions, extra sources and the primitive elements.
std::string GeometryXml(const std::string& primitives, const std::string& sources = "")
{
    // Positions are reached in two steps: the VERTEX input of a primitive names "#v", and the
    // vertices element names "#pos". Extra sources are reached directly by their ids, so these
    // must differ from "pos" and "v".
    return "<library_geometries><geometry id=\"g\"><mesh>" + kPositions + sources +
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" + primitives +
        "</mesh></geometry></library_geometries>";
}

// Being a plain pointer, it cannot be added to a string literal; each expression that uses it has
// to start from a std::string.
const char* kVertex = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";

std::vector<uint16_t> Indices(TMesh& mesh)
{
    // Copies the indices, so whole lists can be compared and gtest prints both when they differ.
    return {mesh.GetIndices(), mesh.GetIndices() + mesh.GetIndexCount()};
}

// The cube's faces by corner position index; corner i of the cube is (+-1, +-1, +-1) by its bits.
constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};

std::string Cube(bool normals, bool texCoords)
{
    std::string positions;
    // The bits 1, 2 and 4 of the index choose x, y and z: corner 5 has bits 1 and 4 set and lies
    // at (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        positions += std::string(i & 1 ? "1 " : "-1 ") + (i & 2 ? "1 " : "-1 ") + (i & 4 ? "1 " : "-1 ");
    // The six normals follow the order of kFaces: -x, +x, -y, +y, -z, +z. The face number can
    // therefore serve as the normal index. The four texture coordinates are indexed by the
    // corner's place within its face.
    std::string sources = DaeFloatSource("cube-pos", positions, 24, 3, "XYZ") +
        DaeFloatSource("cube-n", "-1 0 0 1 0 0 0 -1 0 0 1 0 0 0 -1 0 0 1", 18, 3, "XYZ") +
        DaeFloatSource("cube-uv", "0 0 1 0 1 1 0 1", 8, 2, "ST");
    std::string inputs = "<input semantic=\"VERTEX\" source=\"#cube-v\" offset=\"0\"/>";
    // The next free offset; the positions take 0. Normals and texture coordinates together get 1
    // and 2, and texture coordinates alone get 1. The index loop below must write its numbers in
    // this same order.
    int k = 1;
    if (normals)
        inputs += "<input semantic=\"NORMAL\" source=\"#cube-n\" offset=\"" + std::to_string(k++) + "\"/>";
    if (texCoords)
        inputs += "<input semantic=\"TEXCOORD\" source=\"#cube-uv\" offset=\"" + std::to_string(k++) + "\" set=\"0\"/>";
    std::string p;
    for (int f = 0; f < 6; ++f) {
        // Splits the square into two triangles that share the diagonal from corner 0 to corner 2.
        // With both extra inputs, corner 2 of face 0 is written as "6 0 2": position 6, normal 0,
        // texture coordinate 2.
        for (int corner : {0, 1, 2, 0, 2, 3}) {
            p += std::to_string(kFaces[f][corner]) + " ";
            if (normals)
                p += std::to_string(f) + " ";
            if (texCoords)
                p += std::to_string(corner) + " ";
        }
    }
    return "<library_geometries><geometry id=\"cube\"><mesh>" + sources +
        "<vertices id=\"cube-v\"><input semantic=\"POSITION\" source=\"#cube-pos\"/></vertices>"
        "<triangles count=\"12\">" +
        inputs + "<p>" + p + "</p></triangles></mesh></geometry></library_geometries>";
}

} // namespace

TEST(DaeGeometryTest, CubeSharesVerticesByTheirIndices)
{
    TDaeImport withNormals(DaeDocument(Cube(true, true)));
    ASSERT_TRUE(withNormals.Reader().IsOk());
    ASSERT_EQ(withNormals.Reader().GetMeshes().size(), 1u);
    TMesh& cube = *withNormals.Reader().GetMeshes()[0];
    // The value for a triangles element. The strip test below lists 6 for fans, 5 for triangle
    // strips and 3 for line strips.
    EXPECT_EQ(cube.GetPrimitiveType(), 4);
    // Vertices are shared only when all their indices agree. The 4 corners of a face do so across
    // its two triangles, but the normal index differs between faces, which gives 6 * 4 = 24
    // vertices for 36 indices.
    EXPECT_EQ(cube.GetVertexCount(), 24);
    EXPECT_EQ(cube.GetIndexCount(), 36);
    // Each corner keeps the file's normal of its face, and its texture coordinate with v flipped.
    const TVertex3d* vertices = cube.GetVertices3d();
    const uint16_t* indices = cube.GetIndices();
    for (int f = 0; f < 6; ++f) {
        // Each face has 6 indices, and the third of them is its corner 2.
        const TVertex3d& corner = vertices[indices[6 * f + 2]]; // corner 2: texture coordinate (1, 1)
        const int position = kFaces[f][2];
        EXPECT_EQ(corner.x, position & 1 ? 1.0f : -1.0f) << f;
        EXPECT_EQ(corner.z, position & 4 ? 1.0f : -1.0f) << f;
        // One component of the normal is -1 or 1 and the others are 0, so the sum is its sign.
        // Faces with an even number look along a negative axis.
        EXPECT_EQ(corner.nx + corner.ny + corner.nz, f % 2 == 0 ? -1.0f : 1.0f) << f;
        EXPECT_EQ(corner.u, 1.0f);
        // The file says v = 1, and the flip makes it 1 - 1 = 0.
        EXPECT_EQ(corner.v, 0.0f);
    }

    // Without normals and texture coordinates, one vertex per position, with made normals.
    TDaeImport bare(DaeDocument(Cube(false, false)));
    ASSERT_EQ(bare.Reader().GetMeshes().size(), 1u);
    TMesh& bareCube = *bare.Reader().GetMeshes()[0];
    // With only the position index left in the key, the six faces share the 8 corners.
    EXPECT_EQ(bareCube.GetVertexCount(), 8);
    EXPECT_EQ(bareCube.GetIndexCount(), 36);
    const TVertex3d& first = bareCube.GetVertices3d()[0];
    // Checks only that a normal was made; its direction at a shared corner is left open.
    EXPECT_NE(first.nx * first.nx + first.ny * first.ny + first.nz * first.nz, 0.0f);
}

TEST(DaeGeometryTest, InputsChooseTheVertexLayout)
{
    const std::string colours = DaeFloatSource("col", "1 0 0 0 1 0 0 0 1", 9, 3, "RGB");
    const std::string normals = DaeFloatSource("n", "0 0 1", 3, 3, "XYZ");
    const std::string uvs = DaeFloatSource("uv", "0.25 0.75", 2, 2, "ST");

    TDaeImport coloured(DaeDocument(GeometryXml(std::string("<triangles count=\"1\">") + kVertex +
                                                 "<input semantic=\"COLOR\" source=\"#col\" offset=\"1\"/>"
                                                 "<p>0 0 1 1 2 2</p></triangles>",
                                             colours)));
    ASSERT_EQ(coloured.Reader().GetMeshes().size(), 1u);
    TMesh& colouredMesh = *coloured.Reader().GetMeshes()[0];
    // A colour without a normal selects the 2D vertex layout.
    ASSERT_NE(colouredMesh.GetVertices2d(), nullptr);
    // The source has three components per colour, so the alpha of 1 is filled in by the reader.
    // Vertex 1 uses colour index 1, which is green.
    EXPECT_EQ(colouredMesh.GetVertices2d()[1].color, PackColor(TColor(0, 1, 0, 1)));

    // A normal wins over a colour; a normal of set 1 is not read.
    TDaeImport both(DaeDocument(GeometryXml(std::string("<triangles count=\"1\">") + kVertex +
                                             "<input semantic=\"COLOR\" source=\"#col\" offset=\"1\"/>"
                                             "<input semantic=\"NORMAL\" source=\"#n\" offset=\"2\" set=\"1\"/>"
                                             "<input semantic=\"NORMAL\" source=\"#n\" offset=\"2\"/>"
                                             "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"3\" set=\"1\"/>"
                                             "<p>0 0 0 0 1 1 0 0 2 2 0 0</p></triangles>",
                                         colours + normals + uvs)));
    ASSERT_EQ(both.Reader().GetMeshes().size(), 1u);
    TMesh& bothMesh = *both.Reader().GetMeshes()[0];
    // The same colour input is present as before, but the normal now selects the 3D layout.
    ASSERT_NE(bothMesh.GetVertices3d(), nullptr);
    // Four offsets mean four numbers per corner, so the twelve indices make three vertices.
    EXPECT_EQ(bothMesh.GetVertexCount(), 3);
    EXPECT_EQ(bothMesh.GetVertices3d()[2].x, 1.0f);
    EXPECT_EQ(bothMesh.GetVertices3d()[2].nz, 1.0f);
    // The only texture coordinates are those of set 1, and they are used. Index 0 is (0.25, 0.75),
    // and flipping v gives 1 - 0.75 = 0.25, so u and v happen to be equal.
    EXPECT_EQ(bothMesh.GetVertices3d()[2].u, 0.25f);
    EXPECT_EQ(bothMesh.GetVertices3d()[2].v, 0.25f);
}

// Inputs at one offset share one index per corner, as written by tools that index positions,
// normals and texture coordinates alike.
TEST(DaeGeometryTest, InputsSharingAnOffsetShareTheIndex)
{
    // Each source has four entries that all differ, so an index applied to the wrong source, or an
    // offset counted once per input, shows up in the values.
    const std::string normals = DaeFloatSource("n", "0 0 1 0 0 -1 1 0 0 0 1 0", 12, 3, "XYZ");
    const std::string uvs = DaeFloatSource("uv", "0 0 0.5 0 1 0 1 1", 8, 2, "ST");
    TDaeImport import(DaeDocument(GeometryXml(std::string("<triangles count=\"1\">") + kVertex +
                                               "<input semantic=\"NORMAL\" source=\"#n\" offset=\"0\"/>"
                                               "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"0\" set=\"0\"/>"
                                               "<p>1 2 3</p></triangles>",
                                           normals + uvs)));
    EXPECT_TRUE(import.Reader().IsOk());
    ASSERT_EQ(import.Reader().GetMeshes().size(), 1u);
    TMesh& mesh = *import.Reader().GetMeshes()[0];
    // Vertices are numbered in the order in which they first appear, so the file's indices 1 2 3
    // become 0 1 2. With one number per corner, three numbers are enough for the triangle.
    EXPECT_EQ(Indices(mesh), (std::vector<uint16_t>{0, 1, 2}));
    // The corner written as 3 takes entry 3 of every source: position (0, 1), normal (0, 1, 0) and
    // texture coordinate (1, 1), whose v is flipped to 0.
    const TVertex3d& last = mesh.GetVertices3d()[2];
    EXPECT_EQ((std::vector<float>{last.x, last.y, last.nx, last.ny, last.u, last.v}),
              (std::vector<float>{0, 1, 0, 1, 1, 0}));
}

TEST(DaeGeometryTest, EachStripAndFanIsItsOwnMesh)
{
    TDaeImport import(DaeDocument(GeometryXml(std::string("<trifans count=\"2\">") + kVertex +
                                           "<p>0 1 2 3</p><p>3 2 1</p></trifans><tristrips count=\"2\">" + kVertex +
                                           "<p>0 1 2 3</p><p>1 2 3 0 1</p></tristrips><linestrips count=\"1\">" +
                                           kVertex + "<p>0 1 2</p></linestrips>")));
    EXPECT_TRUE(import.Reader().IsOk());
    const auto& meshes = import.Reader().GetMeshes();
    // A fatal check, because the loop below reads expected by the index of the mesh and the array
    // has exactly five entries.
    ASSERT_EQ(meshes.size(), 5u);
    // Type and renumbered indices of each mesh, in document order. Numbering starts again in each
    // strip: 1 2 3 0 1 sees 1, 2, 3 and 0 for the first time as 0, 1, 2 and 3, and then meets 1
    // again as 0, giving 0 1 2 3 0.
    const std::pair<int, std::vector<uint16_t>> expected[] = {
        {6, {0, 1, 2, 3}}, {6, {0, 1, 2}}, {5, {0, 1, 2, 3}}, {5, {0, 1, 2, 3, 0}}, {3, {0, 1, 2}}};
    for (size_t i = 0; i < meshes.size(); ++i) {
        EXPECT_EQ(meshes[i]->GetPrimitiveType(), expected[i].first) << i;
        EXPECT_EQ(Indices(*meshes[i]), expected[i].second) << i;
    }
    // Strip vertices keep their own positions: the second fan starts at position 3.
    EXPECT_EQ(meshes[1]->GetVertices3d()[0].y, 1.0f);
}

TEST(DaeGeometryTest, ListsPadTheirIndicesAndBadElementsFail)
{
    struct TCase {
        std::string primitives;
        bool ok;
        // The indices of each mesh that must exist after the import, also when the document fails.
        std::vector<std::vector<uint16_t>> meshes;
    };
    const std::string vertex = kVertex;
    // The count decides the length of a list. Two triangles need 6 indices, so missing ones are
    // filled with 0, and one line takes 2 and drops the third. With the vertex at offset 1, each
    // corner takes two numbers: "0 1 2" gives the corner 1, then two corners padded to 0, hence 0
    // 1 1. A count of 1000000000 asks for 3000000000 indices, more than a signed 32-bit integer
    // holds, and fails instead of being padded.
    const TCase cases[] = {
        {"<triangles count=\"2\">" + vertex + "<p>0 1 2</p></triangles>", true, {{0, 1, 2, 0, 0, 0}}},
        {"<triangles count=\"2\">" + vertex + "<p></p></triangles>", true, {{0, 0, 0, 0, 0, 0}}},
        {"<lines count=\"1\">" + vertex + "<p>2 1 0</p></lines>", true, {{0, 1}}},
        // An index outside the positions reads position 0 but stays its own vertex.
        {"<triangles count=\"1\">" + vertex + "<p>0 1 99</p></triangles>", true, {{0, 1, 2}}},
        {"<triangles count=\"0\">" + vertex + "<p>0 1 2</p></triangles>", false, {}},
        {"<triangles count=\"1\"><p>0 1 2</p></triangles>", false, {}},
        {"<triangles count=\"1\">" + vertex + "</triangles>", false, {}},
        // Offset 0 holds an index per vertex even though no input reads it.
        {"<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"1\"/><p>0 1 2</p></triangles>",
         true,
         {{0, 1, 1}}},
        // An input that is not read and shares the vertex's offset adds no index.
        {"<triangles count=\"1\">" + vertex +
             "<input semantic=\"TEXTANGENT\" source=\"#t\" offset=\"0\"/><p>0 1 2</p></triangles>",
         true,
         {{0, 1, 2}}},
        {"<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"-1\"/><p>0 1 2</p></triangles>",
         false,
         {}},
        {"<tristrips count=\"2\">" + vertex + "<p></p><p>0 1 2</p></tristrips>", false, {{0, 1, 2}}},
        {"<triangles count=\"1000000000\">" + vertex + "<p>0 1 2</p></triangles>", false, {}},
        // Polygons are not read, and fail nothing.
        {"<polylist count=\"1\">" + vertex + "<vcount>3</vcount><p>0 1 2</p></polylist>", true, {}},
    };
    // The result and the meshes are checked apart, because a failed document can still have
    // meshes: an empty strip is a fault, but the strip after it is built.
    for (const TCase& c : cases) {
        TDaeImport import(DaeDocument(GeometryXml(c.primitives)));
        EXPECT_EQ(import.Reader().IsOk(), c.ok) << c.primitives;
        std::vector<std::vector<uint16_t>> meshes;
        for (const auto& mesh : import.Reader().GetMeshes())
            meshes.push_back(Indices(*mesh));
        EXPECT_EQ(meshes, c.meshes) << c.primitives;
    }
    // Without a POSITION input in "vertices" nothing can be built.
    TDaeImport noPositions(DaeDocument("<library_geometries><geometry id=\"g\"><mesh>" + kPositions +
                                       "<triangles count=\"1\">" + vertex +
                                       "<p>0 1 2</p></triangles></mesh></geometry></library_geometries>"));
    // The geometry has the source of the positions but no vertices element, so the reference "#v"
    // finds nothing.
    EXPECT_FALSE(noPositions.Reader().IsOk());
    EXPECT_TRUE(noPositions.Reader().GetMeshes().empty());
}

TEST(DaeGeometryTest, MoreVerticesThanIndicesReachFailWithALogLine)
{
    std::string p;
    // Indices are 16 bits wide and reach 65536 vertices; 65538 is the next multiple of three, or
    // 21846 triangles. Only four positions exist, but an index outside them stays a vertex of its
    // own, so every number here makes a new one.
    for (int i = 0; i < 65538; ++i)
        p += std::to_string(i) + " ";
    TLogCapture log;
    TDaeImport import(
        DaeDocument(GeometryXml(std::string("<triangles count=\"21846\">") + kVertex + "<p>" + p + "</p></triangles>")));
    EXPECT_FALSE(import.Reader().IsOk());
    // The mesh is dropped whole and not cut off at the limit.
    EXPECT_TRUE(import.Reader().GetMeshes().empty());
    EXPECT_TRUE(log.Contains("[TDaeReader::BuildMesh] g: more than 65536 vertices."));
}

TEST(DaeGeometryTest, MeshesRegisterUnderTheGeometryIdMadeUnique)
{
    TDaeImport import(
        DaeDocument(GeometryXml(std::string("<triangles count=\"1\">") + kVertex +
                             "<p>0 1 2</p></triangles><lines count=\"1\">" + kVertex + "<p>0 1</p></lines>") +
                    "<library_geometries><geometry id=\"second\"><mesh>" + kPositions +
                    "<vertices id=\"v2\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>"
                    "<triangles count=\"1\">" +
                    kVertex + "<p>0 1 2</p></triangles></mesh></geometry></library_geometries>"));
    // The first library holds a triangle and a line in one geometry, so two meshes come from a
    // single id.
    const auto& meshes = import.Reader().GetMeshes();
    ASSERT_EQ(meshes.size(), 2u); // the second library is not read
    EXPECT_STREQ(meshes[0]->GetName().CStr(), "g");
    EXPECT_STREQ(meshes[1]->GetName().CStr(), "g");
    // The meshes keep the plain id as their name; only the key in the asset manager is changed, so
    // the second must be looked up as "g_".
    EXPECT_EQ(import.Assets().FindAsset("g"), meshes[0]);
    EXPECT_EQ(import.Assets().FindAsset("g_"), meshes[1]);
}

TEST(DaeGeometryTest, UnitScalesPositionsWhenItIsAPositiveNumber)
{
    const std::string geometry = "<library_geometries><geometry id=\"g\"><mesh>" +
        DaeFloatSource("pos", "100 0 0 0 1 0 0 0 1", 9, 3, "XYZ") +
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices><triangles count=\"1\">" +
        kVertex + "<p>0 1 2</p></triangles></mesh></geometry></library_geometries>";
    // A unit of 0.01 turns 100 into 1. An empty text, zero, a negative number, a word and a number
    // too large for a float count as no unit, and the position stays at 100.
    const std::pair<const char*, float> cases[] = {{"0.01", 1.0f}, {"", 100.0f},    {"0", 100.0f},
                                                   {"-2", 100.0f}, {"abc", 100.0f}, {"1e999", 100.0f}};
    for (const auto& [meter, x] : cases) {
        TDaeImport import(DaeDocument(geometry, meter));
        ASSERT_EQ(import.Reader().GetMeshes().size(), 1u) << meter;
        EXPECT_FLOAT_EQ(import.Reader().GetMeshes()[0]->GetVertices3d()[0].x, x) << meter;
    }
    // The up axis changes nothing.
    TDaeImport zUp("<COLLADA><asset><up_axis>Z_UP</up_axis></asset>" + geometry + "</COLLADA>");
    // Position 1 is (0, 1, 0). Had the axes been turned for Z_UP, its y would no longer be 1.
    EXPECT_EQ(zUp.Reader().GetMeshes()[0]->GetVertices3d()[1].y, 1.0f);
}

TEST(DaeGeometryTest, TextureFolderLiesBesideTheBaseName)
{
    // The last part of the base name is replaced by "textures"; a name without a folder gives the
    // bare word, with no slash before it.
    const std::pair<const char*, const char*> cases[] = {
        {"dir/sub/model", "dir/sub/textures"}, {"chest", "textures"}, {"models/chest", "models/textures"}};
    for (const auto& [base, folder] : cases) {
        // The folder follows from the base name alone, so a document without images is enough.
        TDaeImport import(DaeDocument(""), base);
        EXPECT_STREQ(import.Reader().GetTextureFolder().CStr(), folder) << base;
        EXPECT_TRUE(import.Reader().IsOk());
        EXPECT_TRUE(import.Reader().GetMeshes().empty());
    }
}
