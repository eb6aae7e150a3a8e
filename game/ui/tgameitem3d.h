// TGameItem3D ("GameItem3D"): a game window that shows one 3D model inside the window tree. It
// owns the model instance and four transforms (the model's position, scale and rotation, and a
// camera with its projection); each frame it clears the depth buffer and draws the model in 3D
// over what is on the screen. Scripts turn and move it; its transforms go into the scene save
// after the game window's record. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/tmatrix.h"
#include "core/foundation/tvector.h"
#include "game/base/twindowrgba.h"

namespace LF50 {
class TLuaTable;
class TModelInstance;
} // namespace LF50

class TGameItem3D : public TWindowRGBA {
public:
    // Bytes of the record after the game window's.
    static constexpr int32_t kRecordSize = 216;

    TGameItem3D();
    ~TGameItem3D() override;

    // The creator of the window type "GameItem3D"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TGameItem3D"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // "model", "projection" (with "perspective"), "camera", "modelPos", "scaleXYZ" or "scale",
    // and "rotation" or "angle" (degrees), in that order.
    void Init(LF50::TWindowStyle& style) override;
    // Nothing without a model.
    void Draw() override;

    // The rotation, then the per-axis scale, then the model position added to the translation.
    LF50::TMat4 GetWorldMatrix() const;
    // rotation := rotation x the turn (radians) about the axis, normalised; a zero axis turns
    // nothing.
    void RotateAxis(const LF50::TVec3& axis, float radians);
    void RotateX(float radians) { RotateAxis({1, 0, 0}, radians); }
    void RotateY(float radians) { RotateAxis({0, 1, 0}, radians); }
    void RotateZ(float radians) { RotateAxis({0, 0, 1}, radians); }
    // The same from the identity.
    void SetRotationAxis(const LF50::TVec3& axis, float radians);
    void SetRotationX(float radians) { SetRotationAxis({1, 0, 0}, radians); }
    void SetRotationY(float radians) { SetRotationAxis({0, 1, 0}, radians); }
    void SetRotationZ(float radians) { SetRotationAxis({0, 0, 1}, radians); }
    // Vertical field of view in radians; aspect is width / height.
    void SetPerspective(float nearZ, float farZ, float fieldOfView, float aspect);
    // The window's pixels: x to the right, y down, depth near..far.
    void SetOrtho(float nearZ, float farZ);
    // A left-handed look from eye at target.
    void SetCamera(const LF50::TVec3& target, const LF50::TVec3& eye, const LF50::TVec3& up);

    // The game window's record, then position, scale and the three matrices.
    void Serialize(TBuffer& buffer) override;
    // False (one log line, every transform as it was) when the record is short or bad.
    bool Deserialize(TBuffer& buffer) override;

    const std::shared_ptr<LF50::TModelInstance>& GetModel() const { return mModel; }
    LF50::TVec3& ModelPosition() { return mModelPosition; }
    LF50::TVec3& ModelScale() { return mScale; }
    const LF50::TMat4& GetRotation() const { return mRotation; }
    const LF50::TMat4& GetView() const { return mView; }
    const LF50::TMat4& GetProjection() const { return mProjection; }

private:
    void ReadRotation(const LF50::TLuaTable* rotation, float angleDegrees);

    std::shared_ptr<LF50::TModelInstance> mModel;
    LF50::TVec3 mModelPosition;
    LF50::TVec3 mScale{1.0f, 1.0f, 1.0f};
    LF50::TMat4 mRotation;
    LF50::TMat4 mView;
    LF50::TMat4 mProjection;
};
