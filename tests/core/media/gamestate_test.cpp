// The game state: counters, handlers in order, the mute of the master volume, the queries, the
// Lua functions and the teardown.
#include "tests/support/logsupport.h"
#include "tests/support/luasupport.h"

#include <memory>
#include <string>
#include <vector>

#include "core/media/gamestatelua.h"
#include "core/media/tgamestate.h"
#include "core/media/tsoundmanager.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A handler that writes what it sees into a shared journal, prefixed by its name, and answers
// as told.
class TJournalHandler : public TGameStateHandler {
public:
    // The journal is held by reference so that entries written during deletion can still be read.
    // It therefore has to outlive the handler.
    TJournalHandler(std::vector<std::string>& journal, std::string name) : mJournal(journal), mName(std::move(name)) { }
    // Deletion leaves an entry of its own, which lets the teardown test tell it apart from the
    // shutdown.
    ~TJournalHandler() override { mJournal.push_back(mName + " deleted"); }

    // Returning true takes the value over, and later handlers do not see it. The entry is written
    // first, so the taker itself shows up in the journal.
    bool OnSetState(const TString& key, const TString& value) override
    {
        mJournal.push_back(mName + " " + key.CStr() + "=" + value.CStr());
        return key == mTakeKey;
    }
    // Just the key "decorated" is changed, by appending the handler's name, so the text read back
    // spells out the order in which handlers ran.
    TString TransformValue(const TString& key, const TString& value) override
    {
        return key == "decorated" ? value + TString(mName.c_str()) : value;
    }
    bool QueryRestartMode() override { return Ask("restart", mRestart); }
    bool QueryJumpToMenu() override { return Ask("menu", mMenu); }
    bool QueryMuteGame() override { return Ask("mute", mMute); }
    void Shutdown() override
    {
        TGameStateHandler::Shutdown();
        mJournal.push_back(mName + " shutdown");
    }

    TString mTakeKey;
    bool mRestart = false;
    bool mMenu = false;
    bool mMute = false;

private:
    // The question is recorded whatever the answer is, so the journal shows exactly which handlers
    // were reached.
    bool Ask(const char* query, bool answer)
    {
        mJournal.push_back(mName + " " + query + "?");
        return answer;
    }

    std::vector<std::string>& mJournal;
    std::string mName;
};

class GameStateTest : public TLuaStateTest {
protected:
    void SetUp() override
    {
        TLuaStateTest::SetUp();
        // Without this, Get returns null and the tests would have no game state to work on.
        TGameState::SetPlatformExists(true);
    }
    void TearDown() override
    {
        // The handlers write to mJournal while they shut down and are deleted, so the game state
        // has to go while the fixture's members still exist.
        TGameState::Teardown();
        TSoundManager::Destroy();
        TLuaStateTest::TearDown();
    }

    // The game state takes ownership; the returned pointer is for setting answers and is valid
    // until Teardown deletes the handler.
    TJournalHandler* AddHandler(const std::string& name)
    {
        auto handler = std::make_unique<TJournalHandler>(mJournal, name);
        TJournalHandler* raw = handler.get();
        TGameState::Get()->AddHandler(std::move(handler));
        return raw;
    }
    std::string State(const char* key) { return TGameState::Get()->GetState(key).CStr(); }

    std::vector<std::string> mJournal;
};

TEST_F(GameStateTest, ExistsOnlyWhileThePlatformAllowsIt)
{
    // Teardown also withdraws the permission given in SetUp, so Get stays null until the platform
    // is announced again.
    TGameState::Teardown();
    EXPECT_EQ(TGameState::Get(), nullptr);
    EXPECT_EQ(TGameState::Existing(), nullptr) << "asking created nothing";
    TGameState::SetPlatformExists(true);
    TGameState* state = TGameState::Get();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(TGameState::Get(), state);
    TGameState::Teardown();
    EXPECT_EQ(TGameState::Get(), nullptr);
}

TEST_F(GameStateTest, CountersStartFromTheStoredNumberAndIgnoreTheValue)
{
    TGameState* state = TGameState::Get();
    EXPECT_EQ(State("score"), "");
    // The leading ++ is not part of the stored key. Each call adds one to the stored number,
    // starting from 0, so three calls give 3 even though one of them passes "100".
    for (const char* ignored : {"x", "100", ""})
        state->SetState("++score", ignored);
    EXPECT_EQ(State("score"), "3");
    state->SetState("level", 41);
    state->SetState("++level", 0);
    EXPECT_EQ(State("level"), "42");
    state->SetState("mode", "easy");
    state->SetState("++mode", "");
    EXPECT_EQ(State("mode"), "1") << "text that is no number counts from 0";
    // One plus sign is no counter: the key is stored as written, with its value.
    state->SetState("+single", "v");
    EXPECT_EQ(State("+single"), "v");
}

TEST_F(GameStateTest, HandlersSeeValuesInOrderUntilOneTakesItAndTransformReadsInOrder)
{
    TJournalHandler* first = AddHandler("A");
    AddHandler("B")->mTakeKey = "pause";
    AddHandler("C");
    // A takes level, so B and C never see it; B takes pause, so just C misses that one.
    first->mTakeKey = "level";
    TGameState* state = TGameState::Get();
    state->SetState("level", "2");
    state->SetState("pause", "1");
    // Handlers are told the result of the count under the plain key, score=1, and not the ++score
    // that was asked for.
    state->SetState("++score", "");
    EXPECT_EQ(mJournal,
              (std::vector<std::string>{"A level=2", "A pause=1", "B pause=1", "A score=1", "B score=1", "C score=1"}));
    EXPECT_EQ(State("level"), "2") << "a value taken over is stored all the same";
    // Reading passes the stored "v" through A, B and C in turn, each working on the result of the
    // one before, which gives "vABC".
    state->SetState("decorated", "v");
    EXPECT_EQ(State("decorated"), "vABC");
}

struct TQueryCase {
    const char* mName;
    std::vector<bool> mAnswers; // one handler per answer, in order
    bool mResult;
    std::vector<std::string> mAsked;
};

class GameStateQueryTest : public GameStateTest, public ::testing::WithParamInterface<TQueryCase> { };

TEST_P(GameStateQueryTest, HandlersAreAskedInOrderUntilOneSaysYes)
{
    const TQueryCase& test = GetParam();
    std::vector<TJournalHandler*> handlers;
    for (size_t i = 0; i < test.mAnswers.size(); ++i) {
        handlers.push_back(AddHandler(std::string(1, static_cast<char>('A' + i))));
        // Each handler gives the same answer to all three queries, so one list of answers serves
        // for every query in the loop.
        handlers.back()->mRestart = handlers.back()->mMenu = handlers.back()->mMute = test.mAnswers[i];
    }
    TGameState* state = TGameState::Get();
    // Pairs the word a handler writes to the journal with the member function that asks that
    // question.
    const struct {
        const char* mQuery;
        bool (TGameState::*mAsk)();
    } queries[] = {{"restart", &TGameState::QueryRestartMode},
                   {"menu", &TGameState::QueryJumpToMenu},
                   {"mute", &TGameState::QueryMuteGame}};
    for (const auto& query : queries) {
        // The journal is shared by the three queries and must hold just the current one when it is
        // compared.
        mJournal.clear();
        EXPECT_EQ((state->*query.mAsk)(), test.mResult) << query.mQuery;
        std::vector<std::string> asked;
        for (const std::string& name : test.mAsked)
            asked.push_back(name + " " + query.mQuery + "?");
        EXPECT_EQ(mJournal, asked) << query.mQuery;
    }
}

// The case names become part of the test names, where GoogleTest accepts no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Answers, GameStateQueryTest,
                         ::testing::Values(TQueryCase{"NoHandlers", {}, false, {}},
                                           TQueryCase{"AllNo", {false, false}, false, {"A", "B"}},
                                           TQueryCase{"FirstYes", {true, false}, true, {"A"}},
                                           TQueryCase{"SecondYes", {false, true, false}, true, {"A", "B"}}),
                         [](const ::testing::TestParamInfo<TQueryCase>& info) { return info.param.mName; });

TEST_F(GameStateTest, TheMuteQueryAlsoReadsTheMuteValue)
{
    // With no handlers added, the answer can come from the stored value alone; the other two
    // queries must not react to it.
    TGameState* state = TGameState::Get();
    EXPECT_FALSE(state->QueryMuteGame());
    state->SetState("mute", "1");
    EXPECT_TRUE(state->QueryMuteGame());
    state->SetState("mute", "0");
    EXPECT_FALSE(state->QueryMuteGame());
    EXPECT_FALSE(state->QueryRestartMode());
    EXPECT_FALSE(state->QueryJumpToMenu());
}

TEST_F(GameStateTest, MutingSavesTheMasterVolumeOnceAndUnmutingRestoresIt)
{
    TSoundManager* sound = TSoundManager::Install(std::make_unique<TSoundManager>());
    TGameState* state = TGameState::Get();
    sound->SetMasterVolume(0.7f);
    state->SetState("mute", "0");
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.7f) << "off while off changes nothing";
    state->SetState("mute", "1");
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.0f);
    // A second value that means mute arrives while the volume is already 0. Saving again here
    // would replace 0.7 with 0, and unmuting could no longer bring the sound back.
    state->SetState("mute", "2");
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.0f);
    state->SetState("mute", "0");
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.7f) << "the second mute must not save the silence";
    sound->SetMasterVolume(0.4f);
    // An empty value counts as off. Nothing is muted at this point, so the new 0.4 stays and the
    // 0.7 saved earlier is not restored again.
    state->SetState("mute", "");
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.4f);
}

TEST_F(GameStateTest, AHandlerTakingMuteLeavesTheSoundAlone)
{
    TSoundManager* sound = TSoundManager::Install(std::make_unique<TSoundManager>());
    sound->SetMasterVolume(0.6f);
    // The volume is changed just when no handler takes the value, so A keeps it at 0.6.
    AddHandler("A")->mTakeKey = "mute";
    TGameState::Get()->SetState("mute", "1");
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.6f);
    EXPECT_TRUE(TGameState::Get()->QueryMuteGame()) << "the value is stored all the same";
}

TEST_F(GameStateTest, TeardownShutsEveryHandlerDownInOrderThenDeletesThem)
{
    AddHandler("A");
    AddHandler("B");
    TGameState::Teardown();
    // There are two passes: every handler is shut down before the first one is deleted, so no
    // handler is shut down after another has already gone.
    EXPECT_EQ(mJournal, (std::vector<std::string>{"A shutdown", "B shutdown", "A deleted", "B deleted"}));
    EXPECT_EQ(TGameState::Get(), nullptr);
}

TEST_F(GameStateTest, LuaFunctionsReachTheLiveGameStateAndAnswerSafelyOnceItIsGone)
{
    RegisterGameStateFunctions(L);
    AddHandler("A")->mMenu = true;
    EXPECT_EQ(Eval("for i = 1, 3 do _SetState('++score', 'x') end return GetState('score')"), "3");
    // The number 7 comes back as text, because state values are stored as strings.
    EXPECT_EQ(Eval("_SetState('level', 7) return GetState('level'), type(GetState('level'))"), "7 string");
    EXPECT_EQ(Eval("return '[' .. GetState('never') .. ']', QueryMuteGame()"), "[] false");
    // The mute answer comes from the stored value, the menu answer from A's mMenu; nobody says yes
    // to a restart.
    EXPECT_EQ(Eval("_SetState('mute', 1) return QueryMuteGame(), QueryRestartMode(), QueryJumpToMenu()"),
              "true false true");
    EXPECT_EQ(State("level"), "7");

    // The Lua state lives on with its functions still registered, so they can be called with no
    // game state behind them.
    TGameState::Teardown();
    TLogCapture log;
    EXPECT_EQ(Eval("_SetState('level', 8) return GetState('level'), QueryMuteGame(), QueryRestartMode(), "
                   "QueryJumpToMenu()"),
              "nil false false false");
    // One message for each of the five calls: the set, the get and the three queries. The get
    // answers nil and the queries false.
    EXPECT_EQ(log.Matching("No game state").size(), 5u);
}

} // namespace
