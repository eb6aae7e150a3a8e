// The sample lantern (assets/models/lantern.p3d, written by scripts/make_lantern_model.py):
// its parts build, its swing turns the way its quaternions say, and its skin draws posed at two
// times. With WISP_MODEL_PNG_DIR set, the two frames are saved there as lantern_a.png and
// lantern_b.png.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "core/model/t3danimationinstance.h"
#include "core/model/tmessageconversions.h"
#include "core/model/tmodelmessages.h"
#include "core/model/tskeletalanimation.h"
#include "core/model/tskeleton.h"
#include "core/model/tskinmesh.h"
#include "core/proto/p3dfile.pb.h"
#include "core/render/tdx9view.h"
#include "core/render/teffect.h"
#include "tests/support/clocksupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

constexpr uint32_t kBackground = 0xFF000000u;

// The 0xAARRGGBB pixels of a PNG file, read by the PNG library itself: the engine's decoded image
// shares its name with the image window, and the test program links both.
std::vector<uint32_t> ReadArgbPng(const std::string& path, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return {};
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

class LanternModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream file(std::string(WISP_SOURCE_DIR) + "/assets/models/lantern.p3d", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(ParseModelMessage(mFile, bytes.data(), bytes.size()));
        ASSERT_EQ(mFile.animations_size(), 1);
        ASSERT_EQ(mFile.skins_size(), 1);
        ASSERT_EQ(mFile.models_size(), 1);
        mAnimation = TSkeletalAnimation::CreateFromMessage("models/lantern", mFile.animations(0));
        mSkin = TSkinMesh::CreateFromMessage("models/lantern", mFile.skins(0));
        ASSERT_NE(mSkin, nullptr);
        mSkeleton = TSkeleton::CreateFromMessage(mFile.models(0).skeleton());
    }

    // Poses the skeleton at the animation's second and skins the lantern for it.
    void PoseAt(float seconds)
    {
        TManualClock time(5000);
        auto instance = std::make_shared<T3dAnimationInstance>(mAnimation, seconds, 1.0f, time.Clock());
        mSkeleton->Pose({instance});
        mSkeleton->UpdateWorldMatrices();
        mSkin->Skin(*mSkeleton);
    }

    // The lowest vertex's x: where the bottom of the lantern has swung to.
    float BottomX()
    {
        const TVertex3d* vertices = mSkin->GetVertices3d();
        int lowest = 0;
        for (int v = 1; v < mSkin->GetVertexCount(); ++v)
            if (vertices[v].y < vertices[lowest].y)
                lowest = v;
        return vertices[lowest].x;
    }

    LfProtoBuf::P3dFile mFile;
    std::shared_ptr<TSkeletalAnimation> mAnimation;
    std::shared_ptr<TSkinMesh> mSkin;
    std::shared_ptr<TSkeleton> mSkeleton;
};

TEST_F(LanternModelTest, PartsBuildAsTheModelNamesThem)
{
    const LfProtoBuf::Model& model = mFile.models(0);
    EXPECT_EQ(mSkin->GetVertexCount(), 273);
    EXPECT_EQ(mSkin->GetBoneNames().size(), 3u);
    EXPECT_EQ(mSkeleton->GetBones().size(), 3u);
    EXPECT_EQ(model.meshes(0).mesh_name(), mFile.skins(0).name());
    EXPECT_EQ(model.meshes(0).effect().toon().texture(), "models/lantern.png");
    EXPECT_TRUE(model.meshes(0).effect().next().has_inking());
    const TMat4 transform = Mat4ToMatrix(model.transform());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(transform.m[i], TMat4().m[i]) << i;
    // Every skin bone is a joint of the skeleton.
    for (const TString& name : mSkin->GetBoneNames())
        EXPECT_EQ(mSkeleton->GetJointIndex().count(name), 1u) << name.CStr();
}

TEST_F(LanternModelTest, SwingsToEitherSideAndDrawsEachPose)
{
    // 40 pixels per unit: x -1.6..1.6, y -2.4..0.4. The device comes first, for the texture.
    TRenderHarness harness(128, 112);
    TRenderer& renderer = harness.Renderer();
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels =
        ReadArgbPng(std::string(WISP_SOURCE_DIR) + "/assets/models/lantern.png", width, height);
    ASSERT_FALSE(pixels.empty());
    auto effect = T3dEffect::Create();
    effect->SetTexture(std::make_shared<TTestTexture>(width, height, pixels));

    auto draw = [&] {
        TDx9View::Instance()->BeginFrame();
        EXPECT_TRUE(renderer.BeginDraw());
        EXPECT_TRUE(renderer.Begin3d());
        renderer.LookAt(TVec3(0, 0, -5), TVec3(0, 0, 0), TVec3(0, 1, 0));
        TMat4 projection;
        projection.SetOrtho(-1.6f, 1.6f, -2.4f, 0.4f, 0.1f, 10);
        renderer.SetProjectionMatrix(projection);
        renderer.SetEffect(effect);
        mSkin->Draw();
        renderer.End3d();
        renderer.EndDraw();
        return harness.ReadTarget();
    };

    // A quarter of the way through the swing it leans right, three quarters left.
    PoseAt(0.5f);
    EXPECT_GT(BottomX(), 0.3f);
    const std::vector<uint32_t> right = draw();
    PoseAt(1.5f);
    EXPECT_LT(BottomX(), -0.3f);
    const std::vector<uint32_t> left = draw();

    // The lantern is drawn in both frames, mostly on the side it leans to below the hook.
    auto count = [](const std::vector<uint32_t>& frame, int x0, int x1) {
        int drawn = 0;
        for (int y = 56; y < 112; ++y)
            for (int x = x0; x < x1; ++x)
                drawn += frame[static_cast<size_t>(y) * 128 + x] != kBackground ? 1 : 0;
        return drawn;
    };
    EXPECT_GT(count(right, 64, 128), 4 * count(right, 0, 64));
    EXPECT_GT(count(left, 0, 64), 4 * count(left, 64, 128));

    if (const char* folder = std::getenv("WISP_MODEL_PNG_DIR")) {
        for (const auto& [name, frame] : {std::pair{"lantern_a.png", right}, std::pair{"lantern_b.png", left}}) {
            // The back buffer has no alpha channel of its own.
            std::vector<uint32_t> opaque = frame;
            for (uint32_t& pixel : opaque)
                pixel |= 0xFF000000u;
            const std::string path = std::string(folder) + "/" + name;
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            image.width = 128;
            image.height = 112;
            image.format = PNG_FORMAT_BGRA;
            EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr), 0);
        }
    }
}

} // namespace
