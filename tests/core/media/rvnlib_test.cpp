// The publisher services' Lua functions on a plain Lua state: every argument shape is
// harmless, the questions get their fixed answers, and calls after the singleton is gone log
// and answer safely.
#include "tests/support/logsupport.h"
#include "tests/support/luasupport.h"

#include <string>

#include "core/media/trvnlib.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Runs every listed Lua global through small chunks of Lua text and compares what comes back, the
// number of results and the result itself, with the fixed answer that Expected holds. The fixture
// makes the singleton and registers the functions before a test, and destroys the singleton before
// the Lua state is torn down. One test varies the arguments while the singleton lives; the other
// destroys it first. Both walk this list, so a name added here is covered by both.
const char* const kFunctions[] = {
    "RVNShowMoreGames",
    "RVNRemoveMoreGames",
    "RVNShowSupport",
    "RVNShowPrivacy",
    "RVNShowTerms",
    "RVNShowWebBrowser",
    "RVNRemoveWebBrowser",
    "RVNDisplayNewsletter",
    "RVNGetNewsletterSent",
    "RVNCanShowTellAFriendButton",
    "RVNDisplayTellAFriend",
    "RVNStartAds",
    "RVNStopAds",
    "RVNShowRateDialog",
    "RVNCanShowMainMenuRateButton",
    "RVNMainMenuRateApp",
    "RVNIsRVNAppInstalled",
    "RVNLaunchStrategyGuide",
    "RVNLaunchStoreWithApp",
    "RVNLogEvent",
    "RVNLogMainMenuShown",
    "RVNLogRateMainMenuCanceled",
    "RVNLogOptionsShown",
    "RVNLogLevelStart",
    "RVNLogLevelFinished",
    "RVNLogMiniGameStart",
    "RVNLogMiniGameSkipped",
    "RVNLogMiniGameFinished",
    "RVNLogAchievementEarned",
    "RVNLogGameCompleted",
    "RVNLogGameHintRequested",
};

// What each function answers: its fixed answer, or nothing.
std::string Expected(const std::string& name)
{
    // The text is the count of results, then the result: a single true reads "1 true", and a
    // function that returns nothing leaves just "0".
    if (name == "RVNCanShowTellAFriendButton" || name == "RVNCanShowMainMenuRateButton")
        return "1 true";
    if (name == "RVNGetNewsletterSent" || name == "RVNIsRVNAppInstalled")
        return "1 false";
    return "0";
}

class RVNLibTest : public TLuaStateTest {
protected:
    void SetUp() override
    {
        TLuaStateTest::SetUp();
        TRVNLib::Instance();
        TRVNLib::RegisterLua(L);
    }
    void TearDown() override
    {
        // After the test that destroys the singleton itself, this is a second Destroy with nothing
        // left to destroy.
        TRVNLib::Destroy();
        TLuaStateTest::TearDown();
    }
};

TEST_F(RVNLibTest, EveryFunctionTakesAnyArgumentsAndGivesItsFixedAnswer)
{
    const char* const argumentLists[] = {"", "nil", "{}", "'text', 2, {}, nil, print"};
    for (const char* name : kFunctions) {
        for (const char* arguments : argumentLists) {
            const std::string call = std::string(name) + "(" + arguments + ")";
            // The call stands twice in the chunk: inside select it gives the count, and in last
            // place it expands to its results, adding nothing when there are none.
            EXPECT_EQ(Eval("return select('#', " + call + "), " + call), Expected(name)) << call;
        }
    }
}

TEST_F(RVNLibTest, CallsAfterTheSingletonIsGoneLogAndAnswerFalseOrNothing)
{
    TRVNLib::Destroy();
    TLogCapture log;
    for (const char* name : kFunctions) {
        const std::string call = std::string(name) + "('x')";
        // Without the singleton a true answer turns to false: RVNCanShowTellAFriendButton goes
        // from "1 true" to "1 false", while a function that returns nothing still returns nothing.
        const std::string expected = Expected(name) == "0" ? "0" : "1 false";
        EXPECT_EQ(Eval("return select('#', " + call + "), " + call), expected) << call;
        // Two lines, because the chunk makes the call twice.
        EXPECT_EQ(log.Matching(std::string("[") + name + "] No publisher services").size(), 2u) << name;
    }
    EXPECT_EQ(Eval("return type(RVNShowMoreGames)"), "function") << "the globals stay";
}

} // namespace
