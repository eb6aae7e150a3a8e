// Effect sprites on a headless renderer and the hand-moved engine time: stepping by the shared
// task, child effects made by scripts and drawn in layer order, activation, suspension, data
// sources, the save record, and the sample effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/app/tenginemakers.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/twindowmanager.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/script/tscript.h"
#include "game/base/tbuffer.h"
#include "game/base/tgametimer.h"
#include "game/scene/tfxsprite.h"
#include "tests/support/animationsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

using TFloats = std::vector<float>;

// One particle of the folder's dot, opaque, following the effect's place; n counts the updates.
std::string DotSpec(const char* colour, float scale, const std::string& more = std::string())
{
    // The particle is made by the first Update(), so the dot cannot be seen until a step has run.
    // Later updates find a particle count of 1 and add no more.
    return std::string("SetNumParticles(1) SetTexture('dot.png') SetBlendMode(kBlendOpaque) "
                       "pPosition:Init(dLocus) pPosition:Anim(dLocus) pScale:Init(") +
        std::to_string(scale) + ") pColor:Init(" + colour +
        ") n = 0 "
        "function Update() n = n + 1 if GetParticleCount() == 0 then CreateParticles(1) end end " +
        more;
}

// A headless 64 x 48 renderer, an asset manager over an assets folder, a window manager whose
// task list runs the shared effect task, and the engine's time moved by hand.
class FxSpriteTest : public ::testing::Test {
protected:
    // Without a root the test runs in its temporary tree; a derived fixture can pass another
    // folder to take its assets from.
    explicit FxSpriteTest(const std::filesystem::path& root = {}) : mHere(root.empty() ? mTree.Root() : root) { }

    void SetUp() override
    {
        ResetFileLayer();
        InstallEngineAssetMakers();
        mAssets.GetLoader();
        TWindowManagerLinks links;
        // The task that steps the effects is put on the window manager's list. Linking mTasks
        // there is what lets Run() drive it.
        links.mTaskList = &mTasks;
        mWindows.SetLinks(std::move(links));
        // A white dot, so that a particle's colour on the screen is simply its pColor.
        Write("fx/dot.png", FrameSheetPng(2, 2, {kWhite}));
    }
    void TearDown() override
    {
        // The one-script setting and the pause are shared by the whole process, so they are put
        // back here, even for a test that stopped halfway.
        SetConfigValue(SettingKeys::kLpsOneScript, "");
        PauseAllGameTimers(false);
        mTasks.Clear();
        ResetFileLayer();
    }

    void Write(const std::string& name, const std::string& bytes) const { mTree.Write("assets/" + name, bytes); }

    void DrawFrame(TSprite& root, const TWindowTransform& transform = TWindowTransform())
    {
        TDx9View::Instance()->BeginFrame();
        ASSERT_TRUE(mHarness.Renderer().BeginDraw());
        {
            // The 2D scope has to close before EndDraw, hence the inner block.
            TRenderer::Begin2dScope scope;
            root.Draw(transform);
        }
        mHarness.Renderer().EndDraw();
    }
    // Moves the time on and runs the task list once.
    void Run(int32_t ms)
    {
        mClock.Advance(ms);
        mTasks.Run(0);
    }
    static double Updates(TFxSprite& sprite) { return sprite.GetParticleSystem().GetScript().GetGlobalNumber("n"); }
    // The result passes through the global r of the effect's script, so expressions must not rely
    // on r keeping its value.
    static std::string Eval(TFxSprite& sprite, const std::string& expression)
    {
        sprite.GetParticleSystem().GetScript().DoLuaString(("r = tostring(" + expression + ")").c_str());
        return sprite.GetParticleSystem().GetScript().GetGlobalString("r").CStr();
    }
    // Direct children only, in the order of the child list, which is by layer. Plain sprites are
    // left out, so an index here can differ from the position in the list.
    static std::vector<std::shared_ptr<TFxSprite>> EffectChildren(const TSprite& sprite)
    {
        std::vector<std::shared_ptr<TFxSprite>> children;
        if (sprite.GetChildren().IsEmpty())
            return children;
        auto it = sprite.GetChildren().Begin();
        for (const auto end = sprite.GetChildren().End(); !it->Equals(*end); it->Next())
            if (auto child = SharedCast<TFxSprite>(it->Get()->get()))
                children.push_back(child);
        return children;
    }

    TManualClock mClock{1000};
    TRenderHarness mHarness{64, 48};
    // Declared before mHere, whose initialiser asks it for the root folder.
    TTempTree mTree;
    TCurrentFolder mHere;
    TAssetManager mAssets;
    // Declared before the window manager, which holds its address and so must be destroyed first.
    TTaskList mTasks;
    TWindowManager mWindows;
};

TEST_F(FxSpriteTest, TheTaskStepsDrawnSpritesInWholeStepsOfTheGameTime)
{
    Write("fx/count.lua", DotSpec("Color(1, 0, 0, 1)", 1));
    const std::shared_ptr<TFxSprite> sprite = TFxSprite::Create(0, "fx/count.lua");
    const std::shared_ptr<TFxSprite> hidden = TFxSprite::Create(0, "fx/count.lua");
    ASSERT_EQ(sprite->GetFileName(), TString("fx/count.lua"));
    ASSERT_NE(FindFxSpriteAnimTask(), nullptr);
    // Both sprites hang on one shared task rather than having one each.
    EXPECT_EQ(FindFxSpriteAnimTask()->GetSpriteCount(), 2u);
    // Not drawn yet: the task's runs do nothing to it.
    Run(20);
    Run(30);
    EXPECT_EQ(Updates(*sprite), 0);
    // The draw does two things: it lets the task step the sprite from now on, and it sets the
    // locus from the transform.
    DrawFrame(*sprite, TWindowTransform(TVec2(20, 10)));
    EXPECT_EQ(sprite->GetLocus().X(), 20.0f);
    EXPECT_EQ(sprite->GetLocus().Y(), 10.0f);

    struct TCase {
        int32_t ms;
        int32_t steps;
    };
    // 36 ms is 3 steps, though 0.036f * 1000 / 12 is just below 3 in double arithmetic.
    const TCase cases[] = {{30, 2}, {20, 1}, {70, 4}, {36, 3}, {11, 0}, {1000, 4}};
    // 30 ms is 2 steps and the remaining 6 ms are dropped; carried over, they would turn the next
    // 20 ms into 2 steps instead of 1. 70 ms holds 5 whole steps and 1000 ms holds 83, but a
    // single run does at most 4.
    double updates = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ms);
        Run(c.ms);
        updates += c.steps;
        EXPECT_EQ(Updates(*sprite), updates);
        // The effect's time is the sum of its steps, not the time on the clock, so dropped
        // remainders and capped steps are missing from it.
        EXPECT_NEAR(sprite->GetTotalTime(), updates * 0.012, 1e-5);
    }
    EXPECT_EQ(Updates(*hidden), 0);
    EXPECT_EQ(hidden->GetTotalTime(), 0.0f);

    // A fast-forward runs its whole steps before the regular one; the remainder is dropped.
    sprite->FastForward(1000);
    // 1000 ms are 83 whole steps and this run's 20 ms add one, 84 in all or 1.008 s. The cap of 4
    // does not apply to a fast-forward.
    Run(20);
    EXPECT_EQ(Updates(*sprite), updates + 84);
    EXPECT_NEAR(sprite->GetTotalTime() - updates * 0.012, 1.008, 1e-4);
    EXPECT_EQ(sprite->GetPendingMilliseconds(), 0u);
    updates += 84;

    // Paused timers: no time passes for the effects, but they are still drawn.
    PauseAllGameTimers(true);
    Run(40);
    EXPECT_EQ(Updates(*sprite), updates);
    DrawFrame(*sprite, TWindowTransform(TVec2(20, 10)));
    // The 2 x 2 dot around (20, 10) takes in pixel (19, 9).
    EXPECT_EQ(mHarness.Pixel(19, 9), kRed);
    PauseAllGameTimers(false);
    // One step and then two: the 40 ms that passed during the pause are not made up.
    Run(20);
    Run(24);
    EXPECT_EQ(Updates(*sprite), updates + 3);
}

TEST_F(FxSpriteTest, AFastForwardIsCappedAndItsPendingTimeSaturates)
{
    Write("fx/count.lua", DotSpec("Color(1, 0, 0, 1)", 1));
    const std::shared_ptr<TFxSprite> sprite = TFxSprite::Create(0, "fx/count.lua");
    DrawFrame(*sprite);
    // The first run of a new task takes no step, it just gives the task a time to count from. That
    // is why the sum below is 5001 and not 5002.
    Run(20);
    // The two calls add up to more than 32 bits can hold. The sum stays at the maximum; wrapped
    // around it would be 94.
    sprite->FastForward(std::numeric_limits<uint32_t>::max() - 5);
    sprite->FastForward(100);
    EXPECT_EQ(sprite->GetPendingMilliseconds(), std::numeric_limits<uint32_t>::max());
    TLogCapture log;
    Run(20);
    // The capped 60000 ms are 5000 steps, and the regular step of this run makes 5001.
    EXPECT_EQ(Updates(*sprite), 5001);
    EXPECT_EQ(log.Matching("[TFxSprite::Step] fx/count.lua: a fast-forward of 4294967295 ms runs 60000 ms").size(), 1u);
    // A suspended sprite keeps its fast-forward for later.
    sprite->FastForward(120);
    // Suspending stops the regular steps as well as the pending ones, and the 20 ms that pass
    // meanwhile are lost.
    sprite->SetSuspended(true);
    Run(20);
    EXPECT_EQ(Updates(*sprite), 5001);
    sprite->SetSuspended(false);
    Run(20);
    // 120 ms are 10 steps, plus the regular one.
    EXPECT_EQ(Updates(*sprite), 5001 + 11);
}

TEST_F(FxSpriteTest, ChildEffectsSitAtTheirPlaceAboveOrBelowTheirParent)
{
    // Red 12 x 12 at the parent's place (20, 20), blue 12 x 12 at the child's (+10, +5): they
    // overlap on x 23..24, y 18..24.
    Write("fx/spark.lua", DotSpec("Color(0, 0, 1, 1)", 6));
    for (int32_t layer : {2, -1}) {
        SCOPED_TRACE(layer);
        // CreateFx runs while the specification loads, so the child is already there when Create
        // returns.
        Write("fx/fire.lua", DotSpec("Color(1, 0, 0, 1)", 6,
                                     "CreateFx({spec = 'spark.lua', x = 10, y = 5, layer = " + std::to_string(layer) +
                                         "})"));
        const std::shared_ptr<TFxSprite> fire = TFxSprite::Create(0, "fx/fire.lua");
        const std::vector<std::shared_ptr<TFxSprite>> children = EffectChildren(*fire);
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0]->GetFileName(), TString("fx/spark.lua"));
        EXPECT_EQ(children[0]->GetLayer(), layer);
        DrawFrame(*fire, TWindowTransform(TVec2(20, 20)));
        // Two runs, since the first run of a new task takes no step and the dots are made by the
        // first Update().
        Run(20);
        Run(20);
        DrawFrame(*fire, TWindowTransform(TVec2(20, 20)));
        // The child's offset is added to the parent's place: 20 + 10 and 20 + 5.
        EXPECT_EQ(children[0]->GetLocus().X(), 30.0f);
        EXPECT_EQ(children[0]->GetLocus().Y(), 25.0f);
        // Red covers 13..24 both ways, blue 23..34 across and 18..29 down. Pixel (24, 20) lies in
        // both and tells which is on top: blue for layer 2, red for layer -1. The two black probes
        // are one pixel beyond blue's right and lower edges, and (25, 18) is just outside red.
        EXPECT_EQ(mHarness.Pixel(13, 13), kRed);
        EXPECT_EQ(mHarness.Pixel(24, 20), layer < 0 ? kRed : kBlue);
        EXPECT_EQ(mHarness.Pixel(34, 29), kBlue);
        EXPECT_EQ(mHarness.Pixel(35, 29), kBlack);
        EXPECT_EQ(mHarness.Pixel(34, 30), kBlack);
        EXPECT_EQ(mHarness.Pixel(25, 18), kBlue);
    }
}

TEST_F(FxSpriteTest, TheLocusAndUpComeFromTheWorldMatrix)
{
    Write("fx/still.lua", "n = 0");
    struct TCase {
        const char* what;
        float parent[9];
        float locus[2];
        float up[2];
    };
    // The sprite's own placement (10, 5) goes first, then the parent's.
    const TCase cases[] = {
        {"plain", {1, 0, 0, 0, 1, 0, 20, 10, 1}, {30, 15}, {0, -1}},
        {"a quarter turn", {0, 1, 0, -1, 0, 0, 20, 10, 1}, {15, 20}, {-1, 0}},
        {"scaled", {2, 0, 0, 0, 2, 0, 0, 0, 1}, {20, 10}, {0, -2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<TFxSprite> sprite = TFxSprite::Create(0, "fx/still.lua");
        sprite->SetPosition(TVec2(10, 5));
        // Setting the position alone changes neither source: until the first draw the locus stays
        // at its starting x of 400 and the up vector points to y = -1.
        EXPECT_EQ(sprite->GetLocus().X(), 400.0f);
        EXPECT_EQ(sprite->GetUp().Y(), -1.0f);
        TWindowTransform parent;
        std::copy(std::begin(c.parent), std::end(c.parent), parent.mMatrix.m);
        DrawFrame(*sprite, parent);
        // Points are row vectors, x' = x m0 + y m3 + m6 and y' = x m1 + y m4 + m7. For the quarter
        // turn, (10, 5) gives -5 + 20 = 15 and 10 + 10 = 20.
        EXPECT_FLOAT_EQ(sprite->GetLocus().X(), c.locus[0]);
        EXPECT_FLOAT_EQ(sprite->GetLocus().Y(), c.locus[1]);
        EXPECT_FLOAT_EQ(sprite->GetUp().X(), c.up[0]);
        // The up vector is not brought back to length 1: at scale 2 it is 2 long.
        EXPECT_FLOAT_EQ(sprite->GetUp().Y(), c.up[1]);
    }
}

TEST_F(FxSpriteTest, AFunctionKeptFromAGoneEffectDoesNothing)
{
    // One Lua state for every effect: the state outlives the effect that bound the functions.
    SetConfigValue(SettingKeys::kLpsOneScript, "1");
    // The script stores the two functions bound to its own effect as globals, where the other
    // effect's script can reach them through the shared state.
    Write("fx/keeper.lua", "keptCreate = CreateFx keptRegister = RegisterDataSource");
    Write("fx/leaf.lua", "n = 0");
    std::shared_ptr<TFxSprite> keeper = TFxSprite::Create(0, "fx/keeper.lua");
    const std::shared_ptr<TFxSprite> other = TFxSprite::Create(0, "fx/leaf.lua");
    // Drops the last reference to the effect while its functions stay in the Lua state.
    keeper.reset();
    TLogCapture log;
    // The call must end in nil and a log line. It must not create the child under the effect that
    // happens to be calling, which the empty child list below confirms.
    EXPECT_EQ(Eval(*other, "keptCreate({spec = 'leaf.lua'}) == nil"), "true");
    EXPECT_EQ(Eval(*other, "keptRegister('wind', 2, 1)"), "false");
    EXPECT_TRUE(EffectChildren(*other).empty());
    EXPECT_FALSE(other->HasDataSource("wind"));
    EXPECT_EQ(log.Matching("The effect this script belongs to is gone").size(), 2u);
}

TEST_F(FxSpriteTest, ChildFileNamesAreRelativeToTheEffectsFolder)
{
    struct TCase {
        const char* file;
        const char* spec;
        const char* childFile;
    };
    // The folder is what stands before the file name's last slash. "top.lua" has no slash, so it
    // serves as the folder itself and the child is looked for in "top.lua/a.lua".
    const TCase cases[] = {
        {"fx/fire.lua", "spark.lua", "fx/spark.lua"},
        {"fx/deep/fire.lua", "spark.lua", "fx/deep/spark.lua"},
        // No folder: the whole name is the folder.
        {"top.lua", "a.lua", "top.lua/a.lua"},
    };
    Write("fx/spark.lua", "n = 1");
    Write("fx/deep/spark.lua", "n = 1");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file, std::string("CreateFx({spec = '") + c.spec + "'})");
        TLogCapture log;
        const std::shared_ptr<TFxSprite> parent = TFxSprite::Create(0, c.file);
        const std::vector<std::shared_ptr<TFxSprite>> children = EffectChildren(*parent);
        ASSERT_EQ(children.size(), 1u);
        const bool exists = std::string(c.childFile) != "top.lua/a.lua";
        // A missing file does not stop the child from being made: it is still in the list, but
        // with an empty file name and a line in the log.
        EXPECT_EQ(children[0]->GetFileName(), TString(exists ? c.childFile : ""));
        EXPECT_EQ(log.Contains(std::string("No spec file ") + c.childFile), !exists);
    }
}

TEST_F(FxSpriteTest, ActivationReachesDirectChildrenAndSuspensionTheWholeEffectTree)
{
    Write("fx/leaf.lua", "n = 0");
    Write("fx/branch.lua", "CreateFx({spec = 'leaf.lua'})");
    // The leaf is made second but has layer -1, so it sorts before the branch: children[0] is the
    // leaf and children[1] the branch.
    Write("fx/root.lua", "CreateFx({spec = 'branch.lua'}) CreateFx({spec = 'leaf.lua', layer = -1})");
    const std::shared_ptr<TFxSprite> root = TFxSprite::Create(0, "fx/root.lua");
    const std::vector<std::shared_ptr<TFxSprite>> children = EffectChildren(*root);
    ASSERT_EQ(children.size(), 2u);
    const std::shared_ptr<TFxSprite> branch = children[1];
    ASSERT_EQ(branch->GetFileName(), TString("fx/branch.lua"));
    const std::vector<std::shared_ptr<TFxSprite>> grandchildren = EffectChildren(*branch);
    ASSERT_EQ(grandchildren.size(), 1u);

    root->SetActive(true);
    for (const auto& sprite : {root, children[0], children[1]})
        EXPECT_EQ(Eval(*sprite, "gActive"), "true");
    // nil and not "false": the activation was not passed on to the grandchild, so its script has
    // no such global yet.
    EXPECT_EQ(Eval(*grandchildren[0], "gActive"), "nil");
    root->SetActive(false);
    EXPECT_EQ(Eval(*children[0], "gActive"), "false");

    // A plain sprite between is not entered.
    const std::shared_ptr<TSprite> plain = TSprite::Create();
    const std::shared_ptr<TFxSprite> underPlain = TFxSprite::Create(0, "fx/leaf.lua");
    // The effect hangs under a plain sprite, and suspension goes down only from effect to effect,
    // so it is not reached.
    plain->AddChild(underPlain);
    root->AddChild(plain);
    root->SetSuspended(true);
    for (const auto& sprite : {root, children[0], branch, grandchildren[0]})
        EXPECT_TRUE(sprite->IsSuspended());
    EXPECT_FALSE(underPlain->IsSuspended());
    root->SetSuspended(false);
    EXPECT_FALSE(grandchildren[0]->IsSuspended());
}

TEST_F(FxSpriteTest, ScriptsRegisterUserSourcesThatTheTreeFindsDepthFirst)
{
    Write("fx/leaf.lua", "RegisterDataSource('wind', 3, 1)");
    Write("fx/branch.lua", "CreateFx({spec = 'leaf.lua'})");
    Write("fx/root.lua", "CreateFx({spec = 'branch.lua'})");
    const std::shared_ptr<TFxSprite> root = TFxSprite::Create(0, "fx/root.lua");
    const std::shared_ptr<TFxSprite> leaf = EffectChildren(*EffectChildren(*root).at(0)).at(0);
    // HasDataSource looks at the sprite alone, while FindDataSource searches the effects below it
    // too. The root therefore finds a source that it does not have.
    EXPECT_FALSE(root->HasDataSource("wind"));
    EXPECT_TRUE(leaf->HasDataSource("wind"));
    const std::shared_ptr<TExternalEmitterUserData> wind = root->FindDataSource("wind");
    ASSERT_NE(wind, nullptr);
    // The same object, not a copy, so a value set through the root's result reaches the leaf.
    EXPECT_EQ(wind, leaf->FindDataSource("wind"));
    EXPECT_EQ(root->FindDataSource("calm"), nullptr);

    // The leaf's particles read the source as set from outside.
    leaf->GetParticleSystem().Load("pW = Allocate(3) SetNumParticles(1) pW:Init(wind) pW:Anim(wind)");
    leaf->GetParticleSystem().CreateParticles(1);
    // Set after the particle was made, so the 4 can reach the record only through pW:Anim(wind) in
    // the update that follows.
    ASSERT_TRUE(wind->SetValue(1, 4));
    leaf->GetParticleSystem().Update(12);
    const float* record = leaf->GetParticleSystem().GetRunner().Collection().LiveList().front();
    const int stride = leaf->GetParticleSystem().GetRunner().Stride();
    EXPECT_EQ(TFloats(record + stride - 3, record + stride), (TFloats{1, 4, 1}));
}

TEST_F(FxSpriteTest, RegisterDataSourceTakesOneEntryOfValuesOnce)
{
    Write("fx/empty.lua", "n = 0");
    struct TCase {
        const char* call;
        bool made;
        TFloats values;
    };
    // Lua numbers and numeric strings are both taken, and fractions are cut off: 1.9 gives one
    // value. 258 is 256 + 2, so its low byte asks for two. A table as count or nil as name is
    // refused.
    const TCase cases[] = {
        {"RegisterDataSource('wind', 2, 0.5)", true, {0.5f, 0.5f}},
        {"RegisterDataSource('wind', 4, 1)", true, {1, 1, 1, 1}},
        {"RegisterDataSource('wind', '3', '2')", true, {2, 2, 2}},
        {"RegisterDataSource('wind', 1.9, 2)", true, {2}},
        // Only the count's low 8 bits count.
        {"RegisterDataSource('wind', 258, 1)", true, {1, 1}},
        {"RegisterDataSource('wind', 0, 1)", false, {}},
        {"RegisterDataSource('wind', 5, 1)", false, {}},
        {"RegisterDataSource('wind', -1, 1)", false, {}},
        {"RegisterDataSource('wind', {}, 1)", false, {}},
        {"RegisterDataSource(nil, 2, 1)", false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.call);
        const std::shared_ptr<TFxSprite> sprite = TFxSprite::Create(0, "fx/empty.lua");
        TLogCapture log;
        EXPECT_EQ(Eval(*sprite, c.call), c.made ? "true" : "false");
        // A refusal is reported with a single line, and the script sees false rather than an
        // error.
        EXPECT_EQ(log.Lines().size(), c.made ? 0u : 1u);
        const auto source = sprite->FindDataSource("wind");
        EXPECT_EQ(source != nullptr, c.made);
        // EXPECT_EQ does not end the test, so a source that is missing must be kept from the
        // access below.
        if (source != nullptr) {
            EXPECT_EQ(source->Values(), c.values);
        }
    }
    // A second source of the name is refused and the first kept.
    const std::shared_ptr<TFxSprite> sprite = TFxSprite::Create(0, "fx/empty.lua");
    EXPECT_EQ(Eval(*sprite, "RegisterDataSource('wind', 2, 0.5)"), "true");
    const auto first = sprite->FindDataSource("wind");
    TLogCapture log;
    EXPECT_EQ(Eval(*sprite, "RegisterDataSource('wind', 1, 7)"), "false");
    // The pointer is compared as well as the values, since a replaced source would leave earlier
    // holders with an object the effect no longer reads.
    EXPECT_EQ(sprite->FindDataSource("wind"), first);
    EXPECT_EQ(first->Values(), (TFloats{0.5f, 0.5f}));
    EXPECT_EQ(log.Matching("[TFxSprite::RegisterDataSource] wind: ").size(), 1u);
}

TEST_F(FxSpriteTest, DoneEffectsLeaveTheirParentAndAnEmptyTaskIsMadeAgain)
{
    Write("fx/once.lua", "n = 0 function Update() n = n + 1 Done() end");
    Write("fx/host.lua", "CreateFx({spec = 'once.lua'}) CreateFx({spec = 'host2.lua'})");
    Write("fx/host2.lua", "n = 0");
    std::shared_ptr<TFxSprite> host = TFxSprite::Create(0, "fx/host.lua");
    ASSERT_EQ(EffectChildren(*host).size(), 2u);
    // A weak pointer, so that the test itself does not keep the child alive; the temporary list is
    // gone at the end of this statement.
    const std::weak_ptr<TFxSprite> once = EffectChildren(*host)[0];
    DrawFrame(*host);
    // This run only starts the task's clock. The next one takes the step in which the script calls
    // Done().
    Run(20);
    Run(20);
    // Done in this run's step: it leaves at the next run.
    EXPECT_EQ(EffectChildren(*host).size(), 2u);
    Run(20);
    ASSERT_EQ(EffectChildren(*host).size(), 1u);
    EXPECT_EQ(EffectChildren(*host)[0]->GetFileName(), TString("fx/host2.lua"));
    EXPECT_TRUE(once.expired());
    // The host and host2 remain.
    EXPECT_EQ(FindFxSpriteAnimTask()->GetSpriteCount(), 2u);

    // Released sprites leave at the next run; the run that finds the set empty ends the task.
    host.reset();
    // The task does not own the sprites, so they die with the last outside reference. This run
    // notices it, finds nothing left to step and ends the task.
    Run(20);
    EXPECT_EQ(FindFxSpriteAnimTask(), nullptr);
    // Creating an effect when there is no task makes a new one, which again spends its first run
    // without a step. Hence the single update below.
    const std::shared_ptr<TFxSprite> again = TFxSprite::Create(0, "fx/once.lua");
    ASSERT_NE(FindFxSpriteAnimTask(), nullptr);
    DrawFrame(*again);
    Run(20);
    Run(20);
    EXPECT_EQ(Updates(*again), 1);
}

// The bytes of a record: sources by name with their values, then the children's records.
struct TRecordSource {
    std::string name;
    // The first number is written as the count and the rest as floats, just as given, so a test
    // can also write counts that a source refuses.
    std::vector<int32_t> countAndValues;
};
// Writes one effect's part of a record: the number of sources, then name, count and values for
// each. A child's part follows directly, without a count of children, so a tree is written by
// calling this once per effect, parent first.
void WriteRecord(TBuffer& buffer, const std::vector<TRecordSource>& sources)
{
    buffer.WriteInt(static_cast<int32_t>(sources.size()));
    for (const TRecordSource& source : sources) {
        buffer.WriteString(source.name.c_str());
        buffer.WriteInt(source.countAndValues.at(0));
        for (size_t i = 1; i < source.countAndValues.size(); ++i)
            buffer.WriteFloat(static_cast<float>(source.countAndValues[i]));
    }
}

TEST_F(FxSpriteTest, TheRecordListsSourcesInNameOrderThenTheChildren)
{
    Write("fx/child.lua", "RegisterDataSource('c', 1, 3)");
    // Registered as b, a, B but expected as B, a, b: the names are ordered by their character
    // codes, where capitals come first.
    Write("fx/root.lua", "RegisterDataSource('b', 2, 1) RegisterDataSource('a', 1, 2) "
                         "RegisterDataSource('B', 1, 4) CreateFx({spec = 'child.lua'})");
    const std::shared_ptr<TFxSprite> root = TFxSprite::Create(0, "fx/root.lua");
    // A plain sprite among the children must leave no trace in the record, not even an empty
    // entry.
    root->AddChild(TSprite::Create());
    TBuffer saved;
    root->Serialize(saved);
    TBuffer expected;
    WriteRecord(expected, {{"B", {1, 4}}, {"a", {1, 2}}, {"b", {2, 1, 1}}});
    WriteRecord(expected, {{"c", {1, 3}}});
    // The sizes are compared first, so that memcmp reads no further than either buffer goes.
    ASSERT_EQ(saved.GetSize(), expected.GetSize());
    EXPECT_EQ(0, std::memcmp(saved.GetData(), expected.GetData(), static_cast<size_t>(saved.GetSize())));
}

TEST_F(FxSpriteTest, LoadingARecordSetsHeldSourcesAndMakesMissingOnes)
{
    Write("fx/child.lua", "RegisterDataSource('c', 1, 3)");
    Write("fx/root.lua", "RegisterDataSource('a', 2, 1) CreateFx({spec = 'child.lua'})");
    const std::shared_ptr<TFxSprite> root = TFxSprite::Create(0, "fx/root.lua");
    const std::shared_ptr<TFxSprite> child = EffectChildren(*root).at(0);
    // Held across the load, to show that a known source gets new values in place and is not
    // replaced.
    const auto a = root->FindDataSource("a");
    TBuffer record;
    WriteRecord(record, {{"a", {2, 5, 6}}, {"new", {3, 7, 8, 9}}});
    WriteRecord(record, {{"c", {1, 10}}});
    // Writing left the position at the end; reading has to begin at the start.
    record.SetPosition(0);
    TLogCapture log;
    ASSERT_TRUE(root->Deserialize(record));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(root->FindDataSource("a"), a);
    EXPECT_EQ(a->Values(), (TFloats{5, 6}));
    // Made by the record alone. The effect's own three sources have the bases -1 to -3 and 'a' has
    // -4, so this one gets -5, with its 3 values as the size.
    ASSERT_TRUE(root->HasDataSource("new"));
    EXPECT_EQ(root->FindDataSource("new")->Values(), (TFloats{7, 8, 9}));
    EXPECT_EQ(child->FindDataSource("c")->Values(), (TFloats{10}));
    // The new source is a member of the script like a registered one.
    EXPECT_EQ(Eval(*root, "select(1, GetParticleMemberParts(new)) .. ':' .. select(2, GetParticleMemberParts(new))"),
              "-5:3");
}

TEST_F(FxSpriteTest, ARefusedSourceRecordKeepsItsValuesAndTheLoadGoesOn)
{
    Write("fx/root.lua", "RegisterDataSource('a', 2, 1)");
    struct TCase {
        const char* what;
        TRecordSource first;
    };
    const TCase cases[] = {
        {"no values", {"a", {0}}},
        {"more than an entry", {"a", {5, 1, 2, 3, 4, 5}}},
        {"another count than the held one", {"a", {3, 1, 2, 3}}},
        {"a new source of no values", {"fresh", {0}}},
        {"a new source of too many values", {"fresh", {6, 1, 2, 3, 4, 5, 6}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<TFxSprite> root = TFxSprite::Create(0, "fx/root.lua");
        TBuffer record;
        // The source 'z' comes behind the refused one. It can be read correctly only if the
        // refused values were still consumed, as many as their count says; otherwise the reader
        // would take them for the next name.
        WriteRecord(record, {c.first, {"z", {1, 9}}});
        record.SetPosition(0);
        TLogCapture log;
        // A refused source costs one log line but does not make the load fail, unlike a record
        // that ends too early.
        EXPECT_TRUE(root->Deserialize(record));
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(root->FindDataSource("a")->Values(), (TFloats{1, 1}));
        EXPECT_FALSE(root->HasDataSource("fresh"));
        ASSERT_TRUE(root->HasDataSource("z"));
        EXPECT_EQ(root->FindDataSource("z")->Values(), (TFloats{9}));
    }
}

TEST_F(FxSpriteTest, AShortRecordEndsTheLoadKeepingWhatWasRead)
{
    Write("fx/child.lua", "RegisterDataSource('c', 1, 0)");
    Write("fx/root.lua", "RegisterDataSource('a', 1, 0) CreateFx({spec = 'child.lua'}) "
                         "CreateFx({spec = 'child.lua'})");
    TBuffer full;
    WriteRecord(full, {{"a", {1, 1}}});
    // The offsets at which the root's and the first child's parts are complete; the checks in the
    // loop depend on them.
    const int32_t rootEnd = full.GetSize();
    WriteRecord(full, {{"c", {1, 2}}});
    const int32_t firstChildEnd = full.GetSize();
    WriteRecord(full, {{"c", {1, 3}}});
    // Cuts the record at each possible length, from empty to complete, so the end falls once
    // inside every field.
    for (int32_t size = 0; size <= full.GetSize(); ++size) {
        SCOPED_TRACE(size);
        const std::shared_ptr<TFxSprite> root = TFxSprite::Create(0, "fx/root.lua");
        const std::vector<std::shared_ptr<TFxSprite>> children = EffectChildren(*root);
        ASSERT_EQ(children.size(), 2u);
        TBuffer record;
        record.Assign(full.GetData(), size);
        TLogCapture log;
        const bool complete = size == full.GetSize();
        EXPECT_EQ(root->Deserialize(record), complete);
        EXPECT_EQ(log.Matching("[TFxSprite::Deserialize] fx/").size(), complete ? 0u : 1u);
        // A source changes only when its last byte is there. A cut within its values leaves the
        // registered 0, and what was read before the cut is kept.
        EXPECT_EQ(root->FindDataSource("a")->Values(), (TFloats{size >= rootEnd ? 1.0f : 0.0f}));
        EXPECT_EQ(children[0]->FindDataSource("c")->Values(), (TFloats{size >= firstChildEnd ? 2.0f : 0.0f}));
        EXPECT_EQ(children[1]->FindDataSource("c")->Values(), (TFloats{complete ? 3.0f : 0.0f}));
    }

    // A count above the sources that follow keeps the whole ones read before the end.
    const std::shared_ptr<TFxSprite> root = TFxSprite::Create(0, "fx/root.lua");
    TBuffer record;
    WriteRecord(record, {{"a", {1, 5}}, {"x", {2, 6, 7}}});
    TBuffer overcounted;
    overcounted.WriteInt(4);
    // The first 4 bytes hold the true count of 2; they are left out because the 4 written above
    // takes their place.
    overcounted.WriteBytes(record.GetData() + 4, record.GetSize() - 4);
    overcounted.SetPosition(0);
    TLogCapture log;
    EXPECT_FALSE(root->Deserialize(overcounted));
    // Both sources that exist are read and the end comes while looking for the third.
    EXPECT_EQ(log.Matching("[TFxSprite::Deserialize] fx/root.lua: the record ends in source 3 of 4").size(), 1u);
    EXPECT_EQ(root->FindDataSource("a")->Values(), (TFloats{5}));
    ASSERT_TRUE(root->HasDataSource("x"));
    EXPECT_EQ(root->FindDataSource("x")->Values(), (TFloats{6, 7}));
}

// The sample effects of assets/fx, run from the source tree's assets.
class FxSampleTest : public FxSpriteTest {
protected:
    // Makes the source tree the current folder, so the effects are loaded from the assets kept
    // there.
    FxSampleTest() : FxSpriteTest(WISP_SOURCE_DIR) { }
    // Does the same as the base version apart from writing the dot image, which would land in the
    // temporary tree that these tests do not read from. The base version is therefore not called.
    void SetUp() override
    {
        ResetFileLayer();
        InstallEngineAssetMakers();
        mAssets.GetLoader();
        TWindowManagerLinks links;
        links.mTaskList = &mTasks;
        mWindows.SetLinks(std::move(links));
    }
};

TEST_F(FxSampleTest, TheSampleEffectsLoadAndEmitOnceActive)
{
    struct TCase {
        const char* file;
        const char* userSource;
        size_t children;
    };
    const TCase cases[] = {
        {"fx/fireflies.lua", "wind", 0},
        {"fx/sparkling.lua", nullptr, 0},
        {"fx/sparkle.lua", nullptr, 0},
        {"fx/ispyhud.lua", nullptr, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        // Capturing starts before the effect is made, so complaints from loading count as well.
        TLogCapture log;
        const std::shared_ptr<TFxSprite> sprite = TFxSprite::Create(0, c.file);
        EXPECT_EQ(sprite->GetFileName(), TString(c.file));
        EXPECT_EQ(EffectChildren(*sprite).size(), c.children);
        // Without a named source both sides are false and the check passes; it tests something
        // only for the effects that name one.
        EXPECT_EQ(c.userSource != nullptr && sprite->HasDataSource(c.userSource), c.userSource != nullptr);
        // Activated before the runs, since emission is expected from an active effect.
        sprite->SetActive(true);
        DrawFrame(*sprite, TWindowTransform(TVec2(32, 24)));
        for (int i = 0; i < 30; ++i)
            Run(20);
        // The runs cover 600 ms, with at most one step for each 20 ms, and by then some particles
        // must be alive.
        EXPECT_GT(sprite->GetParticleSystem().GetParticleCount(), 0u);
        DrawFrame(*sprite, TWindowTransform(TVec2(32, 24)));
        // The message is built only when the check fails, that is when there is a line, so front()
        // is not called on an empty list.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    }
}

} // namespace
