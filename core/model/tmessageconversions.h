// Conversions between engine values and the model-file messages. Reading never fails: an absent
// field or sub-message reads as its default. Filling creates what is absent and sets every field
// it covers.
#pragma once

#include <cstdint>

#include "core/foundation/tcolor.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/tvector.h"
#include "core/proto/color.pb.h"
#include "core/proto/mat.pb.h"
#include "core/proto/material.pb.h"
#include "core/proto/mesh.pb.h"
#include "core/proto/quat.pb.h"
#include "core/proto/vec.pb.h"
#include "core/render/teffect.h"

namespace LF50 {

TVec2 Vec2FromMessage(const LfProtoBuf::Vec2& message);
TVec3 Vec3FromMessage(const LfProtoBuf::Vec3& message);
TVec4 Vec4FromMessage(const LfProtoBuf::Vec4& message);
void Vec2ToMessage(const TVec2& vector, LfProtoBuf::Vec2& message);
void Vec3ToMessage(const TVec3& vector, LfProtoBuf::Vec3& message);
void Vec4ToMessage(const TVec4& vector, LfProtoBuf::Vec4& message);

// A quaternion travels as its value x, y, z, w.
TVec4 QuatFromMessage(const LfProtoBuf::Quat& message);
void QuatToMessage(const TVec4& quaternion, LfProtoBuf::Quat& message);

// The word 0xAARRGGBB; an absent colour is 0 (transparent black).
uint32_t PackedColorFromMessage(const LfProtoBuf::Color& message);
void PackedColorToMessage(uint32_t packed, LfProtoBuf::Color& message);
TColor ColorFromMessage(const LfProtoBuf::Color& message);
// Each component times 255, truncated.
void ColorToMessage(const TColor& color, LfProtoBuf::Color& message);

// Rows 1-4 are elements 0-3, 4-7, 8-11, 12-15. An absent matrix or row gives zeros, not the
// identity.
TMat4 Mat4ToMatrix(const LfProtoBuf::Mat4& message);
void MatrixToMat4(const TMat4& matrix, LfProtoBuf::Mat4& message);

// By meaning: the message's colour order is not the block's.
TMaterial MaterialFromMessage(const LfProtoBuf::Material& message);
void MaterialToMessage(const TMaterial& material, LfProtoBuf::Material& message);

// The device's primitive type numbers (1 points .. 6 fan). An unknown message number reads as a
// fan; an unknown device number fills as TRIANGLE_FAN.
int32_t PrimitiveTypeFromMessage(int32_t type);
LfProtoBuf::Mesh::PrimitiveType PrimitiveTypeToMessage(int32_t primitiveType);

} // namespace LF50
