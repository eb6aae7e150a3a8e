// Timelines played on a clock the test moves: frame times, the default time, pauses, jumps,
// switches between timelines, Lua key frames, the stall cap and the end of the list; and an
// animated texture drawn on the software device frame by frame.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/render/t2danimationinstance.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tanimationscript.h"
#include "core/render/tdx9view.h"
#include "core/render/tkeyframedanimation.h"
#include "core/render/twindowtransform.h"
#include "core/script/tscript.h"
#include "tests/support/animationsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/luasupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Plays timelines against a clock that is set by hand and compares the current frame, running
// state, log lines or drawn pixels with times worked out beforehand. Timelines are built in code
// through Key and Timeline, or loaded from XML written by the fixture. An instance moves on when
// Update is called, so each check sets the clock, updates and then reads. Lua tests also install a
// script source, which has to be in place while instances live. Frame numbers in code count from
// 0, those in the XML from 1.
constexpr int32_t kFrame = T2dKeyFrame::kFrame;
constexpr int32_t kTime = T2dKeyFrame::kTime;
constexpr int32_t kJump = T2dKeyFrame::kJump;
constexpr int32_t kLua = T2dKeyFrame::kLua;
constexpr int32_t kComment = T2dKeyFrame::kComment;
// These two stand in the time field but are no durations: a pause waits until Pause(false), and a
// default takes the timeline's own default time, 30 ms in these tests.
constexpr int32_t kPause = T2dKeyFrame::kTimePause;
constexpr int32_t kDefault = T2dKeyFrame::kTimeDefault;

std::shared_ptr<TKeyFramedAnimation> Timeline(const char* name, int32_t defaultTime,
                                              const std::vector<T2dKeyFrame>& keys)
{
    std::shared_ptr<TKeyFramedAnimation> timeline = TKeyFramedAnimation::Create(name, defaultTime);
    for (const T2dKeyFrame& key : keys)
        timeline->AddKeyFrame(key);
    // Targets are resolved after the last key frame is added, because a jump may name one that
    // comes later in the list.
    timeline->ResolveJumpTargets();
    return timeline;
}

// The argument's meaning depends on the kind: a jump reads it as a key-frame name or number, a Lua
// key frame as the source to run. The name is what such jumps look for.
T2dKeyFrame Key(int32_t kind, int32_t time, int32_t frame = 0, const char* name = "", const char* argument = "")
{
    T2dKeyFrame key;
    key.mKind = kind;
    key.mTime = time;
    key.mFrame = frame;
    key.mName = name;
    key.mArgument = argument;
    return key;
}

// The frames shown at each time, one update per time.
struct TStep {
    int32_t mTime;
    int32_t mFrame;
};

class AnimationInstanceTest : public ::testing::Test {
protected:
    // Plays the timeline from time 0 and checks the frame after the update at each step.
    void Play(const std::shared_ptr<TAnimation>& timeline, const std::vector<TStep>& steps)
    {
        // The clock goes back to 0 before the instance is created, so a later case in the same
        // test does not begin at the last time of the one before.
        mClock.Set(0);
        mInstance = T2dAnimationInstance::Create(timeline, mClock.Clock());
        for (const TStep& step : steps) {
            mClock.Set(step.mTime);
            // Each step is a single update, so the gaps between steps matter: an update counts at
            // most 200 ms, and a wider gap would put the timeline behind the clock.
            mInstance->Update();
            EXPECT_EQ(mInstance->GetCurrentFrame(), step.mFrame) << "at " << step.mTime << " ms";
        }
    }

    // Declared before the instance, so it is destroyed after it.
    TManualClock mClock;
    std::shared_ptr<T2dAnimationInstance> mInstance;
};

// Numbered jumps count key frames from 0 and include the jump itself: in the third case "3" is the
// fourth entry, which shows frame 2. Jumps take no time, hence the 200 ms loop from two frames of
// 100 ms. In the stall case the update at 5000 counts as 200 ms and shows frame 2; 5100 then
// stands for 300 ms and shows frame 3.
TEST_F(AnimationInstanceTest, KeyFramesShowTheirFramesForTheirTimes)
{
    struct TCase {
        const char* mName;
        std::vector<T2dKeyFrame> mKeys;
        std::vector<TStep> mSteps;
        // False once the last key frame's time is used up, as at 230 ms in the first case; the
        // last frame stays current even then.
        bool mRunningAtEnd;
    };
    const std::vector<TCase> cases = {
        {"times and the default time",
         {Key(kFrame, 100, 0), Key(kFrame, 100, 1), Key(kFrame, kDefault, 2)},
         {{0, 0}, {99, 0}, {100, 1}, {199, 1}, {200, 2}, {229, 2}, {230, 2}},
         false},
        {"a jump to the first key frame loops with a period of 200 ms",
         {Key(kFrame, 100, 0, "first"), Key(kFrame, 100, 1), Key(kJump, kDefault, 0, "", "first")},
         {{0, 0}, {150, 1}, {250, 0}, {350, 1}, {450, 0}, {550, 1}, {650, 0}, {750, 1}, {850, 0}, {950, 1}, {1050, 0}},
         true},
        {"a jump by number",
         {Key(kFrame, 100, 0), Key(kJump, kDefault, 0, "", "3"), Key(kFrame, 100, 1), Key(kFrame, 100, 2)},
         {{0, 0}, {100, 2}, {200, 2}},
         false},
        {"a jump out of the list goes to the first key frame",
         {Key(kFrame, 100, 3), Key(kFrame, 50, 1), Key(kJump, kDefault, 0, "", "7")},
         {{0, 3}, {100, 1}, {150, 3}},
         true},
        {"comments take no time, time-only key frames keep the frame",
         {Key(kFrame, 100, 0), Key(kComment, 500), Key(kTime, 100), Key(kFrame, 100, 1)},
         {{0, 0}, {100, 0}, {199, 0}, {200, 1}},
         true},
        {"an update after a long stall advances by 200 ms only",
         {Key(kFrame, 100, 0), Key(kFrame, 100, 1), Key(kFrame, 100, 2), Key(kFrame, 100, 3)},
         {{0, 0}, {5000, 2}, {5050, 2}, {5100, 3}},
         true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // Opened before the timeline is built, so it catches messages from resolving the jumps as
        // well as from playing, and made anew for each case so that one case's lines cannot
        // satisfy another.
        TLogCapture log;
        Play(Timeline("t", 30, test.mKeys), test.mSteps);
        EXPECT_EQ(mInstance->IsRunning(), test.mRunningAtEnd);
        if (std::string(test.mName).find("out of the list") != std::string::npos) {
            EXPECT_TRUE(log.Contains(
                "Animation failure: Timeline t has a jumpto command that references an illegal keyframe 7"));
        }
    }
}

TEST_F(AnimationInstanceTest, APauseKeyFrameWaitsForTheResume)
{
    Play(Timeline("t", 30, {Key(kFrame, 100, 0), Key(kTime, kPause), Key(kFrame, 100, 1), Key(kFrame, 100, 2)}),
         {{0, 0}, {100, 0}, {500, 0}});
    EXPECT_TRUE(mInstance->IsPaused());
    mInstance->Pause(false);
    // The next key frame's command runs at once, and the key frame counts as used up at the
    // next update.
    EXPECT_EQ(mInstance->GetCurrentFrame(), 1);
    mClock.Set(510);
    mInstance->Update();
    EXPECT_EQ(mInstance->GetCurrentFrame(), 2);
    // The pause key frame's answer of 1 ms is still owed.
    mClock.Set(600);
    mInstance->Update();
    EXPECT_TRUE(mInstance->IsRunning());
    // Time is counted from the resume at 500, not from the update at 510: the 1 ms owed and the
    // 100 ms of frame 2 end at 601, so at 600 the timeline still runs.
    mClock.Set(601);
    mInstance->Update();
    EXPECT_FALSE(mInstance->IsRunning());
    EXPECT_EQ(mInstance->GetCurrentFrame(), 2);
}

// The pause comes 50 ms into a 100 ms frame. The clock's jump to 1000 is not counted, and the
// remaining 50 ms start with the resume, so the frame changes at 1050 and not at 1049.
TEST_F(AnimationInstanceTest, PausingTheInstanceFreezesItsTime)
{
    Play(Timeline("t", 30, {Key(kFrame, 100, 0), Key(kFrame, 100, 1)}), {{0, 0}, {50, 0}});
    mInstance->Pause(true);
    mClock.Set(1000);
    mInstance->Update();
    EXPECT_EQ(mInstance->GetCurrentFrame(), 0);
    // The time is given in seconds, while the clock and key frames use milliseconds.
    EXPECT_FLOAT_EQ(mInstance->GetTime(), 0.05f);
    mInstance->Pause(false);
    mClock.Set(1049);
    mInstance->Update();
    EXPECT_EQ(mInstance->GetCurrentFrame(), 0);
    mClock.Set(1050);
    mInstance->Update();
    EXPECT_EQ(mInstance->GetCurrentFrame(), 1);
}

TEST_F(AnimationInstanceTest, SetTimeRewindsAndSaysSoForOtherTimes)
{
    Play(Timeline("t", 30, {Key(kFrame, 100, 0), Key(kFrame, 100, 1), Key(kFrame, 100, 2)}), {{0, 0}, {150, 1}});
    TLogCapture log;
    mInstance->SetTime(0.0f);
    // Rewinding to 0 is supported and logs nothing; another offset also rewinds but leaves a
    // message.
    EXPECT_TRUE(log.Lines().empty());
    // The first key frame has no time left: the next update starts the second.
    mClock.Set(151);
    mInstance->Update();
    EXPECT_EQ(mInstance->GetCurrentFrame(), 1);
    mInstance->SetTime(1.5f);
    EXPECT_TRUE(
        log.Contains("Lanternfield doesn't support arbitrary time offsets within a keyframed animation; rewinding."));
}

// The two jumps point at each other and neither takes time, so one update would follow them
// forever if the instance did not notice and stop itself.
TEST_F(AnimationInstanceTest, ATimelineThatLoopsWithoutTimeIsStopped)
{
    TLogCapture log;
    Play(Timeline("spin", 30, {Key(kJump, kDefault, 0, "a", "b"), Key(kJump, kDefault, 0, "b", "a")}),
         {{0, 0}, {10, 0}});
    EXPECT_FALSE(mInstance->IsRunning());
    EXPECT_TRUE(log.Contains("[T2dAnimationInstance::Update] Timeline spin loops without taking time; stopped."));
}

TEST_F(AnimationInstanceTest, TheFrameTargetHearsEveryUpdate)
{
    struct TTarget : TAnimationFrameTarget {
        void ShowAnimationFrame(int32_t frame) override { mFrames.push_back(frame); }
        std::vector<int32_t> mFrames;
    } target;
    mClock.Set(0);
    mInstance =
        T2dAnimationInstance::Create(Timeline("t", 30, {Key(kFrame, 100, 4), Key(kFrame, 100, 5)}), mClock.Clock());
    // No key frame has run before the first update, and -1 stands for that.
    EXPECT_EQ(mInstance->GetCurrentFrame(), -1);
    mInstance->SetFrameTarget(&target);
    for (const int32_t time : {0, 50, 100}) {
        mClock.Set(time);
        mInstance->Update();
    }
    // The target is told on each update and not just on a change: frame 4 arrives at 0 and again
    // at 50, then frame 5 at 100.
    EXPECT_EQ(target.mFrames, (std::vector<int32_t>{4, 4, 5}));
}

// Lua key frames on a plain Lua state standing in for the window script.
class AnimationLuaTest : public AnimationInstanceTest {
protected:
    void SetUp() override
    {
        mScript = std::make_unique<TScript>(NewTestState());
        // The instances keep their tables in gAnimData, so it has to exist before the first one is
        // created. The two constants let key-frame commands write a pause or default time by name.
        mScript->DoLuaString("gAnimData = {}; kTimePause = -1; kTimeDefault = -2");
        SetAnimationScriptSource([this] { return mScript.get(); });
    }
    void TearDown() override
    {
        // The instance goes first: its end removes its table from gAnimData, which needs the
        // script and the source still in place.
        mInstance.reset();
        // The installed function captures this fixture, so it must not stay behind for later
        // tests.
        SetAnimationScriptSource({});
    }

    std::string Global(const char* name) { return std::string(mScript->GetGlobalString(name).CStr()); }

    std::unique_ptr<TScript> mScript;
};

// The delay case has a step at 300 because the wait from 100 to 400 is longer than the 200 ms one
// update may count. A number in jumpto counts from 0 like a jump key frame: 4 is the fifth entry,
// which shows frame 3. textureframe holds frame 6 for the default 30 ms, from 100 until 130. A
// failing command takes no time, so frame 1 follows at 100.
TEST_F(AnimationLuaTest, LuaKeyFramesSteerTheTimeline)
{
    struct TCase {
        const char* mName;
        std::vector<T2dKeyFrame> mKeys;
        std::vector<TStep> mSteps;
    };
    const std::vector<TCase> cases = {
        {"defaulttime sets the time of later default key frames",
         {Key(kLua, kDefault, 0, "", "thisAnim.defaulttime = 50"), Key(kFrame, kDefault, 0), Key(kFrame, kDefault, 1),
          Key(kFrame, kDefault, 2)},
         {{0, 0}, {49, 0}, {50, 1}, {100, 2}}},
        {"delay keeps the frame, then goes on after the Lua key frame",
         {Key(kFrame, 100, 0), Key(kLua, kDefault, 0, "", "thisAnim.delay = 300"), Key(kFrame, 100, 1)},
         {{0, 0}, {100, 0}, {300, 0}, {399, 0}, {400, 1}}},
        {"jumpto a key-frame name",
         {Key(kFrame, 100, 0), Key(kLua, kDefault, 0, "", "thisAnim.jumpto = 'loop'"), Key(kFrame, 100, 1),
          Key(kFrame, 100, 2, "loop"), Key(kFrame, 100, 3)},
         {{0, 0}, {100, 2}, {200, 3}}},
        {"jumpto a number",
         {Key(kFrame, 100, 0), Key(kLua, kDefault, 0, "", "thisAnim.jumpto = 4"), Key(kFrame, 100, 1),
          Key(kFrame, 100, 2), Key(kFrame, 100, 3)},
         {{0, 0}, {100, 3}}},
        {"textureframe shows a frame for the default time",
         {Key(kFrame, 100, 0), Key(kLua, kDefault, 0, "", "thisAnim.textureframe = 6"), Key(kFrame, 100, 1)},
         {{0, 0}, {100, 6}, {129, 6}, {130, 1}}},
        {"a Lua error is the script's business; the timeline goes on",
         {Key(kFrame, 100, 0), Key(kLua, kDefault, 0, "", "error('boom')"), Key(kFrame, 100, 1)},
         {{0, 0}, {100, 1}}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mName);
        Play(Timeline("t", 30, test.mKeys), test.mSteps);
    }
}

TEST_F(AnimationLuaTest, EachInstanceHasItsTableWhileItLives)
{
    // Names are quoted literals: a quote in a name cannot end the string.
    const char* name = "it's \"odd\" ]] \\";
    Play(Timeline(name, 30,
                  {Key(kFrame, 100, 0),
                   Key(kLua, kDefault, 0, "", "seen = thisAnim.current.a .. '|' .. thisAnim.current.kf"),
                   Key(kFrame, 100, 1)}),
         {{0, 0}, {100, 1}});
    EXPECT_EQ(Global("seen"), std::string(name) + "|1");
    // Copied out now, because the key is needed again after the instance is gone.
    const std::string key = mInstance->GetLuaKey().CStr();
    // The length follows the pointer size: 18 characters with 8-byte pointers, 10 with 4-byte
    // ones.
    EXPECT_EQ(key.size(), 2 + 2 * sizeof(void*));
    mScript->DoLuaString(("probe = gAnimData['" + key + "'].defaultframetime").c_str());
    EXPECT_EQ(Global("probe"), "-2");
    mInstance.reset();
    // tostring turns a missing entry into the text nil, so it can be read back as a string global
    // like the other probes.
    mScript->DoLuaString(("probe = tostring(gAnimData['" + key + "'])").c_str());
    EXPECT_EQ(Global("probe"), "nil");
}

// One command asks for both a pause and a switch. The unknown target is logged and leaves the
// timeline where it is, but the pause still holds: frame 0 stays through 900, and frame 1 comes
// after the resume.
TEST_F(AnimationLuaTest, DelayPauseAndFailedSwitch)
{
    TLogCapture log;
    Play(Timeline("t", 30,
                  {Key(kFrame, 100, 0),
                   Key(kLua, kDefault, 0, "", "thisAnim.delay = kTimePause; thisAnim.switchtotimeline = 'nope'"),
                   Key(kFrame, 100, 1)}),
         {{0, 0}, {100, 0}, {900, 0}});
    EXPECT_TRUE(mInstance->IsPaused());
    EXPECT_TRUE(log.Contains("Animation Lua command failed: switchtotimeline target timeline [nope] not found."));
    mInstance->Pause(false);
    mClock.Set(901);
    mInstance->Update();
    EXPECT_EQ(mInstance->GetCurrentFrame(), 1);
}

// Runs without the Lua fixture, so no script source is installed. The skipped key frame takes no
// time, and the first update already shows frame 3.
TEST(AnimationNoScriptTest, LuaKeyFramesAreSkippedWithALogLine)
{
    TManualClock clock;
    TLogCapture log;
    auto instance = T2dAnimationInstance::Create(
        Timeline("t", 30, {Key(kLua, kDefault, 0, "", "x = 1"), Key(kFrame, 100, 3)}), clock.Clock());
    instance->Update();
    EXPECT_EQ(instance->GetCurrentFrame(), 3);
    EXPECT_TRUE(log.Contains("[T2dAnimationInstance::Update] No window script: Lua key frames of t skipped"));
}


// Loads a texture whose timelines switch to one another, to a second texture or to a name that
// does not exist. Start and At drive an instance on the shared clock.
class AnimationSwitchTest : public TAnimationFilesTest {
protected:
    void SetUp() override
    {
        TAnimationFilesTest::SetUp();
        Write("anims/sheet.png", FrameSheetPng(4, 4, {kRed, kGreen, kBlue, kWhite}));
        const std::string frames =
            R"(<img name="sheet.png"/><framelist><frame x="0" w="4" h="4"/><frame x="4" w="4" h="4"/>
               <frame x="8" w="4" h="4"/><frame x="12" w="4" h="4"/></framelist>)";
        // The escaped angle brackets make the target read anims/other<spin>, the texture first and
        // its timeline in brackets; a bare name such as jump is looked up in the same texture.
        // Frame 3 here is index 2 in the checks, the blue one.
        Write("anims/hero.xml", "<s>" + frames + R"(
  <timeline name="walk"><keyframe frame="1" time="100"/><keyframe switchtotimeline="jump"/></timeline>
  <timeline name="jump"><keyframe frame="3" time="100"/><keyframe frame="4" time="100"/></timeline>
  <timeline name="lost"><keyframe frame="1" time="100"/><keyframe switchtotimeline="nope"/><keyframe frame="2" time="100"/></timeline>
  <timeline name="away"><keyframe frame="1" time="100"/><keyframe switchtotimeline="anims/other&lt;spin&gt;"/></timeline>
  <timeline name="ping"><keyframe switchtotimeline="pong"/></timeline>
  <timeline name="pong"><keyframe switchtotimeline="ping"/></timeline>
</s>)");
        // Its frames come from the same sheet, so just the texture's name and the timeline tell
        // the two apart.
        Write("anims/other.xml",
              "<s>" + frames + R"(<timeline name="spin"><keyframe frame="2" time="100"/></timeline></s>)");
        mHero = Loaded("anims/hero");
        ASSERT_NE(mHero, nullptr);
    }

    std::shared_ptr<T2dAnimationInstance> Start(const char* timeline)
    {
        mClock.Set(0);
        auto instance = T2dAnimationInstance::Create(mHero->FindTimeline(timeline), mClock.Clock());
        // This first update runs the opening key frames, so a timeline made of switches alone,
        // such as ping, has already stopped when Start returns.
        instance->Update();
        return instance;
    }
    void At(T2dAnimationInstance& instance, int32_t time)
    {
        mClock.Set(time);
        instance.Update();
    }

    TManualClock mClock;
    std::shared_ptr<TAnimatedTexture> mHero;
};

// A switch takes no time: at 100 the new timeline's first frame is already current. Within one
// texture there is nothing to take afterwards. A switch to another texture hands it over once, and
// a second call returns null, so a caller must keep what it gets.
TEST_F(AnimationSwitchTest, SwitchesGoToTimelinesOfTheSameOrAnotherTexture)
{
    auto walk = Start("walk");
    EXPECT_EQ(walk->GetCurrentFrame(), 0);
    At(*walk, 100);
    EXPECT_EQ(walk->GetTimeline(), mHero->FindTimeline("jump"));
    EXPECT_EQ(walk->GetCurrentFrame(), 2);
    At(*walk, 200);
    EXPECT_EQ(walk->GetCurrentFrame(), 3);
    EXPECT_EQ(walk->TakeSwitchedTexture(), nullptr);

    auto away = Start("away");
    At(*away, 100);
    EXPECT_EQ(away->GetCurrentFrame(), 1);
    std::shared_ptr<TAnimatedTexture> other = away->TakeSwitchedTexture();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(std::string(other->GetName().CStr()), "anims/other");
    EXPECT_EQ(away->TakeSwitchedTexture(), nullptr);
}

// The failed switch falls through to the next key frame in the same update, so index 1 shows at
// 100 and ends at 200. The circle runs between two timelines instead of inside one, and is caught
// as well.
TEST_F(AnimationSwitchTest, AFailedSwitchGoesOnAndSwitchesInACircleStop)
{
    TLogCapture log;
    auto lost = Start("lost");
    At(*lost, 100);
    EXPECT_EQ(lost->GetCurrentFrame(), 1);
    EXPECT_TRUE(log.Contains("Animation switch-to command has invalid target animation nope"));
    At(*lost, 200);
    EXPECT_FALSE(lost->IsRunning());

    auto ping = Start("ping");
    EXPECT_FALSE(ping->IsRunning());
    // Just the end of the message is matched, so the check does not depend on which of the two
    // timelines it names.
    EXPECT_TRUE(log.Contains("loops without taking time; stopped."));
}

// Draws the texture's current frame at the position on a black 16 x 16 target.
void DrawFrame(TRenderHarness& harness, TAnimatedTexture& texture, const TWindowTransform& record)
{
    // The calls nest, with the 2D part opened inside the draw and closed before it. The frame
    // drawn is the one last given to SetFrame, so callers choose it before coming here.
    TDx9View::Instance()->BeginFrame();
    ASSERT_TRUE(harness.Renderer().BeginDraw());
    ASSERT_TRUE(harness.Renderer().Begin2d());
    texture.Draw(record);
    harness.Renderer().End2d();
    harness.Renderer().EndDraw();
}

TEST_F(AnimationSwitchTest, APlayingAnimationShowsItsFramePixels)
{
    // What a sprite does: shows the frame the instance tells it.
    struct TSpriteStandIn : TAnimationFrameTarget {
        void ShowAnimationFrame(int32_t frame) override { mTexture->SetFrame(frame); }
        TAnimatedTexture* mTexture = nullptr;
    } sprite;
    // Set before the first update, because ShowAnimationFrame uses the pointer without a check.
    sprite.mTexture = mHero.get();
    Write("anims/placed.xml", R"(<s><img name="sheet.png"/><framelist>
  <frame x="0" w="4" h="4" regx="2" regy="2"/><frame x="4" w="4" h="4" regx="0" regy="0" xform="2 0 0 2 0 0"/>
</framelist></s>)");
    mClock.Set(0);
    auto instance = T2dAnimationInstance::Create(mHero->FindTimeline("walk"), mClock.Clock());
    instance->SetFrameTarget(&sprite);
    const TWindowTransform at8({8.0f, 8.0f});
    struct TCase {
        int32_t mTime;
        uint32_t mColour;
    };
    // walk: red for 100 ms, then the switch to jump: blue, then white.
    for (const TCase& test : {TCase{0, kRed}, TCase{99, kRed}, TCase{100, kBlue}, TCase{200, kWhite}}) {
        SCOPED_TRACE(test.mTime);
        At(*instance, test.mTime);
        DrawFrame(mHarness, *mHero, at8);
        // No registration point: the frame's top-left corner is at the position.
        EXPECT_EQ(mHarness.Pixel(8, 8), test.mColour);
        // A 4 x 4 frame at 8, 8 covers pixels 8 to 11, so 11 is its last pixel and 7 and 12 lie
        // just outside.
        EXPECT_EQ(mHarness.Pixel(11, 11), test.mColour);
        EXPECT_EQ(mHarness.Pixel(12, 12), kBlack);
        EXPECT_EQ(mHarness.Pixel(7, 7), kBlack);
    }

    // The registration point is placed at the position unless the record has its own origin;
    // a frame's matrix applies before the record's.
    std::shared_ptr<TAnimatedTexture> placed = Loaded("anims/placed");
    ASSERT_NE(placed, nullptr);
    TWindowTransform ownOrigin({8.0f, 8.0f});
    // With this flag the record's origin replaces the frame's registration point, so the frame
    // covers 8 to 11 instead of 6 to 9.
    ownOrigin.mFlags |= TWindowTransform::kUseOrigin;
    struct TPlacement {
        const char* mName;
        int32_t mFrame;
        TWindowTransform mRecord;
        std::vector<std::pair<int, int>> mInside;  // pixels of the frame's colour
        std::vector<std::pair<int, int>> mOutside; // black pixels
        uint32_t mColour;
    };
    // The scaled frame is filtered at its edges: only its inner pixels are exact.
    const std::vector<TPlacement> placements = {
        {"registration point", 0, at8, {{6, 6}, {9, 9}}, {{5, 5}, {10, 10}}, kRed},
        {"own origin", 0, ownOrigin, {{8, 8}, {11, 11}}, {{7, 7}, {12, 12}}, kRed},
        {"frame matrix", 1, at8, {{10, 10}, {13, 13}}, {{7, 7}, {8, 3}}, kGreen},
    };
    // With its registration point of 2, 2 the first frame starts at 8 - 2 = 6 and ends at 9. The
    // second is doubled to 8 x 8 from its corner and covers 8 to 15, so 10 and 13 are well clear
    // of its blended edges.
    for (const TPlacement& test : placements) {
        SCOPED_TRACE(test.mName);
        placed->SetFrame(test.mFrame);
        DrawFrame(mHarness, *placed, test.mRecord);
        for (const auto& [x, y] : test.mInside)
            EXPECT_EQ(mHarness.Pixel(x, y), test.mColour) << x << "," << y;
        for (const auto& [x, y] : test.mOutside)
            EXPECT_EQ(mHarness.Pixel(x, y), kBlack) << x << "," << y;
    }
    // Frame -1 draws nothing: pixel 8, 8 lay inside the scaled frame drawn just before and is now
    // black.
    placed->SetFrame(-1);
    DrawFrame(mHarness, *placed, at8);
    EXPECT_EQ(mHarness.Pixel(8, 8), kBlack);
}

} // namespace
