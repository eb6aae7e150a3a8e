// The 3D item window: its description, transforms, drawing and record.
#include "game/ui/tgameitem3d.h"

#include <cmath>
#include <new>

#include "core/foundation/tlog.h"
#include "core/gui/twindowstyle.h"
#include "core/model/tmodelinstance.h"
#include "core/render/trenderer.h"
#include "core/script/luautils.h"
#include "core/script/tluatable.h"
#include "game/base/tbuffer.h"

using namespace LF50;

namespace {

// Sets up one model's transforms from the window's description, draws the model in 3D and saves
// the transforms. Init fills projection, view, position, scale and rotation, and the setters may
// change them afterwards. Draw builds the world matrix anew each time, so a change shows at the
// next draw. Serialize and Deserialize share one fixed order of fields and must change together.
constexpr float kItem3DDegreesToRadians = 3.1415927f / 180.0f;
// A quarter turn, the default vertical field of view.
constexpr double kItem3DQuarterTurn = 1.5707963705062866;

// A missing table gives the default in all three components, so callers pass what GetTable
// returned without a check.
TVec3 Item3DVector(const TLuaTable* table, float defaultValue)
{
    TVec3 vector(defaultValue, defaultValue, defaultValue);
    if (table != nullptr)
        ReadVec3Fields(vector, *table);
    return vector;
}

void WriteItem3DMatrix(TBuffer& buffer, const TMat4& matrix)
{
    for (float value : matrix.m)
        buffer.WriteFloat(value);
}

void ReadItem3DMatrix(TBuffer& buffer, TMat4& matrix)
{
    for (float& value : matrix.m)
        value = buffer.ReadFloat();
}

} // namespace

TGameItem3D::TGameItem3D() = default;

TGameItem3D::~TGameItem3D()
{
    mModel.reset();
}

TWindow* TGameItem3D::Create()
{
    return new (std::nothrow) TGameItem3D();
}

LF50_DEFINE_WINDOW_CLASS(TGameItem3D, TWindowRGBA)

void TGameItem3D::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    const TString model = style.GetString("model", "");
    if (!model.IsEmpty())
        mModel = TModelInstance::CreateByName(model);

    if (std::unique_ptr<TLuaTable> projection = style.GetTable("projection")) {
        const bool perspective = style.GetBool("perspective", false);
        const float nearZ = static_cast<float>(projection->GetNumber("nearPlane", 0.0));
        const float farZ = static_cast<float>(projection->GetNumber("farPlane", 1.0));
        if (perspective) {
            // The cast comes before the division to keep the fraction: 320 by 200 gives 1.6. A
            // window without height falls back to 1. "fov" is in radians, unlike the rotation's
            // angles, which are in degrees.
            const double aspect = GetHeight() != 0 ? static_cast<double>(GetWidth()) / GetHeight() : 1.0;
            SetPerspective(nearZ, farZ, static_cast<float>(projection->GetNumber("fov", kItem3DQuarterTurn)),
                           static_cast<float>(projection->GetNumber("aspect", aspect)));
        } else {
            SetOrtho(nearZ, farZ);
        }
    } else {
        SetOrtho(0.0f, 1.0f);
    }

    if (std::unique_ptr<TLuaTable> camera = style.GetTable("camera")) {
        const std::unique_ptr<TLuaTable> eye = camera->GetTable("pos");
        const std::unique_ptr<TLuaTable> target = camera->GetTable("at");
        const std::unique_ptr<TLuaTable> up = camera->GetTable("up");
        SetCamera(Item3DVector(target.get(), 0.0f), Item3DVector(eye.get(), 0.0f), Item3DVector(up.get(), 0.0f));
    }

    const std::unique_ptr<TLuaTable> position = style.GetTable("modelPos");
    mModelPosition = Item3DVector(position.get(), 0.0f);
    // "scaleXYZ" wins over "scale"; both default to 1, since 0 would flatten the model.
    if (const std::unique_ptr<TLuaTable> axes = style.GetTable("scaleXYZ")) {
        mScale = Item3DVector(axes.get(), 1.0f);
    } else {
        const float scale = static_cast<float>(style.GetNumber("scale", 1.0));
        mScale = TVec3(scale, scale, scale);
    }

    const std::unique_ptr<TLuaTable> rotation = style.GetTable("rotation");
    ReadRotation(rotation.get(), static_cast<float>(style.GetNumber("angle", 0.0)));
}

// Tells three forms apart: no table turns by angleDegrees about z, a table without array entries
// is one axis with its own "angle", and an array is a series of turns. With a table, angleDegrees
// is ignored. An empty table gives a zero axis and so the identity.
void TGameItem3D::ReadRotation(const TLuaTable* rotation, float angleDegrees)
{
    if (rotation == nullptr) {
        SetRotationZ(angleDegrees * kItem3DDegreesToRadians);
        return;
    }
    const size_t length = rotation->GetLength();
    if (length == 0) {
        const float angle = static_cast<float>(rotation->GetNumber("angle", 0.0));
        SetRotationAxis(Item3DVector(rotation, 0.0f), angle * kItem3DDegreesToRadians);
        return;
    }
    // The turns accumulate in the array's order from the rotation as it stands.
    for (size_t i = 1; i <= length; ++i) {
        const double index = static_cast<double>(i);
        if (const std::unique_ptr<TLuaTable> turn = rotation->GetTable(index)) {
            const float angle = static_cast<float>(turn->GetNumber("angle", 0.0));
            RotateAxis(Item3DVector(turn.get(), 0.0f), angle * kItem3DDegreesToRadians);
        } else {
            // A plain number is a turn about z: { 90, 45 } turns by 1.5708 and then 0.7854
            // radians, 135 degrees in all.
            RotateZ(static_cast<float>(rotation->GetNumber(index, 0.0)) * kItem3DDegreesToRadians);
        }
    }
}

TMat4 TGameItem3D::GetWorldMatrix() const
{
    // Works on a copy, since scaling the stored rotation would apply the scale again at each draw.
    TMat4 world = mRotation;
    world.Scale(mScale.x, mScale.y, mScale.z);
    world.Translate(mModelPosition.x, mModelPosition.y, mModelPosition.z);
    return world;
}

// The negated test also turns away an axis with NaN components, which would spoil mRotation for
// the turns multiplied onto it later.
void TGameItem3D::RotateAxis(const TVec3& axis, float radians)
{
    // A zero axis has no direction: the built matrix would scale the model by the cosine.
    if (!(axis.SquaredLength() > 0.0f))
        return;
    TVec3 unit = axis;
    unit.Normalize();
    mRotation.RotateAxis(unit, radians);
}

void TGameItem3D::SetRotationAxis(const TVec3& axis, float radians)
{
    mRotation.SetIdentity();
    RotateAxis(axis, radians);
}

void TGameItem3D::SetPerspective(float nearZ, float farZ, float fieldOfView, float aspect)
{
    mProjection.SetPerspective(nearZ, farZ, fieldOfView, aspect);
}

void TGameItem3D::SetOrtho(float nearZ, float farZ)
{
    // Height stands where 0 would for an upward y, so y runs down: in a 200 by 100 window (200,
    // 100) is the lower right corner. The size is read now; after a resize this must be called
    // again.
    mProjection.SetOrtho(0.0f, static_cast<float>(GetWidth()), static_cast<float>(GetHeight()), 0.0f, nearZ, farZ);
}

void TGameItem3D::SetCamera(const TVec3& target, const TVec3& eye, const TVec3& up)
{
    // The parameters have the target first, the call has the eye first; both are TVec3, so a swap
    // would still compile.
    mView.SetLookAt(eye, target, up);
}

void TGameItem3D::Draw()
{
    if (!mModel)
        return;
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    // Every 3D item draws over what is on the screen, and its own parts hide each other.
    renderer->ClearDepth(1.0f);
    const bool began = renderer->Begin3d();
    renderer->SetViewMatrix(mView);
    renderer->SetProjectionMatrix(mProjection);
    // Replaces whatever transform the instance had, so the model is moved through this window's
    // fields.
    mModel->GetTransform() = GetWorldMatrix();
    mModel->Draw();
    if (began)
        renderer->End3d();
}

void TGameItem3D::Serialize(TBuffer& buffer)
{
    TWindowRGBA::Serialize(buffer);
    for (float value : {mModelPosition.x, mModelPosition.y, mModelPosition.z, mScale.x, mScale.y, mScale.z})
        buffer.WriteFloat(value);
    // Six floats and three matrices of 16 make 54 floats, the 216 bytes of kRecordSize. The model
    // itself is not written.
    WriteItem3DMatrix(buffer, mRotation);
    WriteItem3DMatrix(buffer, mView);
    WriteItem3DMatrix(buffer, mProjection);
}

bool TGameItem3D::Deserialize(TBuffer& buffer)
{
    if (!TWindowRGBA::Deserialize(buffer))
        return false;
    // Everything is read into locals first and copied to the members only after the error check,
    // so a short record cannot leave the transforms half replaced.
    TVec3 position;
    TVec3 scale;
    for (float* value : {&position.x, &position.y, &position.z, &scale.x, &scale.y, &scale.z})
        *value = buffer.ReadFloat();
    TMat4 rotation;
    TMat4 view;
    TMat4 projection;
    ReadItem3DMatrix(buffer, rotation);
    ReadItem3DMatrix(buffer, view);
    ReadItem3DMatrix(buffer, projection);
    if (buffer.HasError()) {
        LogLine(TString::Format("[TGameItem3D::Deserialize] The record of %s is short.", GetName()));
        return false;
    }
    mModelPosition = position;
    mScale = scale;
    mRotation = rotation;
    mView = view;
    mProjection = projection;
    return true;
}
