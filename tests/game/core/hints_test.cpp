// Hints and sparkles of the game controller: the close-up search over the active scene and the
// use table, the hint effect's flight on fixed steps, the sparkle timer and its choice, the
// opaque sparkle over an item's visible pixels and the wobbling move of an effect window.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tmtrandom.h"
#include "core/gui/twindowmanager.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/script/tscript.h"
#include "game/app/gamemain.h"
#include "game/core/hintsearch.h"
#include "game/core/tgame.h"
#include "game/core/thintanimation.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tispywindow.h"
#include "game/tools/tdebugwindow.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// Replaces every "$" of text by tag, so that each case's windows have names of their own.
std::string Tagged(std::string text, const std::string& tag)
{
    // The search goes on behind the inserted tag, so a tag with a "$" in it could not make the
    // loop endless. With the tag "12", "scene$" becomes "scene12".
    for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + tag.size()))
        text.replace(at, 1, tag);
    return text;
}

class HintsTest : public WispTest::TGameDrawTest {
protected:
    void SetUp() override
    {
        WispTest::TGameDrawTest::SetUp();
        // The types have to be known before a description names them, and the MakeGame call below
        // already asks for a DebugWindow.
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem", "FxEmitter", "ISpyWindow", "DebugWindow"});
        // One assignment is enough of a script here: the tests ask where an effect is and whether
        // it runs, not what it draws.
        for (const char* effect : {"fx/wisp.lua", "fx/inventory.lua", "fx/hint/hint.lua", "fx/sparkle.lua",
                                   "fx/sparkling_op.lua"})
            WriteAsset(effect, "n = 0");
        mGame = MakeGame(", DebugWindow { name = 'debug' }");
        ASSERT_NE(mGame, nullptr);
    }
    void TearDown() override
    {
        // The base goes first, so that whatever it still destroys of the game finds the singletons
        // in place.
        WispTest::TGameDrawTest::TearDown();
        ShutdownGameSingletons();
    }

    // Makes the windows of the description under the game window.
    void Build(const std::string& windows)
    {
        // The text lands between MakeDialog's braces, so one call can make several windows, parted
        // by commas.
        mManager->RunScriptWithParent(mGame, ("MakeDialog { " + windows + " }").c_str());
    }
    // Frames of 20 ms until the game clock has run seconds.
    void Run(float seconds)
    {
        // Rounded, not cut off, because the float quotient may come out a hair below the whole
        // number and lose a frame; 29.9 s gives 1495 frames.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.02f)); ++i)
            Frame();
    }
    // Looks the item up anew on each call and gives null when there is none, so tests can use it
    // after an item was destroyed or rebuilt.
    TGameItem* Item(const std::string& name) { return AsGameItem(mGame->FindByName(name.c_str())); }

    // Not owned: the window manager destroys the window, and a test that starts another game has
    // to set this again.
    TGame* mGame = nullptr;
};

TEST(HintEnlargeNameTest, TheNameLiesBetweenTheFirstTwoQuotesAfterTheCall)
{
    struct TCase {
        const char* mText;
        const char* mName; // null: no close-up
    };
    // Blanks may stand before the parenthesis, but the parenthesis is required and the case of the
    // letters counts. In the last row the quotes of f('a') come before the call and are passed
    // over, as is the unquoted x, which leaves "second".
    const TCase cases[] = {
        {"Show_Enlarge('well')", "well"},
        {"x = 1 Show_Enlarge ( \"cellar\" ) y = 2", "cellar"},
        // Either kind of quote closes the name.
        {"Show_Enlarge('mixed\")", "mixed"},
        {"Show_Enlarge('')", ""},
        {"Show_Enlarge(name)", nullptr},
        {"Show_Enlarge('open", nullptr},
        {"show_enlarge('lower')", nullptr},
        {"Show_Enlarge 'noparen'", nullptr},
        {"f('a') Show_Enlarge(x, 'second')", "second"},
    };
    for (const TCase& c : cases) {
        // A view owns no characters and is good only as long as the text it points into; the texts
        // here are literals, which last for the whole run.
        std::string_view name;
        const bool found = FindEnlargeName(c.mText, name);
        EXPECT_EQ(found, c.mName != nullptr) << c.mText;
        // The result and the name are separate answers: Show_Enlarge('') is found with an empty
        // name. The null check keeps a wrongly found row from comparing the view with a null
        // pointer.
        if (found && c.mName != nullptr) {
            EXPECT_EQ(name, c.mName) << c.mText;
        }
    }
}

// Each case builds a scene with its close-ups, marks use keys as available, sets the two Lua
// globals the search reads and then asks for the trigger to hint. The debug window's last line
// tells which item made the close-up worth opening.
TEST_F(HintsTest, TheSearchFindsTheTriggerWhoseCloseUpHasSomethingToDoNow)
{
    struct TCase {
        const char* mWhat;
        // Under the scene "scene$", then beside it under the game window.
        const char* mScene;
        const char* mCloseUps;
        // The use table's entries and the use keys made available.
        const char* mUseTable;
        // Keys as they stand in the use table, with the scene's prefix where the entry has one; a
        // key left out here makes its use unavailable.
        std::vector<const char*> mAvailable;
        // Empty when no close-up is worth a hint.
        const char* mTrigger;
        // Read only when a trigger is expected, for the line in the debug window.
        const char* mItem;
    };
    // A door trigger that opens the close-up c$.
    const char* kDoor = "GameItem { name = 'it_door$', w = 9, h = 9, state = 0x101, OnClick = \"Show_Enlarge('c$')\" }";
    // Its item can be taken at once, so the cases built on it turn on the trigger alone.
    const char* kReadyKey = "Window { name = 'c$', GameItem { name = 'key$', x = 1, y = 1, w = 4, h = 4, state = 1 } }";
    // In state, 0x100 makes an item a trigger and 1 makes it available: 0x101 is an available
    // trigger, 0x100 an unavailable one. A use's target is usable with 2 and not with 0. In the
    // row with both texts OnLocate wins: its close-up is empty, and the one named by OnClick is
    // not tried although it holds an item.
    const TCase cases[] = {
        {"a trigger without it_", "GameItem { name = 'door$', w = 9, h = 9, state = 0x101, OnClick = \"Show_Enlarge('c$')\" }",
         kReadyKey, "", {}, "", ""},
        {"a trigger with it_", kDoor,
         kReadyKey, "", {}, "it_door$", "key$"},
        {"an unavailable trigger", "GameItem { name = 'it_door$', w = 9, h = 9, state = 0x100, OnClick = \"Show_Enlarge('c$')\" }",
         kReadyKey, "", {}, "", ""},
        {"an invisible full-screen area", "GameItem { name = 'area$', w = 1024, h = 768, OnClick = \"Show_Enlarge('c$')\" }",
         kReadyKey, "", {}, "area$", "key$"},
        {"a disabled full-screen area", "GameItem { name = 'area$', w = 1024, h = 768, state = 0x800, OnClick = \"Show_Enlarge('c$')\" }",
         kReadyKey, "", {}, "", ""},
        {"OnLocate before OnClick",
         "GameItem { name = 'it_both$', w = 9, h = 9, state = 0x101, OnClick = \"Show_Enlarge('c$')\", "
         "OnLocate = \"Show_Enlarge('empty$')\" }",
         "Window { name = 'empty$' }, Window { name = 'c$', GameItem { name = 'key$', w = 4, h = 4, state = 1 } }", "", {},
         "", ""},
        {"links inside an item before its own",
         "GameItem { name = 'it_outer$', w = 90, h = 90, state = 0x101, OnClick = \"Show_Enlarge('c$')\", "
         "  GameItem { name = 'it_inner$', w = 9, h = 9, state = 0x101, OnClick = \"Show_Enlarge('c$')\" } }",
         kReadyKey, "", {}, "it_inner$", "key$"},
        {"a missing close-up is passed over",
         "GameItem { name = 'it_lost$', w = 9, h = 9, state = 0x101, OnClick = \"Show_Enlarge('nowhere$')\" }, "
         "GameItem { name = 'it_door$', w = 9, h = 9, state = 0x101, OnClick = \"Show_Enlarge('c$')\" }",
         kReadyKey, "", {}, "it_door$", "key$"},
        {"a trigger lying in the close-up is no item to take",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'lever$', w = 4, h = 4, state = 0x101 } }", "", {}, "", ""},
        {"an item named _removed",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'key$_removed', w = 4, h = 4, state = 1 } }", "", {}, "", ""},
        // Class 1: the used item's target is usable and full.
        {"a use that can be done now",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'oil$', w = 4, h = 4, state = 0x100 } }, "
         "GameItem { name = 'lamp$', w = 4, h = 4, state = 2 }",
         "{ 'oil$', 'lamp$' }", {"oil$"}, "it_door$", "oil$"},
        // Class 2: used somewhere, not now.
        {"a use whose target is not usable",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'oil$', w = 4, h = 4, state = 1 } }, "
         "GameItem { name = 'lamp$', w = 4, h = 4, state = 0 }",
         "{ 'oil$', 'lamp$' }", {"oil$"}, "", ""},
        {"a use no longer available",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'oil$', w = 4, h = 4, state = 0x100 } }, "
         "GameItem { name = 'lamp$', w = 4, h = 4, state = 2 }",
         "{ 'oil$', 'lamp$' }", {}, "", ""},
        {"a use of another scene",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'oil$', w = 4, h = 4, state = 0x100 } }, "
         "GameItem { name = 'lamp$', w = 4, h = 4, state = 2 }",
         "{ 'elsewhere:oil$', 'lamp$' }", {"elsewhere:oil$"}, "", ""},
        {"a use of this scene",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'oil$', w = 4, h = 4, state = 0x100 } }, "
         "GameItem { name = 'lamp$', w = 4, h = 4, state = 2 }",
         "{ 'scene$:oil$', 'x:lamp$' }", {"scene$:oil$"}, "it_door$", "oil$"},
        // The target's item part names its scope: the lamp in the close-up, not the one nearer.
        {"a target named with its scope",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'oil$', w = 4, h = 4, state = 0x100 }, "
         "GameItem { name = 'lamp$', w = 4, h = 4, state = 2 } }, GameItem { name = 'lamp$', w = 4, h = 4, state = 0 }",
         "{ 'oil$', 'x:c$:lamp$' }", {"oil$"}, "it_door$", "oil$"},
        // A countable used item counts only once all its pieces are in.
        {"a countable at 2 of 3",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'coin$', w = 4, h = 4, state = 0x100, count = 2, maxcount = 3 } }, "
         "GameItem { name = 'chest$', w = 4, h = 4, state = 2 }",
         "{ 'coin$', 'chest$' }", {"coin$"}, "", ""},
        {"a countable at 3 of 3",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'coin$', w = 4, h = 4, state = 0x100, count = 3, maxcount = 3 } }, "
         "GameItem { name = 'chest$', w = 4, h = 4, state = 2 }",
         "{ 'coin$', 'chest$' }", {"coin$"}, "it_door$", "coin$"},
        // Class 4: the target of a use without an item, hinted while available.
        {"the target of a use without an item",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'lever$', w = 4, h = 4, state = 0x101 } }", "{ 'none', 'lever$' }",
         {"none"}, "it_door$", "lever$"},
        {"an unavailable target of a use without an item",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'lever$', w = 4, h = 4, state = 0x100 } }", "{ 'none', 'lever$' }",
         {"none"}, "", ""},
        // A use with the target "none" asks for the item itself to be available.
        {"a use on nothing by an available item",
         kDoor,
         "Window { name = 'c$', GameItem { name = 'stone$', w = 4, h = 4, state = 0x101 } }", "{ 'stone$', 'none' }",
         {"stone$"}, "it_door$", "stone$"},
    };
    int index = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // Windows of earlier cases stay under the same game window, so names must differ from case
        // to case: in the second case "it_door$" becomes "it_door2".
        const std::string tag = std::to_string(++index);
        Build(Tagged(std::string("Window { name = 'scene$', ") + c.mScene + " }, " + c.mCloseUps, tag));
        for (const char* key : c.mAvailable)
            mGame->AddActionAvailable(Tagged(key, tag).c_str(), true);
        // Both globals have to be set before the search, which begins at the window named by
        // ActiveGameScene.
        ASSERT_EQ(Eval(Tagged(std::string("UseTable = { ") + c.mUseTable + " } ActiveGameScene = 'scene$'", tag)), "");
        // A marker: when the search finds nothing it must write nothing, and this line is then
        // still the last one.
        TDebugWindow::GetInstance()->AppendLine("before");
        EXPECT_EQ(Eval("return GetEnlargeToHint()"), Tagged(c.mTrigger, tag));
        const std::string line = *c.mTrigger != 0 ? Tagged(std::string("Enlarge item: '") + c.mItem + "'. Trigger: '" +
                                                               c.mTrigger + "'",
                                                           tag)
                                                  : "before";
        EXPECT_STREQ(TDebugWindow::GetInstance()->GetTraceLines().back().CStr(), line.c_str());
    }
}

TEST_F(HintsTest, TheSearchKeepsEqualNeighbouringLinksOnceAndNeedsAnActiveScene)
{
    EXPECT_EQ(Eval("ActiveGameScene = nil return GetEnlargeToHint()"), "");
    Build("Window { name = 'scene', "
          "  GameItem { name = 'it_a', w = 90, h = 90, state = 0x101, OnClick = \"Show_Enlarge('c')\", "
          "    GameItem { name = 'it_a', w = 9, h = 9, state = 0x101, OnLocate = \"Show_Enlarge('c')\" } }, "
          "  GameItem { name = 'it_b', w = 9, h = 9, state = 0x101, OnClick = \"Show_Enlarge('c')\" } }, "
          "Window { name = 'c' }");
    // A use table that is no table must not stop the search. The answer is empty because the
    // close-up holds nothing, but the links gathered on the way can still be read afterwards.
    ASSERT_EQ(Eval("UseTable = 7 ActiveGameScene = 'scene' return GetEnlargeToHint()"), "");
    std::vector<std::string> links;
    // An item's inner links come before its own, so the two equal links of it_a are neighbours in
    // the list, which is what lets them be merged.
    for (const auto& [trigger, enlarge] : mGame->GetEnlargesToHint())
        links.push_back(std::string(trigger.CStr()) + ">" + enlarge.CStr());
    // The child list starts with the window made last; the two links of it_a are one.
    EXPECT_EQ(links, (std::vector<std::string>{"it_b>c", "it_a>c"}));
}

// The hint effect on fixed steps of 10 ms, with a generator of its own.
class HintEffectTest : public HintsTest {
protected:
    // Steps until the state changes (at most 5 s); the time it took.
    float StepUntilChange(THintAnimation& hint)
    {
        const THintAnimation::TState state = hint.GetState();
        float time = 0.0f;
        // The limit turns an effect that hangs in one state into a result of about 5 s, which
        // fails the caller's check instead of looping for ever. The time is exact to one step of
        // 0.01 s, hence the tolerances of 0.015.
        while (hint.GetState() == state && time < 5.0f) {
            hint.Update(0.01f);
            time += 0.01f;
        }
        return time;
    }
};

TEST_F(HintEffectTest, AFarFlightCirclesLongerByTheTimeSavedAndLeavesTowardsTheRim)
{
    MtRandom random;
    random.Seed(7);
    // Copied after seeding and before the effect draws anything, so the twin yields the same
    // numbers and the angle can be worked out below.
    MtRandom expected = random;
    THintAnimation hint(&random);
    hint.Move(0.0f, 0.0f, 600.0f, 0.0f);
    EXPECT_EQ(hint.GetState(), THintAnimation::kFlyingIn);
    ASSERT_NE(hint.GetSprite(), nullptr);
    EXPECT_FLOAT_EQ(hint.GetPosition().x, 0.0f);

    // 600 px away, the flight comes within 80 px at p = 1 - 80/600 (0.65 s), 0.1 s early.
    const float flyIn = StepUntilChange(hint);
    EXPECT_NEAR(flyIn, 0.65f, 0.015f);
    EXPECT_EQ(hint.GetState(), THintAnimation::kCircling);
    const float circling = StepUntilChange(hint);
    // Circling lasts 1.5 s plus the 0.1 s saved on the way in. The flight away thus begins at 0.65
    // + 1.6 = 2.25 s, the same moment as after a full flight of 0.75 s.
    EXPECT_NEAR(circling, 1.6f, 0.015f);
    ASSERT_EQ(hint.GetState(), THintAnimation::kFlyingAway);

    // A full turn times the twin's first number. This holds as long as the angle is the first
    // thing the effect draws from its generator.
    const float angle = 6.2831855f * MtRandomFloat(expected);
    const TVec2 away = hint.GetAwayPoint();
    // The point lies on a circle of 690 px about (512, 384), the middle of a 1024 x 768 screen. A
    // corner is 640 px from the middle, so the effect ends outside the screen at any angle.
    EXPECT_NEAR(away.x, 512.0f + 690.0f * std::cos(angle), 0.01f);
    EXPECT_NEAR(away.y, 384.0f + 690.0f * std::sin(angle), 0.01f);
    EXPECT_NEAR(std::hypot(away.x - 512.0f, away.y - 384.0f), 690.0f, 0.01f);

    const float flyAway = StepUntilChange(hint);
    EXPECT_NEAR(flyAway, 0.75f, 0.015f);
    EXPECT_EQ(hint.GetState(), THintAnimation::kIdle);
    // An idle effect keeps its last position, the end of the flight away.
    EXPECT_NEAR(hint.GetPosition().x, away.x, 0.01f);
    EXPECT_NEAR(hint.GetPosition().y, away.y, 0.01f);
}

TEST_F(HintEffectTest, NearTargetsCircleAtOnceAndTheFullFlightTakesItsTimes)
{
    MtRandom random;
    random.Seed(1);
    THintAnimation near(&random);
    near.Move(100.0f, 100.0f, 150.0f, 100.0f);
    near.Update(0.01f);
    // 50 px is already within the 80 px at which the flight in ends, so the first step changes the
    // state.
    EXPECT_EQ(near.GetState(), THintAnimation::kCircling) << "50 px apart";
    // The circling keeps its distance to the target as it turns.
    const TVec2 first = near.GetPosition();
    near.Update(0.05f);
    const TVec2 second = near.GetPosition();
    EXPECT_NEAR(std::hypot(first.x - 150.0f, first.y - 100.0f), std::hypot(second.x - 150.0f, second.y - 100.0f), 0.01f);
    // An effect standing still would keep its distance as well, so the turning has to be shown
    // separately.
    EXPECT_GT(std::hypot(first.x - second.x, first.y - second.y), 1.0f);

    // In steps of 0.25 s the flight reaches the target exactly at 0.75 s.
    THintAnimation far(&random);
    // After two steps 1000 x (1 - 0.5 / 0.75) = 333 px are left, too far to circle; the 80 px mark
    // is passed between steps, and the third finds the effect at the target with no time saved.
    far.Move(0.0f, 0.0f, 1000.0f, 0.0f);
    // The changes fall at 0.75 s, at 0.75 + 1.5 = 2.25 s and at 2.25 + 0.75 = 3 s, which are steps
    // 3, 9 and 12.
    const THintAnimation::TState expected[] = {THintAnimation::kFlyingIn, THintAnimation::kFlyingIn,
                                               THintAnimation::kCircling, THintAnimation::kCircling,
                                               THintAnimation::kCircling, THintAnimation::kCircling,
                                               THintAnimation::kCircling, THintAnimation::kCircling,
                                               THintAnimation::kFlyingAway, THintAnimation::kFlyingAway,
                                               THintAnimation::kFlyingAway, THintAnimation::kIdle};
    for (int step = 0; step < 12; ++step) {
        far.Update(0.25f);
        EXPECT_EQ(far.GetState(), expected[step]) << "after " << (step + 1) * 0.25 << " s";
    }
    // A move restarts the flight whatever the state; a stop ends it at once.
    far.Move(0.0f, 0.0f, 1000.0f, 0.0f);
    EXPECT_EQ(far.GetState(), THintAnimation::kFlyingIn);
    far.Stop();
    EXPECT_EQ(far.GetState(), THintAnimation::kIdle);
    far.Update(0.25f);
    EXPECT_EQ(far.GetState(), THintAnimation::kIdle);
}

TEST_F(HintEffectTest, TheLuaFunctionsClampTheCountAndMoveByIndex)
{
    struct TCase {
        const char* mChunk;
        size_t mCount;
        std::vector<THintAnimation::TState> mStates;
    };
    const THintAnimation::TState idle = THintAnimation::kIdle;
    const THintAnimation::TState flying = THintAnimation::kFlyingIn;
    // The rows build on one another and must keep their order. The count is held between 1 and 8.
    // Indices start at 0, so with three effects Hint_MoveFx(3, ...) is ignored and index 2 flies.
    // MoveHintFx and HideHintFx touch effect 0 alone, which leaves effect 2 flying until the last
    // row cuts the list to two.
    const TCase cases[] = {
        {"", 1, {idle}},
        {"Hint_SetFxCount(0)", 1, {idle}},
        {"Hint_SetFxCount(20)", 8, {idle, idle, idle, idle, idle, idle, idle, idle}},
        {"Hint_SetFxCount(3)", 3, {idle, idle, idle}},
        {"Hint_MoveFx(3, 0, 0, 500, 500) Hint_MoveFx(2, 0, 0, 500, 500)", 3, {idle, idle, flying}},
        {"MoveHintFx(0, 0, 500, 500)", 3, {flying, idle, flying}},
        {"HideHintFx()", 3, {idle, idle, flying}},
        {"Hint_SetFxCount(2)", 2, {idle, idle}},
    };
    for (const TCase& c : cases) {
        ASSERT_EQ(Eval(c.mChunk), "") << c.mChunk;
        ASSERT_EQ(mGame->GetHintFx().size(), c.mCount) << c.mChunk;
        for (size_t i = 0; i < c.mCount; ++i)
            EXPECT_EQ(mGame->GetHintFx()[i]->GetState(), c.mStates[i]) << c.mChunk << " effect " << i;
    }
    // The debug window draws the inventory trail, then the hint effects that have a sprite.
    const std::vector<TSprite*> sprites = mGame->GetEffectSprites();
    // Effect 0 keeps the sprite from its move although it was hidden since, while effect 1 has not
    // moved and has none: one trail and one hint make two.
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0], mGame->GetInventoryFx().get());
    EXPECT_EQ(sprites[1], mGame->GetHintFx()[0]->GetSprite());
    // The game's suspension reaches every effect.
    mGame->SetAnimationSuspended(true);
    // This effect has no sprite, so it must remember the suspension itself.
    EXPECT_TRUE(mGame->GetHintFx()[1]->IsSuspended());
    EXPECT_TRUE(mGame->GetInventoryFx()->IsSuspended());
    mGame->SetAnimationSuspended(false);
    EXPECT_FALSE(mGame->GetHintFx()[0]->GetSprite()->IsSuspended());
}

TEST_F(HintEffectTest, TheGameFrameFliesTheHintOnTheGameClock)
{
    ASSERT_EQ(Eval("MoveHintFx(0, 0, 600, 0)"), "");
    // A flight of 600 px starts to circle at 0.65 s, so at 0.6 s it is still on its way in.
    Run(0.6f);
    EXPECT_EQ(mGame->GetHintFx()[0]->GetState(), THintAnimation::kFlyingIn);
    ASSERT_EQ(Eval("SetGamePause(true)"), "");
    // Longer than the 3 s a whole flight takes; an effect running on any clock but the game's
    // would be idle by now.
    Run(5.0f);
    EXPECT_EQ(mGame->GetHintFx()[0]->GetState(), THintAnimation::kFlyingIn) << "paused with the game";
    ASSERT_EQ(Eval("SetGamePause(false)"), "");
    Run(3.0f);
    EXPECT_EQ(mGame->GetHintFx()[0]->GetState(), THintAnimation::kIdle);
}

// The flight away leaves by a way its trail keeps clear of the items shown: three bars about the
// target (512, 384) leave it one side open, and the flight leaves by that side whatever direction
// it drew first. Hidden items and pictureless areas stand in no way.
TEST_F(HintEffectTest, TheFlightAwayLeavesWithoutCrossingAnItemShown)
{
    // The bars need a picture, since areas without one do not stand in the way.
    WriteImage("images/bar.png", 8, 8, std::vector<uint32_t>(64, 0xFF808080u));
    struct TCase {
        const char* mOpen;
        TRect mBars[3];
    };
    // Each rectangle is left, top, right, bottom. In the first row the bars lie above (y 150 to
    // 200), to the right (x 700 to 750) and below (y 570 to 620) the target, so the left side is
    // the way out.
    const TCase cases[] = {
        {"left", {{262, 150, 762, 200}, {700, 150, 750, 620}, {262, 570, 762, 620}}},
        {"right", {{262, 150, 762, 200}, {274, 150, 324, 620}, {262, 570, 762, 620}}},
        {"below", {{274, 150, 324, 600}, {262, 150, 762, 200}, {700, 150, 750, 600}}},
        {"above", {{274, 170, 324, 620}, {262, 570, 762, 620}, {700, 170, 750, 620}}},
    };
    THintAnimation& hint = *mGame->GetHintFx().front();
    int round = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mOpen);
        std::string bars;
        for (int i = 0; i < 3; ++i) {
            const TRect& r = c.mBars[i];
            bars += "GameItem { name = 'bar" + std::to_string(round) + "_" + std::to_string(i) +
                "', x = " + std::to_string(r.left) + ", y = " + std::to_string(r.top) +
                ", w = " + std::to_string(r.GetWidth()) + ", h = " + std::to_string(r.GetHeight()) +
                ", image = 'images/bar.png' }, ";
        }
        // Over the open side: a hidden item and an area without a picture.
        bars += "GameItem { name = 'hidden" + std::to_string(round) +
            "', x = 0, y = 0, w = 1024, h = 140, image = 'images/bar.png', state = 0x4 }, "
            "GameItem { name = 'area" + std::to_string(round) + "', x = 0, y = 630, w = 1024, h = 138 }, "
            "GameItem { name = 'side" + std::to_string(round) + "', x = 0, y = 0, w = 240, h = 768 }";
        Build(bars);
        // Each flight draws a new direction, so repeating it tries more than one draw against the
        // same bars.
        for (int repeat = 0; repeat < 3; ++repeat) {
            // The start is 54 px from the target, within 80, so the effect circles at once and the
            // flight in does not have to cross the bars.
            ASSERT_EQ(Eval("MoveHintFx(512, 330, 512, 384)"), "");
            int frames = 0;
            // 300 frames are 6 s, twice what a whole flight takes; the limit matters only if the
            // effect hangs, and the check after the loop then reports it.
            while (hint.GetState() != THintAnimation::kIdle && frames++ < 300) {
                Frame();
                if (hint.GetState() != THintAnimation::kFlyingAway)
                    continue;
                const TVec2 at = hint.GetPosition();
                for (const TRect& r : c.mBars) {
                    // The trail needs 12 px of room about each bar. Around the bar from (262, 150)
                    // to (762, 200) the effect must keep out of x 250 to 774 and y 138 to 212.
                    EXPECT_FALSE(at.x > r.left - 12 && at.x < r.right + 12 && at.y > r.top - 12 && at.y < r.bottom + 12)
                        << "the trail crosses the bar at " << at.x << ", " << at.y;
                }
            }
            EXPECT_EQ(hint.GetState(), THintAnimation::kIdle);
        }
        // Hidden items do not block the flight, so hiding this round's bars clears the field for
        // the next; the number in the names keeps the rounds apart.
        for (int i = 0; i < 3; ++i)
            Item("bar" + std::to_string(round) + "_" + std::to_string(i))->ModifyFlags(TWindow::kFlagVisible, false);
        ++round;
    }
}

TEST_F(HintsTest, SparklesComeAfter30SecondsThenEvery10OrLaterWhenPostponed)
{
    Build("Window { name = 'scene', w = 1024, h = 768, GameItem { name = 'glint', w = 9, h = 9, state = 1 } }");
    ASSERT_EQ(Eval("ActiveGameScene = 'scene'"), "");
    TGameItem* glint = Item("glint");
    ASSERT_NE(glint, nullptr);
    // The two runs end at 29.9 s and 30.1 s, five frames on either side of the 30, so the sums of
    // the frame times cannot tip the result.
    Run(29.9f);
    EXPECT_EQ(mGame->GetSparklingItem(), nullptr);
    Run(0.2f);
    EXPECT_EQ(mGame->GetSparklingItem(), glint);
    EXPECT_TRUE(glint->HasSparkleRequest());
    // The item takes the request when it draws: the shared effect goes to its place.
    DrawFrame();
    EXPECT_FALSE(glint->HasSparkleRequest());
    // Serves as a getter for the one effect that the items share.
    ASSERT_NE(mGame->CreateItemSparkleFx(), nullptr);
    // m[6] is the effect's x: the middle of an item 9 px wide at x 0, halved in whole pixels.
    EXPECT_FLOAT_EQ(mGame->CreateItemSparkleFx()->GetTransform().mMatrix.m[6], 4.0f);
    EXPECT_NE(glint->GetLastSparkleMs(), 0u);

    // The clock stood at 30.1 s, so this run ends at 39.9 and the next passes 40: the 10 s count
    // from when the sparkle was due, not from the draw.
    Run(9.8f);
    EXPECT_FALSE(glint->HasSparkleRequest());
    Run(0.2f);
    EXPECT_TRUE(glint->HasSparkleRequest()) << "10 s after the first";
    DrawFrame();

    ASSERT_EQ(Eval("UpdateSparklesDelay()"), "");
    // The call came at 40.1 s and 15 s more make 55.1; this run ends at 54.9 and the next at 55.2.
    // The new delay replaces the 10 s that were running.
    Run(14.8f);
    EXPECT_FALSE(glint->HasSparkleRequest());
    Run(0.3f);
    EXPECT_TRUE(glint->HasSparkleRequest()) << "15 s after UpdateSparklesDelay";

    // A script that wants no sparkles drops the request at the draw.
    ASSERT_EQ(Eval("areSparklesNeeded = 0"), "");
    // A dropped request must not count as a sparkle, or the item would lose its turn to the
    // others.
    const uint32_t last = glint->GetLastSparkleMs();
    DrawFrame();
    EXPECT_FALSE(glint->HasSparkleRequest());
    EXPECT_EQ(glint->GetLastSparkleMs(), last);
}

TEST_F(HintsTest, ANewGameWindowTakesTheSparkleCountdownOver)
{
    Run(20.0f);
    mManager->SafeDestroyWindow(mGame);
    // The frame lets the manager carry out the queued destruction before another game is made.
    Frame();
    mGame = MakeGame();
    ASSERT_NE(mGame, nullptr);
    Build("Window { name = 'scene', w = 1024, h = 768, GameItem { name = 'glint', w = 9, h = 9, state = 1 } }");
    ASSERT_EQ(Eval("ActiveGameScene = 'scene'"), "");
    // 20 s under the first window and 9.8 under the second make about 29.8, and the 0.3 s below
    // pass the 30. A countdown started anew would still have some 20 s to go.
    Run(9.8f);
    EXPECT_EQ(mGame->GetSparklingItem(), nullptr);
    Run(0.3f);
    EXPECT_EQ(mGame->GetSparklingItem(), Item("glint")) << "30 s after the run began, whatever window counted";
}

TEST_F(HintsTest, TheSparkleChoiceTakesClickableItemsThatSparkledLongestAgo)
{
    struct TCase {
        const char* mWhat;
        const char* mItems;
        const char* mChosen; // "" for none
    };
    // None of these items has sparkled, so their times are equal and the order of the visit
    // decides. Where nothing rules it out, b$ is made first, visited last and chosen; in the
    // second row the child is visited before its parent, so p$ is chosen.
    const TCase cases[] = {
        // The first child of the list is the one made last: equal times go to the item visited later.
        {"equal times", "GameItem { name = 'b$', state = 1 }, GameItem { name = 'a$', state = 1 }", "b$"},
        {"children first", "GameItem { name = 'p$', state = 1, GameItem { name = 'kid$', state = 1 } }", "p$"},
        {"an item fading", "GameItem { name = 'b$', state = 1, alpha = 0.5 }, GameItem { name = 'a$', state = 1 }", "a$"},
        {"not available", "GameItem { name = 'b$', state = 0x100 }", ""},
        {"itDontSparkle", "GameItem { name = 'b$', state = 0x200001 }", ""},
        {"itIspyEffect", "GameItem { name = 'b$', state = 0x8001 }", ""},
        {"an arrow cursor", "GameItem { name = 'b$', state = 1, OnSetCursor = 'CurArrow()' }", ""},
        {"a hand cursor", "GameItem { name = 'b$', state = 1, OnSetCursor = 'CurHand()' }", "b$"},
        {"a mirror cursor", "GameItem { name = 'b$', state = 1, OnSetCursor = 'CurMirror()' }", "b$"},
        {"a hidden-object item", "ISpyWindow { name = 'spy$', GameItem { name = 'b$', state = 1 } }", ""},
        {"a hidden-object item with itSparkle", "ISpyWindow { name = 'spy$', GameItem { name = 'b$', state = 0x80001 } }",
         "b$"},
        {"a hidden-object trigger with a click text",
         "ISpyWindow { name = 'spy$', GameItem { name = 'b$', state = 0x101, OnClick = 'x = 1' } }", "b$"},
        {"an inactive window", "Window { name = 'w$', GameItem { name = 'b$', state = 1 } }", ""},
    };
    int index = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mWhat);
        const std::string tag = std::to_string(++index);
        Build(Tagged(std::string("Window { name = 'root$', ") + c.mItems + " }", tag));
        TWindow* root = mGame->FindByName(Tagged("root$", tag).c_str());
        ASSERT_NE(root, nullptr);
        // The fade is tied to the wording of the case's title: whoever renames that row has to
        // change the text here too.
        if (TGameItem* faded = Item(Tagged("b$", tag)); faded != nullptr && std::string(c.mWhat) == "an item fading")
            faded->SetAlpha(0.5f);
        // A hidden-object window stays hidden until its scene shows it.
        if (TWindow* spy = mGame->FindByName(Tagged("spy$", tag).c_str()))
            spy->SetFlags(spy->GetFlags() | TWindow::kFlagVisible);
        // The item inside keeps its own flags; the search has to leave it out because of the
        // window around it.
        if (TWindow* inactive = mGame->FindByName(Tagged("w$", tag).c_str()))
            inactive->SetFlags(inactive->GetFlags() & ~TWindow::kFlagVisible);
        // Searching from the case's own root keeps the items left over from earlier cases out of
        // the choice.
        TGameItem* chosen = TGame::FindSparkleItem(root);
        EXPECT_STREQ(chosen != nullptr ? chosen->GetName().CStr() : "", Tagged(c.mChosen, tag).c_str());
    }
}

TEST_F(HintsTest, TheItemThatSparkledLongestAgoIsChosenNext)
{
    Build("Window { name = 'scene', w = 1024, h = 768, GameItem { name = 'one', w = 9, h = 9, state = 1 }, "
          "GameItem { name = 'two', x = 20, w = 9, h = 9, state = 1 } }");
    ASSERT_EQ(Eval("ActiveGameScene = 'scene'"), "");
    std::vector<std::string> chosen;
    Run(30.1f);
    // The draw belongs to every round, for it is the draw that notes the time of the sparkle;
    // without it the same item would stay the one that waited longest. The 10 s then bring the
    // next choice.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(mGame->GetSparklingItem(), nullptr);
        chosen.push_back(mGame->GetSparklingItem()->GetName().CStr());
        DrawFrame();
        Run(10.0f);
    }
    EXPECT_EQ(chosen, (std::vector<std::string>{"one", "two", "one", "two"}));
}

// An 8 x 8 image, transparent but for one texel at (5, 3).
class OpaqueSparkleTest : public HintsTest {
protected:
    void SetUp() override
    {
        HintsTest::SetUp();
        std::vector<uint32_t> dot(64, 0x00000000u);
        // Row 3 of 8 texels each, column 5: index 29.
        dot[3 * 8 + 5] = 0xFFFFFFFFu;
        WriteImage("images/dot.png", 8, 8, dot);
        // Nearly opaque: one channel below 11 keeps every texel out.
        WriteImage("images/dim.png", 8, 8, std::vector<uint32_t>(64, 0xFF0A0A0Au));
        // The same picture on three sizes: "dot" fits it exactly, "large" reaches beyond it, and
        // "small" covers columns and rows 0 to 3 and so misses the texel in column 5.
        Build("GameItem { name = 'dot', x = 100, y = 50, w = 8, h = 8, image = 'images/dot.png' }, "
              "GameItem { name = 'large', x = 300, y = 50, w = 40, h = 40, image = 'images/dot.png' }, "
              "GameItem { name = 'small', x = 500, y = 50, w = 4, h = 4, image = 'images/dot.png' }, "
              "GameItem { name = 'dim', x = 600, y = 50, w = 8, h = 8, image = 'images/dim.png' }");
        for (const char* name : {"dot", "large", "small", "dim"}) {
            ASSERT_NE(Item(name), nullptr) << name;
            Item(name)->LoadImage();
            // The description's size wins over the image's.
        }
        Item("large")->SetSize(40, 40);
        Item("small")->SetSize(4, 4);
    }
    // The effect exists only once a sparkle has been asked for, so a test must have called
    // AnimateFxOpaque with success before it uses this.
    TVec2 EffectPosition() const
    {
        const TMat3& matrix = mGame->GetOpaqueFx()->GetTransform().mMatrix;
        return TVec2(matrix.m[6], matrix.m[7]);
    }
    // Reads the flag from the effect's own Lua script, not the game's. tostring turns it into text
    // in the helper global r, so a flag that is not set would read "nil" instead of failing.
    std::string EffectActive() const
    {
        TScript& script = mGame->GetOpaqueFx()->GetParticleSystem().GetScript();
        script.DoLuaString("r = tostring(gActive)");
        return script.GetGlobalString("r").CStr();
    }
};

TEST_F(OpaqueSparkleTest, TheSparkleHitsTheOnlyOpaqueTexelEveryFrameUntilItsTimeIsOver)
{
    for (const char* name : {"dot", "large"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Eval(std::string("AnimateFxOpaque('") + name + "', 0.5)"), "");
        ASSERT_EQ(mGame->GetOpaqueFxItem(), Item(name));
        EXPECT_EQ(EffectActive(), "true");
        const TRect rect = Item(name)->GetGlobalRect();
        // 20 frames are 0.4 s, inside the 0.5 s asked for. With a single opaque texel, each draw
        // must end at (5, 3) from the item's corner; "large" has the same offset, so the picture
        // is not stretched to the item.
        for (int frame = 0; frame < 20 && mGame->GetOpaqueFxItem() != nullptr; ++frame) {
            Frame();
            EXPECT_FLOAT_EQ(EffectPosition().x, static_cast<float>(rect.left + 5)) << frame;
            EXPECT_FLOAT_EQ(EffectPosition().y, static_cast<float>(rect.top + 3)) << frame;
        }
        // 0.4 + 0.2 = 0.6 s, past the 0.5 s, so the effect must have let go of the item and
        // switched itself off.
        Run(0.2f);
        EXPECT_EQ(mGame->GetOpaqueFxItem(), nullptr);
        EXPECT_EQ(EffectActive(), "false");
    }
    // The inventory trail and the opaque sparkle; no hint effect has moved in this test, so none
    // adds a sprite. The sparkle is last in the list.
    ASSERT_EQ(mGame->GetEffectSprites().size(), 2u);
    EXPECT_EQ(mGame->GetEffectSprites().back(), mGame->GetOpaqueFx());
}

TEST_F(OpaqueSparkleTest, ASecondCallKeepsTheElapsedTime)
{
    ASSERT_EQ(Eval("AnimateFxOpaque('dot', 1)"), "");
    Run(0.6f);
    ASSERT_EQ(Eval("AnimateFxOpaque('large', 1)"), "");
    // The clock reads 0.9 s here and 1.1 s after the next run. The second call changes the item
    // but not the time already spent, so the sparkle ends 0.5 s after that call and not a full
    // second.
    Run(0.3f);
    EXPECT_EQ(mGame->GetOpaqueFxItem(), Item("large"));
    Run(0.2f);
    EXPECT_EQ(mGame->GetOpaqueFxItem(), nullptr) << "1 s from the first call";
}

TEST_F(OpaqueSparkleTest, NothingToSparkleOnStartsNothingAndAShrunkItemWaitsBounded)
{
    struct TCase {
        const char* mName;
        // An item that exists but shows no opaque pixel gets a line in the log; a name that finds
        // no item is passed over silently.
        bool mLogged;
    };
    // "small" covers only the transparent corner of its image.
    const TCase cases[] = {{"dim", true}, {"small", true}, {"missing", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mName);
        WispTest::TLogCapture log;
        ASSERT_EQ(Eval(std::string("AnimateFxOpaque('") + c.mName + "', 1)"), "");
        EXPECT_EQ(mGame->GetOpaqueFxItem(), nullptr);
        EXPECT_EQ(log.Matching("[TGame::AnimateFxOpaque]").size(), c.mLogged ? 1u : 0u);
        // The effect may not have been made yet, and EffectActive would then read through a null
        // pointer.
        if (mGame->GetOpaqueFx() != nullptr) {
            EXPECT_EQ(EffectActive(), "false");
        }
    }
    // An item that shrinks while it sparkles: the draws give up, the sparkle keeps its place.
    ASSERT_EQ(Eval("AnimateFxOpaque('dot', 1)"), "");
    Frame();
    const TVec2 place = EffectPosition();
    // At 3 x 3 the item no longer covers the texel at (5, 3), so no draw can succeed and an
    // unbounded search would hang the frame.
    Item("dot")->SetSize(3, 3);
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(EffectPosition().x, place.x);
    EXPECT_FLOAT_EQ(EffectPosition().y, place.y);
    EXPECT_EQ(mGame->GetOpaqueFxItem(), Item("dot"));
}

// The sparkle is drawn over every scene: once its item is gone (destroyed with the scene it lay
// in) or a later call names no item, it goes out at the next frame instead of glittering on where
// the item was last.
TEST_F(OpaqueSparkleTest, TheSparkleGoesOutWithItsItem)
{
    const struct {
        const char* mHow;
        const char* mLua;
    } ways[] = {
        {"the item destroyed", "DestroyWindow('dot')"},
        {"a call naming no item", "AnimateFxOpaque('missing', 1)"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.mHow);
        // The first way destroys the item, so the second round has to build it again and load its
        // picture as SetUp does.
        if (Item("dot") == nullptr)
            Build("GameItem { name = 'dot', x = 100, y = 50, w = 8, h = 8, image = 'images/dot.png' }");
        ASSERT_NE(Item("dot"), nullptr);
        Item("dot")->LoadImage();
        // The checks come a few frames later, far inside the 1.5 s, so the sparkle cannot have
        // gone out merely because its time was up.
        ASSERT_EQ(Eval("AnimateFxOpaque('dot', 1.5)"), "");
        Frame();
        ASSERT_EQ(EffectActive(), "true");
        ASSERT_EQ(Eval(way.mLua), "");
        Frame();
        Frame();
        EXPECT_EQ(mGame->GetOpaqueFxItem(), nullptr);
        EXPECT_EQ(EffectActive(), "false");
    }
}

TEST_F(HintsTest, TheAbilityEffectHoldsMovesWobblingAndHoldsAtTheEnd)
{
    Build("FxEmitter { name = 'wisp', fx = 'wisp', x = 100, y = 200 }");
    TFxEmitter* wisp = AsFxEmitter(mGame->FindByName("wisp"));
    ASSERT_NE(wisp, nullptr);
    // Reads the transform afresh on each call; elements 6 and 7 hold the x and y of the effect
    // window.
    auto at = [wisp] {
        const TMat3& m = wisp->GetTransform().mMatrix;
        return TVec2(m.m[6], m.m[7]);
    };
    ASSERT_EQ(Eval("MoveAbilityFx('wisp', 400, 200, 2)"), "");
    ASSERT_NE(wisp->GetEffect(), nullptr);
    EXPECT_TRUE(wisp->IsActive());
    // Frames of 20 ms: still until 0.5 s, moving until 1.75 s, at the end until 2 s (a frame
    // of margin on each side of a change, for the sums of the frame times).
    float moved = 0.0f;
    float wobble = 0.0f;
    // 102 frames are 2.04 s, just past the 2 s of the move, so the state after its end can be
    // checked below.
    for (int frame = 1; frame <= 102; ++frame) {
        Frame();
        const float t = static_cast<float>(frame) * 0.02f;
        const TVec2 p = at();
        // Each change is left out by about 0.03 s on either side: frames from 0.47 to 0.53 s may
        // fall in either span and are not checked.
        if (t < 0.47f) {
            EXPECT_EQ(p.x, 100.0f) << t;
        } else if (t > 0.53f && t < 1.72f) {
            EXPECT_GT(p.x, 100.0f) << t;
            EXPECT_LT(p.x, 400.0f) << t;
            moved = std::max(moved, p.x);
            // Start and end share y 200, so any departure from it is the wobble and not part of
            // the way.
            wobble = std::max(wobble, std::fabs(p.y - 200.0f));
        } else if (t > 1.78f && t < 1.97f) {
            EXPECT_EQ(p.x, 400.0f) << t;
            EXPECT_EQ(p.y, 200.0f) << t;
            EXPECT_FALSE(mGame->GetAbilityFxName().IsEmpty()) << t;
        }
    }
    // More than 200 of the 300 px were covered in the moving span, so the effect did not just jump
    // there at the end.
    EXPECT_GT(moved, 300.0f);
    EXPECT_GT(wobble, 5.0f) << "the path swings across the line";
    // The name stands for the move in progress: it is kept through the hold at the end and cleared
    // once the time is over.
    EXPECT_TRUE(mGame->GetAbilityFxName().IsEmpty());
    EXPECT_FALSE(wisp->IsActive());
    EXPECT_EQ(at().x, 400.0f);

    // 0.75 s or less has no moving span: the effect goes to the end at 0.5 s.
    ASSERT_EQ(Eval("MoveAbilityFx('wisp', 50, 60, 0.5)"), "");
    // At 0.4 s the effect still stands where the first move left it; 0.2 s later it has jumped to
    // the target and the move is closed.
    Run(0.4f);
    EXPECT_EQ(at().x, 400.0f);
    Run(0.2f);
    EXPECT_EQ(at().x, 50.0f);
    EXPECT_EQ(at().y, 60.0f);
    EXPECT_TRUE(mGame->GetAbilityFxName().IsEmpty());

    // A name that finds no effect window stays pending and moves nothing.
    ASSERT_EQ(Eval("MoveAbilityFx('nothing', 1, 1, 1)"), "");
    // Runs past the 1 s asked for, so the name is seen to outlast the time of its move.
    Run(1.2f);
    EXPECT_STREQ(mGame->GetAbilityFxName().CStr(), "nothing");
}

} // namespace
