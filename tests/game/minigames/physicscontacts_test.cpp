// Contact callbacks: each kind of entry against bodies that overlap from the first step, in
// either order of the description, names that widen, end contacts, chains and the world's lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <box2d/b2_body.h>

#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/minigames/box2dlua.h"
#include "game/minigames/tphysicsfield.h"
#include "tests/support/logsupport.h"
#include "tests/support/meshsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// P (dynamic circle "pf") overlaps Q (static box "qf"), R (static circle "rf") and an unnamed
// static circle; Q and R, both static, never touch. No gravity.
const char* const kBodies[] = {
    "{ name = 'P', type = 2, position = {x = 100, y = 100}, fixtures = { {name = 'pf', shape = {type = 0, radius = "
    "10}} } }",
    "{ name = 'Q', position = {x = 112, y = 100}, fixtures = { {name = 'qf', shape = {type = 2, hx = 5, hy = 5}} } }",
    "{ name = 'R', position = {x = 88, y = 100}, fixtures = { {name = 'rf', shape = {type = 0, radius = 5}} } }",
    "{ position = {x = 100, y = 112}, shapes = { {type = 0, radius = 5} } }",
};

// Each test builds a field with Field, runs the world with Step and reads what the Lua side
// recorded with Calls. The record is the Lua global calls, filled by rec or by a function the test
// defines itself.
class PhysicsContactsTest : public TMeshTest {
protected:
    void SetUp() override
    {
        TMeshTest::SetUp();
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        RegisterBox2dLua();
        // Each call becomes one string such as "pf,qf". Calls splits the joined list at spaces and
        // Unordered splits at the comma, so fixture names here must hold neither.
        ASSERT_EQ(Eval("calls = {} function rec(a, b) calls[#calls + 1] = a:GetName() .. ',' .. b:GetName() end"), "");
    }
    void TearDown() override
    {
        TMeshTest::TearDown();
        ShutdownGameSingletons();
    }
    // A field of the bodies (in the order given, or reversed) with the contact keys.
    TPhysicsField* Field(const std::string& keys, bool reversed = false, const std::string& extraBody = "")
    {
        // A copy is reversed, since kBodies is shared by all the tests. Building the same bodies
        // in the other order lets a test show that the result does not hang on creation order.
        std::vector<std::string> bodies(std::begin(kBodies), std::end(kBodies));
        if (reversed)
            std::reverse(bodies.begin(), bodies.end());
        // The keys land beside world at the top level of the description. A trailing comma is
        // legal in a Lua table, so the bodies and an empty extraBody need no special joining.
        std::string text = "{ name = 'field', " + keys + ", world = { gravity = {x = 0, y = 0}, bodies = {";
        for (const std::string& body : bodies)
            text += body + ", ";
        return Make<TPhysicsField>(text + extraBody + "} } }", mGame);
    }
    // The recorded calls, emptied.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        // The list is joined and emptied in one chunk, so the next Calls returns only what was
        // recorded after this one.
        const std::string joined = Eval("local s = table.concat(calls, ' ') calls = {} return s");
        size_t start = 0;
        // For "pf,qf pf,rf" the first pass cuts 0 to 5 and goes on from 6; the last word ends at
        // the string's end. An empty string never enters the loop, which gives an empty list.
        while (start < joined.size()) {
            size_t end = joined.find(' ', start);
            if (end == std::string::npos)
                end = joined.size();
            calls.push_back(joined.substr(start, end - start));
            start = end + 1;
        }
        return calls;
    }
    // Advance steps only while it holds strictly more than kStep, so the extra hundredth makes
    // sure that a step runs; the remainder is far too small for a second one.
    static void Step(TPhysicsField& field) { field.Advance(TPhysicsField::kStep * 1.01f); }
    // Each "a,b" made "min,max": the order a kind that names nothing does not fix.
    static std::vector<std::string> Unordered(std::vector<std::string> calls)
    {
        // "qf,pf" and "pf,qf" both become "pf,qf"; the list is then sorted too, so neither the
        // order within a call nor between calls matters.
        for (std::string& call : calls) {
            const size_t comma = call.find(',');
            std::string a = call.substr(0, comma);
            std::string b = call.substr(comma + 1);
            call = std::min(a, b) + "," + std::max(a, b);
        }
        std::sort(calls.begin(), calls.end());
        return calls;
    }

    TGame* mGame = nullptr;
};

TEST_F(PhysicsContactsTest, EachKindCallsWithItsFixturesFirstWhicheverSideTouches)
{
    // P touches Q, R and the unnamed circle, yet no case expects a call for the unnamed one. A
    // fixture named without its body narrows nothing, so that case expects the same as a bare
    // entry. Q with R gives no call because two static bodies make no contact, and an entry
    // without a function to call gives none either.
    struct TCase {
        const char* mEntry;
        std::vector<std::string> mCalls;
        // The kind names nothing: the order of the two fixtures is the contact's.
        bool mUnordered = false;
    } cases[] = {
        {"{call = rec}", {"pf,qf", "pf,rf"}, true},
        {"{call = rec, {body = 'P'}}", {"pf,qf", "pf,rf"}},
        {"{call = rec, {body = 'Q'}, {body = 'P'}}", {"qf,pf"}},
        {"{call = rec, {fixture = 'qf'}}", {"pf,qf", "pf,rf"}, true},
        {"{call = rec, {body = 'P', fixture = 'pf'}, {body = 'Q'}}", {"pf,qf"}},
        {"{call = rec, {body = 'P'}, {body = 'Q', fixture = 'qf'}}", {"qf,pf"}},
        {"{call = rec, {body = 'R', fixture = 'rf'}}", {"rf,pf"}},
        {"{call = rec, {}, {body = 'R', fixture = 'rf'}}", {"rf,pf"}},
        {"{call = rec, {body = 'R', fixture = 'rf'}, {body = 'P', fixture = 'pf'}}", {"rf,pf"}},
        {"{call = rec, {body = 'Q'}, {body = 'R'}}", {}},
        {"{ {body = 'P'} }", {}},
        {"{call = 5}", {}},
    };
    for (const TCase& c : cases) {
        for (const bool reversed : {false, true}) {
            TPhysicsField* field = Field(std::string("onBeginContact = {") + c.mEntry + "}", reversed);
            Step(*field);
            std::vector<std::string> calls = Calls();
            std::vector<std::string> expected = c.mCalls;
            // In the ordered cases only the recorded calls are sorted, so the expected lists in
            // the table must already stand in sorted order.
            if (c.mUnordered)
                calls = Unordered(calls), expected = Unordered(expected);
            else
                std::sort(calls.begin(), calls.end());
            EXPECT_EQ(calls, expected) << c.mEntry << (reversed ? " (reversed)" : "");
            delete field;
        }
    }
}

TEST_F(PhysicsContactsTest, NamesNotFoundWidenTheEntryWithALogLine)
{
    // The capture has to be in place before the field is made, because the line is logged while
    // the description is read.
    TLogCapture log;
    TPhysicsField* field = Field("onBeginContact = { {call = rec, {body = 'Nope'}, {body = 'Q', fixture = 'zz'}} }");
    const std::vector<std::string> lines = log.Matching("[TPhysicsField::MakeContactCallback]");
    // Both missing names are reported together in a single line for the entry.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("body \"Nope\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("fixture \"zz\""), std::string::npos) << lines[0];
    Step(*field);
    // Body Q alone is left: its fixture first.
    EXPECT_EQ(Calls(), std::vector<std::string>{"qf,pf"});
    delete field;
}

TEST_F(PhysicsContactsTest, SeveralFunctionsRunInTheOrderListed)
{
    ASSERT_EQ(Eval("function one(a, b) calls[#calls + 1] = 'one' end "
                   "function two(a, b) calls[#calls + 1] = 'two' end"),
              "");
    // Q touches only P, so there is one contact and each entry runs once for it. Listing two twice
    // shows that equal entries are not merged.
    TPhysicsField* field = Field("onBeginContact = { {call = two, {body = 'Q'}}, {call = one, {body = 'Q'}},"
                                 " {call = two, {body = 'Q'}} }");
    Step(*field);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"two", "one", "two"}));
    delete field;
}

TEST_F(PhysicsContactsTest, SetActiveFalseEndsTheContactsAtOnce)
{
    TPhysicsField* field = Field("onEndContact = { {call = rec, {body = 'P'}} }");
    // The contacts must have begun before they can end; beginning them calls nothing in
    // onEndContact.
    Step(*field);
    EXPECT_TRUE(Calls().empty());
    // Box2D destroys a body's contacts inside the call that disables it, so the end calls are
    // recorded with no further step.
    ASSERT_EQ(Eval("box2d.world.field.bodies.P:SetActive(false)"), "");
    std::vector<std::string> calls = Calls();
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"pf,qf", "pf,rf"}));
    delete field;
}

TEST_F(PhysicsContactsTest, AChainsTwinIsReportedAsTheChain)
{
    const std::string rim = "{ name = 'rim', fixtures = { {name = 'edge', shape = {type = 3, {x = 0, y = 100}, "
                            "{x = 100, y = 100}, {x = 200, y = 100}}} } }";
    // The ball touches the chain from above, then from below: one side is the twin's alone.
    for (const char* ball : {"94", "106"}) {
        // The ball's centre is 6 pixels from the chain and its radius is 10, so it overlaps from
        // the first step. It sits at the chain's middle point, where two edges meet, so the number
        // of calls is left open and each one is checked.
        for (const char* entry : {"{call = rec, {body = 'rim', fixture = 'edge'}}", "{call = rec, {body = 'rim'}}"}) {
            TPhysicsField* field = Make<TPhysicsField>(
                std::string("{ name = 'field', onBeginContact = {") + entry +
                    "}, world = { gravity = {x = 0, y = 0}, bodies = { { name = 'P', type = 2, position = {x = 100, "
                    "y = " +
                    ball + "}, fixtures = { {name = 'pf', shape = {type = 0, radius = 10}} } }, " + rim + "} } }",
                mGame);
            Step(*field);
            const std::vector<std::string> calls = Calls();
            ASSERT_FALSE(calls.empty()) << entry << " at y = " << ball;
            for (const std::string& call : calls)
                EXPECT_EQ(call, "edge,pf") << entry;
            delete field;
        }
    }
}

TEST_F(PhysicsContactsTest, TransformAndActivationFromAContactFunctionAreRefused)
{
    // The entry names Q, so b is P's fixture. 'moved' is recorded last, which shows that the
    // refused calls return normally instead of raising an error.
    ASSERT_EQ(Eval("function move(a, b) local p = b:GetBody() p:SetTransform({x = 500, y = 500}, 0) "
                   "p:SetActive(false) calls[#calls + 1] = 'moved' end"),
              "");
    TLogCapture log;
    TPhysicsField* field = Field("onBeginContact = { {call = move, {body = 'Q'}} }");
    Step(*field);
    EXPECT_EQ(Calls(), std::vector<std::string>{"moved"});
    EXPECT_EQ(log.Matching("[Tb2bodyLuaWrapper::SetTransform] The world is stepping").size(), 1u);
    EXPECT_EQ(log.Matching("[Tb2bodyLuaWrapper::SetActive] The world is stepping").size(), 1u);
    const b2Body* p = field->FindBody("P");
    EXPECT_TRUE(p->IsEnabled());
    // At 100 pixels to the metre P starts at x = 1, and the refused move would have put it at 5.
    // The limit of 2 leaves room for the overlap pushing P a little.
    EXPECT_LT(p->GetPosition().x, 2.0f);
    delete field;
}

TEST_F(PhysicsContactsTest, AnErrorInAContactFunctionStopsOnlyThatCall)
{
    ASSERT_EQ(Eval("function broken(a, b) error('no splash') end"), "");
    // Both entries match the same contact, so rec still being called shows that the error ends its
    // own call and not the rest of the list.
    TPhysicsField* field = Field("onBeginContact = { {call = broken, {body = 'Q'}}, {call = rec, {body = 'Q'}} }");
    Step(*field);
    EXPECT_EQ(Calls(), std::vector<std::string>{"qf,pf"});
    // A further step shows that the world still runs after the error.
    Step(*field);
    EXPECT_TRUE(field->FindBody("P")->IsEnabled());
    delete field;
}

} // namespace
