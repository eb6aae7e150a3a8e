// Skin meshes: building from the model-file message, skinning against a double-precision
// reference, the rules of the influence slots, the bone-index cache, and drawing by pixels.
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/model/tmessageconversions.h"
#include "core/model/tskeleton.h"
#include "core/model/tskinmesh.h"
#include "core/proto/skin.pb.h"
#include "core/render/teffect.h"
#include "tests/support/logsupport.h"
#include "tests/support/modelsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

using TMat4d = std::array<double, 16>;

// Only the fourth column is written, at elements 3, 7 and 11 of a row-major matrix meant for
// column vectors. The rest stays as TMat4's default constructor leaves it, and the expected
// results hold only if that is the identity.
TMat4 Translation(float x, float y, float z)
{
    // Element 4 * row + column addresses the matrix, so 3, 7 and 11 are column 3 of rows 0, 1 and
    // 2.
    TMat4 m;
    m.m[3] = x;
    m.m[7] = y;
    m.m[11] = z;
    return m;
}

// Builds a unit quaternion in x, y, z, w order from half the angle. The axis is taken by value and
// normalised here, so callers may pass any length but zero, as the tests do with (1, 1, 0).
TVec4 AxisAngle(TVec3 axis, float radians)
{
    axis.Normalize();
    const float s = std::sin(radians / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(radians / 2)};
}

// Three bones in a chain: root, arm under it, hand under the arm.
TSkeleton Chain(const TString& name = "rig", const char* second = "arm")
{
    // Each matrix is relative to the parent whose index ends the bone, -1 meaning none, so the
    // rest worlds lie at y = 0, 1 and 2. Some tests skin a fresh chain without UpdateWorldMatrices
    // and so count on the constructor to have set the worlds. Only the arm's name can be changed,
    // which is what the cache test needs.
    return TSkeleton(name,
                     {TBone(Translation(0, 0, 0), "root", "root", -1), TBone(Translation(0, 1, 0), second, "n1", 0),
                      TBone(Translation(0, 1, 0), "hand", "n2", 1)});
}

// Position, normal, then texture coordinates. Each normal already has length 1, for instance (0.6,
// 0.8, 0). Tests that rely on these five vertices must pass five sets of influences.
std::vector<TVertex3d> Vertices()
{
    return {{0.5f, 0.2f, 0.1f, 0, 0, 1, 0, 0},
            {-0.3f, 1.4f, 0.7f, 1, 0, 0, 0.5f, 0},
            {0.9f, 2.2f, -0.4f, 0, 1, 0, 1, 0},
            {0.1f, -0.6f, 0.3f, 0.6f, 0.8f, 0, 0, 1},
            {2.0f, 3.0f, 1.0f, 0, 0.6f, 0.8f, 1, 1}};
}

// Weights go in unchanged, not scaled to a sum of 1, so a test can ask for sums such as 0.5 or 2.
TSkinVertex Influences(std::array<uint16_t, 4> bones, std::array<float, 4> weights)
{
    TSkinVertex v;
    v.mBones = bones;
    v.mWeights = weights;
    return v;
}

// Wraps the vertices in a mesh and the mesh in a skin. There must be one entry of influences per
// vertex and one inverse bind per bone name, and the bone numbers in the influences count along
// boneNames, not along a skeleton.
std::shared_ptr<TSkinMesh> MakeSkin(std::vector<TSkinVertex> influences, std::vector<TMat4> inverseBinds,
                                    std::vector<TString> boneNames = {"root", "arm", "hand"},
                                    std::vector<TVertex3d> vertices = Vertices())
{
    std::vector<uint16_t> indices;
    // Overlapping triangles: five vertices give (0,1,2), (1,2,3) and (2,3,4). Adding 2 to i,
    // rather than taking 2 from the unsigned size, keeps a list of fewer than two vertices from
    // wrapping round to a huge bound.
    for (uint16_t i = 0; i + 2u < vertices.size(); ++i)
        indices.insert(indices.end(), {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
    // The vertices are moved away only here, after the loop above has read their count.
    auto mesh = std::make_shared<TMeshImpl>("body", std::move(vertices), std::move(indices), 4);
    return std::make_shared<TSkinMesh>("skin", mesh, std::move(influences), std::move(boneNames), inverseBinds);
}

// Widening before any multiplication keeps float rounding out of the reference; only the inputs
// themselves have float precision.
TMat4d ToDouble(const TMat4& m)
{
    TMat4d d;
    for (int i = 0; i < 16; ++i)
        d[i] = m.m[i];
    return d;
}

// Row-major a times b. On a column vector b acts first, so Product(world, inverseBind) takes a
// vertex into the bone's space and then out through the bone's world.
TMat4d Product(const TMat4d& a, const TMat4d& b)
{
    TMat4d r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return r;
}

// Gauss-Jordan elimination with partial pivoting.
TMat4d Inverse(TMat4d a)
{
    // Starts as the identity, 5 * i being the diagonal. Every row operation done to a is repeated
    // on r, so r is the inverse once a has become the identity. The matrix must be invertible, as
    // a zero pivot is not caught.
    TMat4d r{};
    for (int i = 0; i < 4; ++i)
        r[5 * i] = 1;
    for (int c = 0; c < 4; ++c) {
        // Looks only at row c and below, since the rows above already hold the pivots of earlier
        // columns. Taking the largest entry avoids dividing by a zero on the diagonal and limits
        // rounding error.
        int pivot = c;
        for (int k = c + 1; k < 4; ++k)
            if (std::fabs(a[4 * k + c]) > std::fabs(a[4 * pivot + c]))
                pivot = k;
        for (int j = 0; j < 4; ++j) {
            std::swap(a[4 * c + j], a[4 * pivot + j]);
            std::swap(r[4 * c + j], r[4 * pivot + j]);
        }
        // Copied first, because the loop turns a[5 * c] itself into 1 at j == c and the later
        // columns still need the old value.
        const double p = a[5 * c];
        for (int j = 0; j < 4; ++j) {
            a[4 * c + j] /= p;
            r[4 * c + j] /= p;
        }
        // Clears column c above the pivot as well as below it, so no back substitution is needed
        // afterwards.
        for (int k = 0; k < 4; ++k) {
            if (k == c)
                continue;
            // Held in a copy for the same reason as the pivot: the entry becomes 0 at j == c while
            // later columns still need it.
            const double f = a[4 * k + c];
            for (int j = 0; j < 4; ++j) {
                a[4 * k + j] -= f * a[4 * c + j];
                r[4 * k + j] -= f * r[4 * c + j];
            }
        }
    }
    return r;
}

// Transforms a point, adding the fourth column. The bottom row is ignored and there is no division
// by w, so m has to be affine.
std::array<double, 3> Apply(const TMat4d& m, const std::array<double, 3>& p)
{
    std::array<double, 3> r{};
    for (int i = 0; i < 3; ++i)
        r[i] = m[4 * i] * p[0] + m[4 * i + 1] * p[1] + m[4 * i + 2] * p[2] + m[4 * i + 3];
    return r;
}

std::array<double, 3> Unit(std::array<double, 3> v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector comes back as it is rather than as NaN, which a vertex without any influence
    // needs for its normal.
    if (length != 0)
        for (double& c : v)
            c /= length;
    return v;
}

// The skinned vertex worked out in doubles from the skeleton's world matrices.
TVertex3d Reference(const TVertex3d& v, const TSkinVertex& influences, const TSkeleton& skeleton,
                    const std::vector<int>& skeletonIndex, const std::vector<TMat4>& inverseBinds)
{
    std::array<double, 3> position{}, normal{};
    // The first zero weight ends the walk, even if a later slot has a weight.
    for (int j = 0; j < 4 && influences.mWeights[j] != 0.0f; ++j) {
        const int bone = influences.mBones[j];
        // mBones counts along the skin's bone names, so skeletonIndex turns it into the skeleton's
        // own numbering, while the inverse binds stay in the skin's order.
        const TMat4d skin =
            Product(ToDouble(skeleton.GetBones()[skeletonIndex[bone]].GetWorld()), ToDouble(inverseBinds[bone]));
        const TMat4d inverse = Inverse(skin);
        TMat4d normalMatrix;
        // The transposed inverse keeps normals perpendicular to a surface that is sheared or
        // scaled unevenly. For an affine matrix its fourth column is 0 in the first three rows, so
        // Apply adds no translation to a normal.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                normalMatrix[4 * r + c] = inverse[4 * c + r];
        const double w = influences.mWeights[j];
        const auto p = Apply(skin, {v.x, v.y, v.z});
        // Made unit length for each bone before weighting, so that a bone's scale does not give
        // its normal a larger share of the blend.
        const auto n = Unit(Apply(normalMatrix, {v.nx, v.ny, v.nz}));
        for (int i = 0; i < 3; ++i) {
            position[i] += w * p[i];
            normal[i] += w * n[i];
        }
    }
    // Only the normal is normalised after the sum. The position is not divided by the total
    // weight, so weights of 0.6 and 0.6 push it outwards.
    normal = Unit(normal);
    return {float(position[0]),
            float(position[1]),
            float(position[2]),
            float(normal[0]),
            float(normal[1]),
            float(normal[2]),
            v.u,
            v.v};
}

// Poses every bone with rotation, translation and scale, skins once, and compares all eight floats
// of each vertex with Reference. Then it goes back to the rest pose to see that nothing of the
// first pose remains.
TEST(SkinMeshTest, SkinsLikeADoublePrecisionReference)
{
    TSkeleton skeleton = Chain();
    skeleton.GetBones()[0].SetPose(AxisAngle({0, 0, 1}, 0.4f), {0.5f, -0.25f, 1}, {1, 1, 1});
    skeleton.GetBones()[1].SetPose(AxisAngle({1, 1, 0}, -0.9f), {0, 1.5f, 0}, {1.5f, 0.5f, 2});
    skeleton.GetBones()[2].SetPose(AxisAngle({0.2f, 1, -0.4f}, 2.1f), {0.25f, 1, 0}, {0.8f, 1.2f, 1});
    // Comes after all three poses, because Reference reads the world matrices and a child's world
    // includes its parents' poses.
    skeleton.UpdateWorldMatrices();
    // Inverse binds with shear and scale, so that normals need the inverse transpose.
    TMat4 shear = Translation(0.1f, -0.2f, 0.3f);
    // With these three entries x gains 0.4 * y, y loses 0.3 * z, and z is scaled by 1.7.
    shear.m[1] = 0.4f;
    shear.m[6] = -0.3f;
    shear.m[10] = 1.7f;
    const std::vector<TMat4> binds = {Translation(0, 0, 0), shear, Translation(0, -2, 0.5f)};
    // Bones listed in the skin's own order; the skeleton's joints come in another.
    const std::vector<TString> names = {"hand", "root", "arm"};
    // Entry i is the place of names[i] in the chain: "hand" is bone 2, "root" 0 and "arm" 1. It
    // has to be changed together with names.
    const std::vector<int> skeletonIndex = {2, 0, 1};
    // One to four slots are used in turn. The fourth vertex names bone 2 twice, with 0.1 and 0.4,
    // and both must count; the last has weights that sum to 1.2.
    const std::vector<TSkinVertex> influences = {
        Influences({1, 0, 0, 0}, {1, 0, 0, 0}), Influences({1, 2, 0, 0}, {0.3f, 0.7f, 0, 0}),
        Influences({0, 2, 1, 0}, {0.5f, 0.25f, 0.25f, 0}), Influences({2, 0, 1, 2}, {0.1f, 0.2f, 0.3f, 0.4f}),
        Influences({0, 1, 0, 0}, {0.6f, 0.6f, 0, 0})};
    auto skin = MakeSkin(influences, binds, names);
    skin->Skin(skeleton);
    // Taken once and read again after the later calls to Skin, so the test also needs the skin to
    // keep its vertices in the same buffer.
    const TVertex3d* skinned = skin->GetVertices3d();
    const std::vector<TVertex3d> source = Vertices();
    for (size_t v = 0; v < source.size(); ++v) {
        SCOPED_TRACE(v);
        const TVertex3d expected = Reference(source[v], influences[v], skeleton, skeletonIndex, binds);
        const float actual[8] = {skinned[v].x,  skinned[v].y,  skinned[v].z, skinned[v].nx,
                                 skinned[v].ny, skinned[v].nz, skinned[v].u, skinned[v].v};
        const float wanted[8] = {expected.x,  expected.y,  expected.z, expected.nx,
                                 expected.ny, expected.nz, expected.u, expected.v};
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(actual[i], wanted[i], 2e-5f) << i;
    }

    // A second pose starts again from the unskinned vertices.
    skeleton.GetBones()[0].ResetPose();
    skeleton.GetBones()[1].ResetPose();
    skeleton.GetBones()[2].ResetPose();
    skeleton.UpdateWorldMatrices();
    skin->Skin(skeleton);
    // Skinning again at the same pose must change nothing. The binds do not cancel the rest chain,
    // so a skin that worked on its own last result would move the vertices further.
    skin->Skin(skeleton);
    for (size_t v = 0; v < source.size(); ++v) {
        const TVertex3d expected = Reference(source[v], influences[v], skeleton, skeletonIndex, binds);
        EXPECT_NEAR(skinned[v].x, expected.x, 2e-5f);
        EXPECT_NEAR(skinned[v].ny, expected.ny, 2e-5f);
    }
}

TEST(SkinMeshTest, SlotsStopAtTheFirstZeroWeightAndWeightsAreUsedAsGiven)
{
    // Inverse binds that undo the rest chain: every skin matrix is the identity, so a vertex lands
    // at the sum of its weights times its position.
    TSkeleton skeleton = Chain();
    const std::vector<TMat4> binds = {Translation(0, 0, 0), Translation(0, -1, 0), Translation(0, -2, 0)};
    struct TCase {
        const char* mWhat;
        TSkinVertex mInfluences;
        // The sum of the weights before the first zero, which is the factor on the position.
        float mScale;
    };
    // In the first case slot 2 still holds 0.5, but slot 1 is zero and ends the walk; counting it
    // would give 1.5. In the second, 0.25 + 0.25 takes (2, 4, -6) to (1, 2, -3).
    const std::vector<TCase> cases = {
        {"only slot 0 of (1, 0, 0.5, 0)", Influences({0, 1, 2, 0}, {1, 0, 0.5f, 0}), 1.0f},
        {"weights summing to 0.5", Influences({0, 1, 0, 0}, {0.25f, 0.25f, 0, 0}), 0.5f},
        {"a first weight of 0 lands at the origin", Influences({0, 1, 0, 0}, {0, 1, 0, 0}), 0.0f},
        {"four slots", Influences({0, 1, 2, 0}, {0.5f, 0.5f, 0.5f, 0.5f}), 2.0f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mWhat);
        const TVertex3d vertex{2, 4, -6, 0, 0, 1, 0, 0};
        // Three equal vertices make one triangle for the mesh, each with its own copy of the
        // influences; only the first is checked.
        auto skin = MakeSkin({c.mInfluences, c.mInfluences, c.mInfluences}, binds, {"root", "arm", "hand"},
                             {vertex, vertex, vertex});
        skin->Skin(skeleton);
        const TVertex3d& out = skin->GetVertices3d()[0];
        EXPECT_FLOAT_EQ(out.x, 2 * c.mScale);
        EXPECT_FLOAT_EQ(out.y, 4 * c.mScale);
        EXPECT_FLOAT_EQ(out.z, -6 * c.mScale);
        // The normal is normalised after the blend, but stays zero without an influence.
        EXPECT_FLOAT_EQ(out.nz, c.mScale > 0 ? 1.0f : 0.0f);
    }
}

TEST(SkinMeshTest, BoneIndicesAreCachedBySkeletonNameAndMissingBonesStayStill)
{
    // One vertex fully on "arm"; the arm bone of the skeleton is moved by its rest translation.
    const TVertex3d vertex{0, 0, 0, 0, 0, 1, 0, 0};
    // Bone 1 is "arm" in the skin's list. With the vertex at the origin and default inverse binds,
    // the skinned y is simply the y of that bone's world.
    const TSkinVertex onArm = Influences({1, 0, 0, 0}, {1, 0, 0, 0});
    auto skin =
        MakeSkin({onArm, onArm, onArm}, std::vector<TMat4>(3), {"root", "arm", "hand"}, {vertex, vertex, vertex});
    // Each skeleton here is a temporary that is gone after the call, so whatever the skin
    // remembers must not point into it.
    skin->Skin(Chain("rig"));
    EXPECT_FLOAT_EQ(skin->GetVertices3d()[0].y, 1.0f);

    // A skeleton of the same name shares the cached indices, though its arm is called "elbow".
    skin->Skin(Chain("rig", "elbow"));
    // A new lookup would not find "arm" and would give 0, as under the other name below. The 1
    // shows that the old index was used.
    EXPECT_FLOAT_EQ(skin->GetVertices3d()[0].y, 1.0f);
    // Under another name the lookup runs again: it has no "arm", whose world is then the identity.
    skin->Skin(Chain("other", "elbow"));
    EXPECT_FLOAT_EQ(skin->GetVertices3d()[0].y, 0.0f);
}

// A valid skin with vertices at (0,0), (1,1) and (2,0), vertex i resting fully on bone i % 2, and
// two bones with the same inverse bind. The tests below start from it and change only what they
// examine.
LfProtoBuf::Skin SkinMessage()
{
    LfProtoBuf::Skin message;
    message.set_name("cloth");
    LfProtoBuf::Mesh& mesh = *message.mutable_mesh();
    mesh.set_name("clothmesh");
    for (int i = 0; i < 3; ++i) {
        LfProtoBuf::Vertex& vertex = *mesh.add_vertices();
        Vec3ToMessage({float(i), float(i % 2), 0}, *vertex.mutable_position());
        mesh.add_indices(static_cast<uint32_t>(i));
        LfProtoBuf::Skin::VertexSkinData& data = *message.add_vertex_skin_data();
        data.add_bone_indices(static_cast<uint32_t>(i % 2));
        data.add_weights(1.0f);
    }
    for (const char* name : {"root", "arm"}) {
        message.add_bone_names(name);
        MatrixToMat4(Translation(0, -1, 0), *message.add_inverse_bind_matrices());
    }
    return message;
}

TEST(SkinMeshTest, BuildsFromTheMessageAndRegistersSkinAndMesh)
{
    // Never handed to CreateFromMessage, yet the assets are looked up in it, so it must exist
    // before the skin is built.
    TAssetManager assets;
    LfProtoBuf::Skin message = SkinMessage();
    // Five influences: the fifth is dropped. Three influences with one weight: the missing
    // weights are 0, which ends the slots after the first.
    LfProtoBuf::Skin::VertexSkinData& five = *message.mutable_vertex_skin_data(2);
    five.clear_bone_indices();
    five.clear_weights();
    for (uint32_t index : {1u, 0u, 1u, 0u, 1u})
        five.add_bone_indices(index);
    // All five weights differ, so the check on slot 3 below (0.0625) shows which ones were kept
    // and in what order.
    for (float weight : {0.5f, 0.25f, 0.125f, 0.0625f, 1.0f})
        five.add_weights(weight);
    LfProtoBuf::Skin::VertexSkinData& unweighted = *message.mutable_vertex_skin_data(1);
    unweighted.clear_bone_indices();
    unweighted.clear_weights();
    for (uint32_t index : {1u, 0u, 1u})
        unweighted.add_bone_indices(index);
    unweighted.add_weights(0.5f);

    std::shared_ptr<TSkinMesh> skin = TSkinMesh::CreateFromMessage("models/tent", message);
    ASSERT_NE(skin, nullptr);
    // The asset's name is the file name followed by the message's own name in angle brackets, so
    // skin and mesh get separate entries.
    EXPECT_EQ(assets.FindAsset("models/tent<cloth>"), skin);
    EXPECT_EQ(assets.FindAsset("models/tent<clothmesh>"), skin->GetMesh());
    EXPECT_STREQ(skin->GetClassName(), "TSkinMesh");
    EXPECT_TRUE(skin->IsKindOf(TMesh::ClassId()));
    EXPECT_EQ(skin->GetBones()[1].mInverseBind.m[7], -1.0f);

    // Before the first skinning the wrapped mesh is the one the skin reports and draws.
    EXPECT_EQ(skin->GetIndices(), skin->GetMesh()->GetIndices());
    EXPECT_EQ(skin->GetVertexCount(), 3);

    LfProtoBuf::Skin written;
    skin->WriteToMessage(written);
    ASSERT_EQ(written.vertex_skin_data_size(), 3);
    const LfProtoBuf::Skin::VertexSkinData& last = written.vertex_skin_data(2);
    // The fifth influence is lost at building, so it does not come back when the skin is written.
    ASSERT_EQ(last.bone_indices_size(), 4);
    EXPECT_EQ(last.weights(3), 0.0625f);
    // The zeros that stood in for the missing weights are not written out: one weight went in and
    // one comes back.
    EXPECT_EQ(written.vertex_skin_data(1).weights_size(), 1);
    EXPECT_EQ(written.vertex_skin_data(0).bone_indices(0), 0u);
    EXPECT_EQ(written.mesh().name(), "clothmesh");
    EXPECT_EQ(written.bone_names(1), "arm");
    // Element 7 of the row-major matrix is the last of its second row, which the message calls
    // row2().w().
    EXPECT_EQ(written.inverse_bind_matrices(0).row2().w(), -1.0f);
}

TEST(SkinMeshTest, RefusesSkinsWhoseCountsOrIndicesDisagree)
{
    struct TCase {
        const char* mWhat;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*mChange)(LfProtoBuf::Skin&);
        const char* mLog;
    };
    // Each case spoils one thing in a message that otherwise builds. Bone index 2 is the smallest
    // that is out of range, since there are two names.
    const std::vector<TCase> cases = {
        {"a skin vertex short", [](LfProtoBuf::Skin& m) { m.mutable_vertex_skin_data()->RemoveLast(); },
         "[TSkinMesh::CreateFromMessage] Skin cloth: its skin vertices do not match its mesh's vertices; not built."},
        {"a matrix short", [](LfProtoBuf::Skin& m) { m.mutable_inverse_bind_matrices()->RemoveLast(); },
         "its bone names do not match its inverse bind matrices"},
        {"a bone index past the names",
         [](LfProtoBuf::Skin& m) { m.mutable_vertex_skin_data(1)->set_bone_indices(0, 2); },
         "a bone index is past its bone names"},
        {"a mesh of an unknown vertex type",
         [](LfProtoBuf::Skin& m) { m.mutable_mesh()->set_vertex_type(LfProtoBuf::Mesh::VERTEX_TYPE_4); },
         "Skin cloth: its mesh was not built; not built."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mWhat);
        LfProtoBuf::Skin message = SkinMessage();
        c.mChange(message);
        // In place before the build so that it sees the message, and made anew for each case so
        // that one case's log does not satisfy the next.
        TLogCapture log;
        EXPECT_EQ(TSkinMesh::CreateFromMessage("f", message), nullptr);
        EXPECT_TRUE(log.Contains(c.mLog));
    }
}

// A square of side 2 about the origin seen through an orthographic view of 8 pixels per unit
// on the 64 x 48 target, so that model (x, y) is pixel (32 + 8x, 24 - 8y).
TEST(SkinMeshTest, DrawsTheWrappedMeshUntilSkinnedThenTheDeformedCopy)
{
    TRenderHarness harness(64, 48);
    TRenderer& renderer = harness.Renderer();
    constexpr uint32_t kOrange = 0xFFFF8000u;
    auto effect = T3dEffect::Create();
    // All four texels have the same colour, so the pixel checks do not depend on texture
    // coordinates or filtering.
    effect->SetTexture(std::make_shared<TTestTexture>(2, 2, std::vector<uint32_t>(4, kOrange)));
    effect->SetCullMode(1);

    std::vector<TVertex3d> corners = {
        {-1, -1, 0, 0, 0, -1, 0, 1}, {1, -1, 0, 0, 0, -1, 1, 1}, {1, 1, 0, 0, 0, -1, 1, 0}, {-1, 1, 0, 0, 0, -1, 0, 0}};
    auto mesh = std::make_shared<TMeshImpl>("square", corners, std::vector<uint16_t>{0, 1, 2, 0, 2, 3}, 4);
    // Bone 0 is "hand", the only name this skin lists, though the hand is bone 2 of the skeleton.
    // Drawing the right place therefore depends on the lookup by name.
    const TSkinVertex onHand = Influences({0, 0, 0, 0}, {1, 0, 0, 0});
    TSkinMesh skin("skin", mesh, std::vector<TSkinVertex>(4, onHand), {"hand"}, {Translation(0, -2, 0)});
    TSkeleton skeleton = Chain();
    // The pose replaces the hand's rest translation instead of adding to it, which is why the hand
    // ends at (2, 0) and not at (2, 1).
    skeleton.GetBones()[2].SetPose({0, 0, 0, 1}, {2, -1, 0}, {1, 1, 1});
    skeleton.UpdateWorldMatrices();

    auto draw = [&] {
        // A failed ASSERT_TRUE leaves only this lambda, so the pixel checks after draw() still
        // run.
        ASSERT_TRUE(DrawOrthoFrame(harness, -4, 4, -3, 3, [&] {
            renderer.SetEffect(effect);
            skin.Draw();
        }));
    };
    draw();
    // The undeformed square covers pixels 24..40 by 16..32: its centre, a point just inside the
    // top left corner, and one just past the right edge.
    EXPECT_EQ(harness.Pixel(32, 24), kOrange);
    EXPECT_EQ(harness.Pixel(25, 17), kOrange);
    EXPECT_EQ(harness.Pixel(42, 24), 0xFF000000u);

    // The hand's world puts it at (0, 1) + (2, -1) = (2, 0); the inverse bind takes 2 off y: the
    // square moves by (2, -2), to pixels 40..56 by 32..48.
    skin.Skin(skeleton);
    draw();
    // The old centre must now be background, which shows that the deformed copy is drawn instead
    // of the wrapped mesh and not on top of it. The new centre, model (2, -2), is pixel (48, 40).
    EXPECT_EQ(harness.Pixel(32, 24), 0xFF000000u);
    EXPECT_EQ(harness.Pixel(48, 40), kOrange);
    EXPECT_EQ(harness.Pixel(41, 33), kOrange);
    EXPECT_EQ(harness.Pixel(55, 47), kOrange);
    EXPECT_EQ(harness.Pixel(57, 40), 0xFF000000u);
    EXPECT_EQ(harness.Pixel(48, 30), 0xFF000000u);
}

} // namespace
