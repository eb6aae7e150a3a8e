// The asset manager: the cache by lower-cased name and its aliases, the extension search, the
// choice of kind by extension, names with an object part, and the release and restore of all
// live assets. Files are memory files of the file index; the kinds are fakes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/tassetmakers.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "tests/support/assetsupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Tests the path of an asset request: the name is lower-cased and looked up in the cache, a file
// is searched by extension, a maker is chosen by kind, and the result is cached. The fixture
// registers a maker for each kind that notes its call in mMade and returns a fake, so a test can
// tell a cache hit from a new asset by the length of that list. The cache holds no references, so
// the tests keep the assets alive themselves. File index, makers and object finder are
// process-wide, so SetUp fills them and TearDown empties them.
constexpr char kFileBytes[] = "x";
constexpr TAssetKind kAllKinds[] = {TAssetKind::kTexture,    TAssetKind::kAnimatedTexture, TAssetKind::kSound,
                                    TAssetKind::kScriptCode, TAssetKind::kContainer,       TAssetKind::kFontFile};

class AssetManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearFileIndex();
        mManager = std::make_unique<TAssetManager>();
        // The makers capture the fixture, so they must be unregistered before it goes. The kind is
        // captured by value because the loop variable ends with its round.
        for (const TAssetKind kind : kAllKinds)
            RegisterAssetMaker(kind, [this, kind](const TString& file) { return Make(kind, file); });
        // Gives null both for a container that is no fake and for an object name it does not know;
        // the match is exact, on the name as the manager passes it.
        RegisterContainerObjectFinder([](const std::shared_ptr<TAsset>& container, const TString& objectName) {
            std::shared_ptr<TAsset> found;
            if (auto fake = SharedCast<TFakeAsset>(container.get())) {
                const auto object = fake->mObjects.find(objectName.CStr());
                if (object != fake->mObjects.end())
                    found = object->second;
            }
            return found;
        });
    }

    void TearDown() override
    {
        // The manager goes first, while the makers and the finder it may use are still registered.
        mManager.reset();
        for (const TAssetKind kind : kAllKinds)
            RegisterAssetMaker(kind, {});
        RegisterContainerObjectFinder({});
        ClearFileIndex();
    }

    // The file name is noted exactly as the manager passes it, flags included, so tests can check
    // what a maker is told.
    std::shared_ptr<TAsset> Make(TAssetKind kind, const TString& file)
    {
        mMade.emplace_back(kind, file.CStr());
        auto asset = TFakeAsset::Create(file.CStr());
        // The object names are in lower case because the manager lower-cases a request before the
        // finder sees it: "<Lid>" arrives as "lid".
        if (kind == TAssetKind::kContainer) {
            asset->mObjects["lid"] = TFakeAsset::Create("lid");
            asset->mObjects["hinge"] = TFakeAsset::Create("hinge");
            // Objects hold no reference to their container: the test keeps it alive.
            mContainers.push_back(asset);
        }
        return asset;
    }

    static void AddFiles(const std::vector<const char*>& names)
    {
        // All files share the same bytes; they just have to exist, since the fake makers never
        // open them.
        for (const char* name : names)
            RegisterMemoryFile(name, kFileBytes, sizeof kFileBytes);
    }

    std::string NameOf(const std::shared_ptr<TAsset>& asset)
    {
        auto fake = SharedCast<TFakeAsset>(asset.get());
        return fake ? fake->Name() : std::string("<none>");
    }

    std::unique_ptr<TAssetManager> mManager;
    // One entry per maker call, in call order; a request answered from the cache adds nothing.
    std::vector<std::pair<TAssetKind, std::string>> mMade;
    std::vector<std::shared_ptr<TAsset>> mContainers;
};

TEST_F(AssetManagerTest, TheFirstManagerIsTheProcessManagerUntilItGoes)
{
    EXPECT_EQ(GetAssetManager(), mManager.get());
    {
        // A second manager neither takes over the process pointer when it is made nor clears it
        // when it is destroyed.
        TAssetManager second;
        EXPECT_EQ(GetAssetManager(), mManager.get());
    }
    EXPECT_EQ(GetAssetManager(), mManager.get());
    mManager.reset();
    EXPECT_EQ(GetAssetManager(), nullptr);
}

TEST_F(AssetManagerTest, CacheAnswersByLowerCasedNameWhileTheAssetLives)
{
    auto asset = TFakeAsset::Create("door");
    mManager->AddAsset("Images/Door.PNG", false, asset);
    EXPECT_EQ(mManager->FindAsset("images/door.png"), asset);
    EXPECT_EQ(mManager->FindAsset("IMAGES/DOOR.png"), asset);
    // The entry was added without aliases, so the name without its extension is unknown.
    EXPECT_EQ(mManager->FindAsset("images/door"), nullptr);

    // The cache holds no reference: the asset goes with its last holder.
    std::weak_ptr<TAsset> watch = asset;
    asset.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(mManager->FindAsset("images/door.png"), nullptr);

    auto replacement = TFakeAsset::Create("door2");
    mManager->AddAsset("images/door.png", false, replacement);
    EXPECT_EQ(mManager->FindAsset("images/door.png"), replacement);
    // The replacement is still held here, so the null below comes from the removal and not from an
    // expired entry.
    mManager->RemoveAsset("Images/DOOR.png");
    EXPECT_EQ(mManager->FindAsset("images/door.png"), nullptr);
}

TEST_F(AssetManagerTest, AddUniqueAssetAppendsUnderscoresWhileALiveAssetHoldsTheName)
{
    auto first = TFakeAsset::Create("first");
    auto second = TFakeAsset::Create("second");
    auto third = TFakeAsset::Create("third");
    EXPECT_STREQ(mManager->AddUniqueAsset("Body", first).CStr(), "Body");
    // Names collide regardless of case: "body" is held by "Body", so one underscore is added. The
    // next call finds "body" and "body_" both held and ends at "body__". The returned name keeps
    // the caller's own case, as "Body" shows.
    EXPECT_STREQ(mManager->AddUniqueAsset("body", second).CStr(), "body_");
    {
        auto gone = TFakeAsset::Create("gone");
        // This asset dies at the closing brace, although its entry was never removed.
        EXPECT_STREQ(mManager->AddUniqueAsset("body", gone).CStr(), "body__");
    }
    // The name of an asset that is gone is free again.
    EXPECT_STREQ(mManager->AddUniqueAsset("body", third).CStr(), "body__");
    EXPECT_EQ(mManager->FindAsset("BODY"), first);
    EXPECT_EQ(mManager->FindAsset("body_"), second);
    EXPECT_EQ(mManager->FindAsset("body__"), third);
}

TEST_F(AssetManagerTest, AddAssetWithAliasesAlsoEntersTheNameWithoutFlagsAndWithoutExtension)
{
    struct Case {
        const char* name;
        bool aliases;
        std::vector<const char*> entered;
        std::vector<const char*> notEntered;
    };
    // With aliases, the flags are cut first and then the extension: "images/door.png?alpha" also
    // enters "images/door.png" and "images/door". A part such as ".atlas[2]" does not count as an
    // extension and stays, and neither does a dot in a folder name, so "data.v2/door" is not cut
    // to "data".
    const Case cases[] = {
        {"Images/Door.PNG?alpha", true, {"images/door.png?alpha", "images/door.png", "images/door"}, {}},
        {"images/door.png?alpha", false, {"images/door.png?alpha"}, {"images/door.png", "images/door"}},
        {"sounds/hit.ogg", true, {"sounds/hit.ogg", "sounds/hit"}, {}},
        {"sounds/hit", true, {"sounds/hit"}, {"sounds"}},
        {"pages/sheet.atlas[2]?x", true, {"pages/sheet.atlas[2]?x", "pages/sheet.atlas[2]"}, {"pages/sheet"}},
        {"data.v2/door?x", true, {"data.v2/door?x", "data.v2/door"}, {"data"}},
    };
    for (const Case& c : cases) {
        // A new manager for each case, so that names entered by an earlier row cannot answer for a
        // later one.
        TAssetManager manager;
        auto asset = TFakeAsset::Create("a");
        manager.AddAsset(c.name, c.aliases, asset);
        for (const char* key : c.entered)
            EXPECT_EQ(manager.FindAsset(key), asset) << c.name << " -> " << key;
        for (const char* key : c.notEntered)
            EXPECT_EQ(manager.FindAsset(key), nullptr) << c.name << " !-> " << key;
    }
}

TEST_F(AssetManagerTest, FindAssetFileTriesTheStandardExtensionsInOrder)
{
    struct Case {
        std::vector<const char*> files;
        const char* name;
        const char* expected;
    };
    // Each two-file row pits one extension against the next in the order, so together they fix the
    // whole chain: xml, anm, jpg, jp2, png, spx, ogg, mesh, lua, p3d, dae, pvr. A change to the
    // order breaks the row of the pair it swaps. An unknown extension such as ".bmp" counts as
    // part of the name: "t/a.bmp" finds "t/a.bmp.png" but not "t/a.png".
    const Case cases[] = {
        {{"t/door.png"}, "t/door", "t/door.png"},
        {{"t/door.png"}, "T/Door", "t/door.png"},
        {{"t/door.png"}, "t/door.png", "t/door.png"},
        {{"t/door.png"}, "t/door.jpg", "t/door.png"}, // a standard extension is replaced
        {{"t/a.xml", "t/a.anm"}, "t/a", "t/a.xml"},
        {{"t/a.anm", "t/a.jpg"}, "t/a", "t/a.anm"},
        {{"t/a.jpg", "t/a.jp2"}, "t/a", "t/a.jpg"},
        {{"t/a.jp2", "t/a.png"}, "t/a", "t/a.jp2"},
        {{"t/a.png", "t/a.spx"}, "t/a", "t/a.png"},
        {{"t/a.spx", "t/a.ogg"}, "t/a", "t/a.spx"},
        {{"t/a.ogg", "t/a.mesh"}, "t/a", "t/a.ogg"},
        {{"t/a.mesh", "t/a.lua"}, "t/a", "t/a.mesh"},
        {{"t/a.lua", "t/a.p3d"}, "t/a", "t/a.lua"},
        {{"t/a.p3d", "t/a.dae"}, "t/a", "t/a.p3d"},
        {{"t/a.dae", "t/a.pvr"}, "t/a", "t/a.dae"},
        {{"t/a.pvr"}, "t/a", "t/a.pvr"},
        {{"t/a.bmp.png"}, "t/a.bmp", "t/a.bmp.png"}, // another extension is kept
        {{"t/a.png"}, "t/a.bmp", ""},
        {{}, "t/none", ""},
    };
    for (const Case& c : cases) {
        // Files left from the previous row would otherwise take part in this search.
        ClearFileIndex();
        AddFiles(c.files);
        EXPECT_STREQ(FindAssetFile(c.name).CStr(), c.expected) << c.name;
    }
}

TEST_F(AssetManagerTest, FindAssetFilePassesOverAFolderOfTheSameName)
{
    // A scene's picture beside the folder of its items: the folder is no asset.
    TTempTree tree;
    // The search goes through "assets" below the current folder, and the answer leaves that prefix
    // out, as the expected names show.
    TCurrentFolder here(tree.Root());
    tree.Write("assets/scene/cellar.png", "x");
    tree.Write("assets/scene/cellar/crate.png", "x");
    EXPECT_STREQ(FindAssetFile("scene/cellar").CStr(), "scene/cellar.png");
    EXPECT_STREQ(FindAssetFile("scene/cellar/crate").CStr(), "scene/cellar/crate.png");
    // With no picture beside it, a bare folder must give an empty name and not its own.
    tree.MakeFolder("assets/scene/attic");
    EXPECT_STREQ(FindAssetFile("scene/attic").CStr(), "");
}

TEST_F(AssetManagerTest, LoadAssetChoosesTheKindByExtensionAndCachesTheWholeName)
{
    struct Case {
        const char* file;
        const char* name;
        TAssetKind kind;
        const char* madeFrom;
        std::vector<const char*> cachedAs;
    };
    // The maker gets the found file plus the requested flags, while the cache is keyed by the
    // request: "k/hit?Music" finds "k/hit.ogg", is made from "k/hit.ogg?music", and is entered as
    // "k/hit?music" and "k/hit". A request that names its extension is also entered without it.
    const Case cases[] = {
        {"k/door.png", "K/Door", TAssetKind::kTexture, "k/door.png", {"k/door"}},
        {"images/door.png", "Images/Door.PNG?alpha", TAssetKind::kTexture, "images/door.png?alpha",
         {"images/door.png?alpha", "images/door.png", "images/door"}},
        {"k/pic.jpg", "k/pic", TAssetKind::kTexture, "k/pic.jpg", {"k/pic"}},
        {"k/pic.jp2", "k/pic.jp2", TAssetKind::kTexture, "k/pic.jp2", {"k/pic.jp2", "k/pic"}},
        {"k/pic.pvr", "k/pic", TAssetKind::kTexture, "k/pic.pvr", {"k/pic"}},
        {"k/anim.xml", "k/anim", TAssetKind::kAnimatedTexture, "k/anim.xml", {"k/anim"}},
        {"k/old.anm", "k/old", TAssetKind::kAnimatedTexture, "k/old.anm", {"k/old"}},
        {"k/hit.ogg", "k/hit?Music", TAssetKind::kSound, "k/hit.ogg?music", {"k/hit?music", "k/hit"}},
        {"k/voice.spx", "k/voice", TAssetKind::kSound, "k/voice.spx", {"k/voice"}},
        {"k/code.lua", "k/code.lua", TAssetKind::kScriptCode, "k/code.lua", {"k/code.lua", "k/code"}},
        {"k/chest.p3d", "k/chest", TAssetKind::kContainer, "k/chest.p3d", {"k/chest"}},
        {"k/scene.dae", "k/scene", TAssetKind::kContainer, "k/scene.dae", {"k/scene"}},
        {"fonts/face.ttf", "Fonts/Face.TTF", TAssetKind::kFontFile, "fonts/face.ttf", {"fonts/face"}},
        {"fonts/face.otf", "fonts/face.otf", TAssetKind::kFontFile, "fonts/face.otf", {"fonts/face"}},
    };
    for (const Case& c : cases) {
        ClearFileIndex();
        AddFiles({c.file});
        mMade.clear();
        TAssetManager manager;
        // The second argument asks for an immediate load and the third keeps a missing file out of
        // the log.
        std::shared_ptr<TAsset> asset = manager.LoadAsset(c.name, false, false);
        ASSERT_NE(asset, nullptr) << c.name;
        // Exactly one maker call per request; the assertion also guards the index into mMade
        // below.
        ASSERT_EQ(mMade.size(), 1u) << c.name;
        EXPECT_EQ(mMade[0].first, c.kind) << c.name;
        EXPECT_EQ(mMade[0].second, c.madeFrom) << c.name;
        for (const char* key : c.cachedAs)
            EXPECT_EQ(manager.FindAsset(key), asset) << c.name << " -> " << key;
        EXPECT_EQ(asset->GetLoadState(), kAssetNotLoaded) << c.name; // not loadNow: nothing ran
    }
}

TEST_F(AssetManagerTest, LoadAssetAnswersFromTheCacheUntilTheLastHolderLetsGo)
{
    AddFiles({"c/door.png"});
    std::shared_ptr<TAsset> first = mManager->LoadAsset("c/Door", false, false);
    ASSERT_NE(first, nullptr);
    // A different spelling of the same name gives the same object, and mMade stays at one entry.
    EXPECT_EQ(mManager->LoadAsset("C/DOOR", false, false), first);
    EXPECT_EQ(mMade.size(), 1u);

    // The test was the last holder, so the cache entry expires and the next request has to call
    // the maker again.
    first.reset();
    std::shared_ptr<TAsset> second = mManager->LoadAsset("c/door", false, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mMade.size(), 2u);
}

TEST_F(AssetManagerTest, AMissingFileIsLoggedOncePerCallUnlessQuiet)
{
    const std::string message = "TAssetManager::LoadAsset: Failed to find assetName t/none?x with any standard "
                                "extension (jpg/jp2/png/anm/xml/ogg/mod/p3d/dae)";
    TLogCapture log;
    // The quiet flag silences the line but changes nothing in the answer.
    EXPECT_EQ(mManager->LoadAsset("T/None?X", false, true), nullptr);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(mManager->LoadAsset("T/None?X", false, false), nullptr);
    // A failure is not remembered: the second request searches again and logs again, which is why
    // two equal lines are expected.
    EXPECT_EQ(mManager->LoadAsset("T/None?X", false, false), nullptr);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{message, message}));
    EXPECT_TRUE(mMade.empty());
}

TEST_F(AssetManagerTest, AFileOfNoKindGivesNothingSilently)
{
    // The extension search finds ".mesh", but no asset kind belongs to it, so the request ends
    // after the search without reaching a maker.
    AddFiles({"m/shape.mesh"});
    TLogCapture log;
    EXPECT_EQ(mManager->LoadAsset("m/shape", false, false), nullptr);
    EXPECT_EQ(mManager->LoadAsset("m/shape.mesh", false, false), nullptr);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(mMade.empty());
}

TEST_F(AssetManagerTest, AKindWithoutARegisteredMakerGivesNothingWithALogLine)
{
    AddFiles({"u/door.png", "u/hit.ogg"});
    RegisterAssetMaker(TAssetKind::kTexture, {});
    TLogCapture log;
    // The quiet flag is set here and the line is still expected: quiet covers missing files, not a
    // missing maker.
    EXPECT_EQ(mManager->LoadAsset("u/door", false, true), nullptr);
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"[TAssetManager::LoadAsset] No maker registered for u/door.png (TTexture::Get)"});
    // The failed request leaves no entry behind, so it can succeed once a maker is registered.
    EXPECT_EQ(mManager->FindAsset("u/door"), nullptr);
    // The other kinds still work.
    EXPECT_NE(mManager->LoadAsset("u/hit", false, false), nullptr);
}

TEST_F(AssetManagerTest, AnObjectPartAnswersTheContainersObjectOnEveryCall)
{
    AddFiles({"m/chest.p3d"});
    // The object part is split off first: "M/Chest.p3d<Lid>" makes the container "m/chest.p3d" and
    // then asks the finder for "lid".
    std::shared_ptr<TAsset> lid = mManager->LoadAsset("M/Chest.p3d<Lid>", false, false);
    EXPECT_EQ(NameOf(lid), "lid");
    ASSERT_EQ(mMade.size(), 1u);
    EXPECT_EQ(mMade[0].second, "m/chest.p3d");

    // The container is cached under its file name, not under the object's name.
    std::shared_ptr<TAsset> container = mManager->FindAsset("m/chest.p3d");
    EXPECT_EQ(NameOf(container), "m/chest.p3d");
    // The container is entered with its aliases, so a later request may leave out the extension.
    EXPECT_EQ(mManager->FindAsset("m/chest"), container);
    EXPECT_EQ(mManager->FindAsset("m/chest.p3d<lid>"), nullptr);

    // Later calls find the container in the cache and look the object up again.
    EXPECT_EQ(mManager->LoadAsset("m/chest.p3d<lid>", false, false), lid);
    // "m/chest" is found as an alias of the cached container, so no second one is made.
    EXPECT_EQ(NameOf(mManager->LoadAsset("m/chest<hinge>", false, false)), "hinge");
    // An unknown object gives null, and the container is not made again in the hope of finding it.
    EXPECT_EQ(mManager->LoadAsset("m/chest<handle>", false, false), nullptr);
    EXPECT_EQ(mMade.size(), 1u);

    // An object that the container registered under its own "file<object>" name comes from the cache.
    auto registered = TFakeAsset::Create("registered");
    // The fake container has no "knob" among its objects, so the answer below can come only from
    // the cache entry.
    mManager->AddAsset("m/chest.p3d<knob>", false, registered);
    EXPECT_EQ(mManager->LoadAsset("m/chest.p3d<Knob>", false, false), registered);
}

TEST_F(AssetManagerTest, AnObjectPartWithFlagsKeepsTheFlagsOnTheContainer)
{
    AddFiles({"m/chest.p3d"});
    // The object part is taken out from between name and flags: "m/chest<lid>?fast" leaves
    // "m/chest?fast", and the container is made from "m/chest.p3d?fast".
    EXPECT_EQ(NameOf(mManager->LoadAsset("m/chest<lid>?fast", false, false)), "lid");
    ASSERT_EQ(mMade.size(), 1u);
    EXPECT_EQ(mMade[0].second, "m/chest.p3d?fast");
    EXPECT_NE(mManager->FindAsset("m/chest?fast"), nullptr);
    // The cached container must match on name and flags together; a miss would add a second entry
    // to mMade.
    EXPECT_EQ(NameOf(mManager->LoadAsset("m/chest<hinge>?fast", false, false)), "hinge");
    EXPECT_EQ(mMade.size(), 1u);
}

TEST_F(AssetManagerTest, ReleaseAndRestoreReachEveryLiveAssetOnce)
{
    auto door = TFakeAsset::Create("door");
    auto bell = TFakeAsset::Create("bell");
    auto gone = TFakeAsset::Create("gone");
    mManager->AddAsset("images/door.png?alpha", true, door); // three names, one asset
    mManager->AddAsset("sounds/bell.ogg", false, bell);
    mManager->AddAsset("images/gone.png", false, gone);
    // Leaves an expired entry in the cache, which release and restore have to pass over.
    gone.reset();

    // A restore may make other assets: the cache lock is not held while assets restore.
    std::shared_ptr<TFakeAsset> madeDuringRestore;
    // Calls AddAsset from inside a restore, which would block or corrupt the walk if the manager
    // held its lock or iterated the cache itself.
    bell->mDuringRestore = [&] {
        madeDuringRestore = TFakeAsset::Create("new");
        mManager->AddAsset("images/new.png", false, madeDuringRestore);
    };

    mManager->ReleaseAllResources();
    // The door has three cache names, so a count of 1 shows that the walk goes by asset and not by
    // name.
    EXPECT_EQ(door->ReleaseCount(), 1);
    EXPECT_EQ(bell->ReleaseCount(), 1);
    EXPECT_EQ(door->RestoreCount(), 0);

    mManager->RestoreAllResources();
    EXPECT_EQ(door->RestoreCount(), 1);
    EXPECT_EQ(bell->RestoreCount(), 1);
    ASSERT_NE(madeDuringRestore, nullptr);
    EXPECT_EQ(mManager->FindAsset("images/new.png"), madeDuringRestore);
    EXPECT_EQ(madeDuringRestore->RestoreCount(), 0); // not in the copy the restore works on

    // Load states survive the pair.
    door->SetLoadState(kAssetLoaded);
    // A release followed by a restore must leave a loaded asset marked as loaded, or it would look
    // as if it still had to be loaded.
    mManager->ReleaseAllResources();
    mManager->RestoreAllResources();
    EXPECT_EQ(door->GetLoadState(), kAssetLoaded);
}

TEST_F(AssetManagerTest, DestroyingTheManagerReleasesLiveAssets)
{
    auto door = TFakeAsset::Create("door");
    mManager->AddAsset("images/door.png", false, door);
    // The test still holds the door, so the asset outlives its manager and its counts can be read
    // afterwards.
    mManager.reset();
    EXPECT_EQ(door->ReleaseCount(), 1);
    EXPECT_EQ(door->RestoreCount(), 0);
}

TEST_F(AssetManagerTest, QueueLoadOfAnAssetThatIsNotSharedIsLoggedAndIgnored)
{
    TLogCapture log;
    // Owned by a unique_ptr, the asset has no shared owner, so a queue could not take a reference
    // to keep it alive.
    std::unique_ptr<TFakeAsset> loose = TFakeAsset::CreateUnshared("loose");
    // Starting from the failed state makes any change by QueueLoad visible.
    loose->SetLoadState(kAssetFailed);
    loose->QueueLoad(false);
    EXPECT_EQ(loose->GetLoadState(), kAssetFailed);
    EXPECT_EQ(log.Matching("[TAsset::QueueLoad] TFakeAsset[").size(), 1u);
}

} // namespace
