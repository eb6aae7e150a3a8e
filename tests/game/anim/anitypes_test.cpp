// The window anis (fade, move, shake, path, and the window side of rotate, scale and zoom) and
// the Lua anis (scripted actions, delayed commands, function anis) on fixed steps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/twindow.h"
#include "core/script/tluatable.h"
#include "game/anim/anitypes.h"
#include "game/base/tanialpha.h"
#include "game/base/gamemath.h"
#include "game/anim/tanilist.h"
#include "game/anim/tanilua.h"
#include "game/base/tbuffer.h"
#include "tests/support/anisupport.h"

using namespace LF50;

namespace {

// Runs window anis and Lua anis by hand-fed time steps and compares window positions, visibility
// and logs of script calls with worked values. A test fills an ani from a Lua table or through
// Setup, starts it, then feeds it time, either directly or through a TAniList that drops finished
// anis. For the window anis the target is set before the table is read. Restore tests write an ani
// to a TBuffer, rewind it and go on with a second object. The scripted half builds its steps in
// Lua, and their callbacks write to a global log that the tests read and empty between passes.
class AniTypesTest : public WispTest::TAniFixture {
protected:
    void SetUp() override
    {
        TAniFixture::SetUp();
        // The expected positions below are worked out from this start of (10, 20), and the
        // far-move test counts on Plain making a window 10 wide and 10 high.
        mWindow = Plain("box", 10, 20);
    }
    std::pair<int32_t, int32_t> Position() const { return {mWindow->GetRect().left, mWindow->GetRect().top}; }

    TWindow* mWindow = nullptr;
};

TEST_F(AniTypesTest, FadesShowAtTheStartAndHideAtTheEndOfAFadeToZero)
{
    struct Case {
        float alpha;
        bool visibleBefore;
        float target;
        bool visibleAfterSetup;
        bool visibleAtEnd;
    };
    // Targets are clamped to 0..1: 1.5 becomes 1 and -1 becomes 0. A hidden window is shown for a
    // fade to 0.5, but stays hidden for a fade to 0, as there is nothing to fade out.
    const Case cases[] = {
        {0.0f, true, 0.0f, true, false},  {0.5f, false, 0.5f, true, true},   {1.5f, true, 1.0f, true, true},
        {-1.0f, true, 0.0f, true, false}, {0.0f, false, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        mWindow->ModifyFlags(TWindow::kFlagVisible, c.visibleBefore);
        TAniAlpha fade;
        ASSERT_TRUE(fade.Setup(mWindow, c.alpha, 1.0f));
        fade.Start();
        EXPECT_EQ(fade.GetTargetAlpha(), c.target) << c.alpha;
        EXPECT_EQ(mWindow->HasFlags(TWindow::kFlagVisible), c.visibleAfterSetup) << c.alpha;
        // The start alpha follows the visibility after the start, not before it: the window hidden
        // before its fade to 0.5 also starts from 1.
        EXPECT_EQ(fade.GetStartAlpha(), c.visibleAfterSetup ? 1.0f : 0.0f) << c.alpha;
        // Two halves make up the one second, so this check falls mid-fade: a window fading to 0
        // must still be visible here and be hidden by the second half.
        fade.Process(0.5f);
        EXPECT_EQ(mWindow->HasFlags(TWindow::kFlagVisible), c.visibleAfterSetup) << c.alpha;
        fade.Process(0.5f);
        EXPECT_TRUE(fade.IsStopped());
        EXPECT_EQ(mWindow->HasFlags(TWindow::kFlagVisible), c.visibleAtEnd) << c.alpha;
    }
    TAniAlpha none;
    EXPECT_FALSE(none.Setup(nullptr, 1.0f, 1.0f));
}

TEST_F(AniTypesTest, MovesFromTheirTables)
{
    struct Case {
        const char* table;
        std::vector<float> steps;
        std::pair<int32_t, int32_t> position;
        bool stopped;
    };
    // Halfway from (10, 20) to (50, 60) is (30, 40). Relative moves add to the start and drop the
    // fraction: 10 + 2.5 gives 12. With acc the progress is squared, so 100 * 0.5 * 0.5 = 25 gives
    // 35. A missing y counts as 0, and a move of no time ends in a pass of no time.
    const Case cases[] = {
        {"{ pos = { x = 50, y = 60 }, time = 2 }", {1.0f}, {30, 40}, false},
        {"{ pos = { x = 50, y = 60 }, time = 2 }", {1.0f, 1.0f}, {50, 60}, true},
        {"{ pos = { x = 5, y = -4 }, time = 1, absolute = false }", {0.5f}, {12, 18}, false},
        {"{ pos = { x = 100, y = 0 }, time = 1, absolute = false, acc = true }", {0.5f}, {35, 20}, false},
        {"{ pos = { x = 7 }, time = 0, absolute = false }", {0.0f}, {17, 20}, true},
    };
    for (const Case& c : cases) {
        // The window is shared by the cases, and relative moves start from where it stands, so it
        // has to go back first.
        mWindow->SetPosition(10, 20);
        TAniMove move;
        move.SetTarget(mWindow);
        ASSERT_TRUE(move.InitFromTable(*Table(c.table))) << c.table;
        move.Start();
        for (float dt : c.steps)
            move.Process(dt);
        EXPECT_EQ(Position(), c.position) << c.table;
        EXPECT_EQ(move.IsStopped(), c.stopped) << c.table;
    }
    TAniMove noPos;
    EXPECT_FALSE(noPos.InitFromTable(*Table("{ time = 1 }")));
    TAniMove noTarget;
    // An empty pos table is enough to load, while a missing one is refused. The missing target
    // shows up later, when Process returns false.
    ASSERT_TRUE(noTarget.InitFromTable(*Table("{ pos = {} }")));
    noTarget.Start();
    EXPECT_FALSE(noTarget.Process(0.1f));
}

// Positions far out of range (from a script or a damaged record) keep the window whole.
TEST_F(AniTypesTest, FarMovesKeepTheWindowWhole)
{
    // 3e9 lies beyond the int32_t limit of 2147483647, and in Lua 1/0 is infinity and 0/0 is not a
    // number. The size alone is checked; where the window lands is left open.
    for (const char* table :
         {"{ pos = { x = 3e9, y = -3e9 }, time = 0, absolute = false }", "{ pos = { x = 1/0, y = 0/0 }, time = 0 }"}) {
        mWindow->SetPosition(10, 20);
        TAniMove move;
        move.SetTarget(mWindow);
        ASSERT_TRUE(move.InitFromTable(*Table(table)));
        move.Start();
        move.Process(0.1f);
        EXPECT_EQ(mWindow->GetWidth(), 10) << table;
        EXPECT_EQ(mWindow->GetHeight(), 10) << table;
    }
}

TEST_F(AniTypesTest, ShakesStayInTheirAreaAroundTheStart)
{
    // A fixed seed makes the shake draw the same points at each run.
    SeedGameRand(1234);
    TAniShake shake;
    shake.SetTarget(mWindow);
    // rx and ry are the full width and height of the area, so the window may stray by half of
    // them: 5 across and 3 down from (10, 20).
    ASSERT_TRUE(shake.InitFromTable(*Table("{ rx = 10, ry = 6, speed = 100, time = 1 }")));
    shake.Start();
    EXPECT_TRUE(shake.GetLoop());
    // A shake that never moved would pass all the area checks, so movement is recorded as well.
    bool moved = false;
    // 300 steps of 0.01 make 3 seconds, well past the table's time of 1: a shake loops and does
    // not stop by itself.
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(shake.Process(0.01f));
        const auto [x, y] = Position();
        EXPECT_LE(std::abs(x - 10), 5) << "step " << i;
        EXPECT_LE(std::abs(y - 20), 3) << "step " << i;
        EXPECT_GE(shake.GetEndX(), 5.0f);
        EXPECT_LE(shake.GetEndX(), 15.0f);
        moved = moved || x != 10 || y != 20;
    }
    EXPECT_TRUE(moved);
    EXPECT_FALSE(shake.IsStopped());

    // No speed, or a negative area: no segment time, the window at the segment's end.
    for (const char* table : {"{ rx = 10, ry = 10, speed = 0 }", "{ rx = -3, ry = -3, speed = 50 }"}) {
        mWindow->SetPosition(10, 20);
        TAniShake still;
        still.SetTarget(mWindow);
        still.InitFromTable(*Table(table));
        still.Start();
        EXPECT_EQ(still.GetDuration(), 0.0f) << table;
        still.Process(0.1f);
        EXPECT_EQ(
            Position(),
            (std::pair<int32_t, int32_t>{static_cast<int32_t>(still.GetEndX()), static_cast<int32_t>(still.GetEndY())}))
            << table;
    }

    // A restored shake knows no area: it holds the window at its start.
    mWindow->SetPosition(10, 20);
    TBuffer buffer;
    shake.Serialize(buffer);
    // Moving the window away first proves that the restored shake puts it back. It gets no
    // SetTarget call, so it has to find its window from the record.
    mWindow->SetPosition(40, 40);
    TAniShake restored;
    buffer.SetPosition(0);
    ASSERT_TRUE(restored.Deserialize(buffer));
    for (int i = 0; i < 5; ++i) {
        restored.Process(0.2f);
        EXPECT_EQ(Position(), (std::pair<int32_t, int32_t>{shake.GetStartX(), shake.GetStartY()}));
    }
}

TEST_F(AniTypesTest, PathsRunPointToPoint)
{
    struct Case {
        const char* path;
        std::vector<float> steps;
        std::pair<int32_t, int32_t> position; // relative to the start (10, 20)
        // The total time of the path as known after Start: the last point's time counts only when
        // the path loops, since otherwise nothing follows it.
        float duration;
        bool stopped;
    };
    // An entry with a negative time, or one that is no table, keeps its place as offset (0, 0)
    // with no time: halfway from x = 10 to 0 is 5, not the 15 that skipping it would give. A first
    // point with time 0 is passed at once. In a loop the last point leads back to the first, so
    // 1.5 of 2 seconds is halfway from 10 to 0, and 2.5 seconds is halfway along the first stretch
    // again.
    const Case cases[] = {
        {"{ { x = 5, y = 5, time = 3 } }", {0.1f}, {5, 5}, 0.0f, true},
        {"{ { x = 10, y = 0, time = 1 }, { x = 99, y = 99, time = -1 }, { x = 20, y = 0, time = 1 } }",
         {0.5f},
         {5, 0},
         1.0f,
         false},
        {"{ { x = 10, y = 0, time = 1 }, { x = 99, y = 99, time = -1 }, { x = 20, y = 0, time = 1 } }",
         {0.5f, 0.5f},
         {20, 0},
         1.0f,
         true},
        {"{ { x = 10, y = 0, time = 1 }, 'not a point', { x = 30, y = 0, time = 1 } }", {0.5f}, {5, 0}, 1.0f, false},
        {"{ { x = 0, y = 0, time = 0 }, { x = 0, y = 10, time = 2 }, { x = 0, y = 30, time = 0 } }",
         {1.0f},
         {0, 20},
         2.0f,
         false},
        {"{ { x = 0, y = 0, time = 1 }, { x = 10, y = 0, time = 1 }, loop = true }", {1.5f}, {5, 0}, 2.0f, false},
        {"{ { x = 0, y = 0, time = 1 }, { x = 10, y = 0, time = 1 }, loop = true }", {1.5f, 1.0f}, {5, 0}, 2.0f, false},
        {"{ { x = 10, y = 20, time = 1 }, { x = 30, y = 20, time = 1 }, absolute = true }",
         {0.5f},
         {10, 0},
         1.0f,
         false},
    };
    for (const Case& c : cases) {
        mWindow->SetPosition(10, 20);
        TAniPathMove path;
        path.SetTarget(mWindow);
        ASSERT_TRUE(path.InitFromTable(*Table(std::string("{ path = ") + c.path + " }"))) << c.path;
        path.Start();
        EXPECT_EQ(path.GetDuration(), c.duration) << c.path;
        for (float dt : c.steps)
            path.Process(dt);
        EXPECT_EQ(Position(), (std::pair<int32_t, int32_t>{10 + c.position.first, 20 + c.position.second})) << c.path;
        EXPECT_EQ(path.IsStopped(), c.stopped) << c.path;
    }
    TAniPathMove noPath;
    EXPECT_FALSE(noPath.InitFromTable(*Table("{ path = 3 }")));
}

TEST_F(AniTypesTest, ARestoredPathGoesOnWhereItWasSaved)
{
    TAniPathMove path;
    path.SetTarget(mWindow);
    path.InitFromTable(
        *Table("{ path = { { x = 0, y = 0, time = 1 }, { x = 10, y = 0, time = 1 }, { x = 10, y = 10, time = 1 } } }"));
    path.Start();
    // 1.25 seconds uses up the first stretch and a quarter of the second. Points count from 0, so
    // the current one is 1.
    path.Process(1.25f);
    ASSERT_EQ(path.GetCurrentPoint(), 1);
    TBuffer buffer;
    path.Serialize(buffer);
    TAniPathMove restored;
    buffer.SetPosition(0);
    ASSERT_TRUE(restored.Deserialize(buffer));
    // The saved path runs on first to give the expected place. The window is then moved away, so
    // the restored path must set the position itself. At 1.75 seconds the offset is (10, 7.5),
    // which lands on (20, 27) once the fraction is dropped.
    path.Process(0.5f);
    const auto expected = Position();
    mWindow->SetPosition(0, 0);
    restored.Process(0.5f);
    EXPECT_EQ(Position(), expected);
    EXPECT_EQ(expected, (std::pair<int32_t, int32_t>{20, 27}));
}

// Rotation and scale need a scene item; zoom runs on any window but changes only items.
TEST_F(AniTypesTest, TransformsOnAPlainWindow)
{
    TAniRotate rotate;
    rotate.SetTarget(mWindow);
    EXPECT_FALSE(rotate.InitFromTable(*Table("{ angle = 90, time = 1 }")));
    EXPECT_FALSE(rotate.Setup(mWindow, 90, 1));
    // A refused Setup still keeps the target it was given.
    EXPECT_EQ(rotate.GetTarget(), mWindow);
    TAniList list;
    auto stored = std::make_unique<TAniRotate>();
    // The refusal is ignored on purpose: an ani that cannot run must leave the list in its first
    // pass instead of staying there.
    stored->Setup(mWindow, 90, 1);
    stored->Start();
    list.Add(std::move(stored));
    list.Process(0.1f, kAniPausable);
    EXPECT_EQ(list.GetCount(), 0);

    TAniScale scale;
    scale.SetTarget(mWindow);
    EXPECT_FALSE(scale.InitFromTable(*Table("{ scale = 2, time = 1 }")));

    struct Case {
        const char* table;
        float acc, source, target, duration;
    };
    // acc is read as a number, so true gives 0 and 1 gives 1. Without sourceZoom the zoom starts
    // from 1.
    const Case cases[] = {
        {"{ zoom = 2, time = 1, acc = true }", 0.0f, 1.0f, 2.0f, 1.0f},
        {"{ zoom = 2, time = 1, acc = 1 }", 1.0f, 1.0f, 2.0f, 1.0f},
        {"{ zoom = 3, time = 2, sourceZoom = 0.5 }", 0.0f, 0.5f, 3.0f, 2.0f},
    };
    for (const Case& c : cases) {
        TAniZoom zoom;
        zoom.SetTarget(mWindow);
        ASSERT_TRUE(zoom.InitFromTable(*Table(c.table)));
        EXPECT_EQ(zoom.GetAcc(), c.acc) << c.table;
        EXPECT_EQ(zoom.GetSourceZoom(), c.source) << c.table;
        EXPECT_EQ(zoom.GetTargetZoom(), c.target) << c.table;
        EXPECT_EQ(zoom.GetDuration(), c.duration) << c.table;
        zoom.Start();
        // Process returns true even in the step that finishes the zoom, so the end is read from
        // IsStopped.
        EXPECT_TRUE(zoom.Process(c.duration));
        EXPECT_TRUE(zoom.IsStopped());
    }
    EXPECT_EQ(TAniScale::Ease(0.5f, true), 0.5f);
    // Easing doubles the square in the first half, 2 * 0.25 * 0.25 = 0.125, and mirrors it in the
    // second, 1 - 2 * 0.25 * 0.25 = 0.875. The halves meet at 0.5; without easing the value passes
    // through unchanged.
    EXPECT_FLOAT_EQ(TAniScale::Ease(0.25f, true), 0.125f);
    EXPECT_FLOAT_EQ(TAniScale::Ease(0.75f, true), 0.875f);
    EXPECT_EQ(TAniScale::Ease(0.3f, false), 0.3f);
}

class ScriptedAniTest : public WispTest::TAniFixture {
protected:
    void SetUp() override
    {
        TAniFixture::SetUp();
        // Step(n, time) builds a step whose callbacks log b, p or e with its number, so 'p2:0.5/2'
        // means that step 2 was processed at 0.5 of 2 seconds.
        Run("L = {} "
            "function Step(n, time) return { time = time, "
            "  onBegin = function() L[#L + 1] = 'b' .. n end, "
            "  onProcess = function(t, T) L[#L + 1] = 'p' .. n .. ':' .. t .. '/' .. T end, "
            "  onEnd = function() L[#L + 1] = 'e' .. n end } end");
    }
    // The calls since the last look.
    std::string Calls()
    {
        // The callbacks look up the global L at each call, so they write to the fresh table from
        // here on. Tests also call this just to empty the log.
        Run("Calls_ = table.concat(L, ' ') L = {}");
        return mScript->GetGlobalString("Calls_").CStr();
    }
};

TEST_F(ScriptedAniTest, ActionsBeginRunAndEndTheirStepsInOrder)
{
    struct Case {
        const char* table;
        std::vector<float> steps;
        float duration;
        std::vector<std::string> calls; // per step
        bool stopped;
    };
    // Time left over runs on into the next step: 1.5 seconds ends step 1 at its full time and puts
    // step 2 at 0.5. At an exact boundary the next step already begins, at 0. A step of no time
    // still gets all three calls in one pass, and a step without callbacks uses up its time
    // silently.
    const Case cases[] = {
        {"{ Step(1, 1), Step(2, 2), Step(3, 3) }", {1.5f}, 6.0f, {"b1 p1:1/1 e1 b2 p2:0.5/2"}, false},
        {"{ Step(1, 1), Step(2, 2), Step(3, 3) }", {0.5f, 0.25f}, 6.0f, {"b1 p1:0.5/1", "p1:0.75/1"}, false},
        {"{ Step(1, 0) }", {0.0f}, 0.0f, {"b1 p1:0/0 e1"}, true},
        {"{ Step(1, 1), Step(2, 1) }", {5.0f}, 2.0f, {"b1 p1:1/1 e1 b2 p2:1/1 e2"}, true},
        // Entries that are not tables give no step and no time.
        {"{ Step(1, 1), 'x', 7, Step(2, 1) }", {1.5f}, 2.0f, {"b1 p1:1/1 e1 b2 p2:0.5/1"}, false},
        {"{ { time = 1 }, Step(2, 1) }", {1.0f}, 2.0f, {"b2 p2:0/1"}, false},
    };
    for (const Case& c : cases) {
        Run(std::string("Steps = ") + c.table);
        Calls();
        TAction action;
        // The ani's own table holds just the name of a global Lua table, which has to exist when
        // the ani loads.
        ASSERT_TRUE(action.InitFromTable(*Table("{ table = 'Steps' }"))) << c.table;
        action.Start();
        EXPECT_EQ(action.GetDuration(), c.duration) << c.table;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            action.Process(c.steps[i]);
            EXPECT_EQ(Calls(), c.calls[i]) << c.table << " step " << i;
        }
        EXPECT_EQ(action.IsStopped(), c.stopped) << c.table;
    }
    TAction action;
    EXPECT_FALSE(action.InitFromTable(*Table("{}")));
    EXPECT_FALSE(action.InitFromTable(*Table("{ table = 'NoSuchTable' }")));
}

TEST_F(ScriptedAniTest, SeventyStepsAllRun)
{
    Run("Long = {} for i = 1, 70 do Long[i] = Step(i, 1) end");
    TAction action;
    ASSERT_TRUE(action.LoadTable("Long"));
    EXPECT_EQ(action.GetStepCount(), 70);
    action.Start();
    // 69 steps are over and the last is half done; steps count from 0, so the current one is 69.
    // The next half second logs just that step's end.
    action.Process(69.5f);
    EXPECT_EQ(action.GetCurrentStep(), 69);
    Calls();
    action.Process(0.5f);
    EXPECT_EQ(Calls(), "p70:1/1 e70");
    EXPECT_TRUE(action.IsStopped());
}

TEST_F(ScriptedAniTest, SkipEndsTheCurrentStepAndARestoredStepDoesNotBeginAgain)
{
    Run("Steps = { Step(1, 1), Step(2, 2), Step(3, 3) }");
    TAction action;
    action.LoadTable("Steps");
    action.Start();
    action.Process(1.5f);
    Calls();
    // The skip moves the elapsed time from 1.5 to the end of step 2, 1 + 2 = 3. A pass of no time
    // is then enough to end that step and begin the next.
    action.SkipToStepEnd();
    EXPECT_EQ(action.GetElapsed(), 3.0f);
    action.Process(0.0f);
    EXPECT_EQ(Calls(), "p2:2/2 e2 b3 p3:0/3");

    TBuffer buffer;
    action.Serialize(buffer);
    TAction restored;
    buffer.SetPosition(0);
    ASSERT_TRUE(restored.Deserialize(buffer));
    EXPECT_EQ(restored.GetCurrentStep(), 2);
    restored.Process(1.0f);
    // No 'b3' here: step 3 began before the save, so the restored action goes straight on with it.
    EXPECT_EQ(Calls(), "p3:1/3");

    // A saved step beyond the table is clamped to its last step.
    TBuffer far;
    // The action's own values, among them step 40 and the table's name, come before the base
    // record and must be written in the order in which Deserialize reads them.
    far.WriteInt(100);
    far.WriteInt(40);
    far.WriteString("Steps");
    // The base record: version, elapsed, duration, progress, loop, stopped, no target.
    far.WriteInt(100);
    far.WriteFloat(0.0f);
    far.WriteFloat(0.0f);
    far.WriteFloat(0.0f);
    far.WriteBool(false);
    far.WriteBool(false);
    far.WriteString(TString());
    far.SetPosition(0);
    TAction clamped;
    ASSERT_TRUE(clamped.Deserialize(far));
    // Steps still has three entries, so the last index is 2.
    EXPECT_EQ(clamped.GetCurrentStep(), 2);

    TAction empty;
    empty.SkipToStepEnd();
    EXPECT_EQ(empty.GetElapsed(), 0.0f);
}

TEST_F(ScriptedAniTest, AGameFieldThatIsNotTheControllerGetsNoTime)
{
    Plain("GameField", 0, 0);
    // -1 marks the script's time as untouched. The action must leave it alone when the window
    // named GameField is not the game's controller, while its steps run as usual.
    Run("time = -1 Steps = { Step(1, 2) }");
    TAction action;
    action.LoadTable("Steps");
    action.Start();
    action.Process(0.5f);
    EXPECT_EQ(Global("time"), -1.0);
    EXPECT_EQ(Calls(), "b1 p1:0.5/2");
}

TEST_F(ScriptedAniTest, AnActionOutlivesTheGameFieldItFound)
{
    TWindow* field = Plain("GameField", 0, 0);
    Run("time = -1 Steps = { Step(1, 2) }");
    TAction action;
    action.LoadTable("Steps");
    action.Start();
    action.Process(0.5f);
    // The window goes away between two passes, so the second pass must not rely on one found in
    // the first.
    DestroyPlain(field);
    action.Process(0.5f);
    EXPECT_EQ(Calls(), "b1 p1:0.5/2 p1:1/2");
}

TEST_F(ScriptedAniTest, CommandsRunOnceInThePassTheirDelayEnds)
{
    struct Case {
        float delay;
        float step;
        int passesBeforeRun; // passes that do not run it
    };
    // A delay of 2 with steps of 0.5 is reached in the fourth pass, and with steps of 0.7 in the
    // third, at 2.1. Zero and negative delays run in the first pass.
    const Case cases[] = {{-1.0f, 0.5f, 0}, {0.0f, 0.5f, 0}, {2.0f, 0.5f, 3}, {2.0f, 0.7f, 2}};
    for (const Case& c : cases) {
        Run("n = 0");
        TAniList list;
        auto command = std::make_unique<TAniCommand>();
        command->Setup(c.delay, "n = n + 1");
        command->Start();
        list.Add(std::move(command));
        for (int i = 0; i < c.passesBeforeRun; ++i) {
            list.Process(c.step, kAniPausable);
            EXPECT_EQ(Global("n"), 0.0) << c.delay << " pass " << i;
        }
        list.Process(c.step, kAniPausable);
        EXPECT_EQ(Global("n"), 1.0) << c.delay;
        EXPECT_EQ(list.GetCount(), 0) << c.delay;
    }
    // Stopped before its delay, it never runs.
    Run("n = 0");
    TAniList list;
    auto command = std::make_unique<TAniCommand>();
    ASSERT_TRUE(command->InitFromTable(*Table("{ time = 1, command = 'n = 5', target = 'box' }")));
    EXPECT_EQ(command->GetTarget(), nullptr);
    command->Start();
    // The list takes over the command on the next line, so this plain pointer is valid just until
    // a pass removes it. It must not be used after the last Process below.
    TAniCommand* raw = command.get();
    list.Add(std::move(command));
    list.Process(0.5f, kAniPausable);
    raw->Stop();
    // 0.5 + 0.6 passes the delay of 1, so nothing but the Stop keeps n at 0. The same pass clears
    // the stopped command out.
    list.Process(0.6f, kAniPausable);
    EXPECT_EQ(Global("n"), 0.0);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ScriptedAniTest, FunctionAnisRunWhileTheirWindowIsActive)
{
    // The apostrophe checks that the name reaches the script whole, even with a Lua quote
    // character in it.
    TWindow* window = Plain("it's", 0, 0);
    Run("calls = 0 answer = nil "
        "function Tick(elapsed, dt) calls = calls + 1 seen = thisItem last = elapsed return answer end");
    TAniList list;
    auto func = std::make_unique<TAniFunc>();
    func->SetTarget(window);
    ASSERT_TRUE(func->InitFromTable(*Table("{ func = Tick }")));
    // A negative duration means no set end: the function runs until it answers false.
    EXPECT_LT(func->GetDuration(), 0.0f);
    func->Start();
    list.Add(std::move(func));

    list.Process(0.25f, kAniPausable);
    EXPECT_EQ(Global("calls"), 1.0);
    EXPECT_EQ(Global("last"), 0.25);
    EXPECT_STREQ(mScript->GetGlobalString("seen").CStr(), "it's");

    window->ModifyFlags(TWindow::kFlagVisible, false);
    // A hidden window gets no call, but its time still counts: the next call sees 0.75, the sum of
    // all three passes.
    list.Process(0.25f, kAniPausable);
    EXPECT_EQ(Global("calls"), 1.0);
    window->ModifyFlags(TWindow::kFlagVisible, true);
    Run("answer = true");
    list.Process(0.25f, kAniPausable);
    EXPECT_EQ(Global("calls"), 2.0);
    EXPECT_EQ(Global("last"), 0.75);
    ASSERT_EQ(list.GetCount(), 1);

    // Both nil and true kept the ani in the list; false is the answer that ends it.
    Run("answer = false");
    list.Process(0.25f, kAniPausable);
    EXPECT_EQ(list.GetCount(), 0);

    TAniFunc notAFunction;
    // The func entry must be the function itself; a string with its name is refused.
    EXPECT_FALSE(notAFunction.InitFromTable(*Table("{ func = 'Tick' }")));
    TAniFunc noTarget;
    ASSERT_TRUE(noTarget.InitFromTable(*Table("{ func = Tick }")));
    noTarget.Start();
    EXPECT_FALSE(noTarget.Process(0.1f));
}

} // namespace
