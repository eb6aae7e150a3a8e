// Achievements built from Lua descriptions in the window script: labels and texts, counting and
// callbacks, the Lua functions and constants, the event logics (plain and timed on the hand-moved
// clock), and the registry record, whole and damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/script/tstringtable.h"
#include "game/base/tbuffer.h"
#include "game/base/tgametimer.h"
#include "game/ui/tachievements.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The placeholders' angle brackets are written as entities, since a bare <count> would be read as
// an XML element. Each row pairs a label with its text.
const char* const kAchievementStrings =
    "<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    "<Worksheet ss:Name=\"Texts\"><Table>\n"
    "<Row><Cell><Data ss:Type=\"String\">ach_lamp</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">Lit &lt;count&gt; of &lt;maxCount&gt;</Data></Cell></Row>\n"
    "<Row><Cell><Data ss:Type=\"String\">ach_quick</Data></Cell>"
    "<Cell><Data ss:Type=\"String\">&lt;maxEventsCount&gt; in &lt;seconds&gt; s</Data></Cell></Row>\n"
    "</Table></Worksheet></Workbook>\n";

// Drives the achievements registry through Lua, as a game script would. Build runs a description
// and hands its table to the registry, Eval then calls the Achievement_ functions, and the
// callbacks leave their trace in the Lua global Calls, so a test can check both the count and the
// order of notices.
class AchievementsTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        WriteAsset("strings.xml", kAchievementStrings);
        ASSERT_TRUE(mStrings.LoadFile("strings.xml"));
        LinkStringTable(&mStrings);
        // The registry is a singleton that outlives a test, so an old one is deleted before
        // Instance() makes the one whose Lua functions are registered.
        TAchievementsManager::Destroy();
        RegisterAchievementsLua(mScript, TAchievementsManager::Instance());
        EXPECT_EQ(Eval("Calls = ''"), "");
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the registry goes first, while the base
        // fixture it was built on still stands.
        TAchievementsManager::Destroy();
        TGameTest::TearDown();
    }

    // Builds from "Achievements = { entries }"; callbacks note "inc:id;" and "done:id;" in Calls.
    bool Build(const std::string& entries)
    {
        // Inc and Done are locals of the same chunk as the table, so the entries can name them
        // directly. An empty result means that the chunk ran without an error text. Calls is not
        // cleared here; tests that build repeatedly clear it themselves.
        EXPECT_EQ(Eval("local function Inc(id) Calls = Calls .. 'inc:' .. id .. ';' end "
                       "local function Done(id) Calls = Calls .. 'done:' .. id .. ';' end "
                       "Achievements = { " +
                       entries + " }"),
                  "");
        return Registry().Build(mScript->GetGlobalTable("Achievements"));
    }
    TAchievementsManager& Registry() { return TAchievementsManager::Instance(); }
    TAchievement* Get(const char* id)
    {
        // A missing id is recorded as a failure, but the null is still returned and callers use it
        // unchecked. For an id expected to be absent, call Registry().Find instead.
        TAchievement* achievement = Registry().Find(id);
        EXPECT_NE(achievement, nullptr) << id;
        return achievement;
    }
    std::string Calls() { return Eval("return Calls"); }
    TTimedAchievementLogic* TimedLogic(const char* id)
    {
        // Gives null when the achievement's global logic is a plain one, so use it only on
        // achievements described as timed.
        return dynamic_cast<TTimedAchievementLogic*>(Get(id)->GetGlobalLogic());
    }

    TStringTable mStrings;
};

TEST_F(AchievementsTest, LabelsFollowTheirChainOfDefaults)
{
    const struct {
        const char* mDescription;
        uint32_t mCount;
        const char* mTextId;
        const char* mAlertTextId;
    } cases[] = {
        // Only the default label: it serves every state and both notices.
        {"{ id = 'a', defaultTextId = 'd' }", 0, "d", "d"},
        {"{ id = 'a', defaultTextId = 'd' }", 1, "d", "d"},
        {"{ id = 'a', defaultTextId = 'd', maxCount = 3 }", 2, "d", "d"},
        // Every label given: at count 0 the notice is the default label too.
        {"{ id = 'a', maxCount = 3, defaultTextId = 'd', progressTextId = 'p', completedTextId = 'c', "
         "alertProgressTextId = 'ap', alertCompletedTextId = 'ac' }",
         0, "d", "d"},
        {"{ id = 'a', maxCount = 3, defaultTextId = 'd', progressTextId = 'p', completedTextId = 'c', "
         "alertProgressTextId = 'ap', alertCompletedTextId = 'ac' }",
         2, "p", "ap"},
        {"{ id = 'a', maxCount = 3, defaultTextId = 'd', progressTextId = 'p', completedTextId = 'c', "
         "alertProgressTextId = 'ap', alertCompletedTextId = 'ac' }",
         3, "c", "ac"},
        // The notices default to the labels read just before them.
        {"{ id = 'a', maxCount = 3, defaultTextId = 'd', progressTextId = 'p' }", 1, "p", "p"},
        {"{ id = 'a', maxCount = 3, defaultTextId = 'd', progressTextId = 'p' }", 3, "d", "d"},
        {"{ id = 'a', maxCount = 3, defaultTextId = 'd', completedTextId = 'c' }", 3, "c", "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mDescription << " at " << c.mCount);
        ASSERT_TRUE(Build(c.mDescription));
        TAchievement* a = Get("a");
        // The state is reached by real steps. This ends only if mCount is at most maxCount,
        // because a completed achievement takes no further step; a description without maxCount
        // has 1.
        while (a->GetCount() < c.mCount)
            a->Increment();
        EXPECT_STREQ(a->GetTextId().CStr(), c.mTextId);
        EXPECT_STREQ(a->GetAlertTextId().CStr(), c.mAlertTextId);
    }
}

TEST_F(AchievementsTest, TextsFillTheirPlaceholders)
{
    // A described count is the starting count, so 'a' begins at 2 of 5. The four entries cover a
    // plain text, a timed text, a label the string table lacks and no label at all.
    ASSERT_TRUE(Build("{ id = 'a', maxCount = 5, count = 2, defaultTextId = 'ach_lamp' }, "
                      "TimedAchievement { id = 't', maxTime = 90, maxEventsCount = 3, defaultTextId = 'ach_quick' }, "
                      "{ id = 'u', defaultTextId = 'no_such_label' }, { id = 'e' }"));
    // Placeholders are filled wherever they occur, also twice in a text. One that the
    // achievement's kind doesn't know, such as <seconds> on a plain achievement, stays as written.
    const struct {
        const char* mId;
        const char* mText;
        const char* mFormatted;
    } cases[] = {
        {"a", "<count>/<maxCount>, <count> <seconds>", "2/5, 2 <seconds>"},
        // "%.0f" of 1.5 minutes.
        {"t", "<count>/<maxCount> <seconds> <minutes> <maxEventsCount>", "0/1 90 2 3"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Get(c.mId)->FormatText(c.mText).CStr(), c.mFormatted) << c.mId;

    EXPECT_STREQ(Get("a")->GetText().CStr(), "Lit 2 of 5");
    EXPECT_STREQ(Get("a")->GetAlertText().CStr(), "Lit 2 of 5");
    EXPECT_STREQ(Get("t")->GetText().CStr(), "3 in 90 s");
    // A label that isn't in the table gives the table's missing text, while an achievement without
    // a label gives an empty one.
    EXPECT_STREQ(Get("u")->GetText().CStr(), TStringTable::kMissingText);
    EXPECT_STREQ(Get("e")->GetText().CStr(), "");
    EXPECT_EQ(Eval("return Achievement_GetText('a'), Achievement_FormatText('a', '<count>!')"), "Lit 2 of 5 2!");
}

TEST_F(AchievementsTest, CountingCallsOnIncrementThenOnlyOnCompleteOnTheLastStep)
{
    // The last step calls onComplete in place of onIncrement. With maxCount 3, four increments
    // give inc, inc, done and then nothing. SetCompleted jumps straight to maxCount with a single
    // done, and a second call is ignored.
    const struct {
        const char* mName;
        const char* mDescription;
        const char* mLua;
        uint32_t mCount;
        const char* mCalls;
    } cases[] = {
        {"one step completes", "maxCount = 1", "Achievement_Increment('a')", 1, "done:a;"},
        {"steps up to the end and no further", "maxCount = 3", "for i = 1, 4 do Achievement_Increment('a') end", 3,
         "inc:a;inc:a;done:a;"},
        {"set completed from 0", "maxCount = 10", "Achievement_SetCompleted('a') Achievement_SetCompleted('a')", 10,
         "done:a;"},
        {"completed ignores a step", "maxCount = 2", "Achievement_SetCompleted('a') Achievement_Increment('a')", 2,
         "done:a;"},
        // Unsigned: a described count above maxCount never steps and is not completed.
        {"count above maxCount", "maxCount = 2, count = 7", "Achievement_Increment('a')", 7, ""},
        {"unknown id", "maxCount = 2", "Achievement_Increment('b') Achievement_SetCompleted('b')", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(Build(std::string("{ id = 'a', onIncrement = Inc, onComplete = Done, ") + c.mDescription + " }"));
        // Calls is cleared in the same chunk that acts, so notes from the case before can't leak
        // into this one.
        EXPECT_EQ(Eval("Calls = '' " + std::string(c.mLua)), "");
        EXPECT_EQ(Get("a")->GetCount(), c.mCount);
        EXPECT_EQ(Calls(), c.mCalls);
    }
}

TEST_F(AchievementsTest, BuildKeepsTheFirstOfAnIdAndSkipsWhatIsNoAchievement)
{
    TLogCapture log;
    ASSERT_TRUE(Build("{ id = 'a', maxCount = 2, onComplete = Done }, 'text', 7, "
                      "{ id = 'a', maxCount = 9, onComplete = function() Calls = 'second' end }, "
                      "{ type = 'Trophy', id = 'x' }, TimedAchievement { id = 't' }, Achievement { id = 'p' }"));
    // Of the seven entries 'a', 't' and 'p' remain. The string and the number are no tables, the
    // second 'a' is a repeated id and 'Trophy' is an unknown type; the log counts entries from 1,
    // which makes it entry 5.
    EXPECT_EQ(Registry().GetAchievements().size(), 3u);
    EXPECT_EQ(Get("a")->GetMaxCount(), 2u);
    // Had the second 'a' replaced the first or its callback, Calls would read 'second' here.
    EXPECT_EQ(Eval("Achievement_SetCompleted('a') return Calls"), "done:a;");
    EXPECT_EQ(Registry().Find("x"), nullptr);
    EXPECT_TRUE(log.Contains("[TAchievementsManager::Build] Unknown type \"Trophy\": entry 5 skipped."));
    EXPECT_NE(dynamic_cast<TTimedAchievement*>(Get("t")), nullptr);
    EXPECT_EQ(dynamic_cast<TTimedAchievement*>(Get("p")), nullptr);
    // The Lua constructors only mark the table they are given with its type, which is what Build
    // later reads to choose the class.
    EXPECT_EQ(Eval("return Achievement{}.type, TimedAchievement{}.type"), "Achievement TimedAchievement");

    // Rebuild starts again from the description; Clear keeps it for the next Rebuild.
    Registry().Rebuild();
    // 'a' was completed at 2 above, so a count of 0 shows that Rebuild makes new achievements and
    // carries no progress over.
    EXPECT_EQ(Get("a")->GetCount(), 0u);
    Registry().Clear();
    EXPECT_TRUE(Registry().GetAchievements().empty());
    Registry().Rebuild();
    EXPECT_EQ(Registry().GetAchievements().size(), 3u);
    // A null table counts as a failed build, and it also empties the registry rather than leaving
    // the earlier achievements in place.
    EXPECT_FALSE(Registry().Build(nullptr));
    EXPECT_TRUE(Registry().GetAchievements().empty());
}

TEST_F(AchievementsTest, InitRunsTheDescriptionFile)
{
    WriteAsset("scripts/ach.lua", "Achievements = { Achievement { id = 'a', maxCount = 4 } }");
    WriteAsset("scripts/broken.lua", "Achievements = {");
    WriteAsset("scripts/notable.lua", "Achievements = 3");
    ASSERT_TRUE(Registry().Init("scripts/ach.lua"));
    EXPECT_EQ(Get("a")->GetMaxCount(), 4u);
    // The three files fail in different ways: a syntax error, a global that is no table, and no
    // file. The good file ran just before, so its achievements and description must be dropped,
    // and its table must not be taken for the broken file's result.
    for (const char* file : {"scripts/broken.lua", "scripts/notable.lua", "scripts/missing.lua"}) {
        EXPECT_FALSE(Registry().Init(file)) << file;
        EXPECT_TRUE(Registry().GetAchievements().empty()) << file;
        EXPECT_FALSE(Registry().HasDescription()) << file;
    }
}

TEST_F(AchievementsTest, LuaFunctionsAndConstants)
{
    // 's' takes the event with the default action, so each valid event 0 moves it by one step. The
    // id 7 is given as a number to show that it can be found by number and by string.
    ASSERT_TRUE(Build("{ id = 'a', maxCount = 4, count = 2, defaultTextId = 'd', progressTextId = 'p' }, "
                      "{ id = 7, maxCount = 1 }, "
                      "{ id = 's', maxCount = 9, events = { MiniGameStarted = kGameEventActionDefault } }"));
    const struct {
        const char* mLua;
        const char* mResult;
    } cases[] = {
        {"Achievement_GetTextId('a'), Achievement_GetAlertTextId('a')", "p p"},
        {"Achievement_IsCompleted('a'), Achievement_IsInProgress('a')", "false true"},
        {"Achievement_GetCount('a'), Achievement_GetMaxCount('a')", "2 4"},
        // A number reads as its string form.
        {"Achievement_GetMaxCount(7), Achievement_IsCompleted('7')", "1 false"},
        {"'[' .. Achievement_GetTextId('zz') .. Achievement_GetText('zz') .. Achievement_GetAlertTextId('zz') .. "
         "Achievement_GetAlertText('zz') .. Achievement_FormatText('zz', '<count>') .. ']'",
         "[]"},
        {"Achievement_IsCompleted('zz'), Achievement_IsInProgress('zz'), Achievement_GetCount('zz'), "
         "Achievement_GetMaxCount('zz')",
         "false false 0 0"},
        {"kGameEventMiniGameStarted, kGameEventMiniGameSkipped, kGameEventISpyStarted, kGameEventISpyHintUsed",
         "0 4 5 10"},
        {"kGameEventActionNone, kGameEventActionStart, kGameEventActionFinish, kGameEventActionFail, "
         "kGameEventActionReset, kGameEventActionPause, kGameEventActionUnpause, kGameEventActionDefault, "
         "kGameEventAny",
         "0 1 2 4 8 16 32 3 4294967295"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.mLua), c.mResult) << c.mLua;

    // The event id of SendEvent: 11 and -1 (4294967295) are no events; nil is event 0.
    const struct {
        const char* mLua;
        uint32_t mCount;
    } events[] = {
        {"Achievement_SendEvent(11, '')", 0},   {"Achievement_SendEvent(-1, '')", 0},
        {"Achievement_SendEvent(nil, '')", 1},  {"Achievement_SendEvent(0.9, '')", 2},
        {"Achievement_SendEvent('0', 'k')", 3}, {"Achievement_SendEvent(4294967296, '')", 4},
    };
    // The counts run on from row to row. 0.9 is cut to 0, '0' is read as a number, and 4294967296
    // is 2^32, which wraps to 0 in 32 bits; each of these is event 0 and adds one step, so the
    // rows must keep their order.
    for (const auto& e : events) {
        EXPECT_EQ(Eval(e.mLua), "");
        EXPECT_EQ(Get("s")->GetCount(), e.mCount) << e.mLua;
    }

    // Once the profiles have deleted the registry, the functions answer as for no achievement.
    TAchievementsManager::Destroy();
    TLogCapture log;
    // Results are joined with a space, so the text ends in one: the last value is an empty string.
    EXPECT_EQ(Eval("return Achievement_GetCount('a'), Achievement_IsCompleted('a'), Achievement_GetTextId('a')"),
              "0 false ");
    EXPECT_EQ(Eval("Achievement_Increment('a') Achievement_SendEvent(0, '')"), "");
    EXPECT_TRUE(log.Contains("[Achievement_GetCount] The achievements are gone."));
    EXPECT_TRUE(log.Contains("[Achievement_SendEvent] The achievements are gone."));
}

TEST_F(AchievementsTest, EventsMoveThePlainLogic)
{
    // An action is a mask of bits: 1 starts, 2 finishes, 4 fails, 8 resets, 16 pauses and 32
    // unpauses; the default 3 starts and finishes at once. A finish counts only on a started logic
    // that isn't paused, and a fail or unpause bit in the same mask keeps it from counting. With
    // globalLogic = false each key has its own logic, otherwise all keys share one.
    const struct {
        const char* mName;
        const char* mDescription;
        const char* mEvents;
        uint32_t mCount;
        const char* mCalls;
    } cases[] = {
        {"default actions count each event", "maxCount = 3, events = { ISpyItemFound = kGameEventActionDefault }",
         "F('a') F('a') F('b') F('a')", 3, "inc:a;inc:a;done:a;"},
        {"finish counts only after a start of its key",
         "maxCount = 5, globalLogic = false, events = { ISpyStarted = kGameEventActionStart, ISpyFinished = 2 }",
         "Fin('a') S('a') Fin('b') Fin('a')", 1, "inc:a;"},
        {"a fail stops only its own key",
         "maxCount = 5, globalLogic = false, events = { ISpyStarted = 1, ISpyExited = kGameEventActionFail, "
         "ISpyFinished = 2 }",
         "S('a') S('b') X('b') Fin('a') Fin('b')", 1, "inc:a;"},
        {"reset drops the count and needs a new start",
         "maxCount = 5, events = { ISpyStarted = 1, ISpyItemFound = 2, ISpyHintUsed = kGameEventActionReset }",
         "S('') F('') F('') H('') F('') F('') S('') F('')", 1, "inc:a;inc:a;inc:a;"},
        {"fail with finish stops without counting",
         "maxCount = 5, events = { ISpyStarted = 1, ISpyItemFound = kGameEventActionFail + kGameEventActionFinish }",
         "S('') F('') F('')", 0, ""},
        {"unpause with finish only unpauses",
         "maxCount = 5, events = { ISpyStarted = 1, ISpyItemFound = kGameEventActionUnpause + kGameEventActionFinish }",
         "S('') F('') F('')", 0, ""},
        {"any starts and only unpauses", "maxCount = 5, events = { ISpyItemFound = kGameEventAny }", "F('') F('')", 0,
         ""},
        {"a paused logic waits for unpause",
         "maxCount = 5, events = { ISpyItemFound = 3, ISpyExited = kGameEventActionPause + 1, ISpyEntered = 32 }",
         "F('') X('') F('') N('') F('')", 2, "inc:a;inc:a;"},
        {"only the low 8 bits act", "maxCount = 5, events = { ISpyItemFound = 256 + 3, ISpyHintUsed = 256 }",
         "F('') H('')", 1, "inc:a;"},
        {"the empty key has its own logic",
         "maxCount = 5, globalLogic = false, events = { ISpyStarted = 1, ISpyFinished = 2 }", "S('') Fin('x') Fin('')",
         1, "inc:a;"},
        {"the global logic ignores keys", "maxCount = 5, events = { ISpyStarted = 1, ISpyFinished = 2 }",
         "S('a') Fin('b')", 1, "inc:a;"},
        {"a completed achievement ignores events", "maxCount = 5, events = { ISpyItemFound = 3, ISpyHintUsed = 8 }",
         "Achievement_SetCompleted('a') H('') F('')", 5, "done:a;"},
        {"unknown event names and string masks",
         "maxCount = 5, events = { ISpyItemfound = 3, [1] = 3, ISpyHintUsed = '3', ISpyExited = 'x' }",
         "F('') H('') X('')", 1, "inc:a;"},
    };
    // S, Fin, F, X, N and H are globals, so they live on through the later Eval calls, while Send
    // stays reachable only through their closures. Each takes the key and sends its fixed event.
    const std::string helpers = "local function Send(e) return function(k) Achievement_SendEvent(e, k) end end "
                                "S, Fin, F, X, N, H = Send(kGameEventISpyStarted), Send(kGameEventISpyFinished), "
                                "Send(kGameEventISpyItemFound), "
                                "Send(kGameEventISpyExited), Send(kGameEventISpyEntered), Send(kGameEventISpyHintUsed)";
    ASSERT_EQ(Eval(helpers), "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(Build(std::string("{ id = 'a', onIncrement = Inc, onComplete = Done, ") + c.mDescription + " }"));
        // In the reset case S, F, F counts to 2, H drops the count to 0 and stops the logic, the
        // next two F are ignored, and S, F counts to 1. Calls keeps the three increments, since a
        // reset takes no notice back.
        EXPECT_EQ(Eval(std::string("Calls = '' ") + c.mEvents), "");
        EXPECT_EQ(Get("a")->GetCount(), c.mCount);
        EXPECT_EQ(Calls(), c.mCalls);
    }
    // Keyed logics are made per key on first use.
    ASSERT_TRUE(Build("{ id = 'a', maxCount = 5, globalLogic = false, events = { ISpyStarted = 1 } }"));
    EXPECT_EQ(Eval("S('a') S('') S('a') Fin('b')"), "");
    // 'a' and the empty key make one logic each, and the second S('a') reuses the first. Fin('b')
    // sends an event that the description doesn't list, so it makes none for 'b'.
    EXPECT_EQ(Get("a")->GetLogicCount(), 2u);
    EXPECT_TRUE(Get("a")->FindLogic("")->IsActive());
}

// Adds control of time to the achievement tests. A test sets the clock by hand and then sends an
// event, so the elapsed time of a timed logic is exact and can be compared with whole numbers.
class TimedAchievementTest : public AchievementsTest {
protected:
    void SetUp() override
    {
        AchievementsTest::SetUp();
        // F sends the event that counts. P(true) and P(false) send the two events that kQuick maps
        // to pause and unpause.
        ASSERT_EQ(
            Eval("function F() Achievement_SendEvent(kGameEventISpyItemFound, '') end "
                 "function P(on) Achievement_SendEvent(on and kGameEventISpyExited or kGameEventISpyEntered, '') end"),
            "");
    }
    // Events of a timed achievement "t" at the given seconds of the engine's time.
    void EventsAt(const std::vector<int>& seconds)
    {
        for (int s : seconds) {
            // The seconds are measured from kStartMs, not from the call before, so a list must
            // rise and must also go on from where the clock already stands.
            mClock.Set(kStartMs + s * 1000);
            EXPECT_EQ(Eval("F()"), "");
        }
    }
    std::vector<float> Times() { return {TimedLogic("t")->GetTimes().begin(), TimedLogic("t")->GetTimes().end()}; }

    // The clock starts away from 0, so a logic that took the clock's own value for its elapsed
    // time would be found out: the first event must be stored as 0, not 5.
    static constexpr int32_t kStartMs = 5000;
    const char* const kQuick = "TimedAchievement { id = 't', maxTime = 10, maxEventsCount = 3, maxCount = 5, "
                               "onIncrement = Inc, events = { ISpyItemFound = kGameEventActionDefault, "
                               "ISpyExited = kGameEventActionPause, ISpyEntered = kGameEventActionUnpause } }";
};

TEST_F(TimedAchievementTest, AStepNeedsItsEventsWithinTheSpan)
{
    ASSERT_TRUE(Build(kQuick));
    // At 12 the event at 0 is 12 s old, more than the span of 10, and is dropped. Only 4 and 12
    // remain, one short of the three needed.
    EventsAt({0, 4, 12});
    EXPECT_EQ(Get("t")->GetCount(), 0u);
    EXPECT_EQ(Times(), (std::vector<float>{4, 12}));
    // From 4 to 13 is 9 s, within the span, so the three events make a step. The step uses its
    // events up: the next one has to gather three new ones.
    EventsAt({13});
    EXPECT_EQ(Get("t")->GetCount(), 1u);
    EXPECT_TRUE(Times().empty());
    EXPECT_EQ(Calls(), "inc:t;");
    // The logic keeps the values its achievement had when it was made.
    EXPECT_EQ(TimedLogic("t")->GetMaxTime(), 10.0f);
    EXPECT_EQ(TimedLogic("t")->GetMaxEventsCount(), 3);

    // Fewer than one event per step never counts and keeps no times.
    ASSERT_TRUE(Build("TimedAchievement { id = 't', maxTime = 100, maxEventsCount = 0, maxCount = 5, "
                      "events = { ISpyItemFound = 3 } }"));
    EventsAt({20, 21, 22, 23});
    EXPECT_EQ(Get("t")->GetCount(), 0u);
    EXPECT_TRUE(Times().empty());
    // The elapsed time runs from the logic's first event at 20 to the last at 23, although no
    // times are kept.
    EXPECT_EQ(TimedLogic("t")->GetElapsed(), 3.0f);
}

TEST_F(TimedAchievementTest, PausedTimeNeverCounts)
{
    ASSERT_TRUE(Build(kQuick));
    EventsAt({0});
    mClock.Set(kStartMs + 2000);
    // Paused by its own events, then by the game's pause of every timer (an inactive window).
    EXPECT_EQ(Eval("P(true)"), "");
    // These 100 s are far beyond maxTime, so counting them would push the event at 0 out of the
    // span as well as spoil the elapsed time.
    mClock.Advance(100000);
    EXPECT_EQ(Eval("P(false)"), "");
    // This second runs between the two pauses and is lost to the second one. If it were kept, the
    // next event would come at 2 + 1 + 0.5 = 3.5.
    mClock.Advance(1000);
    PauseAllGameTimers(true);
    mClock.Advance(5000);
    PauseAllGameTimers(false);
    mClock.Advance(500);
    EXPECT_EQ(Eval("F()"), "");
    // 2 s before the pause, then the 0.5 s since the game resumed: its pause drops the time
    // before it too.
    EXPECT_EQ(Times(), (std::vector<float>{0, 2.5f}));
    EXPECT_FLOAT_EQ(TimedLogic("t")->GetElapsed(), 2.5f);
}

TEST_F(TimedAchievementTest, ASaveAndLoadKeepElapsedAndTimes)
{
    ASSERT_TRUE(Build(kQuick));
    EventsAt({0, 4});
    // The save comes 3 s after the last event, so the stored elapsed time must be taken at the
    // moment of saving: 7, not 4.
    mClock.Set(kStartMs + 7000);
    TBuffer saved;
    Registry().Serialize(saved);
    // A rebuild (another player) and back; the time between save and load never counts.
    Registry().Rebuild();
    mClock.Advance(50000);
    // Writing leaves the position at the end of the buffer, so it has to go back to the start
    // before reading.
    saved.SetPosition(0);
    ASSERT_TRUE(Registry().Deserialize(saved));
    EXPECT_FLOAT_EQ(TimedLogic("t")->GetElapsed(), 7.0f);
    EXPECT_EQ(Times(), (std::vector<float>{0, 4}));
    // One second after the load the logic stands at 7 + 1 = 8. The events at 0, 4 and 8 fit into
    // 10 s and make the step, which shows that the restored times are really used.
    mClock.Advance(1000);
    EXPECT_EQ(Eval("F()"), "");
    EXPECT_EQ(Get("t")->GetCount(), 1u);
}

// The registry record of the sample-like description: written in id order, read back.
class AchievementRecordTest : public AchievementsTest {
protected:
    // 'b' is listed before 'a' on purpose, so that the order of the description and the order of
    // ids differ. The three entries cover a global logic, keyed logics and a timed logic.
    const char* const kDescription =
        "{ id = 'b', maxCount = 10 }, { id = 'a', maxCount = 3, globalLogic = false, "
        "events = { ISpyStarted = 1, ISpyFinished = 2 } }, "
        "TimedAchievement { id = 'c', maxTime = 60, maxEventsCount = 8, events = { ISpyItemFound = 3 } }";
    // The record after some progress on each.
    void Play()
    {
        ASSERT_TRUE(Build(kDescription));
        // Leaves 'b' at 1, 'a' at 1 with its logic for k2 still started, and 'c' with one stored
        // time. The tests below look for just this state after a load.
        EXPECT_EQ(Eval("Achievement_Increment('b') Achievement_SendEvent(kGameEventISpyStarted, 'k1') "
                       "Achievement_SendEvent(kGameEventISpyStarted, 'k2') "
                       "Achievement_SendEvent(kGameEventISpyFinished, 'k1') "
                       "Achievement_SendEvent(kGameEventISpyItemFound, '')"),
                  "");
    }
};

TEST_F(AchievementRecordTest, RecordsAreWrittenInIdOrderAndReadBack)
{
    Play();
    TBuffer saved;
    Registry().Serialize(saved);
    // Each id is written as a length of 1 and its letter: they come in byte order, not in the
    // order of the description.
    const std::string bytes(reinterpret_cast<const char*>(saved.GetData()), static_cast<size_t>(saved.GetSize()));
    // The record opens with the number of achievements, 3, low byte first. The length is passed to
    // std::string because the text holds zero bytes and would otherwise end at the first.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x03\0\0\0", 4));
    const size_t a = bytes.find(std::string("\x01\0\0\0a", 5));
    const size_t b = bytes.find(std::string("\x01\0\0\0b", 5));
    const size_t c = bytes.find(std::string("\x01\0\0\0c", 5));
    EXPECT_EQ(a, 4u);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // npos is the largest size_t, so a missing 'c' would pass the comparison above; this check
    // rules that out.
    EXPECT_NE(c, std::string::npos);
    saved.SetPosition(0);

    // The description now says 20 for 'b': the stored maxCount wins.
    std::string changed = kDescription;
    // 13 is the length of "maxCount = 10". The first match belongs to 'b', and nothing else in the
    // description changes.
    changed.replace(changed.find("maxCount = 10"), 13, "maxCount = 20");
    ASSERT_TRUE(Build(changed));
    ASSERT_EQ(Get("b")->GetMaxCount(), 20u);
    ASSERT_TRUE(Registry().Deserialize(saved));
    EXPECT_EQ(Get("a")->GetCount(), 1u);
    EXPECT_EQ(Get("b")->GetCount(), 1u);
    EXPECT_EQ(Get("b")->GetMaxCount(), 10u);
    EXPECT_EQ(Get("a")->GetLogicCount(), 2u);
    EXPECT_TRUE(Get("a")->FindLogic("k2")->IsActive());
    EXPECT_EQ(TimedLogic("c")->GetTimes().size(), 1u);

    // Written again it is the same record.
    TBuffer again;
    Registry().Serialize(again);
    // The sizes are asserted first, so the comparison below can't read past the end of a shorter
    // record.
    ASSERT_EQ(again.GetSize(), saved.GetSize());
    EXPECT_EQ(std::memcmp(again.GetData(), saved.GetData(), static_cast<size_t>(saved.GetSize())), 0);

    // Without a description nothing is written and nothing is read.
    Registry().Init("scripts/none.lua");
    TBuffer empty;
    Registry().Serialize(empty);
    EXPECT_EQ(empty.GetSize(), 0);
    saved.SetPosition(0);
    // Having no description counts as success, not as damage, and the position stays at 0 because
    // no byte is taken.
    EXPECT_TRUE(Registry().Deserialize(saved));
    EXPECT_EQ(saved.GetPosition(), 0);
}

TEST_F(AchievementRecordTest, DamagedRecordsStopTheLoadKeepingWhatWasRead)
{
    Play();
    TBuffer saved;
    Registry().Serialize(saved);
    const std::vector<uint8_t> bytes(saved.GetData(), saved.GetData() + saved.GetSize());

    // Every cut of the record loads without reading past it; a cut inside 'c' keeps 'a' and 'b'.
    for (int32_t size = 0; size < static_cast<int32_t>(bytes.size()); ++size) {
        SCOPED_TRACE(size);
        // Each cut starts from achievements at 0, so a count seen after the load can only come
        // from the bytes of this cut.
        Registry().Rebuild();
        TBuffer cut;
        cut.Assign(bytes.data(), size);
        TLogCapture log;
        EXPECT_FALSE(Registry().Deserialize(cut));
        EXPECT_FALSE(log.Matching("[TAchievementsManager::Deserialize] Damaged").empty());
        // A cut this near the end falls inside 'c', the last record, so 'b' before it was read
        // whole and must keep its count.
        if (size >= static_cast<int32_t>(bytes.size()) - 20) {
            EXPECT_EQ(Get("b")->GetCount(), 1u);
        }
    }

    // A count beyond the bytes, and a times count beyond them, read nothing of their part.
    const struct {
        // The offset for 'a' skips 4 bytes of achievement count, 5 of id (a length and one letter)
        // and 4 + 4 + 1 more, which gives 18. mCountOfA is 1 where the damage lies behind the
        // count of 'a'. The value 0x40000000 is chosen for overflow: at 4 bytes a time it makes
        // 2^32, which is 0 in 32 bits and would pass a careless size check.
        const char* mName;
        int32_t mOffset;
        int32_t mValue;
        uint32_t mCountOfA;
    } patches[] = {
        {"achievement count", 0, 0x7FFFFFFF, 0},
        {"negative achievement count", 0, -1, 0},
        {"keyed logics of a", 4 + 5 + 4 + 4 + 1, 100000, 1},
        {"times of c", static_cast<int32_t>(bytes.size()) - 12, 0x40000000, 1},
    };
    for (const auto& p : patches) {
        SCOPED_TRACE(p.mName);
        std::vector<uint8_t> damaged = bytes;
        // Copied byte by byte because the offsets, such as 18, need not be aligned for an int32_t.
        std::memcpy(damaged.data() + p.mOffset, &p.mValue, 4);
        Registry().Rebuild();
        TBuffer buffer;
        buffer.Assign(damaged.data(), static_cast<int32_t>(damaged.size()));
        EXPECT_FALSE(Registry().Deserialize(buffer));
        EXPECT_EQ(Get("a")->GetCount(), p.mCountOfA);
        EXPECT_TRUE(TimedLogic("c")->GetTimes().empty());
    }

    // An id the description lacks stops the load there, keeping what came before.
    ASSERT_TRUE(Build("{ id = 'a', maxCount = 3, globalLogic = false }, { id = 'c' }"));
    TBuffer buffer;
    buffer.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    TLogCapture log;
    // An unknown id is no damage, so the load reports success. 'a' was read before it; 'c' comes
    // after it and stays at 0.
    EXPECT_TRUE(Registry().Deserialize(buffer));
    EXPECT_EQ(Get("a")->GetCount(), 1u);
    EXPECT_EQ(Get("c")->GetCount(), 0u);
    EXPECT_TRUE(log.Contains("[TAchievementsManager::Deserialize] Unknown achievement \"b\": the load stops there."));
}

} // namespace
