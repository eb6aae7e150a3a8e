// Shared by the model-file fuzz targets: everything a game does with a loaded model file short
// of a device. Every model is posed by each animation of the file (and by all of them blended)
// at a few times of a hand-moved clock, through its own draw path (outside a frame nothing
// reaches a device) and on a copy of its skeleton; every skin mesh is skinned, every bone
// transform asked for, and every mesh, undeformed and skinned, outlined. Bad data thus reaches
// the code that uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/app/tenginemakers.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tclock.h"
#include "core/foundation/tcolor.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tmatrix.h"
#include "core/foundation/trect.h"
#include "core/model/t3danimationinstance.h"
#include "core/model/tcontainerfile.h"
#include "core/model/teffectcodec.h"
#include "core/model/tmesh.h"
#include "core/model/tmodel.h"
#include "core/model/tskeleton.h"
#include "core/model/tskinmesh.h"
#include "core/render/tanimation.h"
#include "core/render/trenderer.h"
#include "core/render/tsilhouette.h"
#include "platform/win32/win32_debugoutput.h"

namespace WispFuzz {

// Animations posed one at a time per model; the blend of all of them is posed as well.
constexpr size_t kMaxAnimationsAlone = 4;
// Clock times (ms) each pose is taken at, past the ends of short animations too.
constexpr int32_t kPoseTimes[] = {0, 370, 1500, 9000};

// Once per process, before the first input (LLVMFuzzerInitialize): log lines go nowhere (a load
// of bad data logs a lot), the renderer (without a device) gets a viewport, a camera and a
// projection for the outlines, the asset makers are registered and the asset cache makes its
// lock. What lives on for the whole run is made here, so that an input that keeps memory is a leak
// libFuzzer reports.
inline void PrepareModelExercise()
{
    SetDebugOutputSink([](const char16_t*) { });
    LF50::TRenderer& renderer = *LF50::TRenderer::Instance();
    renderer.SetViewport(LF50::TRect(0, 0, 64, 48));
    renderer.SetWorldMatrix(LF50::TMat4());
    renderer.LookAt(LF50::TVec3(0, 1, -6), LF50::TVec3(0, 0, 0), LF50::TVec3(0, 1, 0));
    renderer.SetPerspective(0.1f, 100.0f, 0.8f, 64.0f / 48.0f);
    LF50::InstallModelEffectCodec();
    // The asset makers a model's pictures are made by, as the engine's start-up registers them.
    LF50::InstallEngineAssetMakers();
    LF50::TAssetManager cacheLockMaker;
}

// After each input: lets go of what the engine keeps between uses (the file index entry, the
// outline scratch arrays, log lines waiting for a log file).
inline void EndModelInput()
{
    LF50::ClearFileIndex();
    LF50::TSilhouette::FreeScratchArrays();
    LF50::CloseLogFile();
}

inline void OutlineMesh(LF50::TMesh& mesh)
{
    LF50::TSilhouette silhouette(LF50::TColor(0, 0, 0, 1), 2.0f);
    int32_t count = 0;
    const LF50::TVertex2d* outline = silhouette.Compute(mesh.GetVertices3d(), mesh.GetIndices(), mesh.GetVertexCount(),
                                                        mesh.GetIndexCount(), count);
    // Read what was given, so that a count past the array shows.
    float sum = 0.0f;
    for (int32_t i = 0; outline != nullptr && i < count; ++i)
        sum += outline[i].x + outline[i].y;
    volatile float sink = sum;
    (void)sink;
}

// Skins every skin part with the skeleton's current pose and outlines it, with the bone
// transform of each part's bone.
inline void SkinAndOutlineParts(LF50::TModel& model, const LF50::TSkeleton* skeleton,
                                const LF50::TAnimationInstanceList& instances)
{
    for (LF50::TModel::TModelMeshData& part : model.GetMeshDataList()) {
        LF50::TMat4 bone;
        model.GetBoneTransform(bone, part.mBoneName, instances);
        if (part.mMesh == nullptr)
            continue;
        if (auto skin = LF50::SharedCast<LF50::TSkinMesh>(part.mMesh.get()); skin != nullptr && skeleton != nullptr)
            skin->Skin(*skeleton);
        OutlineMesh(*part.mMesh);
    }
}

// Poses the model at each clock time through its own draw path, then a copy of its skeleton,
// skinning and outlining the parts for each pose.
inline void PoseModel(LF50::TModel& model, const LF50::TAnimationInstanceList& instances, int32_t& now)
{
    auto* skinned = dynamic_cast<LF50::TSkinnedModel*>(&model);
    const std::shared_ptr<LF50::TSkeleton> own = skinned != nullptr ? skinned->GetSkeleton() : nullptr;
    std::unique_ptr<LF50::TSkeleton> copy = own != nullptr ? std::make_unique<LF50::TSkeleton>(*own) : nullptr;
    for (int32_t time : kPoseTimes) {
        now = time;
        LF50::TModel::TMeshDataList parts = model.GetMeshDataList();
        model.Draw(parts, instances, LF50::TMat4());
        SkinAndOutlineParts(model, own.get(), instances);
        if (copy == nullptr)
            continue;
        copy->Pose(instances);
        copy->UpdateWorldMatrices();
        SkinAndOutlineParts(model, copy.get(), instances);
        LF50::TMat4 bone;
        for (const LF50::TBone& each : copy->GetBones()) {
            model.GetBoneTransform(bone, each.GetNodeName(), instances);
            model.GetBoneTransform(bone, each.GetJointName(), instances);
        }
    }
}

inline void ExerciseContainer(LF50::TContainerFileImpl& container)
{
    using namespace LF50;
    static int32_t now = 0;
    SetElapsedTimeSource([] { return now; });
    now = 0;
    std::shared_ptr<TClock> clock = TClock::Create();
    clock->Resume();

    const std::vector<std::shared_ptr<TAnimation>>& animations = container.GetAnimations();
    std::vector<TAnimationInstanceList> poses;
    TAnimationInstanceList blend;
    const int32_t modes[] = {T3dAnimationInstance::kPlayLoop, T3dAnimationInstance::kPlayClamp,
                             T3dAnimationInstance::kPlayBackAndForth};
    for (size_t i = 0; i < animations.size(); ++i) {
        auto instance = std::make_shared<T3dAnimationInstance>(animations[i], 0.25f * static_cast<float>(i),
                                                               1.0f / static_cast<float>(i + 1), clock);
        instance->SetPlayMode(modes[i % 3]);
        animations[i]->GetLength();
        blend.push_back(instance);
        if (i < kMaxAnimationsAlone)
            poses.push_back({instance});
    }
    poses.push_back(blend);
    poses.push_back({});

    for (const std::shared_ptr<TModel>& model : container.GetModels())
        for (const TAnimationInstanceList& instances : poses)
            PoseModel(*model, instances, now);
    // Games fetch the objects by name.
    for (const std::shared_ptr<TModel>& model : container.GetModels())
        container.FindObject(model->GetName());
    for (const std::shared_ptr<TAnimation>& animation : animations)
        container.FindObject(animation->GetName());
    for (const std::shared_ptr<TMesh>& mesh : container.GetMeshes()) {
        container.FindObject(mesh->GetName());
        OutlineMesh(*mesh);
        if (auto skin = SharedCast<TSkinMesh>(mesh.get()))
            OutlineMesh(*skin->GetMesh());
    }
    SetElapsedTimeSource({});
}

} // namespace WispFuzz
