// The engine's asset makers come from its start-up, never from a static initialiser: a fresh
// process knows no kind of asset file, and once the engine has started every extension the asset
// manager takes has its maker.
#include "tests/support/appsupport.h"

#include <cstdlib>

#include "core/foundation/tassetmakers.h"

using namespace LF50;
using namespace WispTest;

namespace {

constexpr const char* kAssetExtensions[] = {"jpg", "png", "jp2", "pvr", "xml", "anm", "ogg",
                                            "spx", "lua", "p3d", "dae", "ttf", "otf"};

bool MakerOf(const char* extension)
{
    TAssetKind kind;
    return AssetKindOfExtension(extension, kind) && GetAssetMaker(kind) != nullptr;
}

using EngineAssetMakersTest = TApplicationTest;

TEST_F(EngineAssetMakersTest, AFreshProcessHasNoMakerUntilTheStartUp)
{
    // A new process of this program, which runs nothing but this statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int registered = 0;
            for (const char* extension : kAssetExtensions)
                registered += MakerOf(extension) ? 1 : 0;
            std::_Exit(registered);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EngineAssetMakersTest, TheStartUpRegistersAMakerForEveryExtension)
{
    for (TAssetKind kind : {TAssetKind::kTexture, TAssetKind::kAnimatedTexture, TAssetKind::kSound,
                            TAssetKind::kScriptCode, TAssetKind::kContainer, TAssetKind::kFontFile})
        RegisterAssetMaker(kind, nullptr);
    ASSERT_TRUE(Start());
    for (const char* extension : kAssetExtensions)
        EXPECT_TRUE(MakerOf(extension)) << extension;
}

} // namespace
