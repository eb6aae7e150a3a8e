// The coroutine library as scripts see it: fiber coroutines yield from any depth, plain ones
// stay stock, and both report the same statuses and errors.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/luasupport.h"

using namespace WispTest;

namespace {

// Resumes co with 1, 2, 3, ... until it is dead and lists every resume's results, each
// resume's list closed by "|".
const char* const kDrive = R"(
local function drive(co)
  local out, i = {}, 0
  while coroutine.status(co) ~= "dead" do
    i = i + 1
    local r = {coroutine.resume(co, i)}
    for k = 1, table.maxn(r) do out[#out + 1] = tostring(r[k]) end
    out[#out + 1] = "|"
  end
  return table.concat(out, " ")
end
)";

// Lua's own text for a refused yield, compared word for word. It has to be defined above
// kYieldCases, whose strings are built from it during dynamic initialization, which runs in order
// of definition within one source file.
const std::string kYieldError = "attempt to yield across metamethod/C-call boundary";

// One situation to yield from, with the whole output expected of each kind of coroutine. In
// LuaCode the first resume passes 1 as a and the yield hands out 1 * 10, giving "true 10 |". The
// second passes 2, which becomes b, and the body returns 3, giving "true 3 |". The coroutine is
// then dead and drive stops.
struct TYieldCase {
    const char* name;
    // Pasted in as the first argument of coroutine.create, so it has to be a single expression. It
    // is called with 1, and its successive yields return 2, 3 and so on.
    const char* body;   // a Lua function expression, the coroutine's body
    // A std::string like plain, so that a row can join kYieldError into it.
    std::string fiber;  // drive output for a fiber coroutine
    // Where a pcall surrounds the refused yield, the resume itself succeeds and lists pcall's
    // false and the message after its own true. Without a pcall the error ends the coroutine, so
    // the resume gives false and there is a single round.
    std::string plain;  // drive output for a plain coroutine
};

// In GsubCallback the first resume stops at the callback for 'a'. The values 2 and 3 of the next
// resumes become the replacements for 'a' and 'b', hence the final 23. BelowNestedPcalls goes
// through 150 pcalls, fewer than the 250 levels that overflow in kSameCases. In a plain coroutine
// its innermost pcall catches the refusal and each level above passes the message on as an
// ordinary result, so the resume reports true.
const TYieldCase kYieldCases[] = {
    {"LuaCode", "function(a) local b = coroutine.yield(a * 10) return b + 1 end",
     "true 10 | true 3 |", "true 10 | true 3 |"},
    {"InsidePcall",
     "function(a) return pcall(function(x) return coroutine.yield(x) end, a) end",
     "true 1 | true true 2 |", "true false " + kYieldError + " |"},
    {"EngineFunction", "function(a) return EngineWait(a) end",
     "true waiting 1 | true 2 |", "true waiting 1 | true 2 |"},
    {"EngineFunctionInsidePcall", "function(a) return pcall(EngineWait, a) end",
     "true waiting 1 | true true 2 |", "true false " + kYieldError + " |"},
    {"SortComparator",
     "function() local t = {2, 1} table.sort(t, function(x, y) coroutine.yield('cmp') return x < y end)"
     " return table.concat(t, ',') end",
     "true cmp | true 1,2 |", "false " + kYieldError + " |"},
    {"CFunctionCallingLua",
     "function(a) return CallBack(function(x) return coroutine.yield(x) + 1 end, a) end",
     "true 1 | true 3 |", "false " + kYieldError + " |"},
    {"IndexMetamethod",
     "function() local t = setmetatable({}, {__index = function(_, k) return coroutine.yield(k) end})"
     " return t.key end",
     "true key | true 2 |", "false " + kYieldError + " |"},
    {"GsubCallback",
     "function() return (string.gsub('ab', '%w', function(c) return coroutine.yield(c) end)) end",
     "true a | true b | true 23 |", "false " + kYieldError + " |"},
    {"BelowNestedPcalls",
     "function() local function r(n) if n == 0 then return coroutine.yield('deep') end"
     " local ok, v = pcall(r, n - 1) return v end return r(150) end",
     "true deep | true 2 |", "true " + kYieldError + " |"},
};

// Each row becomes a test with a fixture object of its own, while the fiber and plain runs of one
// row share that object.
class YieldTest : public TLuaStateTest, public ::testing::WithParamInterface<TYieldCase> {};

// Both runs use the same text apart from the size given to coroutine.create, so a difference in
// output comes from the kind of coroutine and not from the body.
TEST_P(YieldTest, FiberCoroutinesYieldFromAnyDepthAndPlainOnesStayStock)
{
    const TYieldCase& c = GetParam();
    // drive is a local function, so its definition and the call have to be in one chunk. The $S
    // stays in the text until WithStack puts the size there.
    const std::string chunk = std::string(kDrive) + "return drive(coroutine.create(" + c.body + ", $S))";
    EXPECT_EQ(Eval(WithStack(chunk, "0")), c.fiber);
    // With nil in the size's place the coroutine is a plain one, and yields below a C call or
    // metamethod are refused.
    EXPECT_EQ(Eval(WithStack(chunk, "nil")), c.plain);
}

// The row's name becomes the last part of the test's name, as in .../LuaCode. GoogleTest needs
// these to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Situations, YieldTest, ::testing::ValuesIn(kYieldCases),
                         [](const ::testing::TestParamInfo<TYieldCase>& info) { return info.param.name; });

using CoroutineLibraryTest = TLuaStateTest;

// Two coroutines watch each other and append what they see to one shared log, so the order of the
// words also proves the order of the switches.
TEST_F(CoroutineLibraryTest, StatusesAreTheSameForEveryMixOfFiberAndPlainCoroutines)
{
    // Both locals are declared before either body, because each body refers to a coroutine created
    // elsewhere in the chunk. Inside "local inner = coroutine.create(...)" the name would mean a
    // global, which is nil.
    const std::string chunk = R"(
local log = {}
local outer, inner
inner = coroutine.create(function()
  log[#log + 1] = coroutine.status(inner)
  log[#log + 1] = coroutine.status(outer)
  log[#log + 1] = tostring(coroutine.running() == inner)
  coroutine.yield()
end, $I)
outer = coroutine.create(function()
  log[#log + 1] = coroutine.status(outer)
  coroutine.resume(inner)
  log[#log + 1] = coroutine.status(inner)
  coroutine.yield()
  coroutine.resume(inner)
  log[#log + 1] = coroutine.status(inner)
end, $O)
log[#log + 1] = coroutine.status(outer)
coroutine.resume(outer)
log[#log + 1] = coroutine.status(outer)
coroutine.resume(outer)
log[#log + 1] = coroutine.status(outer)
log[#log + 1] = tostring(coroutine.running())
return table.concat(log, " ")
)";
    // In order: outer before its start, outer in itself, inner in itself, outer seen from inner
    // (normal, as it resumed another), running() equal to inner, inner after its yield, outer
    // after its yield, inner finished, outer finished, and running() on the main thread, which is
    // nil.
    const std::string expected = "suspended running running normal true suspended suspended dead dead nil";
    for (const char* outer : {"0", "nil"}) {
        for (const char* inner : {"0", "nil"}) {
            // A new copy for each mix, since replacing the placeholders uses them up.
            std::string text = chunk;
            text.replace(text.find("$I"), 2, inner);
            text.replace(text.find("$O"), 2, outer);
            EXPECT_EQ(Eval(text), expected) << "outer " << outer << ", inner " << inner;
        }
    }
}

// Each chunk runs once with fiber coroutines and once with plain ones: the results must match.
struct TSameCase {
    // Used as the last part of the test's name, so it has to be unique in the table and free of
    // spaces and punctuation.
    const char* name;
    // A complete chunk. $S may occur more than once, as in ResumeNormal, or not at all, as in
    // ResumeChecksItsArgument.
    const char* chunk;
    // Error positions quote the beginning of the chunk, so rewording the start of such a chunk
    // changes this text too. In these rows $S lies behind the part Lua quotes, which keeps the
    // text equal for both kinds.
    const char* expected;
};

// The overflow rows differ in who catches the error. In the pcall recursion the innermost pcall
// does, and select(2, ...) carries the message up, so the resume gives true. The gsub recursion
// has no pcall, so the resume gives false. In the nested resumes the level whose resume fails adds
// "failed: " and the levels above pass it on as a normal value, so it appears once. In
// WrapErrorGetsThePosition, error's level 0 leaves the position out, so the one in the result
// comes from wrap.
const TSameCase kSameCases[] = {
    {"ErrorInBody", "return coroutine.resume(coroutine.create(function() error('boom') end, $S))",
     "false [string \"return coroutine.resume(coroutine.create(fu...\"]:1: boom"},
    {"ErrorValueKept",
     "local e = {} local ok, v = coroutine.resume(coroutine.create(function() error(e) end, $S))"
     " return ok, v == e",
     "false true"},
    {"ErrorAfterYield",
     "local co = coroutine.create(function() coroutine.yield(1) local x = nil; return x.y end, $S)"
     " local a = {coroutine.resume(co)} local b = {coroutine.resume(co)}"
     " return a[1], a[2], b[1], (string.gsub(b[2], '^.-:%d+: ', '')), coroutine.status(co)",
     "true 1 false attempt to index local 'x' (a nil value) dead"},
    {"ResumeDead",
     "local co = coroutine.create(function() return 1 end, $S) coroutine.resume(co)"
     " return coroutine.resume(co)",
     "false cannot resume dead coroutine"},
    {"ResumeRunning",
     "local co co = coroutine.create(function() return coroutine.resume(co) end, $S)"
     " return coroutine.resume(co)",
     "true false cannot resume running coroutine"},
    {"ResumeNormal",
     "local outer outer = coroutine.create(function()"
     " return coroutine.resume(coroutine.create(function() return coroutine.resume(outer) end, $S)) end, $S)"
     " return coroutine.resume(outer)",
     "true true false cannot resume normal coroutine"},
    {"ArgumentsAndResults",
     "local co = coroutine.create(function(a, b) local c, d = coroutine.yield(a + b, a - b) return c .. d end, $S)"
     " local r1 = {coroutine.resume(co, 5, 3)} local r2 = {coroutine.resume(co, 'x', 'y')}"
     " return r1[2], r1[3], r2[2], #r1, #r2",
     "8 2 xy 3 2"},
    {"WrapGenerator",
     "local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end return 'end' end, $S)"
     " return gen(), gen(), gen(), gen(), select(2, pcall(function() return gen() end))",
     "1 2 3 end [string \"local gen = coroutine.wrap(function() for i...\"]:1: cannot resume dead coroutine"},
    {"WrapErrorGetsThePosition",
     "local f = coroutine.wrap(function() error('inside', 0) end, $S)"
     " return pcall(function() return f() end)",
     "false [string \"local f = coroutine.wrap(function() error('...\"]:1: inside"},
    {"CreateChecksItsBody", "return pcall(coroutine.create, print, $S)",
     "false bad argument #1 to '?' (Lua function expected)"},
    {"ResumeChecksItsArgument", "return pcall(coroutine.resume, 1)",
     "false bad argument #1 to '?' (coroutine expected)"},
    {"YieldOutsideACoroutine", "return pcall(coroutine.yield, 1)",
     "false attempt to yield across metamethod/C-call boundary"},
    {"EngineYieldOutsideACoroutine", "return pcall(EngineWait, 1)",
     "false attempt to yield across metamethod/C-call boundary"},
    {"PcallRecursionEndsInCStackOverflow",
     "local function r() return select(2, pcall(r)) end return coroutine.resume(coroutine.create(r, $S))",
     "true C stack overflow"},
    {"GsubRecursionEndsInCStackOverflow",
     "local function g(n) if n == 0 then return 'x' end"
     " return (string.gsub('a', 'a', function() return g(n - 1) end)) end"
     " return coroutine.resume(coroutine.create(function() return g(250) end, $S))",
     "false C stack overflow"},
    {"NestedResumesEndInCStackOverflow",
     "local function dive(n) if n == 0 then return 'bottom' end"
     " local ok, v = coroutine.resume(coroutine.create(dive, $S), n - 1)"
     " if ok then return v end return 'failed: ' .. v end return dive(250)",
     "failed: C stack overflow"},
};

// A fixture type apart from YieldTest, because GoogleTest ties the parameter type, here TSameCase,
// to the fixture.
class SameBehaviourTest : public TLuaStateTest, public ::testing::WithParamInterface<TSameCase> {};

// One expected text serves both runs, so a row cannot record a difference between the kinds. The
// label after each check tells which of them failed.
TEST_P(SameBehaviourTest, FiberAndPlainCoroutinesGiveTheSameResults)
{
    const TSameCase& c = GetParam();
    EXPECT_EQ(Eval(WithStack(c.chunk, "0")), c.expected) << "fiber";
    EXPECT_EQ(Eval(WithStack(c.chunk, "nil")), c.expected) << "plain";
}

INSTANTIATE_TEST_SUITE_P(Cases, SameBehaviourTest, ::testing::ValuesIn(kSameCases),
                         [](const ::testing::TestParamInfo<TSameCase>& info) { return info.param.name; });

TEST_F(CoroutineLibraryTest, CreateTakesOnlyANumberAsStackSize)
{
    // pcall calls create directly, so Lua finds no name for the function at the call and writes
    // '?' in the message.
    EXPECT_EQ(Eval("return pcall(coroutine.create, function() end, 'big')"),
              "false bad argument #2 to '?' (number expected, got string)");
    // A negative size makes a plain coroutine, as the engine's -1 does.
    EXPECT_EQ(Eval("return coroutine.resume(coroutine.create(function() return pcall(coroutine.yield) end, -1))"),
              "true false " + kYieldError);
}

// The C frames have to survive a suspension as well as fit. The first resume ends at the yield
// with nothing but its true, so #a is 1. The second unwinds all the frames and returns the depth,
// 1536.
TEST_F(CoroutineLibraryTest, AFiberStackHoldsDeepNativeRecursion)
{
    // 1 MiB asked for (2 MiB given): 1.5 MiB of C frames below the yield.
    EXPECT_EQ(Eval("local co = coroutine.create(function() return Deep(1536) end, 1048576)"
                   " local a = {coroutine.resume(co)} local b = {coroutine.resume(co)}"
                   " return a[1], #a, b[1], b[2], coroutine.status(co)"),
              "true 1 true 1536 dead");
}

TEST_F(CoroutineLibraryTest, APlainCoroutineInsideAFiberYieldsToTheFiberAndViceVersa)
{
    // Each yield has to return to the coroutine that resumed it. The first resume of outer logs
    // "plain 1", "fiber 1" and "outer 1" as the three give way in turn, then "main" follows. The
    // second goes down again and logs "plain 2", "fiber 2" and "outer 2". The fiber yields inside
    // a pcall, which a plain coroutine could not do, while the plain ones yield straight from
    // their Lua bodies.
    EXPECT_EQ(Eval(R"(
local log = {}
local plain = coroutine.create(function()
  log[#log + 1] = 'plain 1'
  coroutine.yield()
  log[#log + 1] = 'plain 2'
end)
local fiber = coroutine.create(function()
  coroutine.resume(plain)
  log[#log + 1] = 'fiber 1'
  pcall(coroutine.yield)
  coroutine.resume(plain)
  log[#log + 1] = 'fiber 2'
end, 0)
local outer = coroutine.create(function()
  coroutine.resume(fiber)
  log[#log + 1] = 'outer 1'
  coroutine.yield()
  coroutine.resume(fiber)
  log[#log + 1] = 'outer 2'
end)
coroutine.resume(outer)
log[#log + 1] = 'main'
coroutine.resume(outer)
return table.concat(log, ', '), coroutine.status(plain), coroutine.status(fiber), coroutine.status(outer)
)"),
              "plain 1, fiber 1, outer 1, main, plain 2, fiber 2, outer 2 dead dead dead");
}

} // namespace

namespace {

// Recursion Lua does not count: its pattern matcher goes one machine frame deeper per item.
const char kDeepMatch[] = "return string.find(string.rep('a', 60000), string.rep('a?', 60000))";

TEST_F(CoroutineLibraryTest, AFiberStackIsAsDeepAsTheMainThreadsStack)
{
    // The match runs in a child process, because running out of machine stack would kill the
    // process instead of raising a Lua error. The exit code carries the result back: 0 if all
    // 60000 characters matched.
    EXPECT_EXIT(std::_Exit(Eval(kDeepMatch) == "1 60000" ? 0 : 1), ::testing::ExitedWithCode(0), "");
    // select(2, ...) drops the resume's leading true. After a Lua error it would leave the
    // message, which differs from "1 60000" and so fails the check.
    const std::string inFiber = std::string("local co = coroutine.create(function() ") + kDeepMatch +
                                " end, 0) return select(2, coroutine.resume(co))";
    EXPECT_EXIT(std::_Exit(Eval(inFiber) == "1 60000" ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(CoroutineLibraryTest, StackSizesAreClampedAndNanIsRefused)
{
    // Zero, sizes beyond 32 bits or beyond what memory could hold, both infinities, a negative and
    // a fraction. Converting a double that is out of the integer type's range is undefined in C++,
    // so the size has to be limited while it is still a double.
    for (const char* size : {"0", "2^31", "2^62", "1/0", "-1/0", "-1", "0.5"}) {
        SCOPED_TRACE(size);
        // The size is pasted in as a Lua expression, so Lua itself computes 2^62 or 1/0.
        EXPECT_EQ(Eval(std::string("return coroutine.resume(coroutine.create(function() return 'ran' end, ") +
                       size + "))"),
                  "true ran");
    }
    // NaN has the type number and compares false with every bound, so neither a type check nor a
    // clamp made of comparisons would stop it. It gets an error of its own.
    EXPECT_EQ(Eval("return pcall(coroutine.create, function() end, 0/0)"),
              "false bad argument #2 to '?' (stack size expected, got nan)");
}

} // namespace
