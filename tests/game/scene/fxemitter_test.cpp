// Effect emitters on a headless renderer and the manual clock: the effect made at the first draw,
// the fast-forward, switching on closed scenes, the placement functions, the bounds, the user
// data, the save record and the alpha of fading parents.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/gui/twindowmanager.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/script/tscript.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// Fixture with a game window, the emitter's script functions and two small assets. An emitter's
// effect has a script of its own, so Eval runs in the game's script and EffectEval in the
// effect's.
class FxEmitterTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        mAssets.GetLoader();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem", "ImageWindow", "FxEmitter"});
        // The smoke effect has no particles: n is a global to read and change, and 'wind' a user
        // source of two values that start at 0.5.
        WriteAsset("fx/smoke.lua", "n = 0 RegisterDataSource('wind', 2, 0.5)");
        WriteAsset("fx/square.png", WispTest::EncodeArgbPng(21, 21, std::vector<uint32_t>(21 * 21, 0xFFFFFFFFu)));
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        RegisterEmitterFxLua(mScript);
    }
    void TearDown() override
    {
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    // Runs a dialog script under the parent, or under the game window if none is given. The new
    // window is taken from the front of the child list, and the count is compared first so that a
    // script that made nothing does not return an older sibling.
    TFxEmitter* MakeEmitter(const std::string& fields, TWindow* parent = nullptr)
    {
        TWindow* under = parent != nullptr ? parent : mGame;
        const size_t before = under->GetChildren().size();
        mManager->RunScriptWithParent(under, ("MakeDialog { FxEmitter { " + fields + " } }").c_str());
        EXPECT_EQ(under->GetChildren().size(), before + 1) << fields;
        return under->GetChildren().size() > before ? AsFxEmitter(under->GetChildren().front()) : nullptr;
    }
    // Draws the window by itself inside a frame's 2D block.
    void DrawWindow(TWindow* window)
    {
        TDx9View::Instance()->BeginFrame();
        ASSERT_TRUE(mHarness.Renderer().BeginDraw());
        {
            // The inner block ends the 2D scope before EndDraw closes the frame.
            TRenderer::Begin2dScope scope;
            window->Draw();
        }
        mHarness.Renderer().EndDraw();
    }
    // Needs an emitter whose effect already exists, through a draw, a switch or a load, because
    // the pointer is used unchecked. The value travels through the global r of the effect's
    // script, which the next call overwrites.
    static std::string EffectEval(TFxEmitter* emitter, const std::string& expression)
    {
        TScript& script = emitter->GetEffect()->GetParticleSystem().GetScript();
        script.DoLuaString(("r = tostring(" + expression + ")").c_str());
        return script.GetGlobalString("r").CStr();
    }
    // The updates the effect has run (12 ms each).
    static long Updates(TFxEmitter* emitter) { return std::lround(emitter->GetEffect()->GetTotalTime() / 0.012f); }

    // Declared before the asset manager, so that the renderer is destroyed after it.
    WispTest::TRenderHarness mHarness{64, 48};
    TAssetManager mAssets;
    TGame* mGame = nullptr;
};

TEST_F(FxEmitterTest, EffectIsMadeAtTheFirstDrawWithTheDescribedActivation)
{
    TFxEmitter* smoke = MakeEmitter("name = 'smoke', fx = 'smoke', active = true, x = 12, y = 34");
    ASSERT_NE(smoke, nullptr);
    // x and y do not move the rectangle, which stays the full 1024 x 768; they become the
    // translation of the matrix, at m[6] and m[7].
    EXPECT_EQ(smoke->GetRect(), TRect(0, 0, 1024, 768));
    EXPECT_FLOAT_EQ(smoke->GetTransform().mMatrix.m[6], 12.0f);
    EXPECT_FLOAT_EQ(smoke->GetTransform().mMatrix.m[7], 34.0f);
    EXPECT_EQ(smoke->GetEffect(), nullptr);
    // There is no effect to ask yet: the emitter remembers the described activation and hands it
    // over when the first draw makes the effect.
    EXPECT_TRUE(smoke->IsActive());
    DrawWindow(smoke);
    ASSERT_NE(smoke->GetEffect(), nullptr);
    EXPECT_EQ(smoke->GetEffect()->GetFileName(), TString("fx/smoke.lua"));
    // The activation reaches the effect's script as the global gActive.
    EXPECT_EQ(EffectEval(smoke, "gActive"), "true");
    EXPECT_TRUE(smoke->IsActive());

    // A hidden emitter draws nothing and makes no effect.
    TFxEmitter* hidden = MakeEmitter("name = 'hidden', fx = 'smoke', visible = false");
    EXPECT_FALSE(hidden->IsShown());
    EXPECT_FALSE(hidden->HasFlags(TWindow::kFlagVisible));
    // The draw is asked for directly, so it is the emitter itself that declines it while hidden.
    DrawWindow(hidden);
    EXPECT_EQ(hidden->GetEffect(), nullptr);
    EXPECT_FALSE(hidden->IsActive());
}

TEST_F(FxEmitterTest, StartAgeAndSkipsAreHandedToTheEffect)
{
    struct Case {
        const char* name;
        const char* fields;
        const char* before;
        long updates;
    };
    // Steps are 12 ms. A skip of 1 s gives 83 whole steps plus the regular one, 84. The 'offset'
    // case sums to -1 + 3 = 2 s and so matches the aged one, while a negative total alone leaves
    // just the regular step.
    const Case cases[] = {
        // 2000 ms are 166 whole extra steps, then the regular one.
        {"aged", "startAge = 2", "", 167},
        {"early", "", "SkipEmitterFxLifeTime('early', 1)", 84},
        // A negative total stays pending and offsets the next skip.
        {"offset", "", "SkipEmitterFxLifeTime('offset', -1) SkipEmitterFxLifeTime('offset', 3)", 167},
        {"negative", "", "SkipEmitterFxLifeTime('negative', -1)", 1},
    };
    for (const Case& c : cases) {
        TFxEmitter* emitter = MakeEmitter(std::string("name = '") + c.name + "', fx = 'smoke', " + c.fields);
        ASSERT_NE(emitter, nullptr) << c.name;
        // The skips run before the first draw, so the emitter has to keep them until there is an
        // effect to receive them.
        EXPECT_EQ(Eval(c.before), "") << c.name;
        DrawWindow(emitter);
        emitter->GetEffect()->Step();
        EXPECT_EQ(Updates(emitter), c.updates) << c.name;
    }
    // Skips after the effect exists go to it at once.
    TFxEmitter* late = AsFxEmitter(mGame->FindByName("negative"));
    EXPECT_EQ(Eval("SkipEmitterFxLifeTime('negative', 1.5)"), "");
    // The -1 s left over from the loop is still counted: -1000 + 1500 = 500 ms go to the effect.
    EXPECT_EQ(late->GetEffect()->GetPendingMilliseconds(), 500u);
}

TEST_F(FxEmitterTest, SwitchesOnAClosedSceneAreRecordedAndAppliedOnOpening)
{
    // The children are given as a string, so the emitter does not exist until LoadImages makes it.
    // Until then a switch can only be written down in the scene.
    mManager->RunScriptWithParent(mGame, "MakeDialog { ImageWindow { name = 'Well', x = 0, y = 0, "
                                         "childrenItems = \"FxEmitter{ name = 'glow', fx = 'smoke' }\" } }");
    TImageWindow* scene = AsImageWindow(mGame->FindByName("Well"));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(Eval("HideEmitterFx('Well:glow') EnableEmitterFx('Well:glow')"), "");
    // Hiding and enabling are separate states, so the two calls leave two records.
    ASSERT_EQ(scene->GetItemStates().size(), 2u);
    EXPECT_TRUE(scene->QueryItemState("glow", TItemStateRecord::kAppear, 0, false));
    // Making the items does not yet apply the records, which is why the emitter is still shown
    // until ApplyItemStates runs.
    scene->LoadImages();
    TFxEmitter* glow = AsFxEmitter(scene->FindByName("glow"));
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(glow->IsShown());
    scene->ApplyItemStates();
    EXPECT_FALSE(glow->IsShown());
    EXPECT_FALSE(glow->HasFlags(TWindow::kFlagVisible));
    // Nothing has been drawn in this test, so here the effect came into being without a first
    // draw.
    ASSERT_NE(glow->GetEffect(), nullptr);
    EXPECT_TRUE(glow->IsActive());

    // With the scene open they apply at once.
    EXPECT_EQ(Eval("ShowEmitterFx('Well:glow') DisableEmitterFx('Well:glow')"), "");
    // Still empty: the earlier records were used up when they were applied, and switches on an
    // open scene add no new ones.
    EXPECT_TRUE(scene->GetItemStates().empty());
    EXPECT_TRUE(glow->IsShown());
    EXPECT_TRUE(glow->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(glow->IsActive());
}

TEST_F(FxEmitterTest, PlacementFunctionsMoveAndTurnInPlace)
{
    TFxEmitter* emitter = MakeEmitter("name = 'lamp', fx = 'smoke', x = 100, y = 50");
    EXPECT_EQ(Eval("local t = {} GetEmitterFxPos('nobody', t) return t.x, t.y"), "0 0");
    // The numeric string '60' is taken as a number.
    EXPECT_EQ(Eval("SetEmitterFxPos('lamp', 40, '60') local t = {} GetEmitterFxPos('lamp', t) return t.x, t.y"),
              "40 60");
    EXPECT_EQ(Eval("RotateEmitterFx('lamp', 45)"), "");
    // The pointer leads into the emitter's own matrix, so the checks after SetEmitterFxAngle see
    // the new values through it.
    const float* m = emitter->GetTransform().mMatrix.m;
    EXPECT_NEAR(m[0], std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(m[1], std::sqrt(0.5f), 1e-5f);
    EXPECT_FLOAT_EQ(m[6], 40.0f);
    EXPECT_FLOAT_EQ(m[7], 60.0f);
    // This sets the angle where RotateEmitterFx adds to it: from 45 degrees the result is 90, not
    // 135, which would make m[0] negative.
    EXPECT_EQ(Eval("SetEmitterFxAngle('lamp', 90)"), "");
    EXPECT_NEAR(m[0], 0.0f, 1e-5f);
    EXPECT_NEAR(m[1], 1.0f, 1e-5f);
    EXPECT_NEAR(m[3], -1.0f, 1e-5f);
    EXPECT_NEAR(m[4], 0.0f, 1e-5f);
    // Turning leaves the translation alone, so the emitter turns on the spot.
    EXPECT_FLOAT_EQ(m[6], 40.0f);
    // Unknown names and missing effects answer 0.
    EXPECT_EQ(Eval("return GetEmitterFxBoundCenter('nobody', 0), GetEmitterFxBoundCenter('lamp', 1)"), "0 0");
}

TEST_F(FxEmitterTest, BoundCentreAndUserDataOfTheEffect)
{
    TFxEmitter* emitter = MakeEmitter("name = 'box', fx = 'smoke', x = 20.5, y = 30.5");
    DrawWindow(emitter);
    ASSERT_NE(emitter->GetEffect(), nullptr);
    emitter->GetEffect()->SetTexture(TTexture::Get("fx/square.png"));
    // The quad is centred on the position.
    ASSERT_EQ(emitter->GetEffect()->GetBounds(emitter->GetTransform()), TRect(10, 20, 31, 41));
    // Argument 1, also as a string, asks for y and 0 for x. The centre is cut to whole pixels: (10
    // + 31) / 2 = 20.5 gives 20 and (20 + 41) / 2 = 30.5 gives 30.
    EXPECT_EQ(Eval("return GetEmitterFxBoundCenter('box', 1), GetEmitterFxBoundCenter('box', 0), "
                   "GetEmitterFxBoundCenter('box', '1')"),
              "30 20 30");

    auto wind = emitter->GetEffect()->FindDataSource("wind");
    ASSERT_NE(wind, nullptr);
    // The script's index counts from 1, unlike SetValue's, and loses its fraction: 2.9 means the
    // second value.
    EXPECT_EQ(Eval("SetEmitterFxUserDataIndexed('box', 'wind', 2.9, 7)"), "");
    EXPECT_EQ(wind->Values(), (std::vector<float>{0.5f, 7.0f}));
    WispTest::TLogCapture log;
    // Index 3 is past the end, 0 is before the start and 'calm' does not exist. Three calls change
    // nothing but two lines are logged, so one of them is ignored silently.
    EXPECT_EQ(Eval("SetEmitterFxUserDataIndexed('box', 'wind', 3, 9) SetEmitterFxUserDataIndexed('box', 'wind', 0, 9) "
                   "SetEmitterFxUserDataIndexed('box', 'calm', 1, 9)"),
              "");
    EXPECT_EQ(wind->Values(), (std::vector<float>{0.5f, 7.0f}));
    EXPECT_EQ(log.Lines().size(), 2u);
    // The text runs in the effect's own script, where it replaces the n that smoke.lua had set to
    // 0.
    EXPECT_EQ(Eval("EmitterFxDoLuaString('box', 'n = 41')"), "");
    EXPECT_EQ(EffectEval(emitter, "n"), "41");
}

TEST_F(FxEmitterTest, RecordKeepsTheActivationAndTheEffectsData)
{
    TFxEmitter* saved = MakeEmitter("name = 'fire', fx = 'smoke', active = true, x = 5, y = 6");
    DrawWindow(saved);
    // The emitter is switched off after being described as active, so the record must hold the
    // current state and not the described one.
    EXPECT_EQ(Eval("DisableEmitterFx('fire') SetEmitterFxUserDataIndexed('fire', 'wind', 1, 3)"), "");
    TBuffer buffer;
    saved->Serialize(buffer);
    // A copy of the bytes, from which both the full record and the shortened ones below are made.
    const std::vector<uint8_t> bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());

    // Described as active and without a position, so an inactive emitter at x = 5 can only come
    // from the record.
    TFxEmitter* loaded = MakeEmitter("name = 'fire2', fx = 'smoke', active = true");
    TBuffer reading;
    reading.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(loaded->Deserialize(reading));
    // Loading makes the effect at once, without waiting for a draw, because its source values need
    // somewhere to go.
    ASSERT_NE(loaded->GetEffect(), nullptr);
    EXPECT_EQ(EffectEval(loaded, "gActive"), "false");
    EXPECT_FALSE(loaded->IsActive());
    EXPECT_FLOAT_EQ(loaded->GetTransform().mMatrix.m[6], 5.0f);
    EXPECT_EQ(loaded->GetEffect()->FindDataSource("wind")->Values(), (std::vector<float>{3.0f, 0.5f}));

    // A hidden emitter that never drew saves no effect and loads without one.
    TFxEmitter* idle = MakeEmitter("name = 'idle', fx = 'smoke', visible = false");
    TBuffer idleRecord;
    idle->Serialize(idleRecord);
    // The last byte tells whether an effect's data follows; 0 means that the record ends here.
    EXPECT_EQ(idleRecord.GetData()[idleRecord.GetSize() - 1], 0);
    // Writing left the position at the end, so it goes back to the start before the same buffer is
    // read.
    idleRecord.SetPosition(0);
    TFxEmitter* idleCopy = MakeEmitter("name = 'idle2', fx = 'smoke'");
    ASSERT_TRUE(idleCopy->Deserialize(idleRecord));
    EXPECT_EQ(idleCopy->GetEffect(), nullptr);
    EXPECT_FALSE(idleCopy->IsShown());

    // Short records fail with one line and no effect made.
    for (size_t cut : {size_t(10), size_t(30), size_t(100)}) {
        TFxEmitter* target = MakeEmitter("name = 'cut" + std::to_string(cut) + "', fx = 'smoke'");
        WispTest::TLogCapture log;
        // A new emitter and a new buffer for each length, so that nothing read by one attempt can
        // help the next.
        TBuffer shortRecord;
        shortRecord.Assign(bytes.data(), static_cast<int32_t>(cut));
        EXPECT_FALSE(target->Deserialize(shortRecord)) << cut;
        EXPECT_EQ(target->GetEffect(), nullptr) << cut;
        EXPECT_EQ(log.Lines().size(), 1u) << cut;
    }
}

TEST_F(FxEmitterTest, EffectAlphaFollowsFadingParentsButNotTheOtherWay)
{
    mManager->RunScriptWithParent(mGame, "MakeDialog { ImageWindow { name = 'Yard', x = 0, y = 0, show = true, "
                                         "alpha = 0.5 } }");
    TImageWindow* yard = AsImageWindow(mGame->FindByName("Yard"));
    ASSERT_NE(yard, nullptr);
    TFxEmitter* emitter = MakeEmitter("name = 'flies', fx = 'smoke', alpha = 0.5", yard);
    DrawWindow(emitter);
    // The emitter's own 0.5 times the parent's 0.5.
    EXPECT_FLOAT_EQ(emitter->GetTransform().mAlpha, 0.25f);
    yard->FadeTo(0.0f, 1.0f);
    // 25 frames of 20 ms are half of the one second fade: the parent is at 0.25, and 0.25 x 0.5 =
    // 0.125.
    for (int i = 0; i < 25; ++i)
        Frame(20);
    // The transform's alpha is worked out during the draw, so another draw is needed before it
    // shows the fade.
    DrawWindow(emitter);
    // A frame of the fade changes the product by 0.005, so the tolerance covers about four frames.
    EXPECT_NEAR(emitter->GetTransform().mAlpha, 0.125f, 0.02f);

    // A game window under the emitter does not take the emitter's alpha.
    mManager->RunScriptWithParent(emitter, "MakeDialog { GameItem { name = 'moth', x = 0, y = 0, alpha = 0.8 } }");
    TGameItem* moth = AsGameItem(emitter->FindByName("moth"));
    ASSERT_NE(moth, nullptr);
    // The item keeps its own 0.8. The emitter is not a TWindowRGBA, as the next check shows, and
    // contributes no alpha to the windows below it.
    EXPECT_FLOAT_EQ(moth->GetFinalAlpha(), 0.8f);
    EXPECT_EQ(AsWindowRGBA(emitter), nullptr);
    EXPECT_TRUE(emitter->IsKindOf(TWindow::GetClassId()));
}

class FxEmitterFlavourTest : public FxEmitterTest, public WispTest::TFlavourParam {
protected:
    // A member, so the flavour is in force once the fixture is constructed and thus before SetUp
    // builds the game.
    WispTest::TFlavourScope mFlavour{GetParam()};
};

// Runs once for each flavour; the name given in the second half must come through unchanged in
// both.
TEST_P(FxEmitterFlavourTest, AnEmitterWithoutANameIsNonameInTheSaver)
{
    TFxEmitter* bare = MakeEmitter("fx = 'smoke'");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetName(), TString(GetParam()->IsScreenSaver() ? "noname" : ""));
    TFxEmitter* named = MakeEmitter("name = 'chimney', fx = 'smoke'");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetName(), TString("chimney"));
}

INSTANTIATE_TEST_SUITE_P(Flavours, FxEmitterFlavourTest,
                         ::testing::Values(&TFlavour::Game(), &TFlavour::ScreenSaver()), WispTest::FlavourParamName);

} // namespace
