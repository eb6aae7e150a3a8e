// Model files loading on the loader thread while the main thread looks models up, resolves
// stand-ins, makes instances and draws them (run under ThreadSanitizer in CI).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/tcontainerfile.h"
#include "core/model/tmodel.h"
#include "core/model/tmodelinstance.h"
#include "core/render/tdx9view.h"
#include "tests/support/modelsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

TEST(ModelThreadTest, ContainersLoadWhileTheMainThreadLooksUpAndDraws)
{
    TRenderHarness harness(64, 48);
    TModelFiles files;
    constexpr int kFiles = 8;
    for (int i = 0; i < kFiles; ++i)
        files.Write("models/c" + std::to_string(i) + ".p3d", ChestFile());

    // Queue every file first, so that the loader thread is busy while the lookups run.
    std::vector<std::shared_ptr<TContainerFile>> containers;
    for (int i = 0; i < kFiles; ++i)
        containers.push_back(TContainerFile::CreateForFile(("models/c" + std::to_string(i) + ".p3d").c_str(), false));

    std::vector<std::shared_ptr<TModelInstance>> instances;
    for (int i = kFiles - 1; i >= 0; --i) {
        const std::string file = "models/c" + std::to_string(i) + ".p3d";
        std::shared_ptr<TModel> model = TModel::GetByName((file + "<chest>").c_str());
        ASSERT_NE(model, nullptr);
        instances.push_back(TModelInstance::Create(model));
        instances.push_back(TModelInstance::CreateByName((file + "<shared>").c_str()));
        // The object part goes through the container too.
        EXPECT_NE(GetAssetManager()->LoadAsset((file + "<lid>").c_str(), true, false), nullptr);

        ASSERT_TRUE(DrawModelInstances(harness, instances));
        EXPECT_EQ(harness.Pixel(32, 24), 0xFFFFFFFFu) << file;
    }
    for (const std::shared_ptr<TContainerFile>& container : containers) {
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->GetLoadState(), kAssetLoaded);
    }
    for (const std::shared_ptr<TModelInstance>& instance : instances)
        EXPECT_EQ(instance->GetMeshDataList().size(), 1u);
}

} // namespace
