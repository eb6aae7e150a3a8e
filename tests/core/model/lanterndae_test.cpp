// The sample lantern as a COLLADA document (assets/models/lantern.dae, written by
// scripts/make_lantern_dae.py) against its .p3d twin: the same bones and swing keys, the same
// skinned vertices at three times of the swing, and a model instance drawn with the document's
// texture where the .p3d skin lies. With WISP_MODEL_PNG_DIR set, the instance's frame is saved
// there as lantern_dae.png.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/t3danimationinstance.h"
#include "core/model/tcontainerfile.h"
#include "core/model/tmodel.h"
#include "core/model/tmodelinstance.h"
#include "core/model/tmodelmessages.h"
#include "core/model/tskeletalanimation.h"
#include "core/model/tskeleton.h"
#include "core/model/tskinmesh.h"
#include "core/proto/p3dfile.pb.h"
#include "core/render/teffect.h"
#include "core/render/ttexture.h"
#include "tests/support/assetsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/modelsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

float Distance(const TVec3& a, const TVec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Both files of the lantern: the .p3d parts built from the message, the .dae through its container.
class LanternDaeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string bytes = ReadSampleModel("lantern.p3d");
        LfProtoBuf::P3dFile file;
        ASSERT_TRUE(ParseModelMessage(file, bytes.data(), bytes.size()));
        mP3d = LanternFromP3d(file);
        ASSERT_NE(mP3d.mSkin, nullptr);

        mFiles.Write("models/lantern.dae", ReadSampleModel("lantern.dae"));
        mFiles.Write("models/textures/lantern.png", ReadSampleModel("textures/lantern.png"));
        mContainer = SharedCast<TContainerFileImpl>(TContainerFile::CreateForFile("models/lantern.dae", true).get());
        ASSERT_NE(mContainer, nullptr);
        // Loaded means that every library read without fault.
        ASSERT_EQ(mContainer->GetLoadState(), kAssetLoaded);
        auto model = SharedCast<TSkinnedModel>(mContainer->FindModel("lantern").get());
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->GetSkeleton(), nullptr);
        ASSERT_EQ(model->GetMeshDataList().size(), 1u);
        // Posed on a copy, as each model instance does.
        mDae.mSkeleton = std::make_shared<TSkeleton>(*model->GetSkeleton());
        mDae.mSkin = SharedCast<TSkinMesh>(model->GetMeshDataList().front().mMesh.get());
        ASSERT_NE(mDae.mSkin, nullptr);
        // The reader names every animation library "animation".
        mDae.mAnimation = mContainer->FindAnimation("animation");
        ASSERT_NE(mDae.mAnimation, nullptr);
    }

    // The device comes first: the loader thread reads the texture as soon as the document names it.
    TRenderHarness mHarness{kLanternFrameWidth, kLanternFrameHeight};
    TModelFiles mFiles;
    std::shared_ptr<TContainerFileImpl> mContainer;
    TPosedSkin mP3d;
    TPosedSkin mDae;
};

TEST_F(LanternDaeTest, BonesAndSwingKeysMatchTheP3d)
{
    const std::vector<TBone>& p3dBones = mP3d.mSkeleton->GetBones();
    const std::vector<TBone>& daeBones = mDae.mSkeleton->GetBones();
    ASSERT_EQ(daeBones.size(), p3dBones.size());
    for (size_t b = 0; b < p3dBones.size(); ++b) {
        SCOPED_TRACE(p3dBones[b].GetNodeName().CStr());
        EXPECT_EQ(daeBones[b].GetJointName(), p3dBones[b].GetJointName());
        EXPECT_EQ(daeBones[b].GetNodeName(), p3dBones[b].GetNodeName());
        EXPECT_EQ(daeBones[b].GetParentIndex(), p3dBones[b].GetParentIndex());
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(daeBones[b].GetRest().m[i], p3dBones[b].GetRest().m[i], 1e-6f) << i;
    }
    EXPECT_EQ(mDae.mSkin->GetBoneNames(), mP3d.mSkin->GetBoneNames());

    const auto& p3dSwing = static_cast<const TSkeletalAnimation&>(*mP3d.mAnimation);
    const auto& daeSwing = static_cast<const TSkeletalAnimation&>(*mDae.mAnimation);
    EXPECT_FLOAT_EQ(daeSwing.GetDuration(), p3dSwing.GetDuration());
    ASSERT_EQ(daeSwing.GetChannels().size(), p3dSwing.GetChannels().size());
    for (const TBoneChannel& p3d : p3dSwing.GetChannels()) {
        SCOPED_TRACE(p3d.mNodeName.CStr());
        auto dae = std::find_if(daeSwing.GetChannels().begin(), daeSwing.GetChannels().end(),
                                [&](const TBoneChannel& channel) { return channel.mNodeName == p3d.mNodeName; });
        ASSERT_NE(dae, daeSwing.GetChannels().end());
        ASSERT_EQ(dae->GetKeyCount(), p3d.GetKeyCount());
        for (size_t k = 0; k < p3d.GetKeyCount(); ++k) {
            SCOPED_TRACE(k);
            // The same quaternion, not merely the same turn: keys blend component by component.
            const TVec4& a = dae->mRotations[k];
            const TVec4& b = p3d.mRotations[k];
            EXPECT_NEAR(a.x, b.x, 1e-5f);
            EXPECT_NEAR(a.y, b.y, 1e-5f);
            EXPECT_NEAR(a.z, b.z, 1e-5f);
            EXPECT_NEAR(a.w, b.w, 1e-5f);
            EXPECT_LT(Distance(dae->mTranslations[k], p3d.mTranslations[k]), 1e-6f);
            EXPECT_LT(Distance(dae->mScales[k], p3d.mScales[k]), 1e-5f);
        }
    }
}

// The meshes list their vertices in different orders, so the corners of the triangles are compared.
TEST_F(LanternDaeTest, SkinsToTheSameVerticesAtThreeTimes)
{
    const TSkinMesh& p3dSkin = *mP3d.mSkin;
    const TSkinMesh& daeSkin = *mDae.mSkin;
    ASSERT_EQ(daeSkin.GetIndexCount(), p3dSkin.GetIndexCount());
    ASSERT_EQ(daeSkin.GetVertexCount(), p3dSkin.GetVertexCount());
    // Between keys, on a key, and in the held last key.
    for (float seconds : {0.3f, 0.75f, 1.9f}) {
        SCOPED_TRACE(seconds);
        mP3d.PoseAt(seconds);
        mDae.PoseAt(seconds);
        // Far enough from rest that a pose left out would show.
        EXPECT_GT(std::fabs(mP3d.LowestX()), 0.1f);
        const TVertex3d* p3dVertices = mP3d.mSkin->GetVertices3d();
        const TVertex3d* daeVertices = mDae.mSkin->GetVertices3d();
        float positionError = 0.0f;
        float normalError = 0.0f;
        float uvError = 0.0f;
        for (int32_t i = 0; i < p3dSkin.GetIndexCount(); ++i) {
            const TVertex3d& a = p3dVertices[p3dSkin.GetIndices()[i]];
            const TVertex3d& b = daeVertices[daeSkin.GetIndices()[i]];
            positionError = std::max(positionError, Distance({a.x, a.y, a.z}, {b.x, b.y, b.z}));
            normalError = std::max(normalError, Distance({a.nx, a.ny, a.nz}, {b.nx, b.ny, b.nz}));
            uvError = std::max({uvError, std::fabs(a.u - b.u), std::fabs(a.v - b.v)});
        }
        EXPECT_LT(positionError, 1e-4f);
        EXPECT_LT(normalError, 1e-4f);
        EXPECT_LT(uvError, 1e-6f);
    }
}

TEST_F(LanternDaeTest, InstanceDrawsTexturedWhereTheP3dSkinLies)
{
    std::shared_ptr<TModelInstance> instance = TModelInstance::CreateByName("models/lantern.dae<lantern>");
    ASSERT_EQ(instance->GetMeshDataList().size(), 1u);
    const std::shared_ptr<TEffect>& effect = instance->GetMeshDataList().front().mEffect;
    ASSERT_NE(effect, nullptr);
    const std::shared_ptr<TTexture> texture = effect->GetTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return texture->GetLoadState() != kAssetNotLoaded; }));
    EXPECT_EQ(texture->GetLoadState(), kAssetLoaded);

    TManualClock time(5000);
    instance->GetAnimations() = {std::make_shared<T3dAnimationInstance>(mDae.mAnimation, 0.5f, 1.0f, time.Clock())};
    const std::vector<uint32_t> frame = DrawLanternFrame(mHarness, [&] { instance->Draw(); });
    SaveLanternFrame(frame, "lantern_dae.png");

    // The .p3d skin in the same pose, drawn in one colour from both sides, gives the outline.
    mP3d.PoseAt(0.5f);
    auto flat = T3dEffect::Create();
    flat->SetCullMode(1);
    const std::vector<uint32_t> outline = DrawLanternFrame(mHarness, [&] {
        mHarness.Renderer().SetEffect(flat);
        mP3d.mSkin->Draw();
    });
    int drawn = 0;
    int astray = 0;
    int glass = 0;
    int brass = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        const uint32_t pixel = frame[i] & 0xFFFFFFu;
        const bool inOutline = (outline[i] & 0xFFFFFFu) != 0;
        drawn += pixel != 0 ? 1 : 0;
        astray += (pixel != 0) != inOutline ? 1 : 0;
        const int r = static_cast<int>(pixel >> 16), g = static_cast<int>(pixel >> 8 & 0xFF),
                  b = static_cast<int>(pixel & 0xFF);
        // The texture's warm glass and its brass bands; a lantern drawn untextured has neither.
        glass += r > 240 && g > 160 && b > 50 && b < 160 ? 1 : 0;
        brass += r > 120 && r < 210 && g > 80 && g < 150 && b > 30 && b < 70 ? 1 : 0;
    }
    ASSERT_GT(drawn, 500);
    EXPECT_LT(astray, drawn / 50);
    EXPECT_GT(CountLanternPixels(frame, 64, 128), 4 * CountLanternPixels(frame, 0, 64));
    EXPECT_GT(glass, drawn / 5);
    EXPECT_GT(brass, drawn / 10);
}

} // namespace
