// Bound engine functions called from Lua: argument and result conversions, the method,
// function and raw forms, static records, and calls made inside coroutines that yield.
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <stdexcept>
#include <string>

#include "core/script/luabinding.h"
#include "core/script/luacoroutine.h"
#include "tests/support/bindingsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// An engine object whose methods record what Lua handed them.
class TRecorder {
public:
    void TakeFloat(float value) { mFloat = value; }
    void TakeInt(int value) { mInt = value; }
    // The text is copied into a std::string so that it outlives the parameter and can be compared
    // after the call has returned.
    void TakeString(TString value) { mString = std::string(value.CStr()); }
    void TakeConstString(const TString& value) { mString = std::string(value.CStr()); }
    void TakeBool(bool value) { mBool = value; }
    void TakeTable(TLuaTable* table)
    {
        mTableType = table->GetType();
        // The default of -1 tells a table without a readable x from one that holds 0.
        mTableX = table->GetNumber("x", -1.0);
    }
    // The sum stands in for a random pick so that one result shows both arguments: RandRange(2.9,
    // 5.9) truncates to 2 and 5 and answers 7.
    unsigned int RandRange(int low, int high)
    {
        mLow = low;
        mHigh = high;
        return static_cast<unsigned int>(low + high);
    }
    TString Join(TString a, int b, bool c, float d) const
    {
        return TString::Format("%s|%d|%s|%g", a, b, c ? "true" : "false", static_cast<double>(d));
    }
    void Nothing() { ++mCalls; }
    void TakeUnsigned(unsigned int value) { mUnsigned = value; }
    // The vector is always Lua argument 2, whatever stands before or after it.
    void TakeVector(TString name, const TVec3& vector, float after)
    {
        // Counted on entry, so a count of 0 after a failed conversion proves that the body was not
        // reached.
        ++mCalls;
        mString = std::string(name.CStr());
        mVector = vector;
        mFloat = after;
    }
    // These fractions are exact in binary, so they survive the way from float to Lua number and
    // print as 1.5, -2 and 3.25.
    TVec3 Vector() const { return {1.5f, -2.0f, 3.25f}; }

    // Raw method: answers its argument count and the arguments doubled.
    int Doubles(lua_State* L)
    {
        // The count must be read before the first push, because each push raises the top. The
        // arguments keep their positions 1 to count while results pile up above them.
        const int count = lua_gettop(L);
        lua_pushinteger(L, count);
        for (int i = 1; i <= count; ++i)
            lua_pushnumber(L, 2 * lua_tonumber(L, i));
        // One more than the arguments, for the count pushed first: Doubles(1, '2', 3.5) answers 3,
        // 2, 4, 7.
        return count + 1;
    }
    // Raw method that waits: yields "waiting", then answers what the resume passed.
    int Wait(lua_State* L)
    {
        ++mCalls;
        lua_pushliteral(L, "waiting");
        // The yield has to be the return expression. In a plain coroutine nothing of this body
        // runs after it; on a fiber the call comes back with the number of values the resume
        // passed, and returning that number hands them to Lua.
        return LuaYieldCoroutine(L, 1);
    }
    // Method form that yields from inside the engine call (a fiber coroutine only) while the
    // binding holds its converted argument, then answers that argument.
    TString EchoAfterYield(TString text)
    {
        // Yields no values and comes back with the number that the resume left on the stack. They
        // are popped at once so that they cannot mix with the result the binding pushes after the
        // return.
        const int passed = LuaYieldCoroutine(mYieldOn, 0);
        lua_pop(mYieldOn, passed);
        return text + "!";
    }

    // Starting values such as -1 and "unset" differ from the 0 and the empty text that a failed
    // conversion gives, so a method that was not called does not look like one that received nil.
    float mFloat = -1.0f;
    int mInt = -1;
    std::string mString = "unset";
    bool mBool = false;
    int mTableType = -1;
    double mTableX = 0.0;
    int mLow = 0;
    int mHigh = 0;
    // Shared by Nothing, TakeVector and Wait. A test that counts in several rounds sets it back to
    // 0 before each round.
    int mCalls = 0;
    unsigned int mUnsigned = 0;
    TVec3 mVector{-1.0f, -1.0f, -1.0f};
    // The method form receives no lua_State, so a test must store the coroutine here before it
    // resumes into EchoAfterYield.
    lua_State* mYieldOn = nullptr;
};

float ResultFloat() { return 2.5f; }
int ResultInt() { return -7; }
// Above INT_MAX on purpose: pushed through a signed int it would reach Lua as -1.
unsigned int ResultUnsigned() { return 4294967295u; }
TString ResultString() { return TString("engine text"); }
bool ResultBool() { return true; }
TPoint ResultPoint() { return {3, -4}; }
TMessage* ResultMessage() { return new TMessage(TMessage::kUserMessageBase + 1, "fresh", nullptr); }
TMessage* ResultNoMessage() { return nullptr; }

// A plain function has no object to record into, so the text it received is kept here.
TString gLastDebugOut;
void DebugOut(TString text) { gLastDebugOut = text; }

// Raw function: answers its arguments in reverse order.
int Reverse(lua_State* L)
{
    const int count = lua_gettop(L);
    // Counting down pushes the last argument first. Only the top count values are results, so the
    // originals below them need no removal; with no arguments the loop is skipped and nothing is
    // returned.
    for (int i = count; i >= 1; --i)
        lua_pushvalue(L, i);
    return count;
}

// Googletest makes a new fixture for each test, so the recorder starts with its initial values and
// the names are bound again to that recorder.
class BindingTest : public TCapturedLogTest {
protected:
    void SetUp() override
    {
        TCapturedLogTest::SetUp();
        Bind("TakeFloat", &TRecorder::TakeFloat);
        Bind("TakeInt", &TRecorder::TakeInt);
        Bind("TakeString", &TRecorder::TakeString);
        Bind("TakeConstString", &TRecorder::TakeConstString);
        Bind("TakeBool", &TRecorder::TakeBool);
        Bind("TakeTable", &TRecorder::TakeTable);
        Bind("RandRange", &TRecorder::RandRange);
        Bind("Join", &TRecorder::Join);
        Bind("Nothing", &TRecorder::Nothing);
        Bind("TakeUnsigned", &TRecorder::TakeUnsigned);
        Bind("TakeVector", &TRecorder::TakeVector);
        Bind("Vector", &TRecorder::Vector);
        Bind("Doubles", &TRecorder::Doubles);
        Bind("Wait", &TRecorder::Wait);
        Bind("EchoAfterYield", &TRecorder::EchoAfterYield);
        BindFunction("ResultFloat", &ResultFloat);
        BindFunction("ResultInt", &ResultInt);
        BindFunction("ResultUnsigned", &ResultUnsigned);
        BindFunction("ResultString", &ResultString);
        BindFunction("ResultBool", &ResultBool);
        BindFunction("ResultPoint", &ResultPoint);
        BindFunction("ResultMessage", &ResultMessage);
        BindFunction("ResultNoMessage", &ResultNoMessage);
        BindFunction("DebugOut", &DebugOut);
        BindFunction("Reverse", &Reverse);
    }

    template <class M>
    void Bind(const char* name, M method)
    {
        // The closure refers to mRecorder by address, so it may be called only while this fixture
        // lives. Setting the global pops the closure, which leaves the stack as it was.
        PushLuaClosure(L, &mRecorder, method);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }

    template <class F>
    void BindFunction(const char* name, F function)
    {
        PushLuaClosure(L, function);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }

    TRecorder mRecorder;
};

// One Lua expression and what each of the four engine types must receive for it.
struct TArgumentCase {
    const char* lua;
    float asFloat;
    int asInt;
    const char* asString;
    bool asBool;
};

TEST_F(BindingTest, ArgumentsConvertByEngineType)
{
    // The cases fix these rules: numbers truncate toward zero, a string counts as a number only
    // when all of it is one, integers out of range stop at INT_MAX or INT_MIN, and only nil and
    // false are false, so the empty string is true. Values that are neither string nor number give
    // the empty string.
    const TArgumentCase cases[] = {
        {"2.9", 2.9f, 2, "2.9", true},
        {"-2.9", -2.9f, -2, "-2.9", true},
        {"12", 12.0f, 12, "12", true},
        {"'12'", 12.0f, 12, "12", true},
        {"' 0x10 '", 16.0f, 16, " 0x10 ", true},
        {"'abc'", 0.0f, 0, "abc", true},
        {"'12abc'", 0.0f, 0, "12abc", true},
        {"''", 0.0f, 0, "", true},
        {"nil", 0.0f, 0, "", false},
        {"false", 0.0f, 0, "", false},
        {"true", 0.0f, 0, "", true},
        {"{}", 0.0f, 0, "", true},
        {"print", 0.0f, 0, "", true},
        {"1e20", 1e20f, INT_MAX, "1e+20", true},
        {"-1e20", -1e20f, INT_MIN, "-1e+20", true},
    };
    for (const TArgumentCase& c : cases) {
        SCOPED_TRACE(c.lua);
        const std::string arg = std::string("(") + c.lua + ")";
        ASSERT_EQ(Eval("TakeFloat" + arg + " TakeInt" + arg + " TakeString" + arg + " TakeBool" + arg), "");
        EXPECT_FLOAT_EQ(mRecorder.mFloat, c.asFloat);
        EXPECT_EQ(mRecorder.mInt, c.asInt);
        EXPECT_EQ(mRecorder.mString, c.asString);
        EXPECT_EQ(mRecorder.mBool, c.asBool);
        // Run apart from the four calls above because it writes the same mString as TakeString and
        // would hide that method's result.
        ASSERT_EQ(Eval("TakeConstString" + arg), "");
        EXPECT_EQ(mRecorder.mString, c.asString);
    }
    // NaN has no integer: it reads as 0.
    ASSERT_EQ(Eval("TakeInt(0/0)"), "");
    // The last table row left INT_MIN here, so a 0 can come only from this call.
    EXPECT_EQ(mRecorder.mInt, 0);
}

TEST_F(BindingTest, UnsignedArgumentsKeepTheLowBitsOfTheTruncatedNumber)
{
    // The number is first truncated to 64 bits and then cut to its low 32: -2.9 becomes -2 and so
    // 4294967294, and 4294967297.5 becomes 2^32 + 1 and so 1.
    const struct {
        const char* lua;
        unsigned int expected;
    } cases[] = {
        {"-1", 4294967295u},
        {"-2.9", 4294967294u},
        {"4294967295", 4294967295u},
        {"4294967296", 0u},
        {"4294967297.5", 1u},
        {"'0x10'", 16u},
        {"'x'", 0u},
        {"nil", 0u},
        {"0/0", 0u},
        {"1e300", 4294967295u}, // saturated at the 64-bit maximum
        {"-1e300", 0u},         // saturated at the 64-bit minimum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lua);
        // Not an expected value of any row, so the rows that expect 0 cannot pass on a value left
        // from before.
        mRecorder.mUnsigned = 12345;
        ASSERT_EQ(Eval(std::string("TakeUnsigned(") + c.lua + ")"), "");
        EXPECT_EQ(mRecorder.mUnsigned, c.expected);
    }
}

TEST_F(BindingTest, VectorArgumentsReadArgumentTwoAndVectorResultsAreTables)
{
    // The fields are read by normal indexing, so a metatable's __index is honoured: the third row
    // gets 7 for y and nil, read as 0, for x and z. Numeric strings convert, and a missing or
    // non-numeric field is 0.
    const struct {
        const char* arguments;
        TVec3 expected;
    } cases[] = {
        {"'a', {x = 1, y = 2, z = 3}, 9", {1, 2, 3}},
        {"'a', {x = '0.5', z = 'no'}", {0.5f, 0, 0}},
        {"'a', setmetatable({}, {__index = function(_, k) return k == 'y' and 7 or nil end})", {0, 7, 0}},
        {"'a', 'text'", {0, 0, 0}}, // strings index their library: no numbers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ASSERT_EQ(Eval(std::string("TakeVector(") + c.arguments + ")"), "");
        EXPECT_EQ(mRecorder.mString, "a");
        EXPECT_FLOAT_EQ(mRecorder.mVector.x, c.expected.x);
        EXPECT_FLOAT_EQ(mRecorder.mVector.y, c.expected.y);
        EXPECT_FLOAT_EQ(mRecorder.mVector.z, c.expected.z);
    }
    EXPECT_EQ(Eval("local v = Vector() return type(v.x), v.x, v.y, v.z"), "number 1.5 -2 3.25");
}

TEST_F(BindingTest, AVectorArgumentThatCannotBeIndexedRaisesLuasErrorBeforeTheCall)
{
    // A long name would be a heap string that a longjmp past its construction leaks.
    const std::string longName = "'" + std::string(200, 'n') + "'";
    // Unlike a string, none of these values has a metatable to index, so reading the first field
    // raises the error.
    for (const char* vector : {"nil", "12", "true"}) {
        SCOPED_TRACE(vector);
        mRecorder.mCalls = 0;
        const std::string result =
            Eval("local ok, message = pcall(TakeVector, " + longName + ", " + vector + ", 1) return ok, message");
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that pcall answered false.
        EXPECT_EQ(result.rfind("false ", 0), 0u) << result;
        EXPECT_NE(result.find("attempt to index"), std::string::npos) << result;
        EXPECT_EQ(mRecorder.mCalls, 0);
    }
}

TEST_F(BindingTest, ArgumentsArePositionalAndMissingOnesReadAsNil)
{
    EXPECT_EQ(Eval("return RandRange(2.9, 5.9)"), "7");
    EXPECT_EQ(mRecorder.mLow, 2);
    EXPECT_EQ(mRecorder.mHigh, 5);
    EXPECT_EQ(Eval("return Join('a', '7', 1, '0.5')"), "a|7|true|0.5");
    // Each missing argument converts as nil does: empty text, 0, false and 0.
    EXPECT_EQ(Eval("return Join()"), "|0|false|0");
    // The nil in the middle keeps its place, so 2 is still the fourth argument; the two after it
    // are dropped.
    EXPECT_EQ(Eval("return Join('x', 1, nil, 2, 'extra', 'ignored')"), "x|1|false|2");
}

// The release is checked with a weak-keyed table. The local t is out of scope when the collection
// runs, so only a handle still holding the table could keep its entry, and next would then find
// it.
TEST_F(BindingTest, TableArgumentsHoldTheValueForTheCallAndAreReleasedAfterIt)
{
    EXPECT_EQ(Eval("TakeTable({x = 5})"), "");
    EXPECT_EQ(mRecorder.mTableType, LUA_TTABLE);
    EXPECT_EQ(mRecorder.mTableX, 5.0);

    // Without a script host to own it, the handle goes when the call returns.
    EXPECT_EQ(Eval("local weak = setmetatable({}, {__mode = 'k'}) "
                   "do local t = {x = 1} weak[t] = true TakeTable(t) end "
                   "collectgarbage() return next(weak) == nil"),
              "true");

    // A nil argument is a handle on nil: reading it gives the default and logs Lua's text.
    ClearLog();
    EXPECT_EQ(Eval("TakeTable() return 'after'"), "after");
    EXPECT_EQ(mRecorder.mTableType, LUA_TNIL);
    EXPECT_EQ(mRecorder.mTableX, -1.0);
    // TakeTable asks for the type and for x, yet one line is logged: asking for the type of nil is
    // no error.
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0], "Lua error: attempt to index a nil value");
}

TEST_F(BindingTest, ResultsOfEveryKind)
{
    const struct {
        const char* call;
        const char* expected;
    } cases[] = {
        {"ResultFloat()", "number 2.5"},
        {"ResultInt()", "number -7"},
        {"ResultUnsigned()", "number 4294967295"},
        {"ResultString()", "string engine text"},
        {"ResultBool()", "boolean true"},
        {"RandRange(1, 2)", "number 3"},
        {"ResultNoMessage()", "nil nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(Eval(std::string("local r = ") + c.call + " return type(r), r"), c.expected);
    }
    // select counts the values, which tells no result at all from a single nil; assigning to a
    // local, as in the loop above, would show nil for both.
    EXPECT_EQ(Eval("return select('#', Nothing()), select('#', TakeInt(1)), select('#', DebugOut('x'))"), "0 0 0");
    EXPECT_EQ(Eval("local p = ResultPoint() return type(p), p.x, p.y"), "table 3 -4");
    EXPECT_EQ(Eval("local m = ResultMessage() return type(m), m.type, m.name"), "userdata 1001 fresh");
}

TEST_F(BindingTest, FunctionAndRawForms)
{
    EXPECT_EQ(Eval("DebugOut(42)"), "");
    EXPECT_EQ(std::string(gLastDebugOut.CStr()), "42");
    EXPECT_EQ(Eval("return Reverse(1, 'b', true)"), "true b 1");
    EXPECT_EQ(Eval("return select('#', Reverse())"), "0");
    EXPECT_EQ(Eval("return Doubles(1, '2', 3.5)"), "3 2 4 7");
    EXPECT_EQ(Eval("Nothing() Nothing()"), "");
    EXPECT_EQ(mRecorder.mCalls, 2);
}

// Declares an int result, so the test can see that a throw gives the script no value in its place.
int ThrowStandard(int)
{
    throw std::runtime_error("disk on fire");
}

void ThrowOther()
{
    throw 42;
}

// Leaves a value on the stack when it throws, to show that the binding does not pass it on as a
// result.
int PushThenThrow(lua_State* L)
{
    lua_pushstring(L, "half done");
    throw std::bad_alloc();
}

TEST_F(BindingTest, ExceptionsAreLoggedAndTheCallGivesNoResults)
{
    BindFunction("ThrowStandard", &ThrowStandard);
    BindFunction("ThrowOther", &ThrowOther);
    BindFunction("PushThenThrow", &PushThenThrow);
    // The thrown exceptions do not turn into Lua errors: without any pcall the chunk reaches its
    // return and counts 0 values from both calls.
    EXPECT_EQ(Eval("local n = select('#', ThrowStandard(1)) ThrowOther() "
                   "return n, select('#', PushThenThrow()), 'went on'"),
              "0 0 went on");
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "[LuaClosureTrampoline] A bound engine function ended with an exception: disk on fire",
                         "[LuaClosureTrampoline] A bound engine function ended with an exception: not a std::exception",
                         "[LuaClosureTrampoline] A bound engine function ended with an exception: std::bad_alloc",
                     }));
}

TEST_F(BindingTest, ClosuresShareTheTrampolineOfTheirSignature)
{
    // A local object, so OtherTakeInt may be called only inside this test.
    TRecorder other;
    PushLuaClosure(L, &other, &TRecorder::TakeInt);
    lua_setfield(L, LUA_GLOBALSINDEX, "OtherTakeInt");
    EXPECT_EQ(Eval("TakeInt(1) OtherTakeInt(2)"), "");
    EXPECT_EQ(mRecorder.mInt, 1);
    EXPECT_EQ(other.mInt, 2);
    lua_getglobal(L, "TakeInt");
    lua_getglobal(L, "OtherTakeInt");
    // Both methods have one signature and therefore one C function; the object and the method come
    // from the closure, which is how 1 and 2 reached different recorders.
    EXPECT_EQ(lua_tocfunction(L, -1), lua_tocfunction(L, -2));
    lua_pop(L, 2);
}

TEST_F(BindingTest, AStaticRecordServesAsLightUserdataUpvalue)
{
    // Light userdata is a bare address that Lua neither copies nor frees, so the record must
    // outlive the closure; static storage provides that.
    static const TLuaMethodRecord<void (TRecorder::*)(int)> method{&mRecorder, &TRecorder::TakeInt};
    static const TLuaFunctionRecord<lua_CFunction> raw{&Reverse};
    lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(&method)));
    // The address has lost its type, so the trampoline must be instantiated with exactly the
    // record type that the upvalue points to.
    lua_pushcclosure(L, &LuaClosureTrampoline<TLuaMethodRecord<void (TRecorder::*)(int)>>, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, "StaticTakeInt");
    lua_pushlightuserdata(L, const_cast<void*>(static_cast<const void*>(&raw)));
    lua_pushcclosure(L, &LuaClosureTrampoline<TLuaFunctionRecord<lua_CFunction>>, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, "StaticReverse");
    EXPECT_EQ(Eval("StaticTakeInt('9') return StaticReverse(1, 2)"), "2 1");
    EXPECT_EQ(mRecorder.mInt, 9);
}

TEST_F(BindingTest, BindingsRunInsideCoroutines)
{
    // The text is appended after the function argument of coroutine.create: empty makes a plain
    // coroutine, a stack size makes a fiber. Both must give the same answers.
    for (const char* stack : {"", ", 50000"}) {
        SCOPED_TRACE(*stack != 0 ? "fiber" : "plain");
        mRecorder.mCalls = 0;
        const std::string chunk = std::string("local co = coroutine.create(function(a) "
                                              "  local got = Wait() "
                                              "  return RandRange(a, got), Join(got) "
                                              "end") + stack + ") "
                                  "local ok1, first = coroutine.resume(co, 2.5) "
                                  "local ok2, sum, joined = coroutine.resume(co, '40') "
                                  "return ok1, first, ok2, sum, joined, coroutine.status(co)";
        // The first resume sets a to 2.5 and brings back "waiting"; the second makes got '40'.
        // RandRange then adds 2 and 40, and Join fills its three missing arguments.
        EXPECT_EQ(Eval(chunk), "true waiting true 42 40|0|false|0 dead");
        EXPECT_EQ(mRecorder.mCalls, 1);
    }
}

TEST_F(BindingTest, AMethodFormCallMayYieldWhileItsArgumentsAreHeld)
{
    lua_State* co = LuaNewCoroutine(L, 50000);
    // Taking the reference pops the thread from L's stack and anchors it in the registry; without
    // it the full collection below could free the coroutine while it is parked.
    const int anchor = luaL_ref(L, LUA_REGISTRYINDEX);
    ASSERT_EQ(luaL_loadstring(co, "return EchoAfterYield(string.rep('held ', 3))"), 0);
    mRecorder.mYieldOn = co;

    ASSERT_EQ(LuaResumeCoroutine(co, 0), LUA_YIELD);
    lua_gc(L, LUA_GCCOLLECT, 0);  // the converted argument is the engine's own copy
    lua_pushliteral(co, "resume value");
    ASSERT_EQ(LuaResumeCoroutine(co, 1), 0);
    // Exactly one value: the string passed by the resume was popped inside the method and did not
    // leak into the results.
    ASSERT_EQ(lua_gettop(co), 1);
    EXPECT_STREQ(lua_tostring(co, -1), "held held held !");
    luaL_unref(L, LUA_REGISTRYINDEX, anchor);
}

} // namespace
