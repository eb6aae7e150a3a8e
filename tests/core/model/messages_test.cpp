// Model-file messages: round trips of messages the tests write, the wire form of the packed and
// negative fields, the proto2 reading rules, and our own parse limits.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/tmodelmessages.h"
#include "core/proto/p3dfile.pb.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Checks ParseModelMessage and the generated model messages from both ends of the encoding. Bytes
// and Field put wire data together by hand, for exact layouts and for input the generated classes
// would not write, while FullFile and EffectChain fill messages through their setters and let the
// library encode them. The Parse helper then hands the bytes to ParseModelMessage, and the tests
// look at the resulting fields, the re-encoded bytes or the captured log. A refused buffer is
// expected to leave the message empty and to log one line.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// A length-delimited field holding the given bytes.
std::string Field(int number, const std::string& payload)
{
    // The first byte is the tag, the field number shifted left by three with wire type 2 in the
    // low bits, and the second is the length: Field(3, "xy") gives 0x1A, 2, 'x', 'y'. Both are
    // written as single bytes, so this holds only for field numbers up to 15 and payloads up to
    // 127 bytes.
    return Bytes({number << 3 | 2, static_cast<int>(payload.size())}) + payload;
}

void FillVec4(LfProtoBuf::Vec4& v, float x, float y, float z, float w)
{
    v.set_x(x);
    v.set_y(y);
    v.set_z(z);
    v.set_w(w);
}

// All sixteen values differ, so an element that ends up in another place changes the encoded
// bytes.
void FillMat4(LfProtoBuf::Mat4& m)
{
    FillVec4(*m.mutable_row1(), 1, 2, 3, 4);
    FillVec4(*m.mutable_row2(), 5, 6, 7, 8);
    FillVec4(*m.mutable_row3(), 9, 10, 11, 12);
    FillVec4(*m.mutable_row4(), 13, 14, 15, 16);
}

// Every required field has to be set here, or the file would not count as initialized and could
// not be read back. The parts are filled from the top down because some are copied into later
// ones: the translation goes into the scale, the vertex position and the bone, and the finished
// mesh goes into the skin. These are copies, so a later change to the mesh would not reach the
// skin.
LfProtoBuf::P3dFile FullFile()
{
    LfProtoBuf::P3dFile file;
    LfProtoBuf::SkeletalAnimation& animation = *file.add_animations();
    animation.set_name("swing");
    animation.set_duration(2.0f);
    LfProtoBuf::SkeletalAnimation::AnimationChannel& channel = *animation.add_channels();
    channel.set_bone_name("arm");
    FillVec4(*channel.add_rotations()->mutable_value(), 0, 0, 0, 1);
    LfProtoBuf::Vec3& translation = *channel.add_translations();
    translation.set_x(1);
    translation.set_y(2);
    translation.set_z(3);
    *channel.add_scales() = translation;

    LfProtoBuf::Camera& camera = *file.add_cameras();
    camera.set_name("eye");
    FillMat4(*camera.mutable_transform());

    LfProtoBuf::Mesh& mesh = *file.add_meshes();
    mesh.set_name("body");
    mesh.set_vertex_type(LfProtoBuf::Mesh::POSITION_COLOR_UV);
    mesh.set_primitive_type(LfProtoBuf::Mesh::TRIANGLE_STRIP);
    LfProtoBuf::Vertex& vertex = *mesh.add_vertices();
    *vertex.mutable_position() = translation;
    vertex.mutable_uv()->set_x(0.5f);
    vertex.mutable_uv()->set_y(0.25f);
    vertex.mutable_color()->set_value(0x80FF0000u);
    // 300 does not fit in the seven bits of a single varint byte, so the list mixes one-byte and
    // two-byte indices.
    for (uint32_t index : {0u, 1u, 300u})
        mesh.add_indices(index);

    LfProtoBuf::Skin& skin = *file.add_skins();
    skin.set_name("skin");
    *skin.mutable_mesh() = mesh;
    skin.add_bone_names("arm");
    FillMat4(*skin.add_inverse_bind_matrices());
    LfProtoBuf::Skin::VertexSkinData& weights = *skin.add_vertex_skin_data();
    weights.add_bone_indices(0);
    weights.add_weights(1.0f);

    LfProtoBuf::Model& model = *file.add_models();
    model.set_name("lantern");
    FillMat4(*model.mutable_transform());
    LfProtoBuf::Skeleton& skeleton = *model.mutable_skeleton();
    skeleton.set_name("rig");
    LfProtoBuf::Skeleton::Bone& root = *skeleton.add_bones();
    root.set_name("joint");
    root.set_node_name("arm");
    // A negative value, to take the sign through the encoding and back.
    root.set_parent_index(-1);
    *root.mutable_translation() = translation;
    FillVec4(*root.mutable_rotation()->mutable_value(), 0, 0, 1, 0);
    LfProtoBuf::Model::MeshData& part = *model.add_meshes();
    part.set_mesh_name("skin");
    part.set_flag(true);
    part.set_extra_name("arm");
    LfProtoBuf::Effect& effect = *part.mutable_effect();
    effect.mutable_abstract()->set_blend_mode(LfProtoBuf::AbstractEffect::BLEND_ADDITIVE);
    effect.mutable_basic()->set_texture("lantern.png");
    effect.mutable_toon()->set_texture("toon.png");
    effect.mutable_toon()->mutable_material()->set_power(3.0f);
    // The second pass is an effect nested inside the first, not an entry in a list, so each
    // further pass makes the message one level deeper.
    LfProtoBuf::Effect& ink = *effect.mutable_next();
    ink.mutable_effect3d()->set_lighting(LfProtoBuf::Effect3d::LIGHTING_CONSTANT);
    ink.mutable_inking()->set_ink_width(0.02f);
    ink.mutable_inking()->mutable_ink_color()->set_value(0xFF000000u);
    return file;
}

// A P3dFile whose one model part carries an effect chain of that many passes.
std::string EffectChain(int passes)
{
    LfProtoBuf::P3dFile file;
    LfProtoBuf::Model::MeshData& part = *file.add_models()->add_meshes();
    // Required: a part without a mesh name is refused, whatever the length of its chain.
    part.set_mesh_name("m");
    LfProtoBuf::Effect* effect = part.mutable_effect();
    // Starts at 1 because mutable_effect has already made the first pass; EffectChain(1) has no
    // next.
    for (int k = 1; k < passes; ++k)
        effect = effect->mutable_next();
    return file.SerializeAsString();
}

bool Parse(google::protobuf::MessageLite& message, const std::string& bytes)
{
    // The size is passed along with the pointer, so zero bytes inside the data do not cut it
    // short.
    return ParseModelMessage(message, bytes.data(), bytes.size());
}

} // namespace

TEST(ModelMessagesTest, WrittenFilesReadBackAlike)
{
    const LfProtoBuf::P3dFile written = FullFile();
    // Checked first, so that a forgotten required field shows up here and not as a parse failure
    // below.
    ASSERT_TRUE(written.IsInitialized());
    const std::string bytes = written.SerializeAsString();
    LfProtoBuf::P3dFile read;
    ASSERT_TRUE(Parse(read, bytes));
    EXPECT_EQ(read.SerializeAsString(), bytes);
    // The byte comparison would also pass if a value were already lost in the first encoding, so a
    // few values are compared with what FullFile set.
    EXPECT_EQ(read.models(0).skeleton().bones(0).parent_index(), -1);
    EXPECT_EQ(read.meshes(0).indices(2), 300u);
    EXPECT_EQ(read.models(0).meshes(0).effect().next().inking().ink_color().value(), 0xFF000000u);
}

TEST(ModelMessagesTest, TypeNamesCarryThePackageAndOuterMessage)
{
    EXPECT_EQ(LfProtoBuf::P3dFile().GetTypeName(), "LfProtoBuf.P3dFile");
    EXPECT_EQ(LfProtoBuf::Mesh::VertexData().GetTypeName(), "LfProtoBuf.Mesh.VertexData");
    EXPECT_EQ(LfProtoBuf::Skeleton::Bone().GetTypeName(), "LfProtoBuf.Skeleton.Bone");
    EXPECT_EQ(LfProtoBuf::Skin::VertexSkinData().GetTypeName(), "LfProtoBuf.Skin.VertexSkinData");
    EXPECT_EQ(LfProtoBuf::SkeletalAnimation::AnimationChannel().GetTypeName(),
              "LfProtoBuf.SkeletalAnimation.AnimationChannel");
    EXPECT_EQ(LfProtoBuf::Effect3d().GetTypeName(), "LfProtoBuf.Effect3d");
}

TEST(ModelMessagesTest, WireFormOfPackedAndNegativeFields)
{
    LfProtoBuf::Mesh mesh;
    mesh.set_name("m");
    mesh.add_indices(1);
    mesh.add_indices(300);
    // 0x0A is field 1 with one byte of text. 0x22 is field 4, length-delimited: one tag and one
    // length, 3, for the whole index list. 300 is 0xAC, 0x02: the low seven bits, 44, with the
    // continuation bit set, then 2 × 128.
    EXPECT_EQ(mesh.SerializeAsString(), Bytes({0x0A, 1, 'm', 0x22, 3, 1, 0xAC, 0x02}));

    LfProtoBuf::Skin::VertexSkinData weights;
    weights.add_bone_indices(2);
    weights.add_weights(1.0f);
    // Both lists are packed. The four bytes after 0x12, 4 are 1.0f, 0x3F800000, with the lowest
    // byte first.
    EXPECT_EQ(weights.SerializeAsString(), Bytes({0x0A, 1, 2, 0x12, 4, 0, 0, 0x80, 0x3F}));

    LfProtoBuf::Skeleton::Bone bone;
    bone.set_name("a");
    bone.set_node_name("b");
    bone.set_parent_index(-1);
    // 0x18 is field 3 as a varint. A negative int32 is sign-extended to 64 bits before it is
    // encoded, so -1 takes ten bytes: nine with seven set bits each, and a last one for the 64th
    // bit.
    EXPECT_EQ(bone.SerializeAsString(),
              Bytes({0x0A, 1, 'a', 0x12, 1, 'b', 0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
}

TEST(ModelMessagesTest, ReadingFollowsTheSchemaRules)
{
    // Each case parses bytes into a fresh message and checks what it reads.
    struct TCase {
        const char* mName;
        std::string mBytes;
        bool mParses;
        // Null for the cases that must be refused; the loop then expects an empty message instead.
        void (*mCheck)(const LfProtoBuf::P3dFile& file);
    };
    // The required name of a mesh, placed in front of the bytes under test so that a mesh case
    // does not fail for lack of it. boneNames does the same for a bone's two required names.
    const std::string meshName = Field(1, "m");
    const std::string boneNames = Field(1, "j") + Field(2, "n");
    // Field 3 of the file is a mesh and field 5 a model. Single tags are spelled out as bytes:
    // 0x18 is field 3 as a varint, 0x20 field 4, 0x28 field 5, while 0x0D and 0x15 are fields 1
    // and 2 as four-byte values. The cut buffer keeps 0x1A, 3, 0x0A of five bytes, so it promises
    // three bytes of mesh and holds one.
    const std::vector<TCase> cases = {
        {"empty buffer", "", true, [](const LfProtoBuf::P3dFile& file) { EXPECT_EQ(file.ByteSizeLong(), 0u); }},
        {"vertex type 7 and primitive type 0", Field(3, meshName + Bytes({0x18, 7, 0x28, 0})), true,
         [](const LfProtoBuf::P3dFile& file) {
             // An enum number the schema does not list leaves the field unset, and the getter then
             // returns the default.
             EXPECT_FALSE(file.meshes(0).has_vertex_type());
             EXPECT_EQ(file.meshes(0).vertex_type(), LfProtoBuf::Mesh::POSITION_NORMAL_UV);
             EXPECT_EQ(file.meshes(0).primitive_type(), LfProtoBuf::Mesh::TRIANGLE_LIST);
         }},
        {"unpacked indices", Field(3, meshName + Bytes({0x20, 5, 0x20, 6})), true,
         [](const LfProtoBuf::P3dFile& file) {
             ASSERT_EQ(file.meshes(0).indices_size(), 2);
             EXPECT_EQ(file.meshes(0).indices(1), 6u);
         }},
        {"bone field 4 skipped", Field(5, Field(3, Field(1, "s") + Field(2, boneNames + Bytes({0x20, 9, 0x18, 2})))),
         true,
         [](const LfProtoBuf::P3dFile& file) {
             const LfProtoBuf::Skeleton::Bone& bone = file.models(0).skeleton().bones(0);
             EXPECT_EQ(bone.node_name(), "n");
             // The parent index comes after the skipped field 4, so reading 2 shows that exactly
             // that field was passed over.
             EXPECT_EQ(bone.parent_index(), 2);
         }},
        {"known number with another wire type skipped", Field(3, meshName + Field(3, "xy")), true,
         [](const LfProtoBuf::P3dFile& file) { EXPECT_FALSE(file.meshes(0).has_vertex_type()); }},
        {"bone without parent index hangs under bone 0", Field(5, Field(3, Field(1, "s") + Field(2, boneNames))), true,
         [](const LfProtoBuf::P3dFile& file) { EXPECT_EQ(file.models(0).skeleton().bones(0).parent_index(), 0); }},
        {"model without name", Field(5, Field(2, Field(1, "part"))), true,
         [](const LfProtoBuf::P3dFile& file) { EXPECT_FALSE(file.models(0).has_name()); }},
        {"part without mesh name", Field(5, Field(2, Bytes({0x10, 1}))), false, nullptr},
        {"vector without z", Field(3, meshName + Field(2, Field(1, Bytes({0x0D, 0, 0, 0, 0, 0x15, 0, 0, 0, 0})))),
         false, nullptr},
        {"buffer ending inside a field", Field(3, meshName).substr(0, 3), false, nullptr},
        {"not an encoding", Bytes({0xFF, 0xFF}), false, nullptr},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mName);
        TLogCapture log;
        LfProtoBuf::P3dFile file;
        // Something for the parse to clear. The camera must be gone after a refusal as well as
        // after the empty buffer, which parses but holds no fields.
        file.add_cameras()->set_name("left over");
        ASSERT_EQ(Parse(file, test.mBytes), test.mParses);
        if (test.mCheck != nullptr)
            test.mCheck(file);
        else
            EXPECT_EQ(file.ByteSizeLong(), 0u);
        // Exactly one line for a refused buffer and none for an accepted one.
        EXPECT_EQ(log.Matching("[ParseModelMessage]").size(), test.mParses ? 0u : 1u);
    }
}

TEST(ModelMessagesTest, MaterialWithOnlyPowerReadsTransparentBlack)
{
    LfProtoBuf::Material material;
    // 0x2D is field 5 as a four-byte value, followed by 1.0f. The four colours are absent, and
    // their getters return default messages, so taking their addresses below is valid.
    ASSERT_TRUE(Parse(material, Bytes({0x2D, 0, 0, 0x80, 0x3F})));
    EXPECT_FLOAT_EQ(material.power(), 1.0f);
    for (const LfProtoBuf::Color* color :
         {&material.ambient(), &material.emissive(), &material.diffuse(), &material.specular()})
        EXPECT_EQ(color->value(), 0u);
}

TEST(ModelMessagesTest, EffectChainsStopAtOurNestingLimit)
{
    // The file, the model and its part take three of the 64 levels.
    TLogCapture log;
    LfProtoBuf::P3dFile file;
    // Counted below the file itself, the model and its part are two levels, so 62 passes reach
    // level 64 and a 63rd would be level 65.
    EXPECT_TRUE(Parse(file, EffectChain(62)));
    EXPECT_FALSE(Parse(file, EffectChain(63)));
    EXPECT_FALSE(Parse(file, EffectChain(70)));
    // The library alone would take far deeper chains.
    EXPECT_TRUE(file.ParseFromString(EffectChain(70)));
}

TEST(ModelMessagesTest, BuffersOverTheSizeLimitAreRefused)
{
    TLogCapture log;
    // One byte over the limit. Zero bytes are not a valid encoding either, so only the log text
    // checked below shows that the size was the reason for the refusal.
    const std::string big(static_cast<size_t>(kModelMessageMaxBytes) + 1, '\0');
    LfProtoBuf::P3dFile file;
    EXPECT_FALSE(Parse(file, big));
    EXPECT_TRUE(log.Contains("over the limit"));
}
