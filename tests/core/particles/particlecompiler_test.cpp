// Expression trees compiled to postfix lists of particle functions, and compiled statements
// run on a particle record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "core/particles/particlecompiler.h"
#include "core/particles/particlefunctions.h"
#include "core/particles/particlemember.h"
#include "core/script/tscript.h"
#include "tests/support/logsupport.h"
#include "tests/support/particlesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// M(base, size) makes a member handle.
int MakeMember(lua_State* L)
{
    // The base keeps its sign, since negative bases stand for data sources and not for places in
    // the record.
    PushParticleMember(L, {static_cast<int16_t>(lua_tointeger(L, 1)), static_cast<uint16_t>(lua_tointeger(L, 2))});
    return 1;
}

// The parameter loop the particle library supplies. Its table is its own: nested commands
// compile while it fills it.
constexpr const char* kCompileParameters = R"(
ParticleMemberMT = {}
function CompileParameters(list)
    local own = {}
    sizes = own
    table.foreachi(list, function(i, p) own[i] = CompileParam(p) end)
    return own
end
)";

// Gives one operation as text. FPush is a separate class for each size, so each has to be tried in
// turn; anything that is neither a push nor a member read falls through to its class name and
// argument count.
std::string Describe(const TParticleStreamOp& op)
{
    auto values = [](const float* v, int n) {
        std::string text;
        for (int i = 0; i < n; ++i) {
            // The cast drops fractions, so 0.5 would read as 0; the expected texts work because
            // the cases use whole numbers.
            text += (i ? "," : "") + std::to_string(static_cast<int>(v[i]));
        }
        return text;
    };
    TParticleFunction* f = op.function.get();
    if (auto* p = dynamic_cast<FPush<1>*>(f))
        return "push(" + values(p->Values(), 1) + ")";
    if (auto* p = dynamic_cast<FPush<2>*>(f))
        return "push(" + values(p->Values(), 2) + ")";
    if (auto* p = dynamic_cast<FPush<3>*>(f))
        return "push(" + values(p->Values(), 3) + ")";
    if (auto* p = dynamic_cast<FPush<4>*>(f))
        return "push(" + values(p->Values(), 4) + ")";
    if (auto* p = dynamic_cast<FGetParticleParam*>(f))
        return "get(" + std::to_string(p->Base()) + ")";
    return std::string(f->GetClassName()) + "/" + std::to_string(op.argumentCount);
}

class ParticleCompilerTest : public ::testing::Test {
protected:
    // Operators and named functions go into the same compiler by name, as a particle script would
    // need. CompileParam is bound for the Lua loop, which calls it once per parameter and so
    // recurses through nested commands.
    ParticleCompilerTest()
    {
        for (const auto* list : {&ParticleOperatorFactories(), &ParticleNamedFactories()}) {
            for (const auto& [name, factory] : *list) {
                compiler.SetFactory(name, factory);
            }
        }
        lua_State* L = script.GetLuaState();
        compiler.BindCompileParam(L);
        lua_register(L, "M", MakeMember);
        EXPECT_EQ(luaL_dostring(L, kCompileParameters), 0);
    }

    // Compiles the Lua expression; answers the returned size as text ("nil" for none) and
    // the operations it appended, separated by spaces.
    std::string Compile(const std::string& expression)
    {
        lua_State* L = script.GetLuaState();
        // Compiling appends to the pending list, so without this the text would begin with the
        // operations of the previous call.
        compiler.Pending().clear();
        if (luaL_dostring(L, ("return CompileParam(" + expression + ")").c_str()) != 0) {
            // Copied before the pop, after which Lua may free the string.
            const std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        std::string text = lua_isnil(L, -1) ? "nil:" : std::to_string(lua_tointeger(L, -1)) + ":";
        // Drops the returned value so that the stack does not grow from one call to the next.
        lua_settop(L, 0);
        for (const TParticleStreamOp& op : compiler.Pending()) {
            text += " " + Describe(op);
        }
        return text;
    }

    // Must be declared before the compiler, which is constructed from it; members are built in
    // this order and destroyed in reverse.
    TScript script;
    TParticleCompiler compiler{script};
};

// The expected text is the size of the value, a colon, and the operations in the order they run,
// arguments before the function that uses them.
TEST_F(ParticleCompilerTest, TreesBecomePostfixLists)
{
    struct TCase {
        const char* expression;
        const char* expected;
    };
    // Up to four constants fold into one push, and five give no value at all. A table with a
    // member in it is built at run time: {M(4, 1), 3} becomes get(4), push(3) and FVec/2, of size
    // 1 + 1 = 2. A statement such as assign has size 0, and so does a command that fails to
    // compile.
    const TCase cases[] = {
        {"{1, 2}", "2: push(1,2)"},
        {"{7}", "1: push(7)"},
        {"{1, 2, 3, 4}", "4: push(1,2,3,4)"},
        {"{1, 2, 3, 4, 5}", "nil:"},
        {"{}", "nil:"},
        {"7", "1: push(7)"},
        {"'3'", "1: push(3)"},
        {"{'1', '2', '3'}", "3: push(1,2,3)"},
        {"M(4, 1)", "1: get(4)"},
        {"M(-1, 2)", "2: get(-1)"},
        {"true", "0:"},
        {"{cmd = 'add', params = {M(0, 2), {1, 2}}}", "2: get(0) push(1,2) FAdd/2"},
        {"{M(4, 1), 3}", "2: get(4) push(3) FVec/2"},
        {"{cmd = '', params = {9}, 1, 2}", "2: push(1) push(2) FVec/2"},
        {"{cmd = 'unm', params = {M(0, 2)}}", "2: get(0) FUnm/1"},
        {"{cmd = 'fAge', params = {}}", "1: FAge/0"},
        {"{cmd = 'fTimeScale', params = {M(10, 2)}}", "2: get(10) FTimeScale/1"},
        // pPos:Anim(pPos + fTimeScale(pVel)) with pPos at 0 and pVel at 10
        {"{cmd = 'assign', params = {{cmd = 'add', params = {M(0, 2), {cmd = 'fTimeScale', params = {M(10, 2)}}}},"
         " 0, 2}}",
         "0: get(0) get(10) FTimeScale/1 FAdd/2 push(0) push(2) FAssign/3"},
        {"{cmd = 'fFade', params = {M(4, 1), {0, 0}, 1000, {1, 1}, 1000, {2, 2}}}",
         "2: get(4) push(0,0) push(1000) push(1,1) push(1000) push(2,2) FFade/6"},
        {"{cmd = 'fSelect', params = {1, {1, 2}, 5}}", "2: push(1) push(1,2) push(5) FSelect/3"},
        {"{cmd = 'fHsl', params = {{0, 1, 1, 1}}}", "4: push(0,1,1,1) FHSL/1"},
        {"{cmd = 'fLess', params = {100, M(4, 1)}}", "1: push(100) get(4) FLt/2"},
        {"{cmd = 'fExpire', params = {{cmd = 'fLess', params = {100, M(4, 1)}}}}",
         "1: push(100) get(4) FLt/2 FExpire/1"},
        // An unknown command and a parameter of no value stop the stream where they stand.
        {"{cmd = 'fNope', params = {1}}", "0: push(1) FCompileFailure/0"},
        {"{cmd = 'add', params = {M(0, 2), true}}", "0: get(0) FCompileFailure/0"},
        {"{cmd = 'add', params = {M(0, 2), {1, 2, 3, 4, 5}}}", "0: get(0) FCompileFailure/0"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Compile(c.expression), c.expected) << c.expression;
    }
}

// The failing command is compiled into the stream all the same, so the log is where its cause
// shows.
TEST_F(ParticleCompilerTest, UnknownCommandsAndEmptyParametersAreReported)
{
    TLogCapture log;
    Compile("{cmd = 'fNope', params = {1}}");
    EXPECT_TRUE(log.Contains("Type not found: fNope"));
    // Parameters are numbered from 1, so true is the second.
    Compile("{cmd = 'add', params = {M(0, 2), true}}");
    EXPECT_TRUE(log.Contains("[TLuaParticleSystem::CompileParam] parameter 2 of add has no value"));
}

TEST_F(ParticleCompilerTest, AParameterListThatFailsIsReported)
{
    TLogCapture log;
    // The inner add has no arguments and gives no value, so the outer one fails. What was compiled
    // before that point, FAdd/0 included, stays in the list ahead of the failure.
    EXPECT_EQ(Compile("{cmd = 'add', params = {M(0, 2), {cmd = 'add', params = {}}}}"),
              "0: get(0) FAdd/0 FCompileFailure/0");
    // Replaces the Lua loop with one that raises an error. The compiler has to catch it, since
    // Compile still gets a size and a list back and not an "error:" text.
    ASSERT_EQ(luaL_dostring(script.GetLuaState(), "function CompileParameters() error('broken') end"), 0);
    EXPECT_EQ(Compile("{cmd = 'fAge', params = {}}"), "0: FCompileFailure/0");
    EXPECT_TRUE(log.Contains("broken"));
}

// Compiled statements run on a record: position += fTimeScale(speed), then expire past an age.
TEST_F(ParticleCompilerTest, CompiledStatementsRunOnARecord)
{
    // Collects both statements into one stream. Each must be moved over before the next Compile,
    // which clears the pending list.
    TParticleStream anim;
    Compile("{cmd = 'assign', params = {{cmd = 'add', params = {M(0, 2), {cmd = 'fTimeScale', params = {M(2, 2)}}}},"
            " 0, 2}}");
    compiler.MovePendingTo(anim);
    Compile("{cmd = 'fExpire', params = {{cmd = 'fLess', params = {1, M(0, 1)}}}}");
    compiler.MovePendingTo(anim);
    EXPECT_TRUE(compiler.Pending().empty());

    TTestParticleHost host;
    TTestRecord record({2, 2});
    record.floats = {0, 0, 2, -4};
    // Laid again because the assignment to floats may have moved their storage. The record is a
    // position at 0 and a speed at 2, two floats each.
    record.context.record.Lay(record.floats.data(), record.sizes.data(), 2);
    // fTimeScale multiplies by elapsed / 1000, so each run adds a quarter of the speed (2, -4),
    // which is (0.5, -1).
    record.context.elapsed = 250;
    TParticleValueStack stack(host);
    // The comparison is 1 < x after the move. At x = 1.0 it is still false and the particle lives;
    // at 1.5 it holds and the particle expires.
    const std::vector<std::pair<std::vector<float>, bool>> steps = {
        {{0.5f, -1, 2, -4}, true},
        {{1.0f, -2, 2, -4}, true},
        {{1.5f, -3, 2, -4}, false},
    };
    for (const auto& [floats, alive] : steps) {
        // Set before each run, because fExpire only clears the flag and an earlier result would
        // otherwise carry over.
        record.context.alive = true;
        // Expiring is not a failure: the stream still answers true on the step that ends the
        // particle.
        EXPECT_TRUE(RunParticleStream(anim, record.context, stack));
        EXPECT_EQ(record.floats, floats);
        EXPECT_EQ(record.context.alive, alive);
    }
}

} // namespace
