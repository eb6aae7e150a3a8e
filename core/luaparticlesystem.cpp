/*
 * Binds a Lua state to the particle runner, so that a spec's calls become pool sizes, record
 * members and compiled streams. The Lua functions find their system through a slot, the system's
 * own mSelf or the shared state's active pointer, and Load and Update call Activate first so the
 * shared slot names the system at work. CompileParam hands a spec's expressions to the compiler,
 * and the Accumulate calls move its pending output into the runner's init or anim stream. Update
 * then runs the Lua function before the anim stream, and Draw hands the live list to the renderer.
 */
#include "core/luaparticlesystem.h"

#include <algorithm>
#include <random>
#include <string_view>

#include <lua.hpp>

#include "core/foundation/tasset.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tmtrandom.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/particles/particlecompiler.h"
#include "core/particles/particlefunctions.h"
#include "core/render/tparticlerenderer.h"
#include "core/render/ttexture.h"
#include "core/script/luaembedded.h"
#include "core/script/tscript.h"
#include "core/script/tscriptcode.h"

namespace LF50 {
namespace {

// The state every system uses in one-script mode, and the system its functions act on.
struct TSharedParticleState {
    // Systems in one-script mode hold a raw mScript into this, so it has to last until the final
    // one is destroyed.
    std::unique_ptr<TScript> script;
    // Raised in RegisterLuaFunctions and lowered in the destructor; at 0 the whole shared state is
    // deleted.
    int32_t users = 0;
    // The Lua closures carry the address of this field, so the struct must stay at one place in
    // memory while the script lives.
    TLuaParticleSystem* active = nullptr;
};

// Counts systems of both modes, since the generator is shared even by those with their own Lua
// state.
int32_t gLivingSystems = 0;
// Never lowered, so an "Update<n>" name is not handed out twice, even after the shared state was
// deleted and made again.
int32_t gNextInstance = 0;
std::unique_ptr<MtRandom> gRandom;
std::unique_ptr<TSharedParticleState> gShared;

// Makes the function of a command name: it builds an expression node of that command from its
// arguments. The name reaches Lua as a value, never as code.
constexpr std::string_view kNodeMaker = "local name = ...\n"
                                        "getfenv(1)[name] = function(...) return CreateValue(name, {...}) end\n";

// Toward zero; 0 for what no int32 holds.
int32_t TruncateNumber(double value)
{
    // The bounds lie one outside the int32 range and are exclusive, so 2147483647.9 still becomes
    // 2147483647 while 2147483648 gives 0. NaN fails both comparisons and gives 0 as well.
    return (value > -2147483649.0 && value < 2147483648.0) ? static_cast<int32_t>(value) : 0;
}

// The system the Lua function acts on (its upvalue points at the slot naming it); null once
// the active system of a shared state is gone.
TLuaParticleSystem* Bound(lua_State* L)
{
    // The slot is read at call time, not at registration: changing the active pointer redirects
    // the functions already in the state without registering them again.
    return *static_cast<TLuaParticleSystem**>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Key (text, or a number as text) and up to four numbers; missing ones read as 0.
template <int N>
int LuaSetRendererOption(lua_State* L)
{
    // The numbers start at argument 2, behind the key. SetRendererOption2("k", 5) therefore passes
    // {5, 0}, because lua_tonumber answers 0 for an absent argument.
    float values[N];
    for (int i = 0; i < N; ++i) {
        values[i] = static_cast<float>(lua_tonumber(L, i + 2));
    }
    size_t length = 0;
    const char* key = lua_tolstring(L, 1, &length);
    if (TLuaParticleSystem* system = Bound(L)) {
        system->SetRendererOption(key ? TString(key, length) : TString(), values, N);
    }
    return 0;
}

int LuaSetNumParticles(lua_State* L)
{
    if (TLuaParticleSystem* system = Bound(L)) {
        system->SetNumParticles(TruncateNumber(lua_tonumber(L, 1)));
    }
    return 0;
}

int LuaSetTexture(lua_State* L)
{
    size_t length = 0;
    const char* name = lua_tolstring(L, 1, &length);
    TLuaParticleSystem* system = Bound(L);
    if (system && name) {
        system->SetTexture(TString(name, length));
    }
    return 0;
}

int LuaCreateParticles(lua_State* L)
{
    if (TLuaParticleSystem* system = Bound(L)) {
        system->CreateParticles(static_cast<float>(lua_tonumber(L, 1)));
    }
    return 0;
}

int LuaAllocate(lua_State* L)
{
    TLuaParticleSystem* system = Bound(L);
    const auto n = static_cast<uint8_t>(TruncateNumber(lua_tonumber(L, 1)));
    // A handle is pushed even when no system is bound, so the spec's assignment still receives a
    // member value.
    PushParticleMember(L, system ? system->Allocate(n) : TParticleMember{});
    return 1;
}

int LuaCompileParam(lua_State* L)
{
    TLuaParticleSystem* system = Bound(L);
    const int size = system ? system->GetCompiler().Compile(L, 1) : 0;
    // A negative size returns no value, which Lua sees as nil; 0 is a valid answer and also the
    // one given without a system.
    if (size < 0) {
        return 0;
    }
    lua_pushinteger(L, size);
    return 1;
}

int LuaGetParticleMemberParts(lua_State* L)
{
    TParticleMember member;
    if (!ReadParticleMember(L, 1, member)) {
        // Resets whatever a failed read may have left, so the two results come from a default
        // member.
        member = {};
    }
    lua_pushinteger(L, member.base);
    lua_pushinteger(L, member.size);
    return 2;
}

int LuaGetParticleCount(lua_State* L)
{
    TLuaParticleSystem* system = Bound(L);
    lua_pushnumber(L, system ? system->GetParticleCount() : 0);
    return 1;
}

int LuaAccumulateInitStream(lua_State* L)
{
    if (TLuaParticleSystem* system = Bound(L)) {
        system->AccumulateInitStream();
    }
    return 0;
}

int LuaAccumulateAnimStream(lua_State* L)
{
    if (TLuaParticleSystem* system = Bound(L)) {
        system->AccumulateAnimStream();
    }
    return 0;
}

int LuaDone(lua_State* L)
{
    if (TLuaParticleSystem* system = Bound(L)) {
        system->Done();
    }
    return 0;
}

int LuaRandomRange(lua_State* L)
{
    const int32_t low = TruncateNumber(lua_tonumber(L, 1));
    const int32_t high = TruncateNumber(lua_tonumber(L, 2));
    // Takes no slot, because the generator belongs to no single system; without a generator the
    // lower bound is the answer.
    lua_pushinteger(L, gRandom ? MtRandomRange(*gRandom, low, high) : low);
    return 1;
}

int LuaRandomFloat(lua_State* L)
{
    lua_pushnumber(L, gRandom ? MtRandomFloat(*gRandom) : 0.0f);
    return 1;
}

// With a slot, its address becomes upvalue 1, which Bound reads; a function registered without one
// must not call Bound. The name is pushed before the function because lua_rawset expects the key
// below the value, and it pops both.
void SetGlobalFunction(lua_State* L, const char* name, lua_CFunction function, TLuaParticleSystem** slot)
{
    lua_pushstring(L, name);
    if (slot) {
        lua_pushlightuserdata(L, slot);
        lua_pushcclosure(L, function, 1);
    } else {
        lua_pushcfunction(L, function);
    }
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// Loads and runs a chunk of the engine's own under the chunk name; a failure is logged.
void RunOwnChunk(lua_State* L, std::string_view text, const char* chunkName)
{
    const int top = lua_gettop(L);
    // The short circuit runs the chunk only if it compiled, and a failure of either step leaves
    // its error value on top. That value may be a table or nil, hence the lua_isstring test before
    // it is formatted.
    if (luaL_loadbuffer(L, text.data(), text.size(), chunkName) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        LogLine(TString::Format("[TLuaParticleSystem::RegisterLuaFunctions] %s: %s", TString(chunkName),
                                TString(lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)")));
    }
    lua_settop(L, top);
}

// The asset when it exists and has not failed (one not loaded yet is loaded first).
std::shared_ptr<TAsset> Usable(std::shared_ptr<TAsset> asset)
{
    if (asset && asset->GetLoadState() == kAssetNotLoaded) {
        asset->QueueLoad(true);
    }
    // The state is read again after the load, so an asset that has just failed is turned down and
    // SetTexture goes on to its next candidate.
    return (asset && asset->GetLoadState() != kAssetFailed) ? asset : nullptr;
}

} // namespace

// The renderer is made first because RegisterLuaFunctions asks it for its layout and init script.
// The mode and update name are settled before that call too: the third system of a run in
// one-script mode gets instance 2 and "Update2".
TLuaParticleSystem::TLuaParticleSystem() : mRenderer(std::make_unique<T2dParticleRenderer>())
{
    if (!gRandom) {
        gRandom = std::make_unique<MtRandom>();
        gRandom->SeedDefault();
        std::random_device device;
        const uint32_t words[4] = {device(), device(), device(), device()};
        gRandom->SeedByArray(words, 4);
    }
    ++gLivingSystems;
    mOneScript = GetConfigBool(SettingKeys::kLpsOneScript);
    if (mOneScript) {
        mInstance = gNextInstance++;
        mUpdateName = TString::Format("Update%d", mInstance);
    } else {
        mUpdateName = "Update";
    }
    RegisterLuaFunctions();
}

// Takes the system out of the shared slot before anything else can call through it, then gives up
// its share of the Lua state.
TLuaParticleSystem::~TLuaParticleSystem()
{
    if (--gLivingSystems == 0) {
        gRandom.reset();
    }
    if (mOneScript && gShared) {
        if (gShared->active == this) {
            gShared->active = nullptr;
        }
        if (--gShared->users == 0) {
            // The compiler was built on the shared script, and members are destroyed only after
            // this body ends, so it has to go before the script does.
            mCompiler.reset();
            gShared.reset();
        } else {
            // Drops this system's named reference to its update function, so that the collection
            // below can free what nothing else refers to.
            mScript->DoLuaString(TString::Format("%s=nil", mUpdateName));
            lua_gc(mScript->GetLuaState(), LUA_GCCOLLECT, 0);
        }
    }
}

// Joins the shared state, creates it, or makes an own one; fresh marks a state that still needs
// its one-time setup. The remaining steps run for each system, because each has its own compiler,
// runner and renderer. In a shared state they overwrite the globals with equal functions on the
// same slot.
void TLuaParticleSystem::RegisterLuaFunctions()
{
    bool fresh = false;
    TLuaParticleSystem** slot = &mSelf;
    if (mOneScript && gShared) {
        ++gShared->users;
        mScript = gShared->script.get();
    } else {
        auto script = std::make_unique<TScript>(nullptr);
        fresh = true;
        if (mOneScript) {
            gShared = std::make_unique<TSharedParticleState>();
            gShared->script = std::move(script);
            gShared->users = 1;
            mScript = gShared->script.get();
        } else {
            mOwnScript = std::move(script);
            mScript = mOwnScript.get();
        }
    }
    if (mOneScript) {
        slot = &gShared->active;
        // Set before the chunks below run, so that API calls they make reach this system and not
        // the one active before.
        gShared->active = this;
    }
    mCompiler = std::make_unique<TParticleCompiler>(*mScript);

    lua_State* L = mScript->GetLuaState();
    if (fresh) {
        // The opener is called through Lua with the library name as its argument, as Lua's library
        // openers expect. Clearing the stack afterwards removes the error value a failed call
        // would leave.
        lua_pushcfunction(L, luaopen_math);
        lua_pushstring(L, LUA_MATHLIBNAME);
        lua_pcall(L, 1, 0, 0);
        lua_settop(L, 0);
        lua_newtable(L);
        lua_setfield(L, LUA_GLOBALSINDEX, "ParticleMemberMT");
        SetGlobalFunction(L, "RandomRange", LuaRandomRange, nullptr);
        SetGlobalFunction(L, "RandomFloat", LuaRandomFloat, nullptr);
    }
    // Operators need just a factory in the compiler; the named functions in the next loop also get
    // a Lua global that builds their node.
    for (const auto& [name, factory] : ParticleOperatorFactories()) {
        mCompiler->SetFactory(name, factory);
    }
    for (const auto& [name, factory] : ParticleNamedFactories()) {
        RegisterFunction(name, factory);
    }
    SetGlobalFunction(L, "SetRendererOption1", LuaSetRendererOption<1>, slot);
    SetGlobalFunction(L, "SetRendererOption2", LuaSetRendererOption<2>, slot);
    SetGlobalFunction(L, "SetRendererOption3", LuaSetRendererOption<3>, slot);
    SetGlobalFunction(L, "SetRendererOption4", LuaSetRendererOption<4>, slot);
    SetGlobalFunction(L, "SetNumParticles", LuaSetNumParticles, slot);
    SetGlobalFunction(L, "_SetTexture", LuaSetTexture, slot);
    SetGlobalFunction(L, "CreateParticles", LuaCreateParticles, slot);
    SetGlobalFunction(L, "Allocate", LuaAllocate, slot);
    SetGlobalFunction(L, "CompileParam", LuaCompileParam, slot);
    SetGlobalFunction(L, "GetParticleMemberParts", LuaGetParticleMemberParts, nullptr);
    SetGlobalFunction(L, "GetParticleCount", LuaGetParticleCount, slot);
    SetGlobalFunction(L, "AccumulateInitStream", LuaAccumulateInitStream, slot);
    SetGlobalFunction(L, "AccumulateAnimStream", LuaAccumulateAnimStream, slot);
    SetGlobalFunction(L, "Done", LuaDone, slot);
    if (fresh) {
        // Runs once per state, after the C functions are registered, so its top-level code can
        // already call them.
        RunOwnChunk(L, GetEmbeddedLua("particles.lua"), "particles.lua");
    }
    // The two pointers bound the renderer's own member floats, first and one past the last. They
    // are set per system because the runner is not shared, even when the Lua state is.
    mRunner.SetDefaults({mRenderer->GetMemberLayout(), mRenderer->GetMemberLayout() + mRenderer->MemberFloatCount()});
    const TString init = mRenderer->GetInitScript();
    RunOwnChunk(L, init.View(), "TLuaParticleSystem ParticleRenderer init string");
}

// Does nothing for an own state, whose functions point at mSelf, which stays the same for the
// system's life.
void TLuaParticleSystem::Activate()
{
    if (mOneScript && gShared) {
        gShared->active = this;
    }
}

bool TLuaParticleSystem::Load(const TString& name)
{
    Activate();
    mRunner.ResetAccumulator();
    lua_State* L = mScript->GetLuaState();
    if (name.Find(".lua") < 0) {
        const int top = lua_gettop(L);
        mScript->DoLuaString(name);
        // Stack growth is taken as the sign of failure here; the load carries on and still answers
        // true.
        if (lua_gettop(L) > top) {
            LogLine(TString::Format("[TLuaParticleSystem::Load] The spec text failed: %s", name));
        }
        lua_settop(L, top);
    } else {
        const TString fileName = name.Lowered();
        if (!FileExists(fileName)) {
            LogLine(TString::Format("[TLuaParticleSystem::Load] No spec file %s", fileName));
            return false;
        }
        const std::string_view view = fileName.View();
        const size_t slash = view.find_last_of("/\\");
        // For "fx/rain/drop.lua" the last slash is at 7, so the folder is "fx/rain/" and the
        // search path "fx/rain/?;fx/?". A bare file name gives an empty folder and "?;fx/?".
        mSpecFolder = slash == std::string_view::npos ? TString() : TString(view.data(), slash + 1);
        const TString path = mSpecFolder + "?;fx/?";
        TString error;
        // Compiling ahead of the run is what lets a syntax error refuse the load; once
        // RunScriptFile is reached the result is true.
        mSpecCode = CompileScriptCode(fileName, path, &error);
        if (!mSpecCode) {
            LogLine(TString::Format("[TLuaParticleSystem::Load] %s does not compile: %s", fileName, error));
            return false;
        }
        mScript->SetPackagePath(path);
        mScript->RunScriptFile(fileName);
    }
    if (mOneScript) {
        // Specs sharing a state define the same global Update, so it is copied to this system's
        // own name at once, before another load replaces it.
        mScript->DoLuaString(TString::Format("%s=Update", mUpdateName));
    }
    mDone = false;
    return true;
}

// Lua gets seconds and the anim stream milliseconds: 250 becomes 0.25 and 250. A negative time
// counts as 0. The spec goes first, so the births it asks for reach the runner before the stream
// runs.
void TLuaParticleSystem::Update(int32_t ms)
{
    Activate();
    ms = std::max(ms, 0);
    lua_State* L = mScript->GetLuaState();
    const int top = lua_gettop(L);
    lua_pushstring(L, mUpdateName.CStr());
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushnumber(L, ms / 1000.0);
    mScript->RunFunction(1, 0);
    // A coroutine the call started or an error's nil may have been left.
    if (mScript->GetLuaState() == L) {
        lua_settop(L, top);
    }
    mRunner.RunAnimStream(static_cast<uint32_t>(ms));
}

void TLuaParticleSystem::Draw(const TVec3& offset)
{
    TParticleCollection& collection = mRunner.Collection();
    if (collection.LiveCount() == 0) {
        return;
    }
    mRenderer->Draw(offset, mAlpha, collection.LiveList(), collection.Capacity());
}

void TLuaParticleSystem::SetAlpha(float alpha)
{
    mAlpha = std::clamp(alpha, 0.0f, 1.0f);
}

uint32_t TLuaParticleSystem::GetParticleCount() const
{
    return static_cast<uint32_t>(mRunner.Collection().LiveCount());
}

// The base is taken after the push, so the third source gets -3. The negative sign keeps sources
// apart from record members, and GetDataSource reverses the mapping. A null source still takes a
// place, with size 0, so later bases do not shift.
int16_t TLuaParticleSystem::AddDataSource(const TString& name, TParticleFunction* source)
{
    mDataSources.push_back(source);
    const auto base = static_cast<int16_t>(-static_cast<int32_t>(mDataSources.size()));
    const uint8_t size = source ? source->ResultSize(0, nullptr) : 0;
    if (source) {
        source->SetName(name);
    }
    lua_State* L = mScript->GetLuaState();
    lua_pushstring(L, name.CStr());
    PushParticleMember(L, {base, size});
    lua_rawset(L, LUA_GLOBALSINDEX);
    return base;
}

// The chunk receives the name as its argument and stores a function under it: for a name F, F(1,
// 2) yields CreateValue("F", {1, 2}). CreateValue is looked up when F is called, so it may be
// defined after this registration.
void TLuaParticleSystem::RegisterFunction(const TString& name, TParticleFactory factory)
{
    mCompiler->SetFactory(name, factory);
    lua_State* L = mScript->GetLuaState();
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kNodeMaker.data(), kNodeMaker.size(), "TLuaParticleSystem function") != 0) {
        lua_settop(L, top);
        return;
    }
    lua_pushstring(L, name.CStr());
    mScript->RunFunction(1, 0);
    lua_settop(L, top);
}

void TLuaParticleSystem::CreateParticles(float n)
{
    mRunner.CreateParticles(n);
}

// The flag is set whatever the count, so even an empty pool closes the record to further Allocate
// calls.
void TLuaParticleSystem::SetNumParticles(int32_t count)
{
    mRunner.SetNumParticles(count);
    mPoolSized = true;
}

TParticleMember TLuaParticleSystem::Allocate(uint8_t n)
{
    // The records are laid out already: a new member would lie outside them.
    if (mPoolSized) {
        LogLine(TString::Format("[TLuaParticleSystem::Allocate] Members must be allocated before SetNumParticles (%d)",
                                int(n)));
        // The refused handle starts at the end of the record and spans nothing: with a stride of
        // 12 it is {12, 0}.
        return {static_cast<int16_t>(mRunner.Stride()), 0};
    }
    const auto base = static_cast<int16_t>(mRunner.Allocate(n));
    return {base, n};
}

// Both names are looked up among known assets before either is loaded: with folder "fx/rain/",
// "drop" is tried as "drop", then "fx/rain/drop", then both again through LoadAsset. The first
// usable asset ends the search, even if it turns out not to be a texture, and the renderer then
// keeps what it had.
void TLuaParticleSystem::SetTexture(const TString& name)
{
    TAssetManager* manager = GetAssetManager();
    if (manager == nullptr) {
        LogLine(TString::Format("[TLuaParticleSystem::SetTexture] No asset manager for %s", name));
        return;
    }
    const TString inFolder = mSpecFolder + name;
    std::shared_ptr<TAsset> asset = Usable(manager->FindAsset(name));
    if (!asset) {
        asset = Usable(manager->FindAsset(inFolder));
    }
    if (!asset) {
        asset = Usable(manager->LoadAsset(name, false, true));
    }
    if (!asset) {
        asset = Usable(manager->LoadAsset(inFolder, false, true));
    }
    const std::shared_ptr<TTexture> texture = TTexture::Cast(asset);
    if (!texture) {
        LogLine(TString::Format("[TLuaParticleSystem::SetTexture] No texture %s", name));
        return;
    }
    mRenderer->SetTexture(texture);
}

void TLuaParticleSystem::SetRendererOption(const TString& key, const float* values, int32_t count)
{
    mRenderer->SetOption(key, values, count);
}

// Init and anim statements leave the compiler by the same pending output, so a spec has to move
// one kind before it compiles the other.
void TLuaParticleSystem::AccumulateInitStream()
{
    mCompiler->MovePendingTo(mRunner.InitStream());
}

void TLuaParticleSystem::AccumulateAnimStream()
{
    mCompiler->MovePendingTo(mRunner.AnimStream());
}

// Base -1 maps to index 0 and -3 to index 2; a base of 0 or more gives a negative index and so
// null. Widening to int32 first keeps the negation of -32768 in range.
TParticleFunction* TLuaParticleSystem::GetDataSource(int16_t base) const
{
    const int32_t index = -static_cast<int32_t>(base) - 1;
    return (index >= 0 && index < static_cast<int32_t>(mDataSources.size())) ? mDataSources[index] : nullptr;
}

// The reference is valid while at least one system lives: the constructor makes the generator and
// the last destructor frees it.
MtRandom& TLuaParticleSystem::GetRandom() const
{
    return *gRandom;
}

} // namespace LF50
