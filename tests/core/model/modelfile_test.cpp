// Model files written by the tests: containers and their lookups, the .p3d loader's order and
// failures, models found by name with stand-ins while their file loads, and model instances
// with their own passes, transforms and poses, drawn on the software device.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/tloader.h"
#include "core/model/t3danimationinstance.h"
#include "core/model/tcamera.h"
#include "core/model/tcontainerfile.h"
#include "core/model/tmesh.h"
#include "core/model/tmodel.h"
#include "core/model/tmodelinstance.h"
#include "core/model/tp3dfile.h"
#include "core/model/tproxymodel.h"
#include "core/model/tskeletalanimation.h"
#include "core/proto/camera.pb.h"
#include "core/render/tdx9view.h"
#include "core/render/teffect.h"
#include "tests/support/assetsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/modelsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kModelBackground = 0xFF000000u;

class ModelFileTest : public ::testing::Test {
protected:
    std::shared_ptr<TContainerFileImpl> Container(const std::string& name, bool urgent = true)
    {
        return SharedCast<TContainerFileImpl>(TContainerFile::CreateForFile(name.c_str(), urgent).get());
    }

    // Draws the instances in one frame and reads the target.
    std::vector<uint32_t> Draw(const std::vector<std::shared_ptr<TModelInstance>>& instances)
    {
        EXPECT_TRUE(DrawModelInstances(mHarness, instances));
        return mHarness.ReadTarget();
    }

    static uint32_t At(const std::vector<uint32_t>& frame, int x, int y)
    {
        return frame[static_cast<size_t>(y) * 64 + x];
    }

    TRenderHarness mHarness{64, 48};
    TModelFiles mFiles;
};

TEST_F(ModelFileTest, CamerasHoldATransformOnly)
{
    LfProtoBuf::Camera message;
    message.set_name("eye");
    std::shared_ptr<TCameraImpl> camera = TCameraImpl::CreateFromMessage(message);
    EXPECT_EQ(camera->GetLoadState(), kAssetLoaded);
    for (float element : camera->GetTransform().m)
        EXPECT_EQ(element, 0.0f);
    EXPECT_FALSE(camera->IsKindOf(TModel::ClassId()));
    EXPECT_TRUE(camera->IsKindOf(TCamera::ClassId()));
    EXPECT_EQ(TCameraImpl("x").GetTransform().m[0], 1.0f);
}

TEST_F(ModelFileTest, BaseNamesDropOptionsObjectPartsAndTheModelExtensions)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"models/chest.p3d?x", "models/chest"},
        {"models/chest.dae", "models/chest"},
        {"models/chest.P3D", "models/chest.P3D"},
        {"models/chest.p3d<lid>", "models/chest"},
        {"chest", "chest"},
    };
    for (const auto& [file, base] : cases)
        EXPECT_EQ(TP3dFile(file).GetBaseName(), base) << file;
}

TEST_F(ModelFileTest, LoadsEveryKindOfObjectInOrderAndRegistersThem)
{
    mFiles.Write("models/chest.p3d", ChestFile());
    std::shared_ptr<TContainerFileImpl> chest = Container("models/chest.p3d");
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->GetLoadState(), kAssetLoaded);
    EXPECT_STREQ(chest->GetClassName(), "TP3dFile");
    EXPECT_EQ(chest->GetAnimations().size(), 1u);
    EXPECT_EQ(chest->GetCameras().size(), 1u);
    EXPECT_EQ(chest->GetMeshes().size(), 2u);
    // The model without a skeleton is not built.
    ASSERT_EQ(chest->GetModels().size(), 2u);
    EXPECT_EQ(chest->FindModel("plain"), nullptr);
    EXPECT_EQ(chest->FindModel("Chest"), nullptr);

    // The part whose mesh is missing is left out; the skeleton is the model's own copy.
    std::shared_ptr<TModel> model = chest->FindModel("chest");
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->GetClassName(), "TSkinnedModel");
    ASSERT_EQ(model->GetMeshDataList().size(), 1u);
    const TModel::TModelMeshData& lid = model->GetMeshDataList().front();
    EXPECT_EQ(lid.mMesh, chest->FindMesh("lid"));
    ASSERT_NE(lid.mEffect, nullptr);
    EXPECT_STREQ(lid.mEffect->GetClassName(), "T3dEffect");
    EXPECT_EQ(model->FindMeshData("LID"), nullptr);
    // No transform in the file: all zeros.
    for (float element : chest->FindModel("shared")->GetTransform().m)
        EXPECT_EQ(element, 0.0f);
    TMat4 bone;
    bone.m[0] = 5.0f;
    model->GetBoneTransform(bone, "lidnode", {});
    EXPECT_EQ(bone.m[0], 1.0f);

    // A mesh and a model of the same name: the mesh comes first.
    EXPECT_EQ(chest->FindObject("shared"), chest->FindMesh("shared"));
    EXPECT_EQ(chest->FindObject("eye"), chest->FindCamera("eye"));
    EXPECT_EQ(chest->FindObject("slide"), chest->FindAnimation("slide"));
    EXPECT_EQ(chest->FindObject("none"), nullptr);

    // Objects are registered under the base name; cameras only through the container.
    EXPECT_EQ(mFiles.Manager().FindAsset("models/chest<chest>"), model);
    EXPECT_EQ(mFiles.Manager().FindAsset("models/chest<lid>"), chest->FindMesh("lid"));
    EXPECT_EQ(mFiles.Manager().FindAsset("models/chest<eye>"), nullptr);
    // The asset manager finds objects through the container.
    EXPECT_EQ(mFiles.Manager().LoadAsset("models/chest.p3d<eye>", true, false), chest->FindCamera("eye"));
    // Options in the name are no part of the file's name.
    std::shared_ptr<TAsset> flagged = mFiles.Manager().LoadAsset("models/chest.p3d<lid>?x", true, false);
    EXPECT_EQ(flagged, chest->FindMesh("lid"));
}

TEST_F(ModelFileTest, AFileThatCannotBeReadFailsWholeWithOneLine)
{
    LfProtoBuf::P3dFile noNodeName = ChestFile();
    noNodeName.mutable_models(1)->mutable_skeleton()->mutable_bones(0)->clear_node_name();
    const std::string whole = ChestFile().SerializeAsString();
    struct TCase {
        const char* mFile;
        std::string mBytes;
        const char* mReason;
    };
    const std::vector<TCase> cases = {
        {"cut.p3d", whole.substr(0, whole.size() / 2), "not a well-formed message"},
        {"bone.p3d", noNodeName.SerializePartialAsString(), "required fields missing"},
        {"big.p3d", "", "over the limit"},
        {"gone.p3d", "", "cannot be opened"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mFile);
        if (std::string(c.mFile) == "big.p3d")
            mFiles.WriteEmpty(c.mFile, 70000000);
        else if (std::string(c.mFile) != "gone.p3d")
            mFiles.Write(c.mFile, c.mBytes);
        auto file = std::make_shared<TP3dFile>(c.mFile);
        TLogCapture log;
        EXPECT_FALSE(file->Process());
        EXPECT_EQ(file->GetLoadState(), kAssetFailed);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.Contains(c.mFile));
        EXPECT_TRUE(log.Contains(c.mReason));
        EXPECT_TRUE(file->GetModels().empty());
        EXPECT_TRUE(file->GetMeshes().empty());
        const std::string base = std::string(c.mFile).substr(0, std::string(c.mFile).size() - 4);
        EXPECT_EQ(mFiles.Manager().FindAsset((base + "<lid>").c_str()), nullptr);
        // Read once: the second time answers without a look at the file.
        EXPECT_FALSE(file->Process());
        EXPECT_EQ(log.Lines().size(), 1u);
    }
}

TEST_F(ModelFileTest, AnEmptyFileLoadsAndARefusedObjectIsMissingAlone)
{
    mFiles.Write("empty.p3d", "");
    std::shared_ptr<TContainerFileImpl> empty = Container("empty.p3d");
    EXPECT_EQ(empty->GetLoadState(), kAssetLoaded);
    EXPECT_TRUE(empty->GetMeshes().empty() && empty->GetModels().empty() && empty->GetCameras().empty() &&
                empty->GetAnimations().empty());

    LfProtoBuf::P3dFile file = ChestFile();
    file.mutable_meshes(1)->set_vertex_type(LfProtoBuf::Mesh::VERTEX_TYPE_3);
    mFiles.Write("odd.p3d", file);
    TLogCapture log;
    std::shared_ptr<TContainerFileImpl> odd = Container("odd.p3d");
    EXPECT_EQ(odd->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(odd->GetMeshes().size(), 1u);
    EXPECT_EQ(odd->FindMesh("shared"), nullptr);
    EXPECT_TRUE(log.Contains("unknown vertex type 3"));

    // A second load request does not build the objects again.
    const std::shared_ptr<TModel> model = odd->FindModel("chest");
    odd->QueueLoad(true);
    EXPECT_EQ(odd->GetModels().size(), 2u);
    EXPECT_EQ(odd->FindModel("chest"), model);
}

TEST_F(ModelFileTest, ContainersAreMadeOncePerNameAndWaitedForWhenNeeded)
{
    mFiles.Write("models/chest.p3d", ChestFile());
    std::shared_ptr<TContainerFileImpl> chest = Container("models/chest.p3d", false);
    EXPECT_EQ(Container("models/chest.p3d", false), chest);
    // The lookup waits for the loader thread, then answers from the full list.
    EXPECT_NE(chest->FindModel("chest"), nullptr);
    EXPECT_EQ(chest->GetLoadState(), kAssetLoaded);

    // No extension: the asset manager's search finds the file; both names give the container.
    std::shared_ptr<TContainerFileImpl> byBase = Container("models/chest", true);
    ASSERT_NE(byBase, nullptr);
    EXPECT_EQ(mFiles.Manager().FindAsset("models/chest"), byBase);
    EXPECT_EQ(byBase->GetLoadState(), kAssetLoaded);

    // Another kind of asset cached under the name is no container.
    auto other = TFakeAsset::Create("other");
    mFiles.Manager().AddAsset("models/other", false, other);
    EXPECT_EQ(Container("models/other"), nullptr);
    EXPECT_EQ(Container("models/none"), nullptr);
}

TEST_F(ModelFileTest, ALookupOnTheLoaderThreadFindsNothingAndDoesNotWait)
{
    mFiles.Write("models/chest.p3d", ChestFile());
    auto chest = std::make_shared<TP3dFile>("models/chest.p3d");
    auto step = TFakeAsset::Create("step");
    std::shared_ptr<TModel> found;
    int32_t stateDuring = -1;
    step->mDuringStep = [&] {
        found = chest->FindModel("chest");
        stateDuring = chest->GetLoadState();
    };
    step->QueueLoad(true);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(stateDuring, kAssetNotLoaded);
    EXPECT_NE(chest->FindModel("chest"), nullptr);
}

TEST_F(ModelFileTest, NamesFindModelsOrStandInsThatResolveOnFirstUse)
{
    EXPECT_EQ(TModel::GetByName("models/chest.p3d"), nullptr);
    EXPECT_EQ(TModel::GetByName("models/chest.p3d>lid<"), nullptr);
    mFiles.Write("models/chest.p3d", ChestFile());
    // Nothing on the loader thread may take the file before the lookup does.
    TGate gate;
    auto blocker = TFakeAsset::Create("blocker");
    blocker->mGate = &gate;
    blocker->QueueLoad(false);
    ASSERT_TRUE(gate.WaitArrived());
    std::shared_ptr<TModel> proxy = TModel::GetByName("models/chest.p3d<chest>");
    gate.Open();
    ASSERT_NE(proxy, nullptr);
    EXPECT_STREQ(proxy->GetClassName(), "TProxyModel");
    EXPECT_EQ(proxy->GetName(), "models/chest.p3d<chest>");
    // An instance of the stand-in waits for the file and copies the model's parts.
    std::shared_ptr<TModelInstance> instance = TModelInstance::Create(proxy);
    EXPECT_EQ(instance->GetMeshDataList().size(), 1u);
    EXPECT_EQ(At(Draw({instance}), 32, 24), kWhite);
    EXPECT_TRUE(proxy->IsKindOf(TSkinnedModel::ClassId()));

    // Once loaded, the name gives the model itself.
    std::shared_ptr<TModel> real = TModel::GetByName("models/chest.p3d<chest>");
    EXPECT_STREQ(real->GetClassName(), "TSkinnedModel");
    EXPECT_EQ(proxy->GetTarget(), real);
    EXPECT_EQ(TModel::GetByName("models/chest.p3d<plain>"), nullptr);

    // The last "<" splits: file "a<b", model "chest".
    mFiles.Manager().AddAsset("a<b", false, SharedCast<TAsset>(Container("models/chest.p3d").get()));
    EXPECT_EQ(TModel::GetByName("a<b<chest>"), real);
    EXPECT_EQ(TModel::GetByName("a<b<c>"), nullptr);

    TLogCapture log;
    EXPECT_FALSE(proxy->Process());
    EXPECT_TRUE(log.Contains("TProxyModel::Process : TProxyModels should never try to load."));
}

TEST_F(ModelFileTest, SaverLookupsGiveNothingUntilTheFileHasLoaded)
{
    TFlavourScope saver(&TFlavour::ScreenSaver());
    mFiles.Write("models/chest.p3d", ChestFile());
    TGate gate;
    auto blocker = TFakeAsset::Create("blocker");
    blocker->mGate = &gate;
    blocker->QueueLoad(false);
    ASSERT_TRUE(gate.WaitArrived());
    // The loader is held: the container exists but has not loaded.
    EXPECT_EQ(TModel::GetByName("models/chest.p3d<chest>"), nullptr);
    EXPECT_EQ(FindAnimationByReference("models/chest.p3d<slide>"), nullptr);
    gate.Open();
    // The caller keeps the container (the cache does not): loaded now, the lookups find in it.
    const std::shared_ptr<TContainerFileImpl> held = Container("models/chest.p3d");
    ASSERT_EQ(held->GetLoadState(), kAssetLoaded);

    std::shared_ptr<TModel> chest = TModel::GetByName("models/chest.p3d<chest>");
    ASSERT_NE(chest, nullptr);
    EXPECT_STREQ(chest->GetClassName(), "TSkinnedModel");
    std::shared_ptr<TAnimation> slide = FindAnimationByReference("models/chest.p3d<slide>");
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide, held->FindAnimation("slide"));
    // The file part is completed by the asset search; the last brackets split.
    EXPECT_EQ(FindAnimationByReference("models/chest<slide>"), slide);
    for (const char* wrong : {"models/chest.p3d", "models/chest.p3d>slide<", "models/chest.p3d<none>"})
        EXPECT_EQ(FindAnimationByReference(wrong), nullptr) << wrong;

    // An instance made from a reference: the creator's value kept, back and forth, the start time.
    TManualClock time(1000);
    std::shared_ptr<T3dAnimationInstance> instance =
        T3dAnimationInstance::Create("models/chest.p3d<slide>", 0.25f, 7.0f, time.Clock());
    EXPECT_EQ(instance->GetAnimation(), slide);
    EXPECT_EQ(instance->GetWeight(), 7.0f);
    EXPECT_EQ(instance->GetPlayMode(), T3dAnimationInstance::kPlayBackAndForth);
    EXPECT_FLOAT_EQ(instance->GetTime(), 0.25f);
    time.Advance(1000);
    EXPECT_FLOAT_EQ(instance->GetProgress(), 0.75f);
    EXPECT_EQ(T3dAnimationInstance::Create("models/none.p3d<slide>", 0.0f, 1.0f, time.Clock())->GetAnimation(),
              nullptr);
}

TEST_F(ModelFileTest, AFrameAnimationReferenceGivesTheTimelineOfThatName)
{
    mFiles.Write("anims/sheet.png", EncodeArgbPng(4, 2, std::vector<uint32_t>(8, kWhite)));
    mFiles.Write("anims/flicker.xml", R"(<s><img name="sheet.png"/><framelist><frame x="0" w="2" h="2"/>
        <frame x="2" w="2" h="2"/></framelist><timeline name="glow"><keyframe frame="1" time="100"/>
        <keyframe frame="2" time="300"/></timeline></s>)");
    std::shared_ptr<TAnimation> glow = FindAnimationByReference("anims/flicker<glow>");
    ASSERT_NE(glow, nullptr);
    EXPECT_FLOAT_EQ(glow->GetLength(), 0.4f);
    std::shared_ptr<TAnimation> named = FindAnimationByReference("anims/flicker.xml<glow>");
    ASSERT_NE(named, nullptr);
    EXPECT_FLOAT_EQ(named->GetLength(), 0.4f);
    EXPECT_EQ(FindAnimationByReference("anims/flicker<dim>"), nullptr);
}

TEST_F(ModelFileTest, AStandInForAMissingModelIsAnEmptyModelForGood)
{
    mFiles.Write("models/chest.p3d", ChestFile());
    auto container = std::make_shared<TP3dFile>("models/chest.p3d");
    TProxyModel proxy("models/chest.p3d<lost>", container);
    EXPECT_FALSE(proxy.IsKindOf(TSkinnedModel::ClassId()));
    EXPECT_EQ(container->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(proxy.FindMeshData("lid"), nullptr);
    EXPECT_TRUE(proxy.GetMeshDataList().empty());
    EXPECT_EQ(proxy.GetTransform().m[0], 1.0f);
    EXPECT_EQ(TModelInstance::CreateByName("no brackets")->GetName(), "");
    EXPECT_EQ(At(Draw({TModelInstance::CreateByName("models/chest.p3d<lost>")}), 32, 24), kModelBackground);
}

TEST_F(ModelFileTest, InstancesOwnTheirPassesPartsAndTransform)
{
    mFiles.Write("models/chest.p3d", ChestFile());
    // Looked up while the file loads (the loader held until then): the stand-in, which keeps the
    // full name; a lookup once it has loaded gives the model itself.
    TLoader* loader = mFiles.Manager().GetLoader();
    ASSERT_TRUE(loader->Suspend());
    std::shared_ptr<TModel> standIn = TModel::GetByName("models/chest.p3d<chest>");
    loader->Resume();
    ASSERT_NE(standIn, nullptr);
    std::shared_ptr<TModelInstance> first = TModelInstance::Create(standIn);
    std::shared_ptr<TModelInstance> second = TModelInstance::CreateByName("models/chest.p3d<chest>");
    EXPECT_EQ(first->GetName(), "models/chest.p3d<chest>");
    EXPECT_EQ(second->GetName(), "chest");
    TModel::TModelMeshData* lid = first->FindMeshData("lid");
    ASSERT_NE(lid, nullptr);
    lid->mEffect->SetBlendMode(2);
    EXPECT_NE(second->FindMeshData("lid")->mEffect->GetBlendMode(), 2);
    EXPECT_EQ(lid->mMesh, second->FindMeshData("lid")->mMesh);

    // Chains are cloned pass by pass and linked in order.
    auto pass = T3dEffect::Create();
    pass->SetNextPass(TEffect::Create());
    TModel::TMeshDataList parts{{lid->mMesh, "", pass, true}};
    auto model = std::make_shared<TSkinnedModel>("m", TMat4(), parts, nullptr);
    std::shared_ptr<TEffect> clone = TModelInstance::Create(model)->GetMeshDataList().front().mEffect;
    EXPECT_NE(clone, pass);
    EXPECT_STREQ(clone->GetClassName(), "T3dEffect");
    ASSERT_NE(clone->GetNextPass(), nullptr);
    EXPECT_NE(clone->GetNextPass(), pass->GetNextPass());
    EXPECT_EQ(clone->GetNextPass()->GetNextPass(), nullptr);

    // Parts by mesh name.
    EXPECT_FALSE(first->AddMeshData(*lid));
    EXPECT_EQ(first->GetMeshDataList().size(), 1u);
    EXPECT_FALSE(first->RemoveMeshData("hinge"));
    EXPECT_TRUE(first->RemoveMeshData("lid"));
    EXPECT_TRUE(first->GetMeshDataList().empty());
    EXPECT_EQ(second->GetMeshDataList().size(), 1u);

    // The transform starts as the model's (all zeros in this one).
    std::shared_ptr<TModelInstance> shared = TModelInstance::CreateByName("models/chest.p3d<shared>");
    for (float element : shared->GetTransform().m)
        EXPECT_EQ(element, 0.0f);
    TMat4 bone;
    shared->GetBoneTransform(bone, "lidnode");
    EXPECT_EQ(bone.m[0], 1.0f);
}

TEST_F(ModelFileTest, APartOnABoneFollowsEachInstancesPose)
{
    mFiles.Write("models/chest.p3d", ChestFile());
    std::shared_ptr<TContainerFileImpl> chest = Container("models/chest.p3d");
    TManualClock time(1000);
    std::vector<std::shared_ptr<TModelInstance>> instances;
    for (float seconds : {0.0f, 1.0f}) {
        std::shared_ptr<TModelInstance> instance = TModelInstance::CreateByName("models/chest.p3d<chest>");
        instance->FindMeshData("lid")->mBoneName = "lidnode";
        instance->GetAnimations().push_back(
            std::make_shared<T3dAnimationInstance>(chest->FindAnimation("slide"), seconds, 1.0f, time.Clock()));
        instances.push_back(instance);
    }
    // At 0 s the lid is at the origin, at 1 s two units right; a bone the skeleton lacks leaves
    // the part where the model puts it.
    std::vector<uint32_t> frame = Draw({instances[1]});
    EXPECT_EQ(At(frame, 32, 24), kModelBackground);
    EXPECT_EQ(At(frame, 48, 24), kWhite);
    frame = Draw(instances);
    EXPECT_EQ(At(frame, 32, 24), kWhite);
    EXPECT_EQ(At(frame, 48, 24), kWhite);
    instances[1]->FindMeshData("lid")->mBoneName = "nobone";
    instances[1]->GetTransform().m[13] = 2.0f;
    frame = Draw({instances[1]});
    EXPECT_EQ(At(frame, 48, 24), kModelBackground);
    EXPECT_EQ(At(frame, 32, 8), kWhite);
}

} // namespace
