// Value conversions of the model-file messages.
#include "core/model/tmessageconversions.h"

#include <array>

namespace LF50 {

namespace {

// Message primitive type k (1..6) is the device's number at k - 1.
constexpr std::array<int32_t, 6> kDevicePrimitiveTypes = {4, 6, 5, 2, 3, 1};

} // namespace

TVec2 Vec2FromMessage(const LfProtoBuf::Vec2& message)
{
    return {message.x(), message.y()};
}

TVec3 Vec3FromMessage(const LfProtoBuf::Vec3& message)
{
    return {message.x(), message.y(), message.z()};
}

TVec4 Vec4FromMessage(const LfProtoBuf::Vec4& message)
{
    return {message.x(), message.y(), message.z(), message.w()};
}

void Vec2ToMessage(const TVec2& vector, LfProtoBuf::Vec2& message)
{
    message.set_x(vector.x);
    message.set_y(vector.y);
}

void Vec3ToMessage(const TVec3& vector, LfProtoBuf::Vec3& message)
{
    message.set_x(vector.x);
    message.set_y(vector.y);
    message.set_z(vector.z);
}

void Vec4ToMessage(const TVec4& vector, LfProtoBuf::Vec4& message)
{
    message.set_x(vector.x);
    message.set_y(vector.y);
    message.set_z(vector.z);
    message.set_w(vector.w);
}

// The four components pass through in their stored order, without reordering or normalising.
TVec4 QuatFromMessage(const LfProtoBuf::Quat& message)
{
    return Vec4FromMessage(message.value());
}

void QuatToMessage(const TVec4& quaternion, LfProtoBuf::Quat& message)
{
    Vec4ToMessage(quaternion, *message.mutable_value());
}

// Hands over the 32-bit value untouched, for vertices that keep packed colours; ColorFromMessage
// unpacks the same field into a TColor.
uint32_t PackedColorFromMessage(const LfProtoBuf::Color& message)
{
    return message.value();
}

void PackedColorToMessage(uint32_t packed, LfProtoBuf::Color& message)
{
    message.set_value(packed);
}

TColor ColorFromMessage(const LfProtoBuf::Color& message)
{
    return TColor32(message.value()).ToColor();
}

// Packs the colour into 32 bits, so a TColor that does not fit them exactly comes back slightly
// changed.
void ColorToMessage(const TColor& color, LfProtoBuf::Color& message)
{
    message.set_value(PackColor(color).GetValue());
}

// Message rows become consecutive groups of four without transposing: y of row3 (r = 2) lands in
// m[9].
TMat4 Mat4ToMatrix(const LfProtoBuf::Mat4& message)
{
    TMat4 matrix;
    // An absent row reads as the message defaults; no identity row is put in its place.
    const std::array<const LfProtoBuf::Vec4*, 4> rows = {&message.row1(), &message.row2(), &message.row3(),
                                                         &message.row4()};
    for (size_t r = 0; r < rows.size(); ++r) {
        const TVec4 row = Vec4FromMessage(*rows[r]);
        matrix.m[4 * r + 0] = row.x;
        matrix.m[4 * r + 1] = row.y;
        matrix.m[4 * r + 2] = row.z;
        matrix.m[4 * r + 3] = row.w;
    }
    return matrix;
}

// Inverse of Mat4ToMatrix: m[4] to m[7] become row2. Asking for the mutable rows creates all four,
// so each is present in the message even when its values are zero.
void MatrixToMat4(const TMat4& matrix, LfProtoBuf::Mat4& message)
{
    const std::array<LfProtoBuf::Vec4*, 4> rows = {message.mutable_row1(), message.mutable_row2(),
                                                   message.mutable_row3(), message.mutable_row4()};
    for (size_t r = 0; r < rows.size(); ++r)
        Vec4ToMessage({matrix.m[4 * r], matrix.m[4 * r + 1], matrix.m[4 * r + 2], matrix.m[4 * r + 3]}, *rows[r]);
}

// Starts from a fresh TMaterial and sets five fields; an absent colour reads as the default of its
// message.
TMaterial MaterialFromMessage(const LfProtoBuf::Material& message)
{
    TMaterial material;
    material.mDiffuse = ColorFromMessage(message.diffuse());
    material.mAmbient = ColorFromMessage(message.ambient());
    material.mSpecular = ColorFromMessage(message.specular());
    material.mEmissive = ColorFromMessage(message.emissive());
    material.mPower = message.power();
    return material;
}

void MaterialToMessage(const TMaterial& material, LfProtoBuf::Material& message)
{
    ColorToMessage(material.mAmbient, *message.mutable_ambient());
    ColorToMessage(material.mEmissive, *message.mutable_emissive());
    ColorToMessage(material.mDiffuse, *message.mutable_diffuse());
    ColorToMessage(material.mSpecular, *message.mutable_specular());
    message.set_power(material.mPower);
}

// Type 3 gives entry 2 of the table, device type 5 (strip). Anything outside 1 to 6, such as 0 or
// 9, falls back to 6 (fan) instead of reading past the table.
int32_t PrimitiveTypeFromMessage(int32_t type)
{
    if (type < 1 || type > static_cast<int32_t>(kDevicePrimitiveTypes.size()))
        return 6;
    return kDevicePrimitiveTypes[static_cast<size_t>(type - 1)];
}

// Searches the same table backwards, so the two directions cannot drift apart: device type 5 is
// found at k = 2 and gives 3, as message types start at 1. A number not in the table becomes a
// fan, the same fallback as when reading.
LfProtoBuf::Mesh::PrimitiveType PrimitiveTypeToMessage(int32_t primitiveType)
{
    for (size_t k = 0; k < kDevicePrimitiveTypes.size(); ++k) {
        if (kDevicePrimitiveTypes[k] == primitiveType)
            return static_cast<LfProtoBuf::Mesh::PrimitiveType>(k + 1);
    }
    return LfProtoBuf::Mesh::TRIANGLE_FAN;
}

} // namespace LF50
