// Texture atlases built on the loader thread: page sizes and places, the members' pixels drawn
// back from their entries (also turned ones), large members kept upright, members decoded only
// for their copy, one device draw per page, members too large for a page, animations whose
// frames become entries, frames with shared rectangles, the turned copy and the abort.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tassetname.h"
#include "core/foundation/tloader.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tdx9view.h"
#include "core/render/tproxytexture.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/ttextureatlas.h"
#include "core/render/ttexturedata.h"
#include "tests/support/animationsupport.h"
#include "tests/support/assetsupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Every pixel different: a transposed or mirrored copy cannot match.
std::vector<uint32_t> Pattern(int width, int height, uint32_t seed)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            pixels.push_back(0xFF000000u | (static_cast<uint32_t>(x * 5) << 16) | (static_cast<uint32_t>(y * 5) << 8) |
                             seed);
    }
    return pixels;
}

std::vector<uint32_t> Flat(int width, int height, uint32_t colour)
{
    return std::vector<uint32_t>(static_cast<size_t>(width) * height, colour);
}

std::vector<uint32_t> Pixels(TTexture& texture)
{
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    std::vector<uint32_t> result;
    if (!texture.Lock(&pixels, &pitch, TTextureData::kLockReadOnly))
        return result;
    for (int32_t y = 0; y < texture.GetHeight(); ++y)
        result.insert(result.end(), pixels + y * pitch, pixels + y * pitch + texture.GetWidth());
    texture.Unlock();
    return result;
}

// The entry's rectangle in its page, in pixels.
TRect PlaceOf(const std::shared_ptr<TTexture>& entry)
{
    auto proxy = std::dynamic_pointer_cast<TProxyTexture>(entry);
    if (proxy == nullptr)
        return {};
    auto page = std::dynamic_pointer_cast<TSurfaceTexture>(proxy->GetPage());
    int32_t w = 0;
    int32_t h = 0;
    page->GetSurfaceSize(w, h);
    float rect[4];
    bool rotated = false;
    proxy->GetSubRect(rect, &rotated);
    const auto left = static_cast<int32_t>(rect[0] * w + 0.5f);
    const auto top = static_cast<int32_t>(rect[1] * h + 0.5f);
    return {left, top, left + static_cast<int32_t>(rect[2] * w + 0.5f), top + static_cast<int32_t>(rect[3] * h + 0.5f)};
}

// The pixels of the entry's place in its page, row by row.
std::vector<uint32_t> PagePixelsOf(const std::shared_ptr<TTexture>& entry)
{
    auto proxy = std::dynamic_pointer_cast<TProxyTexture>(entry);
    if (proxy == nullptr)
        return {};
    const TRect place = PlaceOf(entry);
    const std::vector<uint32_t> page = Pixels(*proxy->GetPage());
    const int32_t pitch = proxy->GetPage()->GetWidth();
    std::vector<uint32_t> result;
    for (int32_t y = place.top; y < place.bottom; ++y)
        result.insert(result.end(), page.begin() + y * pitch + place.left, page.begin() + y * pitch + place.right);
    return result;
}

// An animation made for the tests: frames cut from a sheet texture by rectangle.
class TFakeFrames : public TAtlasFrameSource {
public:
    TFakeFrames(std::shared_ptr<TTexture> sheet, std::vector<TRect> frames)
        : mSheet(std::move(sheet)), mAsset(TFakeAsset::Create("anim")), mFrames(std::move(frames))
    {
        mAsset->SetLoadState(kAssetLoaded);
    }

    std::shared_ptr<TAsset> GetAtlasAsset() override { return mAsset; }
    int32_t GetAtlasFrameCount() override { return static_cast<int32_t>(mFrames.size()); }
    TRect GetAtlasFrameRect(int32_t frame) override { return mFrames.at(static_cast<size_t>(frame)); }
    std::shared_ptr<TTexture> GetAtlasSheet() override { return mSheet; }
    bool GetAtlasNoRotate() override { return false; }
    TString GetAtlasBaseName() override { return "anim.xml"; }
    bool KeepsAtlasSheet() override { return false; }
    void DropAtlasSheet() override { mSheet.reset(); }
    bool RepointToAtlasFrames() override
    {
        ++mRepointed;
        return false;
    }

    int mRepointed = 0;
    std::shared_ptr<TTexture> mSheet;

private:
    std::shared_ptr<TFakeAsset> mAsset;
    std::vector<TRect> mFrames;
};

class TextureAtlasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFileLayer();
        mManager.GetLoader();
    }
    void TearDown() override { ResetFileLayer(); }

    void Write(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels)
    {
        mTree.Write("assets/" + name, EncodeArgbPng(width, height, pixels));
    }

    // An atlas of the names, started and waited for.
    static std::shared_ptr<TTextureAtlas> Build(const std::vector<std::string>& names, const TString& atlasName = "")
    {
        std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create(atlasName);
        for (const std::string& name : names)
            TTextureAtlas::AddImage(*atlas, name.c_str());
        atlas->Start();
        EXPECT_TRUE(WaitUntil([&] { return atlas->GetLoadState() != kAssetNotLoaded; }));
        return atlas;
    }

    TRenderHarness mHarness{128, 96, true};
    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
    TAssetManager mManager;
};

} // namespace

TEST_F(TextureAtlasTest, FourSquaresShareOnePageGrownTo136)
{
    const std::vector<std::string> names = {"a.png", "b.png", "c.png", "d.png"};
    for (size_t i = 0; i < names.size(); ++i)
        Write(names[i], 64, 64, Flat(64, 64, 0xFF000010u * static_cast<uint32_t>(i + 1)));
    std::shared_ptr<TTextureAtlas> atlas = Build(names);
    ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);
    EXPECT_FLOAT_EQ(atlas->GetProgress(), 1.0f);
    ASSERT_EQ(atlas->GetPages().size(), 1u);
    EXPECT_EQ(atlas->GetPages()[0]->GetWidth(), 136);
    EXPECT_EQ(atlas->GetPages()[0]->GetHeight(), 136);
    EXPECT_EQ(atlas->GetEntries().size(), 4u);

    // Later requests by the image's name (with or without extension) get the entry.
    const std::vector<std::pair<std::string, TRect>> places = {{"d.png", TRect(0, 0, 64, 64)},
                                                               {"c.png", TRect(0, 65, 64, 129)},
                                                               {"b", TRect(65, 0, 129, 64)},
                                                               {"A.PNG", TRect(65, 65, 129, 129)}};
    for (const auto& [name, place] : places) {
        SCOPED_TRACE(name);
        std::shared_ptr<TTexture> entry = TTexture::Get(name.c_str());
        ASSERT_NE(std::dynamic_pointer_cast<TProxyTexture>(entry), nullptr);
        const TRect found = PlaceOf(entry);
        EXPECT_EQ(found.left, place.left);
        EXPECT_EQ(found.top, place.top);
        EXPECT_EQ(found.right, place.right);
        EXPECT_EQ(found.bottom, place.bottom);
    }
}

// A scene picture in an atlas may hide what lies under it only when every pixel of its member
// had full alpha: the page, written by the build, cannot tell.
TEST_F(TextureAtlasTest, EntriesKnowWhetherTheirMembersPixelsWereAllOpaque)
{
    std::vector<uint32_t> glass = Flat(64, 64, 0xFF203040u);
    glass[33 * 64 + 17] = 0xFE203040u;
    Write("opaque.png", 64, 64, Flat(64, 64, 0xFF203040u));
    Write("glass.png", 64, 64, glass);
    Write("clear.png", 64, 64, Flat(64, 64, 0x00000000u));
    std::shared_ptr<TTextureAtlas> atlas = Build({"opaque.png", "glass.png", "clear.png"});
    ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);
    for (const auto& [name, opaque] :
         {std::pair<const char*, bool>{"opaque.png", true}, {"glass.png", false}, {"clear.png", false}}) {
        SCOPED_TRACE(name);
        auto entry = std::dynamic_pointer_cast<TProxyTexture>(TTexture::Get(name));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->IsOpaque(), opaque);
    }
}

TEST_F(TextureAtlasTest, EntriesDrawTheMembersPixelsInOneDrawPerPage)
{
    // The tall image is packed turned (onto a 64 x 32 page); its entry must still draw upright.
    struct TMember {
        std::string mName;
        int mWidth;
        int mHeight;
        int mX; // where the test draws it (centre)
        int mY;
    };
    const std::vector<TMember> members = {{"wide.png", 48, 8, 30, 10}, {"tall.png", 8, 48, 80, 40}};
    for (size_t i = 0; i < members.size(); ++i)
        Write(members[i].mName, members[i].mWidth, members[i].mHeight,
              Pattern(members[i].mWidth, members[i].mHeight, static_cast<uint32_t>(i + 1)));
    std::shared_ptr<TTextureAtlas> atlas = Build({"wide.png", "tall.png"});
    ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);
    ASSERT_EQ(atlas->GetPages().size(), 1u);
    EXPECT_TRUE(TTexture::Get("tall.png")->IsRotated());
    EXPECT_FALSE(TTexture::Get("wide.png")->IsRotated());

    mHarness.Recorder()->ClearCalls();
    TDx9View::Instance()->BeginFrame();
    ASSERT_TRUE(mHarness.Renderer().BeginDraw());
    ASSERT_TRUE(mHarness.Renderer().Begin2d());
    for (const TMember& member : members)
        TTexture::Get(member.mName.c_str())->DrawAt(member.mX, member.mY, 1.0f, 1.0f, 0.0f, 0);
    mHarness.Renderer().End2d();
    mHarness.Renderer().EndDraw();
    const int draws =
        mHarness.Recorder()->Count("DrawPrimitiveUP") + mHarness.Recorder()->Count("DrawIndexedPrimitiveUP");
    EXPECT_EQ(draws, 1);

    const std::vector<uint32_t> screen = mHarness.ReadTarget();
    for (size_t i = 0; i < members.size(); ++i) {
        const TMember& member = members[i];
        SCOPED_TRACE(member.mName);
        const std::vector<uint32_t> expected = Pattern(member.mWidth, member.mHeight, static_cast<uint32_t>(i + 1));
        const int left = member.mX - member.mWidth / 2;
        const int top = member.mY - member.mHeight / 2;
        int wrong = 0;
        for (int y = 0; y < member.mHeight; ++y) {
            for (int x = 0; x < member.mWidth; ++x) {
                if (screen[static_cast<size_t>(top + y) * mHarness.Width() + left + x] !=
                    expected[static_cast<size_t>(y) * member.mWidth + x])
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A large member is packed upright even where turning it would pack tighter: a turned entry is
// drawn down its page's columns at every frame. A small one may still turn.
TEST_F(TextureAtlasTest, LargeMembersArePackedUpright)
{
    struct TMember {
        const char* mName;
        int mWidth;
        int mHeight;
        bool mTurns;
    };
    // Alone on its page, the tall member would be turned to lie along the page's width.
    const std::vector<TMember> members = {{"tall.png", 100, 300, false}, {"thin.png", 8, 48, true}};
    std::vector<std::string> names;
    for (size_t i = 0; i < members.size(); ++i) {
        const TMember& member = members[i];
        Write(member.mName, member.mWidth, member.mHeight,
              Pattern(member.mWidth, member.mHeight, static_cast<uint32_t>(i + 1)));
        names.push_back(member.mName);
    }
    std::shared_ptr<TTextureAtlas> atlas = Build(names);
    ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);
    for (size_t i = 0; i < members.size(); ++i) {
        const TMember& member = members[i];
        SCOPED_TRACE(member.mName);
        std::shared_ptr<TTexture> entry = TTexture::Get(member.mName);
        ASSERT_NE(std::dynamic_pointer_cast<TProxyTexture>(entry), nullptr);
        EXPECT_EQ(entry->IsRotated(), member.mTurns);
        if (!member.mTurns) {
            EXPECT_EQ(PagePixelsOf(entry), Pattern(member.mWidth, member.mHeight, static_cast<uint32_t>(i + 1)));
        }
    }
}

TEST_F(TextureAtlasTest, MemberLargerThanAPageStaysStandalone)
{
    Write("long.png", 2100, 2, Flat(2100, 2, 0xFF102030));
    Write("small.png", 8, 8, Flat(8, 8, 0xFF405060));
    TLogCapture log;
    std::shared_ptr<TTextureAtlas> atlas = Build({"long.png", "small.png"});
    EXPECT_EQ(atlas->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(log.Matching("larger than a page").size(), 1u);
    EXPECT_EQ(atlas->GetPages().size(), 1u);
    ASSERT_EQ(atlas->GetEntries().size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<TProxyTexture>(TTexture::Get("small.png")), nullptr);
    std::shared_ptr<TTexture> standalone = TTexture::Get("long.png");
    ASSERT_NE(standalone, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<TProxyTexture>(standalone), nullptr);
}

TEST_F(TextureAtlasTest, AnimationFramesWithOneSheetRectangleShareOnePlace)
{
    std::vector<uint32_t> sheet = Flat(8, 4, 0xFFFF0000);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            sheet[static_cast<size_t>(y) * 8 + x] = 0xFF00FF00;
    Write("sheet.png", 8, 4, sheet);
    auto frames = std::make_shared<TFakeFrames>(TTexture::Get("sheet.png?slow"),
                                                std::vector<TRect>{{0, 0, 4, 4}, {4, 0, 8, 4}, {0, 0, 4, 4}});
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("frames");
    atlas->AddFrameSource(frames);
    atlas->Start();
    ASSERT_TRUE(WaitUntil([&] { return atlas->GetLoadState() != kAssetNotLoaded; }));
    ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);
    ASSERT_EQ(atlas->GetEntries().size(), 3u);
    std::shared_ptr<TTexture> first = TTexture::Find("anim.xml[0]");
    std::shared_ptr<TTexture> second = TTexture::Find("anim.xml[1]");
    std::shared_ptr<TTexture> repeat = TTexture::Find("anim.xml[2]");
    ASSERT_TRUE(first != nullptr && second != nullptr && repeat != nullptr);
    EXPECT_EQ(PlaceOf(first).left, PlaceOf(repeat).left);
    EXPECT_EQ(PlaceOf(first).top, PlaceOf(repeat).top);
    EXPECT_NE(PlaceOf(first).left + PlaceOf(first).top * 1000, PlaceOf(second).left + PlaceOf(second).top * 1000);
    EXPECT_EQ(frames->mRepointed, 1);
    EXPECT_EQ(frames->mSheet, nullptr);

    // The frames' pixels came from their own parts of the sheet.
    const std::vector<uint32_t> page = Pixels(*atlas->GetPages()[0]);
    const int32_t pitch = atlas->GetPages()[0]->GetWidth();
    const TRect redPlace = PlaceOf(first);
    const TRect greenPlace = PlaceOf(second);
    EXPECT_EQ(page[static_cast<size_t>(redPlace.top + 1) * pitch + redPlace.left + 1], 0xFFFF0000u);
    EXPECT_EQ(page[static_cast<size_t>(greenPlace.top + 1) * pitch + greenPlace.left + 1], 0xFF00FF00u);
}

TEST_F(TextureAtlasTest, AnAnimationInAGroupDrawsItsFramesFromThePage)
{
    const std::vector<uint32_t> colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    mTree.Write("assets/anims/sheet.png", FrameSheetPng(6, 6, colours));
    mTree.Write("assets/anims/glow.xml", R"(<s><img name="sheet.png"/><framelist>
  <frame x="0" w="6" h="6" regx="3" regy="3"/><frame x="6" w="6" h="6" regx="3" regy="3"/>
  <frame x="12" w="6" h="6" regx="3" regy="3"/></framelist></s>)");
    Write("plain.png", 8, 8, Flat(8, 8, 0xFF808080));
    std::shared_ptr<TTextureAtlas> atlas = Build({"anims/glow.xml", "plain.png"});
    ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);
    ASSERT_EQ(atlas->GetPages().size(), 1u);
    EXPECT_EQ(atlas->GetEntries().size(), 4u);
    // The atlas's own member is the animation under the name with the atlas's flags.
    EXPECT_NE(std::dynamic_pointer_cast<TAnimatedTexture>(
                  mManager.FindAsset("anims/glow.xml?alpha,keepsurface,proxyload,slow")),
              nullptr);

    // The animation asked for by its name takes the entries as its frames, without a sheet.
    std::shared_ptr<TAnimatedTexture> glow = TAnimatedTexture::Get("anims/glow.xml", true);
    ASSERT_NE(glow, nullptr);
    ASSERT_EQ(glow->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(glow->GetSheet(), nullptr);
    ASSERT_EQ(glow->GetFrameCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        glow->SetFrame(i);
        auto frame = std::dynamic_pointer_cast<TProxyTexture>(glow->GetCurrentFrameTexture());
        ASSERT_NE(frame, nullptr) << i;
        EXPECT_EQ(frame->GetPage(), atlas->GetPages()[0]) << i;
        EXPECT_EQ(frame, TTexture::Find(TString::Printf("anims/glow.xml[%d]", i))) << i;
    }

    // Every frame drawn in one device draw, each in its own colour about its registration point.
    mHarness.Recorder()->ClearCalls();
    TDx9View::Instance()->BeginFrame();
    ASSERT_TRUE(mHarness.Renderer().BeginDraw());
    ASSERT_TRUE(mHarness.Renderer().Begin2d());
    for (int32_t i = 0; i < 3; ++i) {
        glow->SetFrame(i);
        glow->DrawAt(20.0f + 20.0f * static_cast<float>(i), 20.0f, 1.0f, 1.0f, 0.0f, 0);
    }
    mHarness.Renderer().End2d();
    mHarness.Renderer().EndDraw();
    EXPECT_EQ(mHarness.Recorder()->Count("DrawPrimitiveUP") + mHarness.Recorder()->Count("DrawIndexedPrimitiveUP"), 1);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int x = 20 + 20 * i;
        EXPECT_EQ(mHarness.Pixel(x - 3, 17), colours[static_cast<size_t>(i)]);
        EXPECT_EQ(mHarness.Pixel(x + 2, 22), colours[static_cast<size_t>(i)]);
        EXPECT_EQ(mHarness.Pixel(x + 3, 23), 0xFF000000u);
        EXPECT_EQ(mHarness.Pixel(x - 4, 16), 0xFF000000u);
    }
}

// The members wait for the build, which measures them from their files' headers and decodes
// each only for its copy into the page: they are never all resident at once.
TEST_F(TextureAtlasTest, MembersAreDecodedOnlyForTheirCopyIntoThePage)
{
    // A frame source is split after every texture member is measured: it sees what is decoded then.
    class TWatchingFrames : public TFakeFrames {
    public:
        TWatchingFrames(std::shared_ptr<TTexture> sheet, const std::vector<std::shared_ptr<TTexture>>& members)
            : TFakeFrames(std::move(sheet), {{0, 0, 4, 4}}), mMembers(members)
        {
        }
        int32_t GetAtlasFrameCount() override
        {
            mDecodedWhenSplit = 0;
            for (const std::shared_ptr<TTexture>& member : mMembers)
                mDecodedWhenSplit += member->GetLoadState() != kAssetNotLoaded ? 1 : 0;
            return TFakeFrames::GetAtlasFrameCount();
        }
        int mDecodedWhenSplit = -1;

    private:
        std::vector<std::shared_ptr<TTexture>> mMembers;
    };

    const std::vector<std::string> names = {"a.png", "b.png", "c.png"};
    for (size_t i = 0; i < names.size(); ++i)
        Write(names[i], 16, 16, Pattern(16, 16, static_cast<uint32_t>(i + 1)));
    Write("sheet.png", 4, 4, Flat(4, 4, 0xFF808080u));
    std::shared_ptr<TTexture> sheet = TTexture::Get("sheet.png");
    ASSERT_TRUE(WaitUntil([&] { return sheet->GetLoadState() == kAssetLoaded; }));

    // Fetched as AddImage fetches a member, and kept here to be looked at.
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("lazy");
    std::vector<std::shared_ptr<TTexture>> members;
    for (const std::string& name : names) {
        members.push_back(TTexture::Get(AssetNameAddFlags(name.c_str(), TTextureAtlas::kMemberFlags)));
        ASSERT_NE(members.back(), nullptr);
        atlas->AddTexture(members.back());
    }
    auto frames = std::make_shared<TWatchingFrames>(sheet, members);
    atlas->AddFrameSource(frames);
    ASSERT_TRUE(WaitUntil([] { return !TLoader::Instance()->HasWork(); }));
    for (const std::shared_ptr<TTexture>& member : members)
        EXPECT_EQ(member->GetLoadState(), kAssetNotLoaded) << "decoded before the build";

    atlas->Start();
    ASSERT_TRUE(WaitUntil([&] { return atlas->GetLoadState() != kAssetNotLoaded; }));
    ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(frames->mDecodedWhenSplit, 0);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(PagePixelsOf(TTexture::Get(names[i].c_str())), Pattern(16, 16, static_cast<uint32_t>(i + 1)));
    }
}

TEST_F(TextureAtlasTest, UnnamedAtlasIsCachedUnderItsFullAddressUntilItGoes)
{
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
    char expected[64];
    std::snprintf(expected, sizeof expected, "atlas:%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(atlas.get())));
    EXPECT_EQ(std::string(atlas->GetName().CStr()), expected);
    EXPECT_EQ(mManager.FindAsset(expected), atlas);
    EXPECT_FLOAT_EQ(atlas->GetProgress(), 0.0f);

    // A group whose names are no images still ends, and counts as done.
    TTextureAtlas::AddImage(*atlas, "missing.png");
    atlas->Start();
    ASSERT_TRUE(WaitUntil([&] { return atlas->GetLoadState() != kAssetNotLoaded; }));
    EXPECT_FLOAT_EQ(atlas->GetProgress(), 1.0f);
    EXPECT_TRUE(atlas->GetPages().empty());

    // The loader thread lets go of its step's reference just after publishing the state, so
    // the atlas goes once that reference has gone too; then the cache no longer finds it.
    std::weak_ptr<TTextureAtlas> gone = atlas;
    atlas.reset();
    ASSERT_TRUE(WaitUntil([&] { return gone.expired(); }));
    EXPECT_EQ(mManager.FindAsset(expected), nullptr);
}

TEST_F(TextureAtlasTest, StopRequestAbortsTheBuild)
{
    Write("a.png", 8, 8, Flat(8, 8, 0xFF112233));
    Write("b.png", 8, 8, Flat(8, 8, 0xFF445566));
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("stopped");
    TTextureAtlas::AddImage(*atlas, "a.png");
    TTextureAtlas::AddImage(*atlas, "b.png");
    TLoader::Instance()->RequestStop();
    // The loader thread may be loading a member when asked: the build below runs on this thread
    // once that one has left, as it would run on the loader itself.
    ASSERT_TRUE(WaitUntil([] { return !TLoader::Instance()->IsServing(); }));
    TLogCapture log;
    EXPECT_FALSE(atlas->Process());
    // The loader stops as the program ends: the build says so once, and nothing alarming.
    EXPECT_EQ(log.Matching("TTextureAtlasData"),
              std::vector<std::string>{
                  "[TTextureAtlasData::Process] The loader stops as the program ends: the build is left unfinished."});
    EXPECT_TRUE(atlas->GetEntries().empty());
}

TEST_F(TextureAtlasTest, TurnedCopyMapsRowsToColumnsAndCutsBadRectangles)
{
    std::shared_ptr<TTexture> source = TSurfaceTexture::CreateBlank(true, 3, 2, 0, true);
    std::shared_ptr<TTexture> page = TSurfaceTexture::CreateBlank(true, 4, 4, 0, true);
    ASSERT_TRUE(source != nullptr && page != nullptr);
    page->Clear();
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(source->Lock(&pixels, &pitch, TTextureData::kLockReadWrite));
    // Source rows: 1 2 3 / 4 5 6.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            pixels[y * pitch + x] = static_cast<uint32_t>(1 + y * 3 + x);
    source->Unlock();

    CopyPixelsRotated(TRect(1, 1, 3, 4), TRect(0, 0, 3, 2), page, source);
    // Turned counter-clockwise: the top row becomes the left column, read from the bottom up.
    const std::vector<uint32_t> expected = {0, 0, 0, 0, //
                                            0, 3, 6, 0, //
                                            0, 2, 5, 0, //
                                            0, 1, 4, 0};
    EXPECT_EQ(Pixels(*page), expected);

    TLogCapture log;
    page->Clear();
    CopyPixelsRotated(TRect(2, 2, 4, 5), TRect(0, 0, 3, 2), page, source);
    EXPECT_EQ(log.Matching("given bad dest rect").size(), 1u);
    const std::vector<uint32_t> cut = {0, 0, 0, 0, //
                                       0, 0, 0, 0, //
                                       0, 0, 2, 5, //
                                       0, 0, 1, 4};
    EXPECT_EQ(Pixels(*page), cut);
}

// A scene that shows an animation before its atlas group is built: its frames are cut from its
// own sheet and cached under the names the atlas's entries take. The atlas's member still packs
// the frames from a sheet of its own, and the scene's animation keeps drawing its cut frames.
TEST_F(TextureAtlasTest, AnAnimationShownBeforeItsGroupIsBuiltIsPackedFromItsSheet)
{
    const std::vector<uint32_t> colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    mTree.Write("assets/anims/sheet.png", FrameSheetPng(6, 6, colours));
    mTree.Write("assets/anims/glow.xml", R"(<s><img name="sheet.png"/><framelist>
  <frame x="0" w="6" h="6"/><frame x="6" w="6" h="6"/><frame x="12" w="6" h="6"/></framelist></s>)");
    std::shared_ptr<TAnimatedTexture> shown = TAnimatedTexture::Get("anims/glow.xml", true);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->GetLoadState(), kAssetLoaded);
    ASSERT_NE(shown->GetSheet(), nullptr);
    ASSERT_NE(TTexture::Find("anims/glow.xml[0]"), nullptr);

    std::shared_ptr<TTextureAtlas> atlas = Build({"anims/glow.xml"});
    ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);
    ASSERT_EQ(atlas->GetPages().size(), 1u);
    ASSERT_EQ(atlas->GetEntries().size(), 3u);
    const std::vector<uint32_t> page = Pixels(*atlas->GetPages()[0]);
    const int32_t pitch = atlas->GetPages()[0]->GetWidth();
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto entry = std::dynamic_pointer_cast<TProxyTexture>(TTexture::Find(TString::Printf("anims/glow.xml[%d]", i)));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetPage(), atlas->GetPages()[0]);
        const TRect place = PlaceOf(entry);
        EXPECT_EQ(page[static_cast<size_t>(place.top + 2) * pitch + place.left + 2], colours[static_cast<size_t>(i)]);

        shown->SetFrame(i);
        auto frame = std::dynamic_pointer_cast<TProxyTexture>(shown->GetCurrentFrameTexture());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetPage(), shown->GetSheet());
    }
}

// A frame source whose sheet is gone (its frames were packed before) adds nothing to the pages;
// the other members are packed as ever.
TEST_F(TextureAtlasTest, AFrameSourceWithoutASheetIsLeftOutOfThePages)
{
    Write("plain.png", 8, 8, Flat(8, 8, 0xFF808080));
    auto frames = std::make_shared<TFakeFrames>(nullptr, std::vector<TRect>{{0, 0, 4, 4}, {4, 0, 8, 4}});
    TLogCapture log;
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("sheetless");
    TTextureAtlas::AddImage(*atlas, "plain.png");
    atlas->AddFrameSource(frames);
    atlas->Start();
    ASSERT_TRUE(WaitUntil([&] { return atlas->GetLoadState() != kAssetNotLoaded; }));
    EXPECT_EQ(atlas->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(log.Matching("anim.xml has no sheet").size(), 1u);
    EXPECT_TRUE(log.Matching("Bad TTextureInfo").empty());
    ASSERT_EQ(atlas->GetEntries().size(), 1u);
    EXPECT_EQ(TTexture::Find("anim.xml[0]"), nullptr);
    EXPECT_EQ(frames->mRepointed, 1);
}
