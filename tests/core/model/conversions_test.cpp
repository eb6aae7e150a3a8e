// Conversions between engine values and model-file messages, both ways.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/tmessageconversions.h"
#include "core/proto/camera.pb.h"

using namespace LF50;

// Converts vectors, quaternions, matrices, colours, materials and primitive types into protobuf
// messages and back. Inputs mostly have a different value in each place, so that swapped
// components or fields show up. Both directions are checked against literal values as well as by
// round trip, since two matching mistakes would cancel out in a round trip alone. Absent or
// unknown input has a fixed result too: zeros, or the fan for primitive types.
TEST(MessageConversionsTest, VectorsAndQuaternionsKeepTheirComponents)
{
    LfProtoBuf::Vec4 message;
    Vec4ToMessage({1.5f, -2.0f, 3.25f, 4.0f}, message);
    EXPECT_TRUE(message.IsInitialized());
    const TVec4 back = Vec4FromMessage(message);
    EXPECT_EQ(back.x, 1.5f);
    EXPECT_EQ(back.y, -2.0f);
    EXPECT_EQ(back.z, 3.25f);
    EXPECT_EQ(back.w, 4.0f);

    LfProtoBuf::Quat quat;
    QuatToMessage({0.1f, 0.2f, 0.3f, 0.9f}, quat);
    EXPECT_EQ(quat.value().w(), 0.9f);
    EXPECT_EQ(QuatFromMessage(quat).x, 0.1f);

    LfProtoBuf::Vec3 vec3;
    Vec3ToMessage({7, 8, 9}, vec3);
    EXPECT_TRUE(vec3.IsInitialized());
    EXPECT_EQ(Vec3FromMessage(vec3).z, 9.0f);
    LfProtoBuf::Vec2 vec2;
    Vec2ToMessage({5, 6}, vec2);
    EXPECT_EQ(Vec2FromMessage(vec2).y, 6.0f);
}

TEST(MessageConversionsTest, MatricesGoRowByRowAndAbsentOnesAreZero)
{
    TMat4 matrix;
    for (int k = 0; k < 16; ++k)
        matrix.m[k] = static_cast<float>(k + 1);
    LfProtoBuf::Mat4 message;
    MatrixToMat4(matrix, message);
    // Protobuf reports this only when the required fields are set, so a row left out would show
    // here.
    EXPECT_TRUE(message.IsInitialized());
    // Element k holds k + 1, so the first row ends with m[3] = 4 and the fourth begins with m[12]
    // = 13.
    EXPECT_EQ(message.row1().w(), 4.0f);
    EXPECT_EQ(message.row4().x(), 13.0f);
    const TMat4 back = Mat4ToMatrix(message);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(back.m[k], matrix.m[k]) << k;

    // An unset transform reads as protobuf's default message. It becomes the zero matrix, not the
    // identity, so a caller that needs a usable transform has to check for presence.
    const TMat4 missing = Mat4ToMatrix(LfProtoBuf::Camera().transform());
    for (float element : missing.m)
        EXPECT_EQ(element, 0.0f);
}

TEST(MessageConversionsTest, ColoursPackAsAlphaRedGreenBlue)
{
    LfProtoBuf::Color message;
    // The top byte is alpha: 0x80 is 128, giving 128/255, and the next byte, 0xFF, is full red.
    message.set_value(0x80FF0000u);
    const TColor read = ColorFromMessage(message);
    EXPECT_EQ(read, TColor(1.0f, 0.0f, 0.0f, 128.0f / 255.0f));
    EXPECT_EQ(ColorFromMessage(LfProtoBuf::Color()), TColor(0, 0, 0, 0));

    struct TCase {
        TColor mColor;
        uint32_t mPacked;
    };
    // Components are cut off, not rounded: 0.5 * 255 = 127.5 becomes 0x7F. A colour with such a
    // component therefore does not come back exactly.
    for (const TCase& test : {TCase{{0.5f, 1.0f, 0.0f, 1.0f}, 0xFF7FFF00u}, TCase{{0, 0, 1, 0}, 0x000000FFu},
                              TCase{{1, 1, 1, 1}, 0xFFFFFFFFu}}) {
        LfProtoBuf::Color filled;
        ColorToMessage(test.mColor, filled);
        EXPECT_TRUE(filled.has_value());
        EXPECT_EQ(filled.value(), test.mPacked);
        EXPECT_EQ(PackedColorFromMessage(filled), test.mPacked);
    }
    LfProtoBuf::Color packed;
    PackedColorToMessage(0x12345678u, packed);
    EXPECT_EQ(packed.value(), 0x12345678u);
}

TEST(MessageConversionsTest, MaterialsMapByMeaning)
{
    TMaterial material;
    material.mDiffuse = {1, 0, 0, 1};
    material.mAmbient = {0, 1, 0, 1};
    material.mSpecular = {0, 0, 1, 1};
    // Zero alpha with full colour shows that alpha is stored separately and does not wipe out the
    // other components.
    material.mEmissive = {1, 1, 1, 0};
    material.mPower = 8.0f;
    LfProtoBuf::Material message;
    MaterialToMessage(material, message);
    EXPECT_EQ(message.diffuse().value(), 0xFFFF0000u);
    EXPECT_EQ(message.ambient().value(), 0xFF00FF00u);
    EXPECT_EQ(message.specular().value(), 0xFF0000FFu);
    EXPECT_EQ(message.emissive().value(), 0x00FFFFFFu);
    EXPECT_TRUE(message.has_power());
    const TMaterial back = MaterialFromMessage(message);
    // Exact comparison works because each component is 0 or 1, which survives the trip through 8
    // bits.
    EXPECT_EQ(back.mDiffuse, material.mDiffuse);
    EXPECT_EQ(back.mAmbient, material.mAmbient);
    EXPECT_EQ(back.mSpecular, material.mSpecular);
    EXPECT_EQ(back.mEmissive, material.mEmissive);
    EXPECT_EQ(back.mPower, 8.0f);

    // With only the diffuse colour present, the other colours come back as a default TColor and
    // the power as 0.
    LfProtoBuf::Material diffuseOnly;
    diffuseOnly.mutable_diffuse()->set_value(0xFFFFFFFFu);
    const TMaterial partial = MaterialFromMessage(diffuseOnly);
    EXPECT_EQ(partial.mDiffuse, TColor(1, 1, 1, 1));
    EXPECT_EQ(partial.mAmbient, TColor());
    EXPECT_EQ(partial.mSpecular, TColor());
    EXPECT_EQ(partial.mEmissive, TColor());
    EXPECT_EQ(partial.mPower, 0.0f);
}

TEST(MessageConversionsTest, PrimitiveTypesMapBothWaysWithFanFallbacks)
{
    // Message number -> device number.
    const std::array<int32_t, 6> device = {4, 6, 5, 2, 3, 1};
    for (int32_t type = 1; type <= 6; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(PrimitiveTypeFromMessage(type), device[static_cast<size_t>(type - 1)]);
        EXPECT_EQ(PrimitiveTypeToMessage(PrimitiveTypeFromMessage(type)), type);
    }
    // Numbers outside 1 to 6 do not fail. Towards the device they become 6, the partner of message
    // type 2, and towards the message they become TRIANGLE_FAN.
    for (int32_t unknown : {0, 7, -1})
        EXPECT_EQ(PrimitiveTypeFromMessage(unknown), 6) << unknown;
    for (int32_t unknown : {0, 7, -1})
        EXPECT_EQ(PrimitiveTypeToMessage(unknown), LfProtoBuf::Mesh::TRIANGLE_FAN) << unknown;
}
