// The saver's revision of the animation actions and their lists: starts taken from items, steps
// on fixed times, delayed commands that step what they start by their lateness, the records with
// their own fields first, lists of at most 768 actions, and the scene window's record.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ScreenSaver/savergame.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "core/foundation/tflavour.h"
#include "core/script/tluafunction.h"
#include "core/script/tscript.h"
#include "game/anim/anifactory.h"
#include "game/anim/anitypes.h"
#include "game/anim/tanilist.h"
#include "game/anim/tanilua.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/scene/sceneanis.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "tests/support/anisupport.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Copies only up to the write position, so a comparison covers exactly what was serialised and no
// spare room behind it.
std::vector<uint8_t> Written(const TBuffer& buffer)
{
    return {buffer.GetData(), buffer.GetData() + buffer.GetPosition()};
}

// A buffer holding the bytes, ready for reading.
void Fill(TBuffer& buffer, const std::vector<uint8_t>& bytes)
{
    // A failed ASSERT leaves only this helper, not the test that called it. Such assertions also
    // need a void function, which is why the buffer comes in by reference.
    ASSERT_TRUE(buffer.Assign(bytes.data(), static_cast<int32_t>(bytes.size())));
}

// Saves the list it runs in from its own step.
class TSavingAni : public TAni {
public:
    // Both are held by reference and must outlive this action. The list is also the one that owns
    // it, so the save runs while that list is in the middle of its own pass.
    TSavingAni(TAniList& list, TBuffer& buffer) : mList(list), mBuffer(buffer) { }
    bool Process(float) override
    {
        mList.Serialize(mBuffer);
        return true;
    }
    const char* GetSaveName() const override { return "class TSavingAni"; }

private:
    TAniList& mList;
    TBuffer& mBuffer;
};

// Adds nothing to TAction but a different dynamic type, which is enough to tell an exact class
// match from a match through the base.
class TDerivedAction : public TAction { };

// Builds the world the tests share: a saver game, the scene 'Well' at (5, 7) and the item 'lamp'
// at (10, 20) inside it. The offset of the scene keeps local and global coordinates apart, so a
// mix-up between them shows in the numbers.
class SaverAnisTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        mSounds = std::make_unique<TGameSounds>();
        // The types are registered before the first window is made, because the definitions below
        // refer to them by name.
        RegisterProgramWindowTypes(*mManager, {"GameItem", "GameItemEx", "ImageWindow"});
        Saver::RegisterSaverWindowTypes(*mManager);
        // The cast gives null if the game made is not the saver's. The assertion then ends the
        // set-up, and gtest skips the test body, so the tests may use these pointers unchecked.
        mGame = dynamic_cast<Saver::TSaverGame*>(MakeGame());
        ASSERT_NE(mGame, nullptr);
        mScene = AsImageWindow(
            MakeDialogUnder(mGame, "ImageWindow { name = 'Well', x = 5, y = 7, w = 400, h = 300, show = true }"));
        ASSERT_NE(mScene, nullptr);
        mLamp = MakeItemUnder(mScene, "name = 'lamp', x = 10, y = 20, w = 8, h = 6");
        ASSERT_NE(mLamp, nullptr);
    }
    void TearDown() override
    {
        // Undone in reverse: the sounds were made after the base set-up, so they go before the
        // base tear-down. The singletons are shut down last.
        mSounds.reset();
        TGameTest::TearDown();
        ShutdownGameSingletons();
    }
    TAniList& List() { return mScene->GetSceneAnis(); }
    // The position is relative to the parent: the lamp starts at (10, 20) here, although its
    // global corner is (15, 27).
    std::pair<int32_t, int32_t> At(const TWindow* window) const
    {
        return {window->GetRect().left, window->GetRect().top};
    }
    // Gives back a move that is already running. The target is set first because that is when an
    // item's position is captured as the start; the caller passes the move on to a list or steps
    // it by hand.
    std::unique_ptr<TAniMove> Move(TWindow* target, float dx, float dy, float seconds)
    {
        auto move = std::make_unique<TAniMove>();
        SetAniTarget(target, *move);
        move->SetOffset(dx, dy);
        move->SetDuration(seconds);
        move->Start();
        return move;
    }

    // Members are built in the order of declaration and destroyed in reverse, so the saver's
    // flavour is in force before the harness and SetUp, and still while the other members here go.
    TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
    TRenderHarness mHarness{64, 48};
    std::unique_ptr<TGameSounds> mSounds;
    // Plain pointers into the window tree; the fixture never deletes them.
    Saver::TSaverGame* mGame = nullptr;
    TImageWindow* mScene = nullptr;
    TGameItem* mLamp = nullptr;
};

TEST_F(SaverAnisTest, TargetsGiveTheirStartOnlyForItems)
{
    // One move is bound to several targets in turn, so a start that is kept can be told from one
    // that is taken anew.
    TAniMove move;
    SetAniTarget(mLamp, move);
    EXPECT_EQ(move.GetTarget(), mLamp);
    EXPECT_EQ(move.GetStartX(), 10);
    EXPECT_EQ(move.GetStartY(), 20);
    // The scene's (5, 7) is added to the lamp's (10, 20), giving (15, 27). With width 8 and height
    // 6 the far corner is (23, 33).
    const TRect rect = move.GetStartRect();
    EXPECT_EQ((std::vector<int32_t>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<int32_t>{15, 27, 23, 33}))
        << "the global rectangle";
    // Another window binds and keeps the start it had.
    TWindow* plain = MakeDialogUnder(mScene, "Window { name = 'board', x = 50, y = 60, w = 4, h = 4 }");
    ASSERT_NE(plain, nullptr);
    SetAniTarget(plain, move);
    EXPECT_EQ(move.GetTarget(), plain);
    EXPECT_EQ(move.GetStartX(), 10);
    EXPECT_EQ(move.GetStartY(), 20);
    // A spline item starts from its float position, truncated toward zero.
    TWindow* moth = MakeDialogUnder(mScene, "GameItemEx { name = 'moth', x = 0, y = 0 }");
    TWindowRGBA* spline = AsAniSplineItem(moth);
    ASSERT_NE(spline, nullptr);
    // The negative value matters: truncation makes -3.7 into -3, while rounding down would give
    // -4.
    spline->SetAniPosition(12.9f, -3.7f);
    SetAniTarget(moth, move);
    EXPECT_EQ(move.GetStartX(), 12);
    EXPECT_EQ(move.GetStartY(), -3);

    // A move from the captured start: the item moved since does not shift the path.
    auto captured = Move(mLamp, 100.0f, -10.0f, 1.0f);
    mLamp->SetPosition(300, 300);
    captured->Process(0.5f);
    // Half of the offset from the captured start: 10 + 50 = 60 and 20 - 5 = 15. From the moved
    // position it would be (350, 295).
    EXPECT_EQ(At(mLamp), (std::pair<int32_t, int32_t>{60, 15}));
    // A plain window is not moved, yet the move ends after its time.
    auto still = Move(plain, 100.0f, 100.0f, 1.0f);
    // Two steps of 0.6 s pass the one second. Process returns true even on the step that ends the
    // move, so the end is read from IsStopped.
    EXPECT_TRUE(still->Process(0.6f));
    EXPECT_TRUE(still->Process(0.6f));
    EXPECT_TRUE(still->IsStopped());
    EXPECT_EQ(At(plain), (std::pair<int32_t, int32_t>{50, 60}));
}

TEST_F(SaverAnisTest, RotationsAndZoomsStartWhereTheSaverSays)
{
    // Set before the target is bound, since binding captures the angle as the start.
    mLamp->SetAniAngle(0.5f);
    TAniRotate rotate;
    SetRotateTarget(mLamp, rotate);
    // Binding alone sets a rotation running; there is no call to Start.
    EXPECT_FALSE(rotate.IsStopped());
    EXPECT_FLOAT_EQ(rotate.GetStartAngle(), 0.5f);
    // Degrees go in and radians are kept. A negative time makes the rotation endless, with its
    // size giving the speed: 90 degrees over 2 s is about 0.785 radians a second.
    SetupRotate(rotate, 90.0f, -2.0f);
    EXPECT_FLOAT_EQ(rotate.GetDelta(), 90.0f * 3.1415927f / 180.0f);
    EXPECT_FLOAT_EQ(rotate.GetSpeed(), rotate.GetDelta() / 2.0f);
    rotate.Process(1.0f);
    EXPECT_FLOAT_EQ(mLamp->GetAniAngle(), 0.5f + rotate.GetDelta() / 2.0f) << "endless at its speed";

    // The zoom runs from 1, not from the item's zoom; a set source is kept.
    mLamp->SetAniZoom(3.0f);
    TAniZoom zoom;
    zoom.Setup(mLamp, 2.0f, 1.0f);
    zoom.Start();
    EXPECT_FLOAT_EQ(zoom.GetSourceZoom(), 1.0f);
    zoom.Process(0.25f);
    // 1 + (2 - 1) * 0.25 = 1.25. Starting from the item's zoom of 3 would give 2.75.
    EXPECT_FLOAT_EQ(mLamp->GetAniZoom(), 1.25f);
    TAniZoom from;
    from.Setup(mLamp, 2.0f, 1.0f);
    from.SetSourceZoom(4.0f);
    from.SetAcc(1.0f);
    from.Start();
    from.Process(0.5f);
    // At half time the progress is 0.5 cubed, 0.125, so the zoom has gone from 4 to 3.75. A linear
    // run would already be at 3.
    EXPECT_FLOAT_EQ(mLamp->GetAniZoom(), 4.0f - 2.0f * 0.125f) << "cubic";
}

TEST_F(SaverAnisTest, ALoopOfNoDurationKeepsItsProgressWhole)
{
    // No duration is set, so each step counts as a full run. The offset is applied to the start
    // and not to the last position, so x stays at 10 + 10 = 20 through all three steps.
    TAniMove move;
    SetAniTarget(mLamp, move);
    move.SetOffset(10.0f, 0.0f);
    move.SetLoop(true);
    move.Start();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(move.Process(0.02f));
        EXPECT_EQ(move.GetProgress(), 1.0f);
        EXPECT_FALSE(move.IsStopped());
        EXPECT_EQ(At(mLamp), (std::pair<int32_t, int32_t>{20, 20}));
    }
}

TEST_F(SaverAnisTest, DelayedCommandsRunOnTheNextStepAndStepWhatTheyStartByTheirLateness)
{
    ASSERT_EQ(Eval("ActiveGameScene = 'Well'"), "");
    TGameItem* owl = MakeItemUnder(mScene, "name = 'owl', x = 0, y = 0, w = 4, h = 4");
    ASSERT_NE(owl, nullptr);
    AddDelayedCommand(List(), 0.0f, "x = 1");
    // A step of no length is enough for a command without delay, and the command leaves the list
    // once it has run.
    List().Process(0.0f);
    EXPECT_EQ(Eval("return x"), "1");
    EXPECT_EQ(List().GetCount(), 0);

    // The lamp's move was in the list before: it takes its 0.25 s once. The command is 0.125 s
    // late, so the owl's move it starts takes 0.125 s in the same step.
    List().Add(Move(mLamp, 100.0f, 0.0f, 1.0f));
    AddDelayedCommand(List(), 0.125f, "StartAniMoveTo('owl', 100, 0, 1)");
    List().Process(0.25f);
    // 10 + 100 * 0.25 = 35; a second step in the same pass would take the lamp further.
    EXPECT_EQ(At(mLamp), (std::pair<int32_t, int32_t>{35, 20}));
    // 100 * 0.125 = 12.5, truncated to 12. With the whole step of 0.25 s the owl would be at 25,
    // and without the lateness still at 0.
    EXPECT_EQ(At(owl), (std::pair<int32_t, int32_t>{12, 0}));
    for (int i = 0; i < List().GetCount(); ++i)
        EXPECT_FALSE(List().GetAt(i)->IsSkipMarked()) << i;

    // Removal takes exactly the text.
    AddDelayedCommand(List(), 5.0f, "y = 1");
    AddDelayedCommand(List(), 5.0f, "Y = 1");
    AddDelayedCommand(List(), 6.0f, "y = 1");
    // The list may hold more than the three commands, so the count is compared with the one
    // before. Both "y = 1" go whatever their delay, and "Y = 1" stays because case counts.
    const int before = List().GetCount();
    EXPECT_TRUE(RemoveDelayedCommands("y = 1", List()));
    EXPECT_EQ(List().GetCount(), before - 2);
    EXPECT_FALSE(RemoveDelayedCommands("y = 1", List()));
}

TEST_F(SaverAnisTest, ACommandThatHidesItsOwnSceneEndsSafely)
{
    auto* cellar = AsImageWindow(
        MakeDialogUnder(mGame,
                        "ImageWindow { name = 'Cellar', x = 0, y = 0, w = 100, h = 100, childrenItems = [[ GameItem { "
                        "name = 'jar', x = 1, y = 2, w = 4, h = 4 } ]] }"));
    ASSERT_NE(cellar, nullptr);
    ASSERT_EQ(Eval("ShowWindow('Cellar', true, '')"), "");
    // Looked up only once the scene is shown. Hiding the scene destroys the jar, so this pointer
    // must not be used after the pass below.
    TWindow* jar = cellar->FindByName("jar");
    ASSERT_NE(jar, nullptr);
    ASSERT_EQ(Eval("ActiveGameScene = 'Cellar'"), "");
    TAniList& list = cellar->GetSceneAnis();
    // One move stands before the command and one behind it, so the pass is cut short with an
    // action already stepped and another, whose target is gone, still to come.
    list.Add(Move(jar, 10.0f, 0.0f, 1.0f));
    // The delay is shorter than the step, so the command is due in the first pass. The assignment
    // behind ShowWindow shows that the rest of the text still runs after its scene has gone.
    AddDelayedCommand(list, 0.01f, "ShowWindow('Cellar', false, '') hidden = 1");
    list.Add(Move(jar, 0.0f, 10.0f, 1.0f));
    list.Process(0.1f);
    EXPECT_EQ(Eval("return hidden"), "1");
    EXPECT_EQ(cellar->FindByName("jar"), nullptr) << "the content went with the scene";
    EXPECT_EQ(list.GetCount(), 0);
    // A further pass over the emptied list must find nothing left to step.
    list.Process(0.1f);
}

TEST_F(SaverAnisTest, ActionsKeepSixtyFourStepsAndCountEveryTime)
{
    ASSERT_EQ(Eval("Long = {} for i = 1, 70 do Long[i] = { time = 0.5 } end"), "");
    TLogCapture log;
    TAction action;
    ASSERT_TRUE(action.LoadTable("Long"));
    EXPECT_EQ(action.GetStepCount(), 64);
    // All 70 times count, 70 * 0.5 = 35, although only 64 steps are kept; those alone would make
    // 32.
    EXPECT_FLOAT_EQ(action.GetDuration(), 35.0f);
    // One line for the whole table, not one for each of the six steps dropped.
    EXPECT_EQ(log.Matching("more than 64 steps").size(), 1u);
}

TEST_F(SaverAnisTest, FunctionAnisGoOnlyOnItems)
{
    // Spin returns true on its first call and false on its second, so two passes are needed to end
    // it.
    ASSERT_EQ(Eval("calls = 0 function Spin(t, dt) calls = calls + 1 seen = thisItem return calls < 2 end"), "");
    EXPECT_EQ(Eval("return StartAniFunction('lamp', 'Spin')"), "true");
    TWindow* plain = MakeDialogUnder(mScene, "Window { name = 'board', x = 0, y = 0, w = 4, h = 4 }");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(StartAniFunctionOn(plain, mScript->GetGlobalFunction("Spin")));
    EXPECT_EQ(Eval("return StartAniFunction('lamp', 'Spin')"), "false") << "one runs in the lamp's slot";
    EXPECT_EQ(Eval("return StartAniFunction('lamp', 42)"), "false");
    // The refused calls have added nothing to the list.
    ASSERT_EQ(List().GetCount(), 1);
    // A duration of -1 goes with an action that ends by its function's result and not by time.
    EXPECT_EQ(List().GetAt(0)->GetDuration(), -1.0f);
    List().Process(0.1f);
    List().Process(0.1f);
    EXPECT_EQ(Eval("return calls, seen"), "2 lamp");
    EXPECT_EQ(List().GetCount(), 0) << "false ends it";
}

TEST_F(SaverAnisTest, ListsHoldSevenHundredSixtyEight)
{
    for (int i = 0; i < 768; ++i)
        ASSERT_TRUE(List().Add(std::make_unique<TAniCommand>())) << i;
    EXPECT_FALSE(List().Add(std::make_unique<TAniCommand>()));
    EXPECT_EQ(List().GetCount(), 768);
    // Commands have no target, so this search runs through all 768 slots without a match.
    EXPECT_EQ(List().FindByTarget(mLamp, true), -1);
    EXPECT_EQ(List().FindAction("Steps", true), -1);
    // Begun after the refused Add above, so the one line counted comes from the delayed command
    // alone.
    TLogCapture log;
    AddDelayedCommand(List(), 0.0f, "x = 1");
    EXPECT_EQ(List().GetCount(), 768);
    EXPECT_EQ(log.Matching("full").size(), 1u);

    // A record of 770 commands restores 768 and reads past the rest.
    TRecordBytes r;
    r.Int(770);
    for (int i = 0; i < 770; ++i) {
        r.Str("class TAniCommand").Int(100).Str("x = 1");
        r.Int(100).Float(0).Float(1).Float(0).Byte(0).Byte(0);
        for (int k = 0; k < 6; ++k)
            r.Int(0);
        r.Str("").Str("");
    }
    // A mark behind the last record. It reads back as 12345 only if the two surplus records were
    // consumed to their last byte.
    r.Int(12345);
    TBuffer buffer;
    Fill(buffer, r.mBytes);
    TAniList loaded;
    loaded.Deserialize(buffer);
    EXPECT_FALSE(buffer.HasError());
    EXPECT_EQ(loaded.GetCount(), 768);
    EXPECT_EQ(buffer.ReadInt(), 12345);
}

TEST_F(SaverAnisTest, SlotsByTargetAndNameAndRemovalOfOneSlot)
{
    ASSERT_EQ(Eval("Steps = { { time = 1 } }"), "");
    auto derived = std::make_unique<TDerivedAction>();
    derived->LoadTable("Steps");
    List().Add(std::move(derived));
    EXPECT_EQ(List().FindAction("Steps", false), -1) << "a derived class is not a TAction";
    auto action = std::make_unique<TAction>();
    action->LoadTable("Steps");
    List().Add(std::move(action));
    // Slot 1, as the derived action still holds slot 0.
    EXPECT_EQ(List().FindAction("Steps", false), 1);

    List().Add(Move(mLamp, 1.0f, 0.0f, 1.0f));
    List().Add(Move(mLamp, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(List().FindByTarget(mLamp, false), 2) << "the actions without target are passed over";
    List().Clear();
    List().Add(Move(mLamp, 1.0f, 0.0f, 1.0f));
    List().Add(Move(mLamp, 0.0f, 1.0f, 1.0f));
    // Takes out one of the lamp's two moves per call, so the third call finds nothing and returns
    // false.
    EXPECT_TRUE(List().RemoveByTarget(mLamp));
    EXPECT_EQ(List().GetCount(), 1) << "one slot at a time";
    EXPECT_TRUE(List().RemoveByTarget(mLamp));
    EXPECT_FALSE(List().RemoveByTarget(mLamp));

    // Paused lists take no pass.
    List().Add(Move(mLamp, 10.0f, 0.0f, 1.0f));
    List().SetPaused(true);
    List().Process(0.5f);
    EXPECT_EQ(At(mLamp), (std::pair<int32_t, int32_t>{10, 20}));
    List().SetPaused(false);
    List().Process(0.5f);
    // Half of the offset of 10. The time spent paused is not made up for; otherwise x would be 20.
    EXPECT_EQ(At(mLamp), (std::pair<int32_t, int32_t>{15, 20}));
}

TEST_F(SaverAnisTest, FactoryKnowsTheClassTextsOnly)
{
    for (const char* name :
         {"class TAniMove", "class TAniShake", "class TAniScale", "class TAniRotate", "class TAniZoom",
          "class TAniFunc", "class TAction", "class TAniCommand", "class TAniPathMove"}) {
        // The factory's key is the same text as the save name, so a name written by a list leads
        // back to its class on loading.
        std::unique_ptr<TAni> ani = GetAniFactory().Create(name);
        ASSERT_NE(ani, nullptr) << name;
        EXPECT_STREQ(ani->GetSaveName(), name);
        EXPECT_TRUE(ani->IsSaverRevision());
    }
    for (const char* name : {"move", "shake", "zoom", "action", "command", "pathMove", "alpha", "class TAniAlpha"})
        EXPECT_EQ(GetAniFactory().Create(name), nullptr) << name;
}

// FillList and Expected describe the same nine actions, one as objects and one as bytes. Their
// order and values must be changed together.
class SaverAniRecordTest : public SaverAnisTest {
protected:
    // Every class with the lamp as target where it takes one.
    void FillList(TAniList& list)
    {
        ASSERT_EQ(Eval("Steps = { { time = 1 }, { time = 2 } }"), "");
        auto move = Move(mLamp, 5.0f, 6.0f, 2.0f);
        move->SetAcc(true);
        list.Add(std::move(move));
        // Never started, so its record carries the stopped flag; the move above was started by its
        // helper and does not.
        auto shake = std::make_unique<TAniShake>();
        SetAniTarget(mLamp, *shake);
        shake->SetDuration(0.5f);
        list.Add(std::move(shake));
        auto scale = std::make_unique<TAniScale>();
        SetAniTarget(mLamp, *scale);
        list.Add(std::move(scale));
        auto rotate = std::make_unique<TAniRotate>();
        SetRotateTarget(mLamp, *rotate);
        SetupRotate(*rotate, 180.0f, 2.0f);
        // Leaves no trace in the expected bytes, unlike the move's flag, which is written as a
        // byte of 1.
        rotate->SetAcc(true);
        list.Add(std::move(rotate));
        auto zoom = std::make_unique<TAniZoom>();
        zoom->Setup(mLamp, 2.0f, 1.0f);
        zoom->SetAcc(0.5f);
        list.Add(std::move(zoom));
        auto func = std::make_unique<TAniFunc>();
        SetAniTarget(mLamp, *func);
        list.Add(std::move(func));
        auto action = std::make_unique<TAction>();
        action->LoadTable("Steps");
        list.Add(std::move(action));
        AddDelayedCommand(list, 1.5f, "x=1");
        auto path = std::make_unique<TAniPathMove>();
        // The table is a temporary that lives to the end of this statement. The times 1 and 0 add
        // up to the duration of 1 in the record.
        path->SetPath(mLamp, *Table("{ { x = 1, y = 2, time = 1 }, { x = 3, y = 4, time = 0 } }"));
        list.Add(std::move(path));
    }
    std::unique_ptr<TLuaTable> Table(const std::string& expression)
    {
        // Each call overwrites the same global. EXPECT is used because a function that returns a
        // value cannot hold an ASSERT.
        EXPECT_EQ(Eval("PathTable = " + expression), "");
        return mScript->GetGlobalTable("PathTable");
    }
    // The base record; the lamp's start and rectangle with a target.
    void Base(TRecordBytes& r, float duration, bool loop, bool stopped, bool target)
    {
        // Both forms have the same fields. Without a target the six numbers are zero and the two
        // names empty, so a reader needs no flag to tell them apart.
        r.Int(100).Float(0).Float(duration).Float(0).Byte(loop).Byte(stopped);
        if (target)
            r.Int(10).Int(20).Int(15).Int(27).Int(23).Int(33).Str("lamp").Str("Well");
        else
            r.Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Str("").Str("");
    }
    std::vector<uint8_t> Expected(bool withFunc)
    {
        TRecordBytes r;
        // The list counts the function ani when it is saved, so a fresh save says 9. After a
        // reload it is gone and the count is 8.
        r.Int(withFunc ? 9 : 8);
        r.Str("class TAniMove").Int(100).Byte(1).Float(5).Float(6);
        Base(r, 2, false, false, true);
        r.Str("class TAniShake").Int(100);
        Base(r, 0.5f, false, true, true);
        r.Str("class TAniScale").Int(100).Float(1).Float(1).Byte(0);
        Base(r, 0, false, true, true);
        r.Str("class TAniRotate").Int(100).Float(0).Float(3.1415927f).Float(0);
        Base(r, 2, false, false, true);
        // The zoom: version, acc, current, target, source, then the base.
        r.Str("class TAniZoom").Int(100).Float(0.5f).Float(1).Float(2).Float(1);
        Base(r, 1, false, true, true);
        if (withFunc)
            r.Str("class TAniFunc");
        r.Str("class TAction").Int(100).Int(-1).Str("Steps");
        // The duration is the sum of the steps in the table, 1 + 2 = 3.
        Base(r, 3, false, true, false);
        r.Str("class TAniCommand").Int(100).Str("x=1");
        Base(r, 1.5f, false, false, false);
        r.Str("class TAniPathMove").Int(0).Int(2).Float(1).Float(2).Float(1).Float(3).Float(4).Float(0);
        Base(r, 1, false, true, true);
        return r.mBytes;
    }
};

TEST_F(SaverAniRecordTest, EachClassWritesItsOwnFieldsBeforeTheBase)
{
    TAniList list;
    FillList(list);
    TBuffer buffer;
    list.Serialize(buffer);
    EXPECT_EQ(Written(buffer), Expected(true));

    // Restored: the function ani is left out, every other record reads back to the same bytes.
    TBuffer source;
    Fill(source, Expected(true));
    TAniList loaded;
    loaded.Deserialize(source);
    EXPECT_FALSE(source.HasError());
    // Nothing may be left over: the function ani's bare name must be taken without reading into
    // the TAction record that follows.
    EXPECT_EQ(source.GetBytesLeft(), 0);
    ASSERT_EQ(loaded.GetCount(), 8);
    // The target comes back as the same window, found by the names 'lamp' and 'Well' in the
    // record.
    EXPECT_EQ(loaded.GetAt(0)->GetTarget(), mLamp);
    TBuffer again;
    loaded.Serialize(again);
    EXPECT_EQ(Written(again), Expected(false));

    // A function ani on its own writes nothing.
    TAniFunc func;
    TBuffer none;
    EXPECT_FALSE(func.Serialize(none));
    EXPECT_EQ(none.GetPosition(), 0);
}

TEST_F(SaverAniRecordTest, ASaveDuringTheThirdActionLeavesItOut)
{
    TAniList list;
    TBuffer buffer;
    AddDelayedCommand(list, 5.0f, "a = 1");
    AddDelayedCommand(list, 5.0f, "b = 1");
    auto saving = std::make_unique<TSavingAni>(list, buffer);
    saving->Start();
    list.Add(std::move(saving));
    AddDelayedCommand(list, 5.0f, "d = 1");
    // No time passes, so the commands, due after 5 s, are all still waiting when the third action
    // saves the list.
    list.Process(0.0f);
    TBuffer read;
    Fill(read, Written(buffer));
    // Four actions are in the list, but the count written must match the three records that follow
    // or a reader would run past the end.
    EXPECT_EQ(read.ReadInt(), 3);
    std::vector<std::string> commands;
    for (int i = 0; i < 3; ++i) {
        TString name;
        // The class name belongs to the list's format and is read here; Deserialize takes over
        // from the version number on.
        read.ReadString(name);
        EXPECT_EQ(name, TString("class TAniCommand"));
        TAniCommand command;
        ASSERT_TRUE(command.Deserialize(read));
        commands.push_back(command.GetCommand().CStr());
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"a = 1", "b = 1", "d = 1"}));
}

TEST_F(SaverAniRecordTest, RestoredActionsWithoutTargetStopAtOnce)
{
    TRecordBytes r;
    r.Int(2);
    r.Str("class TAniMove").Int(100).Byte(0).Float(5).Float(6);
    r.Int(100).Float(0).Float(2).Float(0).Byte(0).Byte(0);
    // No window in the scene is called 'gone', so the move loads without a target.
    r.Int(10).Int(20).Int(0).Int(0).Int(0).Int(0).Str("gone").Str("Well");
    r.Str("class TAniCommand").Int(100).Str("ran = 1");
    r.Int(100).Float(0).Float(0.5f).Float(0).Byte(0).Byte(0);
    for (int k = 0; k < 6; ++k)
        r.Int(0);
    r.Str("").Str("");
    TBuffer buffer;
    Fill(buffer, r.mBytes);
    TAniList list;
    list.Deserialize(buffer);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0)->GetTarget(), nullptr);
    // The move has 2 s to run, so only the lack of a target can end it on this step. The command
    // has waited 0.1 s of its 0.5 s.
    list.Process(0.1f);
    EXPECT_EQ(list.GetCount(), 1) << "the move without target is gone, the command waits";
    // 0.1 + 0.5 = 0.6 s, past the command's delay of 0.5 s.
    list.Process(0.5f);
    EXPECT_EQ(Eval("return ran"), "1");

    // An unknown class ends the load with one line, and none of the list's actions joins it.
    TRecordBytes bad;
    // The first record is complete and valid, so a count of 0 afterwards shows that what was
    // already read is dropped too. Records carry no length, so an unknown class cannot be skipped.
    bad.Int(2).Str("class TAniCommand").Int(100).Str("");
    bad.Int(100).Float(0).Float(0).Float(0).Byte(0).Byte(0);
    for (int k = 0; k < 6; ++k)
        bad.Int(0);
    bad.Str("").Str("").Str("class TAniAlpha").Int(1);
    TBuffer damaged;
    Fill(damaged, bad.mBytes);
    TLogCapture log;
    TAniList partial;
    partial.Deserialize(damaged);
    EXPECT_TRUE(damaged.HasError());
    EXPECT_EQ(partial.GetCount(), 0);
    EXPECT_EQ(log.Matching("Unknown class \"class TAniAlpha\"").size(), 1u);
}

TEST_F(SaverAniRecordTest, TheSceneWindowWritesItsSkipTimerWhenSerialisableThenItsList)
{
    AddDelayedCommand(List(), 2.0f, "x=1");
    // The list's bytes are the same in both rounds; only the skip timer in front of them comes and
    // goes.
    TRecordBytes list;
    list.Int(1).Str("class TAniCommand").Int(100).Str("x=1");
    Base(list, 2.0f, false, false, false);
    for (bool serialisable : {true, false}) {
        SCOPED_TRACE(serialisable);
        mScene->SetSerializable(serialisable);
        TBuffer buffer;
        mScene->Serialize(buffer);
        TRecordBytes r;
        if (serialisable)
            r.Byte(0).Float(0);
        r.mBytes.insert(r.mBytes.end(), list.mBytes.begin(), list.mBytes.end());
        EXPECT_EQ(Written(buffer), r.mBytes);
        TBuffer source;
        Fill(source, r.mBytes);
        // Emptied first, so the single action counted below can only come from the record.
        List().Clear();
        // Reads with the same setting as the write. Nothing in the bytes says whether the timer is
        // there, so a different setting would read the list from the wrong place.
        ASSERT_TRUE(mScene->Deserialize(source));
        EXPECT_EQ(List().GetCount(), 1);
    }
}

} // namespace
