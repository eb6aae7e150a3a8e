// Model files for the tests and the engine set-up they load in.
#include "tests/support/modelsupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <png.h>

#include "core/app/tenginemakers.h"
#include "core/foundation/tassetmakers.h"
#include "core/foundation/tfileindex.h"
#include "core/model/t3danimationinstance.h"
#include "core/model/teffectcodec.h"
#include "core/model/tmessageconversions.h"
#include "core/model/tmodelinstance.h"
#include "core/model/tskeletalanimation.h"
#include "core/model/tskeleton.h"
#include "core/model/tskinmesh.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "tests/support/clocksupport.h"

using namespace LF50;

namespace WispTest {

namespace {

// Builds a small model file message, keeps a temporary assets folder for the engine to load from,
// and draws models into frames whose pixels can be checked. TModelFiles writes files and rescans
// the folder after each one. DrawOrthoFrame is the common frame under DrawModelInstances and
// DrawLanternFrame, whose result the other lantern helpers count or save. TPosedSkin moves a
// skeleton and skins the mesh by it without drawing.
void AddSquare(LfProtoBuf::Mesh& mesh, const char* name)
{
    mesh.set_name(name);
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& corner : corners) {
        LfProtoBuf::Vertex& vertex = *mesh.add_vertices();
        Vec3ToMessage({corner[0], corner[1], 0}, *vertex.mutable_position());
        Vec3ToMessage({0, 0, -1}, *vertex.mutable_normal());
    }
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal between corners 0 and 2.
    for (uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u})
        mesh.add_indices(index);
}

// A single root bone, hence the parent index -1. Its node name must match the bone name of the
// "slide" channel in ChestFile, or the animation has nothing to move.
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
    // Each pass adds one key to all three lists, so they stay the same length; only the x
    // translation differs between the two keys.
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
    // Called just to make the submessage present; none of its fields are set.
    effect.mutable_effect3d();
    effect.mutable_abstract()->set_color_write(true);
    effect.mutable_abstract()->set_cull_mode(LfProtoBuf::AbstractEffect::CULL_NONE);
    // No mesh in the file has this name, which gives the model a part that cannot be resolved from
    // it.
    chest.add_meshes()->set_mesh_name("missing");

    LfProtoBuf::Model& shared = *file.add_models();
    shared.set_name("shared");
    AddSkeleton(shared);
    // The model is named like the second mesh but draws the first, so a mix-up of model and mesh
    // names would show.
    shared.add_meshes()->set_mesh_name("lid");

    LfProtoBuf::Model& plain = *file.add_models();
    plain.set_name("plain");
    plain.add_meshes()->set_mesh_name("lid");
    return file;
}

// Members are built in declaration order, so the temporary folder is already current here and the
// relative "assets" that Index scans lies inside it.
TModelFiles::TModelFiles()
{
    mTree.MakeFolder("assets");
    Index();
    mManager = std::make_unique<TAssetManager>();
    InstallModelEffectCodec();
    InstallEngineAssetMakers();
    mManager->GetLoader();
}

// The manager goes first, while the hooks and the file index are still in place. The members
// follow in reverse order, so mHere ends before the tree it points into.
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
    // resize_file works only on an existing file, hence the empty write before it; the added bytes
    // read as zeros.
    std::filesystem::resize_file(mTree.Path("assets/" + name), size);
    Index();
}

void TModelFiles::Index()
{
    ClearFileIndex();
    ScanFolder("assets", "");
}

bool DrawOrthoFrame(TRenderHarness& harness, float left, float right, float bottom, float top,
                    const std::function<void()>& draw)
{
    LF50::TRenderer& renderer = harness.Renderer();
    LF50::TDx9View::Instance()->BeginFrame();
    if (!renderer.BeginDraw())
        return false;
    // The draw has already begun at this point, so a failed 3D start must still end it.
    if (!renderer.Begin3d()) {
        renderer.EndDraw();
        return false;
    }
    renderer.LookAt(LF50::TVec3(0, 0, -5), LF50::TVec3(0, 0, 0), LF50::TVec3(0, 1, 0));
    LF50::TMat4 projection;
    // With the eye at z = -5, the near and far distances 0.1 and 10 keep what lies between z =
    // -4.9 and z = 5.
    projection.SetOrtho(left, right, bottom, top, 0.1f, 10);
    renderer.SetProjectionMatrix(projection);
    draw();
    renderer.End3d();
    renderer.EndDraw();
    return true;
}

bool DrawModelInstances(TRenderHarness& harness, const std::vector<std::shared_ptr<LF50::TModelInstance>>& instances)
{
    // The box is 8 by 6 units, so 8 pixels per unit needs a 64 x 48 target.
    return DrawOrthoFrame(harness, -4, 4, -3, 3, [&] {
        for (const std::shared_ptr<LF50::TModelInstance>& instance : instances)
            instance->Draw();
    });
}

std::string ReadSampleModel(const std::string& name)
{
    std::ifstream file(std::filesystem::path(WISP_SOURCE_DIR) / "assets" / "models" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<uint32_t> DrawLanternFrame(TRenderHarness& harness, const std::function<void()>& draw)
{
    // The box is 3.2 by 2.8 units, so 128 x 112 pixels make 40 per unit and y = 0 falls 16 rows
    // below the top. A failed expectation does not stop the function: the target is read back even
    // then.
    EXPECT_TRUE(DrawOrthoFrame(harness, -1.6f, 1.6f, -2.4f, 0.4f, draw));
    return harness.ReadTarget();
}

int CountLanternPixels(const std::vector<uint32_t>& frame, int x0, int x1, uint32_t only)
{
    constexpr uint32_t kBackground = 0xFF000000u;
    int drawn = 0;
    // Starts at row 56, which is y = 0.4 - 56 / 40 = -1, so only what hangs below that counts.
    for (int y = kLanternFrameHeight / 2; y < kLanternFrameHeight; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t pixel = frame[static_cast<size_t>(y) * kLanternFrameWidth + x];
            // Whole 32-bit values are compared, alpha included. Column x1 itself is left out, and
            // 0 for only stands for any colour.
            drawn += pixel != kBackground && (only == 0 || pixel == only) ? 1 : 0;
        }
    }
    return drawn;
}

void SaveLanternFrame(const std::vector<uint32_t>& frame, const char* name)
{
    const char* folder = std::getenv("WISP_MODEL_PNG_DIR");
    if (folder == nullptr)
        return;
    // The back buffer has no alpha channel of its own.
    std::vector<uint32_t> opaque = frame;
    for (uint32_t& pixel : opaque)
        pixel |= 0xFF000000u;
    const std::string path = std::string(folder) + "/" + name;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kLanternFrameWidth;
    image.height = kLanternFrameHeight;
    // A 0xAARRGGBB value lies in little-endian memory as B, G, R, A, which is the byte order this
    // format names.
    image.format = PNG_FORMAT_BGRA;
    EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr), 0);
}

void TPosedSkin::PoseAt(float seconds)
{
    TManualClock time(5000);
    auto instance = std::make_shared<T3dAnimationInstance>(mAnimation, seconds, 1.0f, time.Clock());
    // The order matters: the world matrices follow from the new pose, and the skin is then
    // computed from the skeleton they belong to.
    mSkeleton->Pose({instance});
    mSkeleton->UpdateWorldMatrices();
    mSkin->Skin(*mSkeleton);
}

// Needs at least one vertex, since the search starts from vertex 0; among equally low ones the
// first wins. The answer reflects the last PoseAt.
float TPosedSkin::LowestX() const
{
    const TVertex3d* vertices = mSkin->GetVertices3d();
    int lowest = 0;
    for (int v = 1; v < mSkin->GetVertexCount(); ++v) {
        if (vertices[v].y < vertices[lowest].y)
            lowest = v;
    }
    return vertices[lowest].x;
}

TPosedSkin LanternFromP3d(const LfProtoBuf::P3dFile& file)
{
    TPosedSkin lantern;
    // A file without an animation, a skin or a model gives back all three pointers null, so
    // callers check before posing.
    if (file.animations_size() == 0 || file.skins_size() == 0 || file.models_size() == 0)
        return lantern;
    lantern.mAnimation = TSkeletalAnimation::CreateFromMessage("models/lantern", file.animations(0));
    lantern.mSkin = TSkinMesh::CreateFromMessage("models/lantern", file.skins(0));
    lantern.mSkeleton = TSkeleton::CreateFromMessage(file.models(0).skeleton());
    return lantern;
}

} // namespace WispTest
