// Model files for the tests and the engine set-up they load in.
#include "tests/support/modelsupport.h"

#include <filesystem>
#include <fstream>

#include "core/foundation/tassetmakers.h"
#include "core/foundation/tfileindex.h"
#include "core/model/tcontainerfile.h"
#include "core/model/teffectcodec.h"
#include "core/model/tmessageconversions.h"
#include "core/model/tmodelinstance.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"

using namespace LF50;

namespace WispTest {

namespace {

void AddSquare(LfProtoBuf::Mesh& mesh, const char* name)
{
    mesh.set_name(name);
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& corner : corners) {
        LfProtoBuf::Vertex& vertex = *mesh.add_vertices();
        Vec3ToMessage({corner[0], corner[1], 0}, *vertex.mutable_position());
        Vec3ToMessage({0, 0, -1}, *vertex.mutable_normal());
    }
    for (uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u})
        mesh.add_indices(index);
}

void AddSkeleton(LfProtoBuf::Model& model)
{
    LfProtoBuf::Skeleton& skeleton = *model.mutable_skeleton();
    skeleton.set_name("rig");
    LfProtoBuf::Skeleton::Bone& bone = *skeleton.add_bones();
    bone.set_name("lidjoint");
    bone.set_node_name("lidnode");
    bone.set_parent_index(-1);
    QuatToMessage({0, 0, 0, 1}, *bone.mutable_rotation());
}

} // namespace

LfProtoBuf::P3dFile ChestFile()
{
    LfProtoBuf::P3dFile file;
    LfProtoBuf::SkeletalAnimation& slide = *file.add_animations();
    slide.set_name("slide");
    slide.set_duration(1.0f);
    LfProtoBuf::SkeletalAnimation::AnimationChannel& channel = *slide.add_channels();
    channel.set_bone_name("lidnode");
    for (float x : {0.0f, 2.0f}) {
        QuatToMessage({0, 0, 0, 1}, *channel.add_rotations());
        Vec3ToMessage({x, 0, 0}, *channel.add_translations());
        Vec3ToMessage({1, 1, 1}, *channel.add_scales());
    }
    file.add_cameras()->set_name("eye");
    AddSquare(*file.add_meshes(), "lid");
    AddSquare(*file.add_meshes(), "shared");

    LfProtoBuf::Model& chest = *file.add_models();
    chest.set_name("chest");
    AddSkeleton(chest);
    MatrixToMat4(TMat4(), *chest.mutable_transform());
    LfProtoBuf::Model::MeshData& lid = *chest.add_meshes();
    lid.set_mesh_name("lid");
    lid.set_flag(true);
    LfProtoBuf::Effect& effect = *lid.mutable_effect();
    effect.mutable_effect3d();
    effect.mutable_abstract()->set_color_write(true);
    effect.mutable_abstract()->set_cull_mode(LfProtoBuf::AbstractEffect::CULL_NONE);
    chest.add_meshes()->set_mesh_name("missing");

    LfProtoBuf::Model& shared = *file.add_models();
    shared.set_name("shared");
    AddSkeleton(shared);
    shared.add_meshes()->set_mesh_name("lid");

    LfProtoBuf::Model& plain = *file.add_models();
    plain.set_name("plain");
    plain.add_meshes()->set_mesh_name("lid");
    return file;
}

TModelFiles::TModelFiles()
{
    mTree.MakeFolder("assets");
    Index();
    mManager = std::make_unique<TAssetManager>();
    InstallModelEffectCodec();
    InstallModelContainers();
    mManager->GetLoader();
}

TModelFiles::~TModelFiles()
{
    mManager.reset();
    RegisterAssetMaker(TAssetKind::kContainer, {});
    RegisterContainerObjectFinder({});
    ResetFileLayer();
}

void TModelFiles::Write(const std::string& name, const std::string& bytes)
{
    mTree.Write("assets/" + name, bytes);
    Index();
}

void TModelFiles::WriteEmpty(const std::string& name, size_t size)
{
    mTree.Write("assets/" + name, "");
    std::filesystem::resize_file(mTree.Path("assets/" + name), size);
    Index();
}

void TModelFiles::Index()
{
    ClearFileIndex();
    ScanFolder("assets", "");
}

bool DrawModelInstances(TRenderHarness& harness, const std::vector<std::shared_ptr<LF50::TModelInstance>>& instances)
{
    LF50::TRenderer& renderer = harness.Renderer();
    LF50::TDx9View::Instance()->BeginFrame();
    if (!renderer.BeginDraw())
        return false;
    if (!renderer.Begin3d()) {
        renderer.EndDraw();
        return false;
    }
    renderer.LookAt(LF50::TVec3(0, 0, -5), LF50::TVec3(0, 0, 0), LF50::TVec3(0, 1, 0));
    LF50::TMat4 projection;
    projection.SetOrtho(-4, 4, -3, 3, 0.1f, 10);
    renderer.SetProjectionMatrix(projection);
    for (const std::shared_ptr<LF50::TModelInstance>& instance : instances)
        instance->Draw();
    renderer.End3d();
    renderer.EndDraw();
    return true;
}

} // namespace WispTest
