// TCamera: a named transform kept with a model file's other objects and found through its
// container; it computes no view or projection. TCameraImpl holds the matrix.
#pragma once

#include <memory>

#include "core/foundation/tasset.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/tstring.h"

namespace LfProtoBuf {
class Camera;
} // namespace LfProtoBuf

namespace LF50 {

class TCamera : public TAsset {
public:
    LF50_CLASS_PROTOCOL

    const TString& GetName() const { return mName; }
    virtual const TMat4& GetTransform() const = 0;
    virtual void SetTransform(const TMat4& transform) = 0;
    virtual void WriteToMessage(LfProtoBuf::Camera& message) const = 0;

protected:
    explicit TCamera(const TString& name) : mName(name) { }

private:
    TString mName;
};

class TCameraImpl : public TCamera {
public:
    LF50_CLASS_PROTOCOL

    // Loaded, at the identity.
    explicit TCameraImpl(const TString& name);

    // The camera of the message; an absent transform is all zeros. Not registered with the
    // asset manager: its container finds it.
    static std::shared_ptr<TCameraImpl> CreateFromMessage(const LfProtoBuf::Camera& message);

    bool Process() override;
    const TMat4& GetTransform() const override { return mTransform; }
    void SetTransform(const TMat4& transform) override { mTransform = transform; }
    void WriteToMessage(LfProtoBuf::Camera& message) const override;

private:
    TMat4 mTransform;
};

} // namespace LF50
