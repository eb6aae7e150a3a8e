// The .p3d loader: one read, one parse, then the objects in the order that lets models find
// their meshes.
#include "core/model/tp3dfile.h"

#include <vector>

#include "core/foundation/tfile.h"
#include "core/foundation/tlog.h"
#include "core/model/tcamera.h"
#include "core/model/tmodel.h"
#include "core/model/tmodelmessages.h"
#include "core/model/tskeletalanimation.h"
#include "core/model/tskinmesh.h"
#include "core/proto/p3dfile.pb.h"

namespace LF50 {

// Loads a model file by reading it whole, parsing it into one message and building the objects
// from it. Process runs the read at most once and keeps its result in mOutcome, so a repeated load
// request gets the earlier answer. Failures go through Refuse, which logs the reason and marks the
// container failed. Objects are built in order of dependence, with the models last.
LF50_DEFINE_CLASS_ID(TP3dFile)
LF50_DEFINE_DERIVED_CLASS(TP3dFile, TContainerFileImpl)

namespace {

// Always returns false, so a failing step in Process can log, set the state and leave in one
// statement.
bool Refuse(TP3dFile& file, const TString& reason)
{
    LogLine(TString::Format("[TP3dFile::Process] %s: %s", file.GetFileName(), reason));
    file.SetLoadState(kAssetFailed);
    return false;
}

} // namespace

TP3dFile::TP3dFile(const TString& fileName) : mFileName(fileName)
{
}

bool TP3dFile::Process()
{
    // A load request puts the state back to not loaded; the file is still read only once.
    if (mOutcome != kAssetNotLoaded)
        SetLoadState(mOutcome);
    // An earlier outcome restored above is answered here, without touching the file again.
    if (GetLoadState() != kAssetNotLoaded)
        return GetLoadState() == kAssetLoaded;
    // Leaves before mOutcome is set, so a container without a file name stays not loaded rather
    // than failed.
    if (mFileName.IsEmpty())
        return false;
    // Failure is recorded in advance: every early return below then keeps it, and only the last
    // lines replace it.
    mOutcome = kAssetFailed;

    std::vector<uint8_t> bytes;
    {
        // The inner block closes the file before parsing begins.
        std::unique_ptr<TFile> file = OpenFileNew(mFileName, kFileRead);
        if (file == nullptr || !FileDataIsOpen(file.get()))
            return Refuse(*this, "cannot be opened");
        const int32_t size = FileDataSize(file.get());
        // Checked before the resize, where a negative size cast to size_t would become a huge one.
        // A file of exactly the limit is accepted.
        if (size < 0 || size > kModelMessageMaxBytes)
            return Refuse(*this, TString::Printf("%d bytes, over the limit of %d", size, kModelMessageMaxBytes));
        bytes.resize(static_cast<size_t>(size));
        if (FileDataRead(file.get(), bytes.data(), size) != size)
            return Refuse(*this, "read short");
    }
    LfProtoBuf::P3dFile message;
    TString reason;
    if (!ParseModelMessage(message, bytes.data(), bytes.size(), reason))
        return Refuse(*this, reason);
    bytes = {};

    for (const LfProtoBuf::SkeletalAnimation& entry : message.animations())
        if (auto animation = TSkeletalAnimation::CreateFromMessage(GetBaseName(), entry))
            mAnimations.push_back(std::move(animation));
    for (const LfProtoBuf::Camera& entry : message.cameras())
        if (auto camera = TCameraImpl::CreateFromMessage(entry))
            mCameras.push_back(std::move(camera));
    for (const LfProtoBuf::Mesh& entry : message.meshes())
        if (auto mesh = TMeshImpl::CreateFromMessage(GetBaseName(), entry))
            mMeshes.push_back(std::move(mesh));
    // Skins join the plain meshes in one list. Both must exist before the models, because a model
    // drops each part whose mesh it cannot find and does not look again.
    for (const LfProtoBuf::Skin& entry : message.skins())
        if (auto skin = TSkinMesh::CreateFromMessage(GetBaseName(), entry))
            mMeshes.push_back(std::move(skin));
    // A model without a skeleton builds nothing.
    for (const LfProtoBuf::Model& entry : message.models())
        if (auto model = TSkinnedModel::CreateFromMessage(GetBaseName(), entry))
            mModels.push_back(std::move(model));

    mOutcome = kAssetLoaded;
    // Set after the lists are filled, so a container in the loaded state has all its objects in
    // place.
    SetLoadState(kAssetLoaded);
    return true;
}

} // namespace LF50
