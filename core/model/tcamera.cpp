// Cameras of model files.
#include "core/model/tcamera.h"

#include "core/model/tmessageconversions.h"
#include "core/proto/camera.pb.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(TCamera)
LF50_DEFINE_DERIVED_CLASS(TCamera, TAsset)
LF50_DEFINE_CLASS_ID(TCameraImpl)
LF50_DEFINE_DERIVED_CLASS(TCameraImpl, TCamera)

TCameraImpl::TCameraImpl(const TString& name) : TCamera(name)
{
    // There is no file to wait for, so the camera counts as loaded from construction.
    SetLoadState(kAssetLoaded);
}

std::shared_ptr<TCameraImpl> TCameraImpl::CreateFromMessage(const LfProtoBuf::Camera& message)
{
    auto camera = std::make_shared<TCameraImpl>(TString(message.name().data(), message.name().size()));
    camera->SetTransform(Mat4ToMatrix(message.transform()));
    return camera;
}

bool TCameraImpl::Process()
{
    // No work is done here; it only reports the state set by the constructor.
    return GetLoadState() == kAssetLoaded;
}

// The counterpart of CreateFromMessage. Asking for the mutable transform creates it in the
// message, so it is written even for an identity matrix.
void TCameraImpl::WriteToMessage(LfProtoBuf::Camera& message) const
{
    message.set_name(GetName().CStr());
    MatrixToMat4(mTransform, *message.mutable_transform());
}

} // namespace LF50
