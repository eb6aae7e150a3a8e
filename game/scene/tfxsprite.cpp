// Effect sprites: their scripts' globals, drawing, stepping, the save record and the shared task.
#include "game/scene/tfxsprite.h"

#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/twindowmanager.h"
#include "core/script/tscript.h"
#include "game/base/loglineonce.h"
#include "game/scene/gameparticlefunctions.h"

using namespace LF50;

LF50_DEFINE_CLASS_ID(TFxSprite)
LF50_DEFINE_DERIVED_CLASS(TFxSprite, TSprite)

namespace {

// The shared task; cleared by its destructor.
TFxSpriteAnimTask* gFxTask = nullptr;

// The metatable of the link a bound function keeps to its sprite.
constexpr const char* kFxLinkMeta = "TFxSpriteLink";

// The upvalue of CreateFx and RegisterDataSource: a weak link, since a state shared by every
// effect ("lpsonescript") outlives the sprite that set the function.
struct TFxLink {
    std::weak_ptr<TSprite> sprite;
};

int FxLinkGc(lua_State* L)
{
    static_cast<TFxLink*>(lua_touserdata(L, 1))->~TFxLink();
    return 0;
}

// The sprite the running function is bound to, or null once it is gone.
std::shared_ptr<TFxSprite> BoundSprite(lua_State* L)
{
    auto* link = static_cast<TFxLink*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (link == nullptr)
        return nullptr;
    std::shared_ptr<TSprite> sprite = link->sprite.lock();
    return sprite ? SharedCast<TFxSprite>(sprite.get()) : nullptr;
}

void BindFunction(lua_State* L, const char* name, lua_CFunction function, const std::weak_ptr<TSprite>& sprite)
{
    const int top = lua_gettop(L);
    new (lua_newuserdata(L, sizeof(TFxLink))) TFxLink{sprite};
    if (luaL_newmetatable(L, kFxLinkMeta) != 0) {
        lua_pushcfunction(L, FxLinkGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
    lua_settop(L, top);
}

// A number, or numeric text, at the index; 0 for anything else.
double NumberAt(lua_State* L, int index)
{
    return lua_isnumber(L, index) ? lua_tonumber(L, index) : 0.0;
}

// Toward zero; 0 for what no int32 holds.
int32_t TruncateToInt(double value)
{
    return (value > -2147483649.0 && value < 2147483648.0) ? static_cast<int32_t>(value) : 0;
}

// The field of the table at index 1 as a number (0 when absent or not a number); no metamethod
// runs, so nothing can raise an error here.
double TableNumber(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, 1);
    const double value = NumberAt(L, -1);
    lua_pop(L, 1);
    return value;
}

// CreateFx {spec = name, x = 0, y = 0, layer = 0}: a child effect of the bound sprite at (x, y)
// relative to it, its file name relative to the bound sprite's folder.
int LuaCreateFx(lua_State* L)
{
    const int top = lua_gettop(L);
    if (!lua_istable(L, 1)) {
        LogLine("[CreateFx] The argument is not a table; no effect is made.");
        return 0;
    }
    const double y = TableNumber(L, "y");
    const double x = TableNumber(L, "x");
    const int32_t layer = TruncateToInt(TableNumber(L, "layer"));
    lua_pushstring(L, "spec");
    lua_rawget(L, 1);
    size_t length = 0;
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
    const std::string_view spec = text != nullptr ? std::string_view(text, length) : std::string_view();
    // The string stays on the stack (and alive) while it is used; nothing below raises.
    try {
        std::shared_ptr<TFxSprite> parent = BoundSprite(L);
        if (!parent) {
            LogLine("[CreateFx] The effect this script belongs to is gone; no effect is made.");
        } else {
            TString fileName = TString::FromView(spec);
            // An empty spec makes an effect without a script, not one named after the folder.
            if (!parent->GetFolder().IsEmpty() && !fileName.IsEmpty())
                fileName = parent->GetFolder() + "/" + fileName;
            std::shared_ptr<TFxSprite> child = TFxSprite::Create(layer, fileName);
            child->GetTransform().mMatrix.m[6] = static_cast<float>(x);
            child->GetTransform().mMatrix.m[7] = static_cast<float>(y);
            parent->AddChild(child);
        }
    } catch (const std::exception& error) {
        LogLine(TString::Format("[CreateFx] %s", TString(error.what())));
    } catch (...) {
        LogLine("[CreateFx] An unknown exception stopped the call.");
    }
    lua_settop(L, top);
    return 0;
}

// RegisterDataSource(name, count, value): a user source of the bound sprite; true when made.
int LuaRegisterDataSource(lua_State* L)
{
    size_t length = 0;
    const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &length) : nullptr;
    // Only the low 8 bits of the count are taken.
    const auto count = static_cast<uint8_t>(static_cast<uint32_t>(TruncateToInt(NumberAt(L, 2))) & 0xFFu);
    const auto value = static_cast<float>(NumberAt(L, 3));
    bool made = false;
    try {
        std::shared_ptr<TFxSprite> sprite = BoundSprite(L);
        if (text == nullptr) {
            LogLine("[RegisterDataSource] The name is not text; no source is made.");
        } else if (!sprite) {
            LogLine("[RegisterDataSource] The effect this script belongs to is gone; no source is made.");
        } else {
            made = sprite->RegisterDataSource(TString(text, length), count, value);
        }
    } catch (const std::exception& error) {
        LogLine(TString::Format("[RegisterDataSource] %s", TString(error.what())));
    } catch (...) {
        LogLine("[RegisterDataSource] An unknown exception stopped the call.");
    }
    lua_pushboolean(L, made ? 1 : 0);
    return 1;
}

// The file name up to its last separator, or the whole name when it has none.
TString FolderOf(const TString& fileName)
{
    const std::string_view view = fileName.View();
    const size_t slash = view.find_last_of("/\\");
    if (slash == std::string_view::npos)
        return fileName;
    return TString(view.data(), slash);
}

} // namespace

template <class Visit>
void TFxSprite::ForEachEffectChild(Visit visit) const
{
    const TCvLinkList<std::shared_ptr<TSprite>>& children = GetChildren();
    if (children.IsEmpty())
        return;
    auto it = children.Begin();
    const auto end = children.End();
    for (; !it->Equals(*end); it->Next()) {
        const std::shared_ptr<TSprite>& child = *it->Get();
        if (child->IsKindOf(TFxSprite::ClassId()))
            visit(static_cast<TFxSprite&>(*child));
    }
}

TFxSprite::TFxSprite(int32_t layer) : TSprite(layer) { }

TFxSprite::~TFxSprite() = default;

std::shared_ptr<TFxSprite> TFxSprite::Create(int32_t layer, const TString& fileName, TFxSpriteAnimTask* task)
{
    std::shared_ptr<TFxSprite> sprite(new TFxSprite(layer));
    lua_State* L = sprite->mParticles.GetScript().GetLuaState();
    const std::weak_ptr<TSprite> self = sprite->weak_from_this();
    BindFunction(L, "CreateFx", LuaCreateFx, self);
    sprite->mFolder = FolderOf(fileName);
    lua_pushlightuserdata(L, sprite.get());
    lua_setfield(L, LUA_GLOBALSINDEX, "gParent");
    sprite->InitParticleSystem(fileName, task);
    return sprite;
}

bool TFxSprite::InitParticleSystem(const TString& fileName, TFxSpriteAnimTask* task)
{
    if (fileName.IsEmpty())
        return true;
    mParticles.AddDataSource("dLocus", &mLocus);
    mParticles.AddDataSource("dUp", &mUp);
    mParticles.AddDataSource("dTotalTime", &mTotalTime);
    RegisterGameParticleFunctions(mParticles);
    BindFunction(mParticles.GetScript().GetLuaState(), "RegisterDataSource", LuaRegisterDataSource, weak_from_this());
    if (!mParticles.Load(fileName))
        return false;
    mFileName = fileName;
    if (task == nullptr)
        task = GetFxSpriteAnimTask();
    if (task != nullptr)
        task->Add(SharedCast<TFxSprite>(this));
    return true;
}

void TFxSprite::SetActive(bool active)
{
    DoLuaString(active ? "gActive = true" : "gActive = false");
}

void TFxSprite::DoLuaString(const TString& text)
{
    mParticles.GetScript().DoLuaString(text);
    ForEachEffectChild([&text](TFxSprite& child) { child.mParticles.GetScript().DoLuaString(text); });
}

void TFxSprite::SetSuspended(bool suspended)
{
    mSuspended = suspended;
    ForEachEffectChild([suspended](TFxSprite& child) { child.SetSuspended(suspended); });
}

bool TFxSprite::HasDataSource(const TString& name) const
{
    return mSources.contains(name);
}

std::shared_ptr<TExternalEmitterUserData> TFxSprite::FindDataSource(const TString& name) const
{
    if (const auto it = mSources.find(name); it != mSources.end())
        return it->second;
    std::shared_ptr<TExternalEmitterUserData> found;
    ForEachEffectChild([&](TFxSprite& child) {
        if (!found)
            found = child.FindDataSource(name);
    });
    return found;
}

bool TFxSprite::RegisterDataSource(const TString& name, uint8_t count, float value)
{
    if (HasDataSource(name)) {
        LogLine(TString::Format("[TFxSprite::RegisterDataSource] %s: the effect holds this source already", name));
        return false;
    }
    if (count < 1 || count > TParticleValueStack::kMaxComponents) {
        LogLine(TString::Format("[TFxSprite::RegisterDataSource] %s: %d values do not fit a source", name,
                                int(count)));
        return false;
    }
    auto source = std::make_shared<TExternalEmitterUserData>(count, value);
    mSources.emplace(name, source);
    mParticles.AddDataSource(name, source.get());
    return true;
}

void TFxSprite::Draw(const TWindowTransform& parent, int32_t depth)
{
    if (!IsVisible())
        return;
    const TWindowTransform world = TWindowTransform::Combine(parent, GetTransform());
    const float* m = world.mMatrix.m;
    mLocus.Set(m[6], m[7]);
    mUp.Set(m[3], -m[4]);
    mDrawn = true;
    const TCvLinkList<std::shared_ptr<TSprite>>& children = GetChildren();
    if (depth == 0 || children.IsEmpty()) {
        DrawOwn(world);
        return;
    }
    // Children in layer order: those below 0 under the effect, the rest over it.
    bool ownDrawn = false;
    children.ForEach([&](const std::shared_ptr<TSprite>& child) {
        if (!ownDrawn && child->GetLayer() >= 0) {
            DrawOwn(world);
            ownDrawn = true;
        }
        child->Draw(world, depth - 1);
    });
    if (!ownDrawn)
        DrawOwn(world);
}

void TFxSprite::DrawOwn(const TWindowTransform& world)
{
    DrawSelf(world);
    mParticles.SetAlpha(world.mAlpha);
    if (mParticles.GetParticleCount() > 0)
        mParticles.Draw(TVec3(0.0f, 0.0f, 0.0f));
}

void TFxSprite::Update()
{
    mParticles.Update(kStepMs);
    ++mUpdates;
    mTotalTime.SetSeconds(static_cast<float>(static_cast<double>(mUpdates) * (kStepMs / 1000.0)));
}

void TFxSprite::Step()
{
    if (!mDrawn || mSuspended)
        return;
    if (mPendingMs != 0) {
        if (mPendingMs > kMaxFastForwardMs) {
            LogLine(TString::Format("[TFxSprite::Step] %s: a fast-forward of %u ms runs %u ms", mFileName,
                                    unsigned(mPendingMs), unsigned(kMaxFastForwardMs)));
            mPendingMs = kMaxFastForwardMs;
        }
        const uint32_t updates = mPendingMs / kStepMs;
        mPendingMs = 0;
        for (uint32_t i = 0; i < updates; ++i)
            Update();
    }
    Update();
}

void TFxSprite::FastForward(uint32_t ms)
{
    const uint32_t room = std::numeric_limits<uint32_t>::max() - mPendingMs;
    mPendingMs = ms > room ? std::numeric_limits<uint32_t>::max() : mPendingMs + ms;
}

void TFxSprite::Serialize(TBuffer& buffer)
{
    buffer.WriteInt(static_cast<int32_t>(mSources.size()));
    for (const auto& [name, source] : mSources) {
        buffer.WriteString(name);
        const std::vector<float>& values = source->Values();
        buffer.WriteInt(static_cast<int32_t>(values.size()));
        for (float value : values)
            buffer.WriteFloat(value);
    }
    ForEachEffectChild([&buffer](TFxSprite& child) { child.Serialize(buffer); });
}

bool TFxSprite::Deserialize(TBuffer& buffer)
{
    // A count too large for the bytes left ends at the first source that is cut off: every
    // source read takes at least 8 bytes, so the loop cannot run on past the data.
    const int32_t count = buffer.ReadInt();
    if (buffer.HasError() || count < 0) {
        LogLine(TString::Format("[TFxSprite::Deserialize] %s: the record ends before its %d sources", mFileName,
                                int(count)));
        buffer.MarkError();
        return false;
    }
    std::vector<float> values;
    for (int32_t i = 0; i < count; ++i) {
        TString name;
        buffer.ReadString(name);
        const int32_t valueCount = buffer.ReadInt();
        if (buffer.HasError() || valueCount < 0 || valueCount > buffer.GetBytesLeft() / 4) {
            LogLine(TString::Format("[TFxSprite::Deserialize] %s: the record ends in source %d of %d", mFileName,
                                    int(i + 1), int(count)));
            buffer.MarkError();
            return false;
        }
        values.resize(static_cast<size_t>(valueCount));
        for (float& value : values)
            value = buffer.ReadFloat();
        const auto it = mSources.find(name);
        if (it != mSources.end()) {
            it->second->LoadValues(values);
            continue;
        }
        auto source = std::make_shared<TExternalEmitterUserData>(0, 0.0f);
        source->SetName(name);
        if (source->LoadValues(values)) {
            mSources.emplace(name, source);
            mParticles.AddDataSource(name, source.get());
        }
    }
    bool complete = true;
    ForEachEffectChild([&buffer, &complete](TFxSprite& child) {
        if (complete)
            complete = child.Deserialize(buffer);
    });
    return complete;
}

TFxSpriteAnimTask::~TFxSpriteAnimTask()
{
    if (gFxTask == this)
        gFxTask = nullptr;
}

void TFxSpriteAnimTask::Add(const std::shared_ptr<TFxSprite>& sprite)
{
    if (sprite)
        mSprites.insert(sprite);
}

bool TFxSpriteAnimTask::Animate()
{
    TBaseAniTask::Animate();
    // Whole milliseconds first: the timer measured whole ones, and a product such as
    // 0.036f * 1000 / 12 in double falls just below the step count it stands for.
    const auto elapsedMs = static_cast<int64_t>(std::lround(static_cast<double>(mDelta) * 1000.0));
    const auto steps = static_cast<int32_t>(std::min<int64_t>(elapsedMs / TFxSprite::kStepMs, kMaxStepsPerRun));
    for (auto it = mSprites.begin(); it != mSprites.end();) {
        const std::shared_ptr<TFxSprite> sprite = it->lock();
        if (sprite && !sprite->GetParticleSystem().IsDone()) {
            for (int32_t i = 0; i < steps; ++i)
                sprite->Step();
            ++it;
            continue;
        }
        it = mSprites.erase(it);
        if (sprite && sprite->GetParent() != nullptr)
            sprite->GetParent()->RemoveChild(sprite);
    }
    return !mSprites.empty();
}

TFxSpriteAnimTask* GetFxSpriteAnimTask()
{
    if (gFxTask != nullptr)
        return gFxTask;
    TWindowManager* manager = TWindowManager::Instance();
    TTaskList* tasks = manager != nullptr ? manager->GetLinks().mTaskList : nullptr;
    if (tasks == nullptr) {
        LogLineOnce("[GetFxSpriteAnimTask] There is no task list: effects do not step.");
        return nullptr;
    }
    gFxTask = new TFxSpriteAnimTask();
    tasks->Add(gFxTask);
    gFxTask->SetPeriod(TFxSpriteAnimTask::kPeriodMs);
    return gFxTask;
}

TFxSpriteAnimTask* FindFxSpriteAnimTask()
{
    return gFxTask;
}
