// COLLADA skins: a two-bone arm skinned against positions worked out here, the influence rules
// (order, ties, four kept, normalising, bad joints), the inputs by order, the unit scale of bind
// poses, and what makes no skin mesh.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/dae/tdaexml.h"
#include "core/model/tskeleton.h"
#include "core/model/tskinmesh.h"
#include "tests/support/daesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Puts one skin into a complete COLLADA document, imports it and checks the skin meshes that come
// out. A test starts from a spec whose defaults make a valid skin of one vertex, changes the
// fields it is about, turns the spec into XML and picks the skin meshes out of the reader's
// meshes. The checks cover posed positions, the stored influences, the inverse bind matrices and
// the names under which meshes are registered.
const char* kIdentityMatrixText = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";

// The defaults bind one vertex to joint b0 with weight 1. Counts are held apart from the texts
// they describe, so a test can make the two disagree. Six joints are named, though only b0 has a
// node in the scene.
struct TSkinSpec {
    std::string positions = "0 0 0";
    std::string primitives = "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                             "<p>0 0 0</p></triangles>";
    std::string bindShape = kIdentityMatrixText;
    std::string names = "b0 b1 b2 b3 b4 b5";
    int nameCount = 6;
    // Left empty, SkinDocument writes inverseBindCount identity matrices instead.
    std::string inverseBinds;
    int inverseBindCount = 6;
    std::string weights = "1";
    int weightCount = 1;
    std::string weightInputs = "<input semantic=\"JOINT\" source=\"#joints\" offset=\"0\"/>"
                               "<input semantic=\"WEIGHT\" source=\"#weights\" offset=\"1\"/>";
    int vertexCount = 1;
    std::string vcount = "1";
    std::string v = "0 0";
    std::string scene = "<node id=\"b0\" sid=\"b0\"/>";
    std::string skeleton = "#b0";
    std::string meter;
};

std::string SkinDocument(const TSkinSpec& spec)
{
    std::string inverseBinds = spec.inverseBinds;
    if (inverseBinds.empty()) {
        // The identity text ends in a space, so copies can be joined without running two numbers
        // together.
        for (int i = 0; i < spec.inverseBindCount; ++i)
            inverseBinds += kIdentityMatrixText;
    }
    // The position count is taken from the text itself, while the names, matrices and weights use
    // the counts in the spec.
    const int positionCount = static_cast<int>(DaeReadFloats(spec.positions.c_str()).size());
    return DaeDocument(
        "<library_geometries><geometry id=\"geo\"><mesh>" +
            DaeFloatSource("pos", spec.positions, positionCount, 3, "XYZ") +
            "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" + spec.primitives +
            "</mesh></geometry></library_geometries>"
            "<library_controllers><controller id=\"ctrl\"><skin source=\"#geo\"><bind_shape_matrix>" +
            spec.bindShape + "</bind_shape_matrix>" + DaeNameSource("joints", spec.names, spec.nameCount) +
            DaeFloatSource("ibm", inverseBinds, spec.inverseBindCount * 16, 16, "M") +
            DaeFloatSource("weights", spec.weights, spec.weightCount, 1, "W") +
            "<joints><input semantic=\"JOINT\" source=\"#joints\"/><input semantic=\"INV_BIND_MATRIX\" "
            "source=\"#ibm\"/></joints><vertex_weights count=\"" +
            std::to_string(spec.vertexCount) + "\">" + spec.weightInputs + "<vcount>" + spec.vcount + "</vcount><v>" +
            spec.v +
            "</v></vertex_weights></skin></controller></library_controllers>"
            "<library_visual_scenes><visual_scene id=\"scene\">" +
            spec.scene + "<node id=\"body\"><instance_controller url=\"#ctrl\"><skeleton>" + spec.skeleton +
            "</skeleton></instance_controller></node></visual_scene></library_visual_scenes>"
            "<scene><instance_visual_scene url=\"#scene\"/></scene>",
        spec.meter);
}

std::vector<std::shared_ptr<TSkinMesh>> Skins(TDaeImport& import)
{
    std::vector<std::shared_ptr<TSkinMesh>> skins;
    for (const auto& mesh : import.Reader().GetMeshes()) {
        if (auto skin = std::dynamic_pointer_cast<TSkinMesh>(mesh))
            skins.push_back(skin);
    }
    return skins;
}

// The point turned by the rotation block of the matrix (columns (x, y, z, 1)), plus offset.
TVec3 Turn(const TMat4& m, TVec3 p, TVec3 offset)
{
    return {offset.x + m.m[0] * p.x + m.m[1] * p.y + m.m[2] * p.z,
            offset.y + m.m[4] * p.x + m.m[5] * p.y + m.m[6] * p.z,
            offset.z + m.m[8] * p.x + m.m[9] * p.y + m.m[10] * p.z};
}

} // namespace

// Covers three vertices: one held by the shoulder, one by the elbow and one shared equally. Only
// the elbow is turned, by a quarter turn about z, so the first must stay where it was.
TEST(DaeSkinTest, ArmOfTwoBonesFollowsItsPose)
{
    TSkinSpec arm;
    // Stored at half size: the bind shape doubles them to (0.1, 0.5), (0.1, 1.5) and (0.1, 1).
    arm.positions = "0.05 0.25 0 0.05 0.75 0 0.05 0.5 0";
    arm.primitives = "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                     "<p>0 1 2</p></triangles>";
    arm.bindShape = "2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1";
    arm.names = "shoulder elbow";
    arm.nameCount = 2;
    arm.inverseBinds = kIdentityMatrixText;
    // The elbow sits at y 1 in the bind pose, so its inverse bind moves points down by 1, into the
    // elbow's own space.
    arm.inverseBinds += "1 0 0 0 0 1 0 -1 0 0 1 0 0 0 0 1";
    arm.inverseBindCount = 2;
    arm.weights = "1 0.5";
    arm.weightCount = 2;
    arm.vertexCount = 3;
    arm.vcount = "1 1 2";
    // Read in pairs of joint and weight index, split by the counts 1 1 2: shoulder at 1, elbow at
    // 1, then shoulder and elbow at 0.5 each.
    arm.v = "0 0 1 0 0 1 1 1";
    arm.scene = "<node id=\"shoulder\" sid=\"shoulder\"><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>"
                "<node id=\"elbow\" sid=\"elbow\"><matrix>1 0 0 0 0 1 0 1 0 0 1 0 0 0 0 1</matrix></node></node>";
    arm.skeleton = "#shoulder";
    TDaeImport import(SkinDocument(arm));
    ASSERT_TRUE(import.Reader().IsOk());
    const auto skins = Skins(import);
    ASSERT_EQ(skins.size(), 1u);
    ASSERT_EQ(import.Reader().GetSkeletons().count("shoulder"), 1u);

    TSkeleton skeleton(*import.Reader().GetSkeletons().at("shoulder"));
    ASSERT_EQ(skeleton.GetBones().size(), 2u);
    const float angle = 3.14159265f / 2;
    const TVec4 elbowTurn = {0, 0, std::sin(angle / 2), std::cos(angle / 2)};
    skeleton.GetBones()[1].SetPose(elbowTurn, {0, 1, 0}, {1, 1, 1});
    // The world matrices have to be brought up to date with the new pose before the mesh is
    // skinned.
    skeleton.UpdateWorldMatrices();
    skins[0]->Skin(skeleton);

    // Each point relative to its bone's bind position, turned and put back at the elbow.
    const TMat4 turn = QuaternionToMatrix(elbowTurn);
    const TVec3 forearm = Turn(turn, {0.1f, 0.5f, 0}, {0, 1, 0});
    const TVec3 middle = Turn(turn, {0.1f, 0, 0}, {0, 1, 0});
    // The third vertex is the mean of its unturned place (0.1, 1, 0) and the one the elbow gives
    // it, as both weigh 0.5.
    const TVec3 expected[3] = {
        {0.1f, 0.5f, 0}, forearm, {(0.1f + middle.x) / 2, (1 + middle.y) / 2, (0 + middle.z) / 2}};
    const TVertex3d* vertices = skins[0]->GetVertices3d();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(vertices[i].x, expected[i].x, 1e-5) << i;
        EXPECT_NEAR(vertices[i].y, expected[i].y, 1e-5) << i;
        EXPECT_NEAR(vertices[i].z, expected[i].z, 1e-5) << i;
    }
}

TEST(DaeSkinTest, InfluencesAreSortedKeptAndNormalised)
{
    struct TCase {
        const char* name;
        std::string vcount, v, weights;
        int weightCount;
        bool ok;
        std::vector<uint16_t> bones;
        std::vector<float> slotWeights;
        bool weightFirst = false;
    };
    // In the first row joints 1 to 5 weigh 0.1, 0.4, 0.2, 0.2 and 0.1. Sorted, 4 goes before 3 and
    // 5 before 1, so joint 1 is dropped as the fifth and the rest are divided by their sum 0.9. In
    // the third row 9 and -1 lie outside the six names, leaving joint 1, whose 0.25 becomes 1. A
    // zero sum leaves the joint with weight 0. A count beyond the data fails the read, yet a
    // vertex with zeroed slots remains.
    const TCase cases[] = {
        {"five influences, ties to the larger joint",
         "5",
         "1 0 2 1 3 2 4 3 5 4",
         "0.1 0.4 0.2 0.2 0.1",
         5,
         true,
         {2, 4, 3, 5},
         {0.4f / 0.9f, 0.2f / 0.9f, 0.2f / 0.9f, 0.1f / 0.9f}},
        {"one influence", "1", "3 0", "0.5", 1, true, {3, 0, 0, 0}, {1, 0, 0, 0}},
        {"joints outside the names dropped", "3", "9 0 -1 0 1 1", "0.5 0.25", 2, true, {1, 0, 0, 0}, {1, 0, 0, 0}},
        {"weights summing to zero", "1", "2 0", "0", 1, true, {2, 0, 0, 0}, {0, 0, 0, 0}},
        {"counts past the influences", "3", "1 0", "1", 1, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"weight before joint", "2", "0 4 1 2", "0.25 0.75", 2, true, {2, 4, 0, 0}, {0.75f, 0.25f, 0, 0}, true},
    };
    for (const TCase& c : cases) {
        TSkinSpec spec;
        spec.vcount = c.vcount;
        spec.v = c.v;
        spec.weights = c.weights;
        spec.weightCount = c.weightCount;
        // Values are matched to inputs by the order of the elements, not by offset. With the
        // weight first, 0 4 1 2 means weight 0.25 for joint 4 and 0.75 for joint 2.
        if (c.weightFirst)
            spec.weightInputs = "<input semantic=\"WEIGHT\" source=\"#weights\" offset=\"1\"/>"
                                "<input semantic=\"JOINT\" source=\"#joints\" offset=\"0\"/>";
        TDaeImport import(SkinDocument(spec));
        EXPECT_EQ(import.Reader().IsOk(), c.ok) << c.name;
        const auto skins = Skins(import);
        ASSERT_EQ(skins.size(), 1u) << c.name;
        const TSkinVertex& vertex = skins[0]->GetSkinVertices().at(0);
        EXPECT_EQ(std::vector<uint16_t>(vertex.mBones.begin(), vertex.mBones.end()), c.bones) << c.name;
        for (size_t slot = 0; slot < 4; ++slot)
            EXPECT_NEAR(vertex.mWeights[slot], c.slotWeights[slot], 1e-6) << c.name << " slot " << slot;
    }
}

TEST(DaeSkinTest, MissingOrMismatchedJointsMakeNoSkinMesh)
{
    TSkinSpec noJointInput;
    noJointInput.weightInputs = "<input semantic=\"WEIGHT\" source=\"#weights\" offset=\"1\"/>";
    // With a single input left, one value makes up the influence.
    noJointInput.v = "0";
    TSkinSpec fewerMatrices;
    // Five matrices for six joint names.
    fewerMatrices.inverseBindCount = 5;
    TSkinSpec noVcount;
    noVcount.vcount = "";
    for (const TSkinSpec* spec : {&noJointInput, &fewerMatrices}) {
        TDaeImport import(SkinDocument(*spec));
        EXPECT_TRUE(import.Reader().IsOk());
        EXPECT_TRUE(Skins(import).empty());
    }
    // An empty "vcount" is zero influences, not a missing element.
    TDaeImport empty(SkinDocument(noVcount));
    ASSERT_EQ(Skins(empty).size(), 1u);
    EXPECT_EQ(Skins(empty)[0]->GetSkinVertices()[0].mWeights[0], 0.0f);
}

// One controller makes a skin mesh for each primitive of its geometry.
TEST(DaeSkinTest, EachMeshOfTheGeometryIsSkinnedAndRegisteredUniquely)
{
    TSkinSpec spec;
    spec.primitives += "<lines count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 0</p></lines>";
    TDaeImport import(SkinDocument(spec));
    const auto skins = Skins(import);
    ASSERT_EQ(skins.size(), 2u);
    EXPECT_STREQ(skins[0]->GetName().CStr(), "ctrl");
    EXPECT_STREQ(skins[1]->GetName().CStr(), "ctrl");
    EXPECT_EQ(import.Assets().FindAsset("ctrl"), skins[0]);
    // Both meshes keep the name ctrl, but asset names must be unique, so the second is registered
    // with an underscore added.
    EXPECT_EQ(import.Assets().FindAsset("ctrl_"), skins[1]);
    EXPECT_EQ(skins[1]->GetMesh()->GetPrimitiveType(), 2);
}

TEST(DaeSkinTest, UnitScalesTheBindPoseBehindEachInverseBind)
{
    TSkinSpec spec;
    spec.meter = "0.01";
    // One name and one matrix, since unequal counts would make no skin mesh.
    spec.nameCount = 1;
    spec.names = "b0";
    spec.inverseBindCount = 1;
    spec.inverseBinds = "1 0 0 0 0 1 0 -100 0 0 1 0 0 0 0 1";
    spec.bindShape = "1 0 0 0 0 1 0 0 0 0 1 300 0 0 0 1";
    TDaeImport import(SkinDocument(spec));
    const auto skins = Skins(import);
    ASSERT_EQ(skins.size(), 1u);
    const TMat4& inverseBind = skins[0]->GetBones()[0].mInverseBind;
    // The -100 along y times 0.01 is -1. The 300 along z comes from the bind shape, which is
    // multiplied into the inverse bind, and gives 3.
    EXPECT_NEAR(inverseBind.m[7], -1.0f, 1e-5);
    EXPECT_NEAR(inverseBind.m[11], 3.0f, 1e-5); // the bind shape's translation, scaled as well
}
