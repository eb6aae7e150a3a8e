// Animation actions: the base step, list passes and changes during them, factories and
// predicates, the list record with target restore, and the seven window anis.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/gui/twindowscript.h"
#include "core/script/tluatable.h"
#include "game/anim/anifactory.h"
#include "game/anim/anitypes.h"
#include "game/base/gamemath.h"
#include "game/anim/tanilist.h"
#include "game/anim/tanilua.h"
#include "game/base/tbuffer.h"
#include "game/base/tserializeentity.h"
#include "tests/support/anisupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using WispTest::TAniFixture;
using WispTest::TRecordBytes;

namespace {

// An ani that counts its steps and can run something inside one, touching itself afterwards
// (so that freeing it under its own step shows under AddressSanitizer).
class TProbeAni : public TAni {
public:
    // The base step runs first, so time and progress are already updated when the callback runs.
    // Its result is dropped: what the list gets is mResult.
    bool Process(float dt) override
    {
        TAni::Process(dt);
        if (mDuring) {
            // The callback is moved to a local before the call, so it runs once and stays alive
            // even if it makes the list drop this ani.
            auto during = std::move(mDuring);
            // A moved-from std::function may still hold something, so it is cleared explicitly.
            mDuring = nullptr;
            during();
        }
        // This write comes after the callback on purpose: if the callback had freed the ani, it
        // would land in freed memory.
        ++mCalls;
        return mResult;
    }
    // No maker is registered under this name, so a list record that holds it is refused as an
    // unknown class.
    const char* GetSaveName() const override { return "class TProbeAni"; }

    // Runs inside the next step and is then gone. A test that wants it again has to set it again.
    std::function<void()> mDuring;
    int mCalls = 0;
    // False tells the list to stop the ani and sweep it out in the same pass.
    bool mResult = true;
};

// Adds a started probe and returns a plain pointer to it. The list owns the probe, so the pointer
// is good only while the list keeps it. The default duration of -1 never ends by itself.
TProbeAni* AddProbe(TAniList& list, TWindow* target = nullptr, int pauseClass = kAniPausable, float duration = -1)
{
    auto probe = std::make_unique<TProbeAni>();
    probe->SetTarget(target);
    probe->SetPauseClass(pauseClass);
    probe->SetDuration(duration);
    probe->Start();
    TProbeAni* raw = probe.get();
    list.Add(std::move(probe));
    return raw;
}

// Matches one given ani.
class TThisAni : public TAniPredicate {
public:
    // Compares addresses, so it finds one object even among anis of the same class and target. The
    // pointer is not owned and is not read through.
    explicit TThisAni(const TAni* ani) : mAni(ani) { }
    void InitFromTable(TLuaTable&) override { }
    bool Matches(const TAni& ani) const override { return &ani == mAni; }

private:
    const TAni* mAni;
};

TEST(AniStepTest, BaseStepTimesProgressLoopsAndStops)
{
    // The steps are fed one after the other; elapsed, progress and stopped are what must hold
    // after the last of them.
    struct Case {
        const char* name;
        float duration;
        bool loop;
        std::vector<float> steps;
        float elapsed, progress;
        bool stopped;
    };
    // A loop takes the duration off once per step: 2.5 of 2 leaves 0.5 and progress 0.25, but 3.5
    // of 1 leaves 2.5, still past the end, with progress held at 1. Without a loop the elapsed
    // time is not cut back, so 1.0 + 1.5 of 2 stays 2.5. A negative duration never moves the
    // progress.
    const Case cases[] = {
        {"duration 0 ends at once", 0.0f, false, {0.1f}, 0.1f, 1.0f, true},
        {"looping duration 0 restarts every step", 0.0f, true, {0.1f, 0.1f}, 0.2f, 0.0f, false},
        {"half way", 2.0f, false, {0.5f, 0.5f}, 1.0f, 0.5f, false},
        {"reaches the end", 2.0f, false, {1.0f, 1.5f}, 2.5f, 1.0f, true},
        {"a large overshoot restarts once", 1.0f, true, {3.5f}, 2.5f, 1.0f, false},
        {"loop keeps the overshoot", 2.0f, true, {2.5f}, 0.5f, 0.25f, false},
        {"endless keeps progress", -1.0f, false, {4.0f, 4.0f}, 8.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        TProbeAni ani;
        ani.SetDuration(c.duration);
        ani.SetLoop(c.loop);
        ani.Start();
        for (float dt : c.steps)
            ani.Process(dt);
        EXPECT_FLOAT_EQ(ani.GetElapsed(), c.elapsed) << c.name;
        EXPECT_FLOAT_EQ(ani.GetProgress(), c.progress) << c.name;
        EXPECT_EQ(ani.IsStopped(), c.stopped) << c.name;
    }
    // A new ani counts as stopped until Start() is called. One added to a list without it would be
    // swept out by the next pass.
    EXPECT_TRUE(TProbeAni().IsStopped());
}

class AniListTest : public TAniFixture { };

TEST_F(AniListTest, PassesRunOnePauseClassAndSweepBoth)
{
    TAniList list;
    TProbeAni* pausable = AddProbe(list, nullptr, kAniPausable);
    TProbeAni* unpausable = AddProbe(list, nullptr, kAniUnpausable);
    // Stopped before its first pass, to show that sweeping does not look at the pause class.
    AddProbe(list, nullptr, kAniPausable)->Stop();
    list.Process(0.1f, kAniUnpausable);
    EXPECT_EQ(pausable->mCalls, 0);
    EXPECT_EQ(unpausable->mCalls, 1);
    // The stopped pausable ani went in the unpausable pass.
    EXPECT_EQ(list.GetCount(), 2);
    // An ani whose step answers false is stopped and goes in the same pass.
    bool ran = false;
    // The probe is endless, so its false result is the one reason for it to leave the list.
    pausable->mResult = false;
    pausable->mDuring = [&] { ran = true; };
    list.Process(0.1f, kAniPausable);
    EXPECT_TRUE(ran);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0), unpausable);
}

TEST_F(AniListTest, AnAniAppendedDuringAPassRunsFromTheNext)
{
    TAniList list;
    TProbeAni* appended = nullptr;
    TProbeAni* first = AddProbe(list);
    // Adds to the list while the list is walking through it. The new ani must not be stepped with
    // the time of the pass that created it.
    first->mDuring = [&] { appended = AddProbe(list); };
    // A pass started inside the pass does nothing.
    AddProbe(list)->mDuring = [&] { list.Process(1.0f, kAniPausable); };
    list.Process(0.1f, kAniPausable);
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(appended->mCalls, 0);
    EXPECT_EQ(first->mCalls, 1);
    list.Process(0.1f, kAniPausable);
    EXPECT_EQ(appended->mCalls, 1);
    // Two passes of 0.1 make 0.2. Had the nested pass with 1.0 run, the sum would be 1.2.
    EXPECT_FLOAT_EQ(first->GetElapsed(), 0.2f);
}

// A Lua callback of the ani being stepped changes its own list; the anis taken out are freed
// after the pass, never under the running step.
TEST_F(AniListTest, ChangesFromLuaDuringThePassAreSafe)
{
    // The change receives the list, the window of the running ani and the ani after it. countAfter
    // is the number left when the first pass is over.
    struct Case {
        const char* name;
        std::function<void(TAniList&, TWindow*, TAni*)> change;
        bool laterRuns; // the ani after the changing one still runs in this pass
        int countAfter;
    };
    // Each case starts with two anis. Removing or stopping one leaves 1, replacing leaves 2, and
    // clearing leaves 0. Stopping gives 1 because the sweep at the end of the same pass takes the
    // stopped ani out.
    const Case cases[] = {
        {"remove the running one", [](TAniList& l, TWindow* w, TAni*) { l.RemoveByTarget(w); }, true, 1},
        {"remove a later one",
         [](TAniList& l, TWindow*, TAni* later) {
             TThisAni predicate(later);
             l.RemoveMatching(predicate);
         },
         false, 1},
        {"replace the running one",
         [](TAniList& l, TWindow* w, TAni*) {
             auto fresh = std::make_unique<TProbeAni>();
             fresh->SetTarget(w);
             fresh->SetDuration(-1);
             fresh->Start();
             l.SetAt(l.FindByTarget(w, true), std::move(fresh));
         },
         true, 2},
        {"stop the running one",
         [](TAniList& l, TWindow* w, TAni*) {
             TWindowAniPredicate<TAni> predicate;
             predicate.SetWindow(w);
             l.StopMatching(predicate);
         },
         true, 1},
        {"clear", [](TAniList& l, TWindow*, TAni*) { l.Clear(); }, false, 0},
    };
    for (const Case& c : cases) {
        TWindow* window = Plain("w", 0, 0);
        TAniList list;
        TProbeAni* running = AddProbe(list, window);
        bool laterRan = false;
        TProbeAni* later = AddProbe(list, nullptr);
        later->mDuring = [&] { laterRan = true; };
        // TestHook in Lua calls this function, so the change arrives through the script state,
        // from inside the step of the running ani.
        SetLuaHook([&] { c.change(list, window, later); });
        running->mDuring = [&] { Run("TestHook()"); };
        // Process steps running first, and the change happens there, before the turn of later
        // comes.
        list.Process(0.1f, kAniPausable);
        EXPECT_EQ(laterRan, c.laterRuns) << c.name;
        EXPECT_EQ(list.GetCount(), c.countAfter) << c.name;
        // A second pass over the changed list shows that it is still in order, for example with
        // the fresh ani in the replaced slot.
        list.Process(0.1f, kAniPausable);
        // The hook refers to variables of this loop round, so it has to go before they do.
        SetLuaHook(nullptr);
        list.Clear();
        DestroyPlain(window);
    }
}

// A window destroyed under its running anis: their next step finds no target and they end.
TEST_F(AniListTest, AnisOfADestroyedWindowEndAtTheirNextStep)
{
    TWindow* window = Plain("doomed", 5, 5);
    TAniList list;
    auto move = std::make_unique<TAniMove>();
    // Two anis of different classes share the window, so both have to notice on their own that it
    // is gone.
    move->Setup(window, 50, 50, 2, false, true);
    move->Start();
    list.Add(std::move(move));
    auto shake = std::make_unique<TAniShake>();
    shake->Setup(window, 4, 4, 10);
    shake->Start();
    list.Add(std::move(shake));
    list.Process(0.1f, kAniPausable);
    // Both are still running here, so their end further down is due to the lost window and not to
    // their time.
    ASSERT_EQ(list.GetCount(), 2);
    DestroyPlain(window);
    // The list does not drop the anis when the window dies. They stay, but their target now reads
    // as null.
    EXPECT_EQ(list.GetAt(0)->GetTarget(), nullptr);
    TBuffer buffer;
    // Saving at this moment, with the target gone but the ani still listed, has to work too.
    list.Serialize(buffer);
    list.Process(0.1f, kAniPausable);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(AniListTest, SlotsByTargetAndByActionName)
{
    Run("Steps = { { time = 1 } }");
    TWindow* a = Plain("a", 0, 0);
    TWindow* b = Plain("b", 0, 0);
    TAniList list;
    // Takes slot 0 and the action takes slot 1, which are the numbers the searches below expect.
    AddProbe(list, a);
    auto action = std::make_unique<TAction>();
    ASSERT_TRUE(action->LoadTable("Steps"));
    list.Add(std::move(action));
    EXPECT_EQ(list.FindByTarget(a, false), 0);
    EXPECT_EQ(list.FindByTarget(b, false), -1);
    EXPECT_EQ(list.FindAction("Steps", false), 1);
    EXPECT_EQ(list.FindAction("Other", false), -1);
    // With true, a failed search appends an empty slot for the target and returns its index, here
    // 2 after the two filled ones.
    const int slot = list.FindByTarget(b, true);
    EXPECT_EQ(slot, 2);
    // The slot counts in the list but holds null, so code that walks the list by index has to
    // allow for that.
    EXPECT_EQ(list.GetAt(slot), nullptr);
    // The empty slot is what the next search for b finds.
    EXPECT_EQ(list.FindByTarget(b, false), 2);
    // This probe has no target of its own. The slot number alone decides where it goes.
    list.SetAt(slot, std::make_unique<TProbeAni>());
    EXPECT_NE(list.GetAt(slot), nullptr);
}

TEST_F(AniListTest, FactoriesKnowSaveAndScriptNames)
{
    struct Case {
        const char* key;
        const char* saveName; // null: nothing is made
    };
    // Scripts use the short names and saved records the class names, and both lead to the same
    // maker. The match is exact, so "Move" with a capital makes nothing.
    const Case cases[] = {
        {"move", "class TAniMove"},
        {"class TAniMove", "class TAniMove"},
        {"shake", "class TAniShake"},
        {"scale", "class TAniScale"},
        {"rotate", "class TAniRotate"},
        {"zoom", "class TAniZoom"},
        {"func", "class TAniFunc"},
        {"action", "class TAction"},
        {"command", "class TAniCommand"},
        {"pathMove", "class TAniPathMove"},
        {"class TAniPathMove", "class TAniPathMove"},
        {"alpha", nullptr},
        {"Move", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TAni> ani = GetAniFactory().Create(c.key);
        if (c.saveName == nullptr) {
            EXPECT_EQ(ani, nullptr) << c.key;
        } else {
            ASSERT_NE(ani, nullptr) << c.key;
            EXPECT_STREQ(ani->GetSaveName(), c.saveName) << c.key;
            // Create hands out an ani that is not running. The caller sets it up and then starts
            // it.
            EXPECT_TRUE(ani->IsStopped()) << c.key;
        }
    }
    TAniFactory factory;
    factory.Register<TAniMove>("x");
    // A second registration under a taken key is ignored, so the key still makes a TAniMove.
    factory.Register<TAniShake>("x");
    EXPECT_NE(dynamic_cast<TAniMove*>(factory.Create("x").get()), nullptr);
}

TEST_F(AniListTest, PredicatesSelectByClassTargetAndName)
{
    TWindow* box = Plain("box", 0, 0);
    Run("Steps = { { time = 1 } }");
    TAniList list;
    // The list gets four anis: move and shake on the box, and a command and an action that are not
    // given a window. Each predicate is tried on all four.
    auto move = std::make_unique<TAniMove>();
    move->Setup(box, 1, 1, 1, false, false);
    move->Start();
    // Kept for the checks below, since ownership goes to the list in the next statement.
    TAni* moveRaw = move.get();
    list.Add(std::move(move));
    auto shake = std::make_unique<TAniShake>();
    shake->Setup(box, 2, 2, 10);
    shake->Start();
    list.Add(std::move(shake));
    auto command = std::make_unique<TAniCommand>();
    command->Setup(5, "x = 1");
    command->Start();
    list.Add(std::move(command));
    auto action = std::make_unique<TAction>();
    action->LoadTable("Steps");
    action->Start();
    list.Add(std::move(action));

    struct Case {
        const char* table;
        int matches;
    };
    // A table without a type matches by target alone and so finds both box anis, as does
    // 'transform'. 'move' without a target finds nothing, because the move in the list does have
    // one.
    const Case cases[] = {
        {"{ target = 'box' }", 2},
        {"{ type = 'move', target = 'box' }", 1},
        {"{ type = 'transform', target = 'box' }", 2},
        {"{ type = 'shake', target = 'box' }", 1},
        {"{ type = 'zoom', target = 'box' }", 0},
        {"{ type = 'move', target = 'nothing' }", 0},
        {"{ type = 'move' }", 0},
        {"{ type = 'command', command = 'x = 1' }", 1},
        {"{ type = 'command', command = 'x = 2' }", 0},
        {"{ type = 'action', table = 'Steps' }", 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TLuaTable> table = Table(c.table);
        // A missing type becomes the empty string, and the predicate factory makes something for
        // it, whereas the ani factory returns null for that key.
        std::unique_ptr<TAniPredicate> predicate = GetAniPredicateFactory().Create(table->GetString("type", TString()));
        ASSERT_NE(predicate, nullptr) << c.table;
        predicate->InitFromTable(*table);
        int matches = 0;
        for (int i = 0; i < list.GetCount(); ++i)
            matches += predicate->Matches(*list.GetAt(i)) ? 1 : 0;
        EXPECT_EQ(matches, c.matches) << c.table;
    }
    TWindowAniPredicate<TAniMove> moves;
    moves.SetWindow(box);
    EXPECT_EQ(list.FindMatching(moves), moveRaw);
    // StopMatching leaves the ani in the list until a pass or a removal takes it out. That is why
    // moveRaw can still be read on the next line and RemoveMatching still finds it.
    EXPECT_TRUE(list.StopMatching(moves));
    EXPECT_TRUE(moveRaw->IsStopped());
    EXPECT_TRUE(list.RemoveMatching(moves));
    EXPECT_EQ(list.GetCount(), 3);
    // The return value tells whether something was removed, and the one move is gone by now.
    EXPECT_FALSE(list.RemoveMatching(moves));
    EXPECT_EQ(GetAniPredicateFactory().Create("alpha"), nullptr);
}

// One ani of each saved class, its list record byte for byte, and its restore.
class AniRecordTest : public TAniFixture {
protected:
    // Adds nine anis in the order in which Expected() lists them. A change to a value or to the
    // order here needs the same change there.
    void Fill(TAniList& list)
    {
        // Two steps of 1 and 2 seconds, which give the action its recorded duration of 3.
        Run("Steps = { { time = 1 }, { time = 2 } }");
        auto move = std::make_unique<TAniMove>();
        move->Setup(mWindow, 5, 6, 2, false, false);
        move->Start();
        list.Add(std::move(move));
        // A fixed seed, so that whatever the shake takes from the game's random numbers is the
        // same in each run.
        SeedGameRand(7);
        auto shake = std::make_unique<TAniShake>();
        shake->Setup(mWindow, 4, 4, 10);
        // Set after Setup, so 0.5 is the duration the record must show. The record also has the
        // shake looping.
        shake->SetDuration(0.5f);
        shake->Start();
        list.Add(std::move(shake));
        auto scale = std::make_unique<TAniScale>();
        scale->SetTarget(mWindow);
        list.Add(std::move(scale));
        // The one window ani here without a target, so that the record also covers an empty target
        // name.
        list.Add(std::make_unique<TAniRotate>());
        auto zoom = std::make_unique<TAniZoom>();
        zoom->Setup(mWindow, 2, 1);
        list.Add(std::move(zoom));
        auto func = std::make_unique<TAniFunc>();
        func->SetTarget(mWindow);
        list.Add(std::move(func));
        auto action = std::make_unique<TAction>();
        action->LoadTable("Steps");
        list.Add(std::move(action));
        auto command = std::make_unique<TAniCommand>();
        command->Setup(1.5f, "x=1");
        list.Add(std::move(command));
        auto path = std::make_unique<TAniPathMove>();
        // The path takes its duration from the times of its points, 1 + 0 = 1, as the record
        // shows.
        path->SetPath(mWindow, *Table("{ { x = 1, y = 2, time = 1 }, { x = 3, y = 4, time = 0 } }"));
        list.Add(std::move(path));
    }

    // The record as the format lays it out; withFunc false for a restored list.
    std::vector<uint8_t> Expected(bool withFunc)
    {
        TRecordBytes r;
        const WindowId id = GetWindowId(mWindow);
        // The part the classes share. A target is written as its name followed by its id; without
        // one there is an empty name and no id, so a reader must look at the name before it reads
        // on.
        auto base = [&](float duration, bool loop, bool stopped, bool target) {
            r.Int(100).Float(0).Float(duration).Float(0).Byte(loop).Byte(stopped);
            if (target)
                r.Str("target").Id(id);
            else
                r.Str("");
        };
        // The count covers the function ani although it cannot be restored, so the first save says
        // 9 and a save of the restored list says 8.
        r.Int(withFunc ? 9 : 8);
        r.Str("class TAniMove");
        base(2, false, false, true);
        // 10 and 20 are the position of the target window from SetUp, while 5 and 6 are the values
        // given to Setup.
        r.Int(10).Int(20).Int(100).Byte(0).Float(5).Float(6);
        r.Str("class TAniShake");
        base(0.5f, true, false, true);
        r.Int(10).Int(20);
        r.Str("class TAniScale");
        base(0, false, true, true);
        r.Int(100).Float(1).Float(1).Byte(0);
        // Rotate, action and path put fields of their own before the shared part, while move,
        // shake, scale, zoom and command begin with it. The order is part of the format and
        // differs by class.
        r.Str("class TAniRotate");
        r.Int(100).Float(0).Float(0).Float(0);
        base(0, false, true, false);
        r.Str("class TAniZoom");
        base(1, false, true, true);
        r.Int(100).Float(0).Float(1).Float(2).Float(1);
        // The function ani writes its class name and nothing else, so there is nothing a reader
        // could rebuild it from.
        if (withFunc)
            r.Str("class TAniFunc");
        r.Str("class TAction");
        r.Int(100).Int(-1).Str("Steps");
        base(3, false, true, false);
        r.Str("class TAniCommand");
        base(1.5f, false, true, false);
        r.Int(100).Str("x=1");
        r.Str("class TAniPathMove");
        // First the current point, then the number of points, then x, y and time of each.
        r.Int(0).Int(2).Float(1).Float(2).Float(1).Float(3).Float(4).Float(0);
        base(1, false, true, true);
        r.Int(10).Int(20);
        return r.mBytes;
    }

    void SetUp() override
    {
        TAniFixture::SetUp();
        // The target sits under a named parent because its id depends on where it is in the window
        // tree, not on its own name alone.
        mWindow = Plain("target", 10, 20, Plain("scene", 0, 0));
    }

    TWindow* mWindow = nullptr;
};

// Takes the bytes up to the write position, so call it before the buffer is rewound.
std::vector<uint8_t> Written(const TBuffer& buffer)
{
    return {buffer.GetData(), buffer.GetData() + buffer.GetPosition()};
}

TEST_F(AniRecordTest, ListRecordHoldsEachClassInItsLayout)
{
    TAniList list;
    Fill(list);
    TBuffer buffer;
    list.Serialize(buffer);
    EXPECT_EQ(Written(buffer), Expected(true));
    // With this variable set, the record is also saved to the file it names. It has to happen
    // before the rewind, because the position serves as the length.
    if (const char* out = std::getenv("WISP_WRITE_ANI_SEED")) {
        FILE* file = std::fopen(out, "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(buffer.GetData(), 1, static_cast<size_t>(buffer.GetPosition()), file);
        std::fclose(file);
    }

    // Restored, every ani but the function ani comes back and writes the same record.
    TAniList restored;
    buffer.SetPosition(0);
    restored.Deserialize(buffer);
    EXPECT_FALSE(buffer.HasError());
    // Reading to the very end shows that each class took exactly the bytes it had written. One
    // byte too many or too few would shift what follows.
    EXPECT_EQ(buffer.GetPosition(), buffer.GetSize());
    ASSERT_EQ(restored.GetCount(), 8);
    EXPECT_EQ(restored.GetAt(0)->GetTarget(), mWindow);
    EXPECT_EQ(restored.GetAt(0)->GetPauseClass(), kAniPausable);
    TBuffer again;
    restored.Serialize(again);
    // Comparing a second save with the expected bytes checks the restored fields without a getter
    // for each.
    EXPECT_EQ(Written(again), Expected(false));
    // The restored action reloaded its steps from its table.
    EXPECT_EQ(static_cast<TAction*>(restored.GetAt(5))->GetStepCount(), 2);
}

TEST_F(AniRecordTest, TheAniInItsStepIsLeftOutOfASave)
{
    TAniList list;
    TProbeAni* saver = AddProbe(list);
    auto move = std::make_unique<TAniMove>();
    move->Setup(mWindow, 1, 1, 5, false, false);
    move->Start();
    list.Add(std::move(move));
    TBuffer buffer;
    // The save is made from inside the step of the probe, as when a script saves the game from a
    // callback.
    saver->mDuring = [&] { list.Serialize(buffer); };
    list.Process(0.1f, kAniPausable);
    buffer.SetPosition(0);
    // The count is 1 although the list holds two, so the running ani is left out of the number as
    // well as of the records. Otherwise a reader would look for a record that is not there.
    EXPECT_EQ(buffer.ReadInt(), 1);
    TString name;
    buffer.ReadString(name);
    EXPECT_STREQ(name.CStr(), "class TAniMove");
}

TEST_F(AniRecordTest, RestoredTargetsBindBySameNamedWindowsIds)
{
    // Two windows named "twin": under "left" and under "right".
    TWindow* left = Plain("twin", 1, 1, Plain("left", 0, 0));
    TWindow* right = Plain("twin", 2, 2, Plain("right", 0, 0));
    // Which twin the search finds first is left open. The third case just needs the restore to
    // agree with the search.
    TWindow* firstFound = GetAniRootWindow()->FindByName("twin");
    struct Case {
        const char* name;
        TWindow* saved;
        std::function<void()> between;
        TWindow* expected;
    };
    // The cases share the windows and run in this order: the renames of the third and fourth are
    // not undone. Renaming the parent changes the id, so the saved one fits neither twin and the
    // name decides. With the name gone too, the target is null.
    const Case cases[] = {
        {"the left one", left, nullptr, left},
        {"the right one", right, nullptr, right},
        {"none matches: the first by name", right, [&] { right->GetParent()->SetName("moved"); }, firstFound},
        {"no window of the name", left,
         [&] {
             left->SetName("gone");
             right->SetName("gone");
         },
         nullptr},
    };
    for (const Case& c : cases) {
        TAniList list;
        auto move = std::make_unique<TAniMove>();
        move->Setup(c.saved, 0, 0, 1, false, false);
        list.Add(std::move(move));
        TBuffer buffer;
        list.Serialize(buffer);
        // Runs between save and restore, so the record still holds the old name and id.
        if (c.between)
            c.between();
        TAniList restored;
        buffer.SetPosition(0);
        restored.Deserialize(buffer);
        // An ani whose window cannot be found still joins the list, just without a target.
        ASSERT_EQ(restored.GetCount(), 1) << c.name;
        EXPECT_EQ(restored.GetAt(0)->GetTarget(), c.expected) << c.name;
    }
}

// A list is read whole before any of it joins: a bad record refuses the actions before it too.
TEST_F(AniRecordTest, BadRecordsRefuseTheWholeList)
{
    // Current point first, then the count, as in the record. A count of 1000 with one float behind
    // it cannot fit in the data.
    const int32_t pathBadCount[] = {0, 1000};
    // Current point 5 of a path that has two points.
    const int32_t pathBadCurrent[] = {5, 2};
    struct Case {
        const char* name;
        std::function<void(TRecordBytes&)> second;
        const char* logLine;
    };
    // Each function writes the second of three records. Where it returns without an error of its
    // own, the data after it must not be taken for a good record.
    const Case cases[] = {
        {"unknown class", [](TRecordBytes& r) { r.Str("class TProbeAni").Int(100); },
         "[TAniList::Deserialize] Unknown class \"class TProbeAni\"."},
        {"short record", [](TRecordBytes& r) { r.Str("class TAniMove").Int(100).Float(1); },
         "[TAniList::Deserialize] Bad record of \"class TAniMove\"."},
        {"path count beyond the data",
         [&](TRecordBytes& r) { r.Str("class TAniPathMove").Int(pathBadCount[0]).Int(pathBadCount[1]).Float(1); },
         "[TAniList::Deserialize] Bad record of \"class TAniPathMove\"."},
        {"path current point outside",
         [&](TRecordBytes& r) {
             r.Str("class TAniPathMove").Int(pathBadCurrent[0]).Int(pathBadCurrent[1]);
             // Six floats are two complete points, so the index is the one thing wrong with this
             // record.
             for (int i = 0; i < 6; ++i)
                 r.Float(0);
             r.Int(100).Float(0).Float(0).Float(0).Byte(0).Byte(0).Str("").Int(0).Int(0);
         },
         "[TAniList::Deserialize] Bad record of \"class TAniPathMove\"."},
        {"negative count", nullptr, "[TAniList::Deserialize] Bad count -1."},
    };
    for (const Case& c : cases) {
        TRecordBytes r;
        if (c.second) {
            // Three announced records: a good one, the bad one, and one that has a name but no
            // fields.
            r.Int(3);
            // Complete and valid by itself, so an empty list at the end shows that it was read but
            // held back.
            r.Str("class TAniCommand").Int(100).Float(0).Float(1).Float(0).Byte(0).Byte(0).Str("");
            r.Int(100).Str("refused");
            c.second(r);
            r.Str("class TAniCommand");
        } else {
            // The case without a function consists of the count alone, which is refused before a
            // record is read.
            r.Int(-1);
        }
        TBuffer buffer;
        buffer.Assign(r.mBytes.data(), static_cast<int32_t>(r.mBytes.size()));
        WispTest::TLogCapture log;
        TAniList list;
        list.Deserialize(buffer);
        // The error is left on the buffer, so the caller can tell a refused list from one that was
        // saved empty.
        EXPECT_TRUE(buffer.HasError()) << c.name;
        EXPECT_TRUE(log.Contains(c.logLine)) << c.name;
        // One line in all: reading stops at the first bad record, so the unfinished third one is
        // not reported as well.
        EXPECT_EQ(log.Matching("[TAniList::Deserialize]").size(), 1u) << c.name;
        EXPECT_EQ(list.GetCount(), 0) << c.name;
    }
}

} // namespace
