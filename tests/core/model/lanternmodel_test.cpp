// The sample lantern (assets/models/lantern.p3d, written by scripts/make_lantern_model.py):
// its parts build, its swing turns the way its quaternions say, its skin draws posed at two
// times, and the file loads as a model whose instance draws toon-shaded with its ink outline.
// With WISP_MODEL_PNG_DIR set, the frames are saved there as lantern_a.png and lantern_b.png
// (the skin alone) and lantern_instance_a.png and lantern_instance_b.png (the model instance).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "core/model/t3danimationinstance.h"
#include "core/model/tcontainerfile.h"
#include "core/model/tmessageconversions.h"
#include "core/model/tmodelinstance.h"
#include "core/model/tmodelmessages.h"
#include "core/model/tskeletalanimation.h"
#include "core/model/tskeleton.h"
#include "core/model/tskinmesh.h"
#include "core/proto/p3dfile.pb.h"
#include "core/render/teffect.h"
#include "tests/support/clocksupport.h"
#include "tests/support/modelsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

constexpr uint32_t kLanternInk = 0xFF2A1A0Eu;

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
        const std::string bytes = ReadSampleModel("lantern.p3d");
        ASSERT_TRUE(ParseModelMessage(mFile, bytes.data(), bytes.size()));
        ASSERT_EQ(mFile.animations_size(), 1);
        ASSERT_EQ(mFile.skins_size(), 1);
        ASSERT_EQ(mFile.models_size(), 1);
        mLantern = LanternFromP3d(mFile);
        ASSERT_NE(mLantern.mSkin, nullptr);
    }

    LfProtoBuf::P3dFile mFile;
    TPosedSkin mLantern;
};

TEST_F(LanternModelTest, PartsBuildAsTheModelNamesThem)
{
    const LfProtoBuf::Model& model = mFile.models(0);
    EXPECT_EQ(mLantern.mSkin->GetVertexCount(), 273);
    EXPECT_EQ(mLantern.mSkin->GetBoneNames().size(), 3u);
    EXPECT_EQ(mLantern.mSkeleton->GetBones().size(), 3u);
    EXPECT_EQ(model.meshes(0).mesh_name(), mFile.skins(0).name());
    EXPECT_EQ(model.meshes(0).effect().toon().texture(), "models/lantern.png");
    EXPECT_TRUE(model.meshes(0).effect().next().has_inking());
    const TMat4 transform = Mat4ToMatrix(model.transform());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(transform.m[i], TMat4().m[i]) << i;
    // Every skin bone is a joint of the skeleton.
    for (const TString& name : mLantern.mSkin->GetBoneNames())
        EXPECT_EQ(mLantern.mSkeleton->GetJointIndex().count(name), 1u) << name.CStr();
}

TEST_F(LanternModelTest, SwingsToEitherSideAndDrawsEachPose)
{
    // 40 pixels per unit: x -1.6..1.6, y -2.4..0.4. The device comes first, for the texture.
    TRenderHarness harness(kLanternFrameWidth, kLanternFrameHeight);
    TRenderer& renderer = harness.Renderer();
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = ReadArgbPng(
        (std::filesystem::path(WISP_SOURCE_DIR) / "assets" / "models" / "lantern.png").string(), width, height);
    ASSERT_FALSE(pixels.empty());
    auto effect = T3dEffect::Create();
    effect->SetTexture(std::make_shared<TTestTexture>(width, height, pixels));

    auto draw = [&] {
        return DrawLanternFrame(harness, [&] {
            renderer.SetEffect(effect);
            mLantern.mSkin->Draw();
        });
    };

    // A quarter of the way through the swing it leans right, three quarters left.
    mLantern.PoseAt(0.5f);
    EXPECT_GT(mLantern.LowestX(), 0.3f);
    const std::vector<uint32_t> right = draw();
    mLantern.PoseAt(1.5f);
    EXPECT_LT(mLantern.LowestX(), -0.3f);
    const std::vector<uint32_t> left = draw();

    // The lantern is drawn in both frames, mostly on the side it leans to below the hook.
    EXPECT_GT(CountLanternPixels(right, 64, 128), 4 * CountLanternPixels(right, 0, 64));
    EXPECT_GT(CountLanternPixels(left, 0, 64), 4 * CountLanternPixels(left, 64, 128));
    SaveLanternFrame(right, "lantern_a.png");
    SaveLanternFrame(left, "lantern_b.png");
}

TEST(LanternInstanceTest, LoadsAsAModelWhoseInstancesDrawInkedAndPosed)
{
    TRenderHarness harness(kLanternFrameWidth, kLanternFrameHeight);
    TModelFiles files;
    files.Write("models/lantern.p3d", ReadSampleModel("lantern.p3d"));
    files.Write("models/lantern.png", ReadSampleModel("lantern.png"));
    auto container = SharedCast<TContainerFileImpl>(TContainerFile::CreateForFile("models/lantern.p3d", true).get());
    ASSERT_NE(container, nullptr);
    std::shared_ptr<TModelInstance> instance = TModelInstance::CreateByName("models/lantern.p3d<lantern>");
    ASSERT_EQ(instance->GetMeshDataList().size(), 1u);
    const std::shared_ptr<TEffect>& toon = instance->GetMeshDataList().front().mEffect;
    ASSERT_NE(toon, nullptr);
    EXPECT_STREQ(toon->GetClassName(), "TToonShadingEffect");
    ASSERT_NE(toon->GetTexture(), nullptr);
    ASSERT_NE(toon->GetNextPass(), nullptr);
    EXPECT_STREQ(toon->GetNextPass()->GetClassName(), "TInkingEffect");

    TManualClock time(5000);
    auto poseAt = [&](float seconds) {
        instance->GetAnimations() = {
            std::make_shared<T3dAnimationInstance>(container->FindAnimation("swing"), seconds, 1.0f, time.Clock())};
        return DrawLanternFrame(harness, [&] { instance->Draw(); });
    };
    const std::vector<uint32_t> right = poseAt(0.5f);
    const std::vector<uint32_t> left = poseAt(1.5f);
    EXPECT_GT(CountLanternPixels(right, 64, 128), 4 * CountLanternPixels(right, 0, 64));
    EXPECT_GT(CountLanternPixels(left, 0, 64), 4 * CountLanternPixels(left, 64, 128));
    // The outline is there, in the file's ink colour.
    EXPECT_GT(CountLanternPixels(right, 64, 128, kLanternInk), 20);
    EXPECT_GT(CountLanternPixels(left, 0, 64, kLanternInk), 20);
    SaveLanternFrame(right, "lantern_instance_a.png");
    SaveLanternFrame(left, "lantern_instance_b.png");
}

} // namespace
