// Animation descriptions: the XML form with its frames, padding, anchors and timelines, the
// binary form and its refusal of files that lie, and the routing of names to descriptions.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tsettings.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tkeyframedanimation.h"
#include "core/render/tproxytexture.h"
#include "tests/support/animationsupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Writes small XML and binary animation descriptions into a test folder, reads them through
// TAnimatedTexture and compares the frames, textures and timelines that result with values worked
// out by hand. SetUp puts one sheet image in place, which the descriptions name as the source of
// their frames. Tests of a finished load go through Loaded or TAnimatedTexture::Get; tests of a
// reader's own answer take a texture from Unloaded and call ReadFile or ReadAnm on it. Binary
// descriptions load only while the kAnimReadOldScript setting is 1, so tests that need them set it
// first.
class AnimationReaderTest : public TAnimationFilesTest {
protected:
    // The sheet is written after the base class has set up, so a test starts with a real
    // sheet.png. Tests that need an absent image must therefore name some other file.
    void SetUp() override
    {
        TAnimationFilesTest::SetUp();
        Write("anims/sheet.png", FrameSheetPng(4, 4, {kRed, kGreen, kBlue, kWhite}));
    }

    // A texture of the name that is never queued, for calling the readers directly.
    static std::shared_ptr<TAnimatedTexture> Unloaded(const std::string& name)
    {
        // The added option becomes part of the texture's name, which is why log lines expected
        // from such a texture read "anims/bad?proxyload" and not "anims/bad".
        std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Create((name + "?proxyload").c_str(), false);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns one.
        EXPECT_EQ(texture->GetLoadState(), kAssetNotLoaded);
        return texture;
    }
};

std::string Text(const TString& text)
{
    // The copy makes EXPECT_EQ compare characters. Two plain char pointers would be compared by
    // address.
    return std::string(text.CStr());
}

// One description carries many of the forms the XML reader knows, so the frames depend on each
// other: a frame that leaves out a value takes it from the frame before, and changing the first
// frame also changes what is expected of the second.
TEST_F(AnimationReaderTest, XmlFramesPaddingAnchorsAndTimelines)
{
    Write("anims/walk.xml", R"(<sequence name="walker" source="walk.psd" mapping_padding="2">
  <img regx="3" regy="4" w="16" h="4" name="sheet.png"/>
  <framelist>
    <frame x="10" y="20" w="34" h="24" regx="7" regy="9" name="first" alpha="0.5" xform="1 0 0 2 5">
      <anchor name="hand" x="3" y="4"/>
      <anchor name="foot" x="-1" y="9"/>
    </frame>
    <frame x="0" y="0" w="8" h="8"/>
    <frame x="4" y="0" w="8" h="8" regx="2" regy="2" xform=""/>
  </framelist>
  <timeline name="run" frametime="40">
    <keyframe frame="3" time="120" name="start"/>
    <keyframe time="pause"/>
    <keyframe frame="2"/>
    <keyframe frame="1" jumpto="start"/>
  </timeline>
  <timeline frametime="70">
    <keyframe comment="a note" time="5"/>
    <keyframe lua="thisAnim.delay = 10" switchtotimeline="run"/>
    <keyframe lua="x = 1"/>
    <keyframe jumpto="nowhere"/>
    <keyframe jumpto="2"/>
  </timeline>
</sequence>)");
    // The capture has to begin before the load, as the last check looks for the message about the
    // unknown jump target.
    TLogCapture log;
    std::shared_ptr<TAnimatedTexture> texture = Loaded("anims/walk");
    ASSERT_NE(texture, nullptr);
    const TAnimatedTextureData& data = texture->GetData();
    EXPECT_EQ(Text(data.mSequenceName), "walker");
    EXPECT_EQ(Text(data.mSource), "walk.psd");
    EXPECT_EQ(Text(data.mFolder), "anims/");
    EXPECT_EQ(Text(data.mImageName), "sheet.png");
    EXPECT_EQ(data.mDefaultRegX, 3);
    EXPECT_EQ(data.mDefaultRegY, 4);
    EXPECT_EQ(data.mSheetWidth, 16);
    ASSERT_EQ(texture->GetFrameCount(), 3);
    // Largest size after padding, not as written: the first frame's 34 by 24 loses 2 on each side
    // and gives 30 by 20. The other two shrink from 8 to 4.
    EXPECT_EQ(data.mLargestWidth, 30);
    EXPECT_EQ(data.mLargestHeight, 20);

    // Padding moves the rectangle in and the registration point with it.
    EXPECT_EQ(texture->GetFrameRect(0), TRect(12, 22, 42, 42));
    // The padding of 2 comes off the written point as well: (7, 9) becomes (5, 7). The img
    // element's regx and regy of 3 and 4 stay defaults and are not used here, since the frame
    // gives its own.
    EXPECT_EQ(texture->GetFrameRegistration(0), TPoint(5, 7));
    const TAnimationFrame* first = texture->GetFrame(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Text(first->mName), "first");
    EXPECT_FLOAT_EQ(first->mAlpha, 0.5f);
    // The xform attribute holds five numbers; the missing sixth reads as 0.
    const float expectedMatrix[6] = {1, 0, 0, 2, 5, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(first->mMatrix[i], expectedMatrix[i]) << i;
    ASSERT_EQ(first->mAnchors.size(), 2u);
    EXPECT_EQ(Text(first->mAnchors[1].mName), "foot");
    EXPECT_EQ(first->mAnchors[1].mX, -1);
    EXPECT_EQ(first->mAnchors[1].mY, 9);

    // A frame without regx or xform takes the previous frame's; an empty xform is all zero.
    const TAnimationFrame* second = texture->GetFrame(1);
    // The inherited point is the one already padded. Taking the padding off again would give (3,
    // 5).
    EXPECT_EQ(texture->GetFrameRegistration(1), TPoint(5, 7));
    EXPECT_FLOAT_EQ(second->mMatrix[3], 2.0f);
    // Alpha and anchors are not inherited, unlike the registration point and the matrix: the first
    // frame's 0.5 and its two anchors end with it.
    EXPECT_FLOAT_EQ(second->mAlpha, 1.0f);
    EXPECT_TRUE(second->mAnchors.empty());
    // The written (2, 2) less the padding of 2.
    EXPECT_EQ(texture->GetFrameRegistration(2), TPoint(0, 0));
    // An empty xform still counts as a matrix, so HasMatrix cannot be used to tell whether the
    // numbers in it are zero.
    EXPECT_TRUE(texture->GetFrame(2)->HasMatrix());
    EXPECT_FLOAT_EQ(texture->GetFrame(2)->mMatrix[0], 0.0f);
    EXPECT_EQ(texture->GetFrame(3), nullptr);
    EXPECT_EQ(texture->GetFrameRect(-1), TRect());

    // One expected key frame. The fields a kind does not use are still compared, so they must hold
    // their defaults: frame 0 and empty texts.
    struct TKey {
        int32_t mKind;
        int32_t mTime;
        int32_t mFrame;
        const char* mName;
        const char* mArgument;
    };
    // Frame numbers in the XML count from 1 and are stored from 0, so frame="3" becomes 2. A jump
    // to a name is stored as "0;start", a jump to a number as plain "2". Where attributes compete,
    // the switch wins over lua and the jump over frame, whose number is dropped. A timeline
    // without a name is called "main".
    const std::vector<std::pair<const char*, std::vector<TKey>>> timelines = {
        {"run",
         {{T2dKeyFrame::kFrame, 120, 2, "start", ""},
          {T2dKeyFrame::kTime, T2dKeyFrame::kTimePause, 0, "", ""},
          {T2dKeyFrame::kFrame, T2dKeyFrame::kTimeDefault, 1, "", ""},
          {T2dKeyFrame::kJump, T2dKeyFrame::kTimeDefault, 0, "", "0;start"}}},
        {"main",
         {{T2dKeyFrame::kComment, 5, 0, "", "a note"},
          {T2dKeyFrame::kSwitch, T2dKeyFrame::kTimeDefault, 0, "", "run"},
          {T2dKeyFrame::kLua, T2dKeyFrame::kTimeDefault, 0, "", "x = 1"},
          {T2dKeyFrame::kJump, T2dKeyFrame::kTimeDefault, 0, "", "0;nowhere"},
          {T2dKeyFrame::kJump, T2dKeyFrame::kTimeDefault, 0, "", "2"}}},
    };
    // Timelines are looked up by name and not by position, so this test does not fix the order in
    // which they are stored.
    for (const auto& [name, keys] : timelines) {
        SCOPED_TRACE(name);
        std::shared_ptr<TKeyFramedAnimation> timeline = texture->FindTimeline(name);
        ASSERT_NE(timeline, nullptr);
        EXPECT_EQ(timeline->GetOwnerTexture(), texture);
        const std::vector<T2dKeyFrame>& read = timeline->GetKeyFrames();
        // Fatal, because the loop below indexes both lists by the length of the expected one.
        ASSERT_EQ(read.size(), keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(read[i].mKind, keys[i].mKind);
            EXPECT_EQ(read[i].mTime, keys[i].mTime);
            EXPECT_EQ(read[i].mFrame, keys[i].mFrame);
            // Text on the left gives a std::string, so the expected char pointer is compared by
            // its characters.
            EXPECT_EQ(Text(read[i].mName), keys[i].mName);
            EXPECT_EQ(Text(read[i].mArgument), keys[i].mArgument);
        }
    }
    // Frame and time-only key frames count: 120 + 0 + 40.
    EXPECT_FLOAT_EQ(texture->FindTimeline("run")->GetLength(), 0.16f);
    EXPECT_EQ(texture->FindTimeline("missing"), nullptr);
    // The unknown name is reported but does not fail the load, and its key frame stays in the
    // timeline.
    EXPECT_TRUE(log.Contains("Frame name not found: nowhere"));
}

// With no timeline element the reader makes one itself, so code that looks up "main" finds it for
// simple descriptions too.
TEST_F(AnimationReaderTest, WithoutTimelinesEveryFramePlaysOnceInMain)
{
    SetConfigValue(SettingKeys::kAnimationMappingPadding, "1");
    Write("anims/plain.xml", R"(<anim><img name="sheet.png"/><framelist>
  <frame x="0" y="0" w="6" h="6"/><frame x="4" y="0" w="6" h="6"/><frame x="8" y="0" w="6" h="6"/>
</framelist></anim>)");
    std::shared_ptr<TAnimatedTexture> texture = Loaded("anims/plain");
    ASSERT_NE(texture, nullptr);
    // The padding comes from the setting when the description gives none.
    EXPECT_EQ(texture->GetFrameRect(1), TRect(5, 1, 9, 5));
    ASSERT_EQ(texture->GetData().mTimelines.size(), 1u);
    std::shared_ptr<TKeyFramedAnimation> main = texture->FindTimeline("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetDefaultTime(), 50);
    ASSERT_EQ(main->GetKeyFrames().size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        const T2dKeyFrame& key = main->GetKeyFrames()[static_cast<size_t>(i)];
        EXPECT_EQ(key.mKind, T2dKeyFrame::kFrame);
        EXPECT_EQ(key.mFrame, i);
        EXPECT_EQ(key.mTime, T2dKeyFrame::kTimeDefault);
    }
    // Three key frames without a time of their own take the default of 50 each: 150 milliseconds,
    // or 0.15 seconds.
    EXPECT_FLOAT_EQ(main->GetLength(), 0.15f);
}

// Faults in the structure refuse the description with a log line. Faults in single attributes do
// not: the reader falls back to usable values and goes on.
TEST_F(AnimationReaderTest, MalformedDescriptionsFailWithTheirLogLineOrLoadWhatTheySay)
{
    struct TCase {
        const char* mName;
        const char* mXml;
        bool mReads;
        const char* mLogLine;
    };
    const std::vector<TCase> cases = {
        {"not xml", "<sequence><img", false, "[TXmlDocument::Load] anims/bad.xml"},
        {"no element", "<!-- nothing -->", false, "Animation anims/bad?proxyload does not contain a sequence node"},
        {"no img", "<s><framelist><frame/></framelist></s>", false,
         "Animation anims/bad?proxyload does not contain an img node"},
        {"no framelist", "<s><img name='sheet.png'/></s>", false,
         "Animation anims/bad?proxyload does not contain a framelist node"},
        {"no frames", "<s><img name='sheet.png'/><framelist><other/></framelist></s>", false,
         "Animation anims/bad?proxyload does not contain any frames!"},
        {"bad numbers",
         "<s><img name='sheet.png'/><framelist><frame x='abc' w='4x' h='' alpha='7' xform='1 inf'/></framelist></s>",
         true, nullptr},
        {"unknown elements", "<s><img name='sheet.png'/><extra/><framelist><frame w='4'/><junk/></framelist></s>", true,
         nullptr},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mName);
        Write("anims/bad.xml", test.mXml);
        // ReadFile is called directly, so its own result is seen. A new texture for each case
        // keeps frames read by an earlier one from being counted here.
        std::shared_ptr<TAnimatedTexture> texture = Unloaded("anims/bad");
        TLogCapture log;
        EXPECT_EQ(texture->ReadFile(TString(), TString()), test.mReads);
        if (test.mLogLine != nullptr) {
            EXPECT_TRUE(log.Contains(test.mLogLine));
        }
        // Both accepted cases are written to end in the same frame, so one set of checks serves
        // them. 'abc' reads as 0, '4x' as 4, an alpha of 7 ends as 1, and the xform with 'inf' in
        // it gives no matrix at all. Elements with unknown names are passed over and are not
        // counted as frames.
        if (test.mReads) {
            ASSERT_EQ(texture->GetData().mFrames.size(), 1u);
            EXPECT_EQ(texture->GetData().mFrames[0].mX, 0);
            EXPECT_EQ(texture->GetData().mFrames[0].mWidth, 4);
            EXPECT_FLOAT_EQ(texture->GetData().mFrames[0].mAlpha, 1.0f);
            EXPECT_FALSE(texture->GetData().mFrames[0].HasMatrix());
        }
    }
}

// The two failures look different to a caller. Without its sheet the texture exists but is in the
// failed state, so a null check is not enough; without a description there is no texture.
TEST_F(AnimationReaderTest, AMissingSheetOrDescriptionFailsTheLoad)
{
    Write("anims/nosheet.xml", "<s><img name='absent.png'/><framelist><frame w='4' h='4'/></framelist></s>");
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get("anims/nosheet", true);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLoadState(), kAssetFailed);
    EXPECT_EQ(texture->GetCurrentFrameTexture(), nullptr);
    EXPECT_EQ(TAnimatedTexture::Get("anims/absent", true), nullptr);
}

TEST_F(AnimationReaderTest, FramesAreCutFromTheSheetAndAnsweredByTheCurrentFrame)
{
    // No timeline and no fourth-frame point: the third and fourth frames take (0, 0) from the
    // second.
    Write("anims/four.xml", R"(<s><img name="sheet.png"/><framelist>
  <frame x="0" w="4" h="4" regx="5" regy="5"/><frame x="4" w="20" h="4" regx="0" regy="0"/>
  <frame x="8" w="4" h="2"/><frame x="12" w="4" h="4"/></framelist></s>)");
    std::shared_ptr<TAnimatedTexture> texture = Loaded("anims/four");
    ASSERT_NE(texture, nullptr);
    // Frame textures are registered under the description's name with the index, counted from 0,
    // in brackets.
    EXPECT_EQ(TTexture::Find("anims/four[2]"), texture->GetData().mFrameTextures[2]);
    EXPECT_EQ(texture->GetCurrentFrameIndex(), 0);
    texture->SetFrame(2);
    EXPECT_EQ(texture->GetCurrentFrameTexture(), texture->GetData().mFrameTextures[2]);
    EXPECT_EQ(texture->GetWidth(), 4);
    EXPECT_EQ(texture->GetHeight(), 2);
    // Out of range is ignored; -1 hides the texture.
    texture->SetFrame(4);
    EXPECT_EQ(texture->GetCurrentFrameIndex(), 2);
    texture->SetFrame(-1);
    EXPECT_EQ(texture->GetCurrentFrameTexture(), nullptr);
    EXPECT_EQ(texture->GetWidth(), 0);
    // Boxes about the registration points: (-5, -5, -1, -1) with the next frames'.
    EXPECT_EQ(texture->GetFrameBounds(0), TRect(-5, -5, -1, -1));
    // The union over all frames, whichever is current: -5 comes from the first frame, 20 from the
    // second, which is 20 wide from its point at 0, and 4 from the frames of that height. It holds
    // although the texture is hidden at this point.
    EXPECT_EQ(texture->GetBounds(), TRect(-5, -5, 20, 4));
    EXPECT_TRUE(texture->HasAlpha());
    EXPECT_FALSE(texture->IsSlowLoad());
    EXPECT_NE(texture->GetSheet(), nullptr);
}

// The description names an image that does not exist, so a successful load shows that its sheet
// came from the option or was not needed.
TEST_F(AnimationReaderTest, OptionsChooseTheSheetAndLeaveFramesToAnAtlas)
{
    Write("anims/other.png", FrameSheetPng(2, 2, {kBlue}));
    Write("anims/opt.xml",
          "<s><img name='missing.png'/><framelist><frame w='2' h='2'/><frame w='1' h='1'/></framelist></s>");
    std::shared_ptr<TAnimatedTexture> chosen = Loaded("anims/opt?image=other.png,norotate,keepsurface");
    ASSERT_NE(chosen, nullptr);
    // The whole option list is carried over to the image's name, not just the part that chose it.
    EXPECT_EQ(Text(chosen->GetData().mImageName), "other.png?image=other.png,norotate,keepsurface");
    EXPECT_TRUE(chosen->NoRotate());
    EXPECT_TRUE(chosen->KeepsSurface());
    // Its frames go with it; frames still cached under the names would be taken as they are.
    chosen.reset();

    // proxyload: nothing queued, and the loaded texture has no frame textures of its own.
    std::shared_ptr<TAnimatedTexture> member = TAnimatedTexture::Get("anims/opt?image=other.png,proxyload", false);
    ASSERT_NE(member, nullptr);
    // This check must come before GetFrameCount, since asking for the count is what loads the
    // description.
    EXPECT_EQ(member->GetLoadState(), kAssetNotLoaded);
    EXPECT_EQ(member->GetFrameCount(), 2);
    EXPECT_EQ(member->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(member->GetCurrentFrameTexture(), nullptr);
    ASSERT_NE(member->GetSheet(), nullptr);

    // The atlas registers entries under the frame names and re-points the texture at them.
    std::shared_ptr<TTexture> entry0 =
        TProxyTexture::Create(TRect(0, 0, 2, 2), "anims/opt[0]", false, member->GetSheet());
    member->BuildFramesFromAtlas();
    ASSERT_EQ(member->GetData().mFrameTextures.size(), 2u);
    EXPECT_EQ(member->GetCurrentFrameTexture(), entry0);
    // A frame without an atlas entry stays null and keeps its place, so indices still match the
    // description.
    EXPECT_EQ(member->GetData().mFrameTextures[1], nullptr);
    // A texture of the same description loaded later takes the atlas's frames.
    std::shared_ptr<TTexture> entry1 =
        TProxyTexture::Create(TRect(0, 0, 1, 1), "anims/opt[1]", false, member->GetSheet());
    std::shared_ptr<TAnimatedTexture> later = Loaded("anims/opt");
    ASSERT_NE(later, nullptr);
    // Both frame names are taken by atlas entries now, so the load succeeds without missing.png.
    EXPECT_EQ(later->GetSheet(), nullptr);
    EXPECT_EQ(later->GetData().mFrameTextures[1], entry1);
}

// A bare name leads to the XML form. The binary form needs its extension in the name and the
// setting switched on.
TEST_F(AnimationReaderTest, GetRoutesNamesToDescriptions)
{
    Write("anims/old.anm", BuildAnm(2, "sheet.png", {{0, 0, 0, 0, 4, 4, 1.0f, "a", {}}}));
    Write("anims/new.xml", "<s><img name='sheet.png'/><framelist><frame w='4' h='4'/></framelist></s>");
    EXPECT_NE(TAnimatedTexture::Get("anims/new", false), nullptr);
    EXPECT_EQ(TAnimatedTexture::Get("anims/new", false), TAnimatedTexture::Get("anims/new", false));
    EXPECT_EQ(TAnimatedTexture::Get("anims/new?mask=nomask.png", false), nullptr);
    // The order matters: the refusal comes first, so the second round also shows that a refused
    // name is not remembered as failed.
    for (const bool oldScript : {false, true}) {
        SCOPED_TRACE(oldScript);
        SetConfigValue(SettingKeys::kAnimReadOldScript, oldScript ? "1" : "0");
        EXPECT_EQ(TAnimatedTexture::Get("anims/old", false), nullptr);
        EXPECT_EQ(TAnimatedTexture::Get("anims/old.anm", true) != nullptr, oldScript);
        EXPECT_EQ(Loaded("anims/old.anm") != nullptr, oldScript);
        // The asset manager's route has to obey the same setting as the direct one.
        std::shared_ptr<TAsset> asset = mManager.LoadAsset("anims/old.anm", true, true);
        EXPECT_EQ(asset != nullptr && asset->GetLoadState() == kAssetLoaded, oldScript);
    }
}

TEST_F(AnimationReaderTest, BinaryDescriptionsOfBothVersions)
{
    SetConfigValue(SettingKeys::kAnimReadOldScript, "1");
    // The fields are the registration point, the rectangle as x, y, width and height, the alpha,
    // the name and the anchors.
    const std::vector<TAnmFrame> frames = {{1, 2, 0, 0, 4, 4, 0.25f, "one", {{"tip", {3, -4}}}},
                                           {0, 0, 4, 0, 8, 3, 0.75f, "two", {}}};
    for (const int32_t version : {1, 2}) {
        SCOPED_TRACE(version);
        const std::string name = "anims/v" + std::to_string(version) + ".anm";
        Write(name, BuildAnm(version, "sheet.png", frames));
        std::shared_ptr<TAnimatedTexture> texture = Loaded(name);
        ASSERT_NE(texture, nullptr);
        const TAnimatedTextureData& data = texture->GetData();
        EXPECT_EQ(Text(data.mSequenceName), "sequence");
        EXPECT_EQ(data.mDefaultRegY, 2);
        EXPECT_EQ(data.mSheetWidth, 64);
        ASSERT_EQ(data.mFrames.size(), 2u);
        EXPECT_EQ(texture->GetFrameRect(1), TRect(4, 0, 12, 3));
        EXPECT_EQ(texture->GetFrameRegistration(0), TPoint(1, 2));
        // Version 1 gives full alpha whatever the frame was built with; version 2 gives the 0.25.
        EXPECT_FLOAT_EQ(data.mFrames[0].mAlpha, version == 1 ? 1.0f : 0.25f);
        EXPECT_FALSE(data.mFrames[0].HasMatrix());
        ASSERT_EQ(data.mFrames[0].mAnchors.size(), 1u);
        EXPECT_EQ(Text(data.mFrames[0].mAnchors[0].mName), "tip");
        EXPECT_EQ(data.mFrames[0].mAnchors[0].mY, -4);
        EXPECT_EQ(data.mLargestWidth, 8);
        ASSERT_NE(texture->FindTimeline("main"), nullptr);
        EXPECT_EQ(texture->FindTimeline("main")->GetKeyFrames().size(), 2u);
    }
    // A script block replaces the default timeline.
    Write("anims/script.anm", BuildAnm(2, "sheet.png", frames, "print(1)", true));
    std::shared_ptr<TAnimatedTexture> scripted = Loaded("anims/script.anm");
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(Text(scripted->GetData().mScript), "print(1)");
    EXPECT_TRUE(scripted->GetData().mTimelines.empty());
}

// Counts and lengths in a binary file are checked against what the file holds, and a refusal
// leaves the texture's earlier record alone.
TEST_F(AnimationReaderTest, BinaryFilesThatLieAreRefusedWhole)
{
    SetConfigValue(SettingKeys::kAnimReadOldScript, "1");
    const std::string good =
        BuildAnm(2, "sheet.png", {{0, 0, 0, 0, 4, 4, 1.0f, "one", {{"a", {1, 1}}}}, {0, 0, 4, 0, 4, 4, 1.0f, "", {}}});
    Write("anims/good.anm", good);
    std::shared_ptr<TAnimatedTexture> texture = Unloaded("anims/good.anm");
    // The unpatched file must pass first; otherwise the refusals below would prove nothing about
    // the patches.
    ASSERT_TRUE(texture->ReadAnm("anims/good.anm"));
    ASSERT_EQ(texture->GetData().mFrames.size(), 2u);

    // Offsets into the good file: the frame count, the first frame's name length, its anchor
    // count and the sheet name's length.
    const size_t frameCountAt = good.find("FRMS") + 4;
    // Past the count of 4 bytes lie thirteen values of 4 bytes, 52 in all, before the name's
    // length. A change to the layout BuildAnm writes must be followed here.
    const size_t firstNameAt = frameCountAt + 4 + 4 * (6 + 1 + 6);
    // The 3 is the length of "one", so the first frame's name cannot be changed without this
    // offset.
    const size_t anchorCountAt = firstNameAt + 4 + 3;
    const size_t sheetLengthAt = good.find("IMGN") + 4 + 16;
    // Overwrites four bytes in place, so the file keeps its length and just the one number is
    // wrong.
    const auto patched = [&good](size_t at, int32_t value) {
        std::string bytes = good;
        bytes.replace(at, 4, Int32Bytes(value));
        return bytes;
    };
    struct TCase {
        std::string mName;
        std::string mBytes;
    };
    // The script case announces 10 bytes and brings 5. The sheet name's length is that of the
    // whole file, which must run past the end from where it stands.
    std::vector<TCase> cases = {
        {"huge frame count", patched(frameCountAt, 0x7FFFFFFF)},
        {"frame count one too many", patched(frameCountAt, 3)},
        {"negative frame count", patched(frameCountAt, -1)},
        {"name longer than the file", patched(firstNameAt, 1 << 30)},
        {"huge anchor count", patched(anchorCountAt, 100000000)},
        {"sheet name longer than the file", patched(sheetLengthAt, static_cast<int32_t>(good.size()))},
        {"wrong tag", std::string(good).replace(0, 4, "ANIX")},
        {"script cut off", good + "SCRP" + Int32Bytes(10) + "short"},
    };
    // Every cut of the file short of its end.
    for (size_t size = 0; size < good.size(); ++size)
        cases.push_back({"cut at " + std::to_string(size), good.substr(0, size)});
    // The same texture serves all cases, so a refused read that changed the record even once would
    // show in the cases after it too.
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mName);
        Write("anims/bad.anm", test.mBytes);
        TLogCapture log;
        EXPECT_FALSE(texture->ReadAnm("anims/bad.anm"));
        EXPECT_TRUE(log.Contains("[TAnimatedTexture::ReadAnm] anims/bad.anm refused"));
        // The good record read before stays whole.
        EXPECT_EQ(texture->GetData().mFrames.size(), 2u);
        EXPECT_EQ(Text(texture->GetData().mFrames[0].mName), "one");
    }
}

} // namespace
