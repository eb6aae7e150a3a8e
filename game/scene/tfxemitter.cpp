// The effect emitter window and its twelve Lua functions.
#include "game/scene/tfxemitter.h"

#include <cmath>
#include <limits>
#include <new>

#include <lua.hpp>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/luaparticlesystem.h"
#include "core/render/trenderer.h"
#include "core/script/tscript.h"
#include "game/base/tbuffer.h"
#include "game/base/gamecontext.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tfxsprite.h"

using namespace LF50;

namespace {

constexpr float kEmitterPi = 3.1415927f;

float EmitterRadians(float degrees)
{
    return degrees * kEmitterPi / 180.0f;
}

TString EmitterArgName(lua_State* L, int index)
{
    // Lua returns null for a value that is neither a string nor a number; such an argument becomes
    // an empty name.
    const char* text = lua_tostring(L, index);
    return TString(text != nullptr ? text : "");
}

float EmitterArgNumber(lua_State* L, int index)
{
    return static_cast<float>(lua_tonumber(L, index));
}

// Switching and showing: recorded while the emitter's scene is closed, else applied at once.
void SwitchEmitter(const TString& path, int32_t kind, bool value)
{
    // Everything below uses this copy rather than path, so what the resolver leaves in it is what
    // gets recorded and looked up.
    TString name = path;
    TWindow* scope = ResolveItemScope(name);
    if (scope == nullptr) {
        // A path that resolves to no scope is looked up below the game window.
        TGameContext* game = GetGameContext();
        scope = game != nullptr ? game->GetWindow() : nullptr;
    }
    if (scope == nullptr)
        return;
    // Recording comes before the lookup, so a switch that the scene takes into its log does not
    // need the emitter window to be found.
    if (TImageWindow* scene = AsImageWindow(scope); scene != nullptr && scene->RecordItemState(name, kind, 0, value))
        return;
    TFxEmitter* emitter = AsFxEmitter(scope->FindByName(name));
    if (emitter == nullptr)
        return;
    // The kinds are easy to mix up: kShown switches the effect's activation through Enable and
    // Disable, while the other kind, kAppear, switches visibility.
    if (kind == TItemStateRecord::kShown) {
        if (value)
            emitter->Enable();
        else
            emitter->Disable();
    } else {
        // Both are set because the emitter's Draw tests only its own shown field, not the window
        // flag.
        emitter->ModifyFlags(TWindow::kFlagVisible, value);
        emitter->SetShown(value);
    }
}

int LuaEnableEmitterFx(lua_State* L)
{
    SwitchEmitter(EmitterArgName(L, 1), TItemStateRecord::kShown, true);
    return 0;
}

int LuaDisableEmitterFx(lua_State* L)
{
    SwitchEmitter(EmitterArgName(L, 1), TItemStateRecord::kShown, false);
    return 0;
}

int LuaShowEmitterFx(lua_State* L)
{
    SwitchEmitter(EmitterArgName(L, 1), TItemStateRecord::kAppear, true);
    return 0;
}

int LuaHideEmitterFx(lua_State* L)
{
    SwitchEmitter(EmitterArgName(L, 1), TItemStateRecord::kAppear, false);
    return 0;
}

int LuaRotateEmitterFx(lua_State* L)
{
    if (TFxEmitter* emitter = FindFxEmitter(EmitterArgName(L, 1)))
        emitter->GetTransform().mMatrix.Rotate(EmitterRadians(EmitterArgNumber(L, 2)));
    return 0;
}

int LuaGetEmitterFxPos(lua_State* L)
{
    // The position is written into the caller's table instead of being returned. An unknown
    // emitter writes 0 and 0, so a script cannot tell it from one at the origin.
    if (!lua_istable(L, 2))
        return 0;
    float x = 0.0f;
    float y = 0.0f;
    if (TFxEmitter* emitter = FindFxEmitter(EmitterArgName(L, 1))) {
        // Elements 6 and 7 of the matrix are the position, the same ones that the "x" and "y" keys
        // fill.
        x = emitter->GetTransform().mMatrix.m[6];
        y = emitter->GetTransform().mMatrix.m[7];
    }
    lua_pushnumber(L, x);
    lua_setfield(L, 2, "x");
    lua_pushnumber(L, y);
    lua_setfield(L, 2, "y");
    return 0;
}

int LuaSetEmitterFxPos(lua_State* L)
{
    if (TFxEmitter* emitter = FindFxEmitter(EmitterArgName(L, 1))) {
        emitter->GetTransform().mMatrix.m[6] = EmitterArgNumber(L, 2);
        emitter->GetTransform().mMatrix.m[7] = EmitterArgNumber(L, 3);
    }
    return 0;
}

int LuaSetEmitterFxAngle(lua_State* L)
{
    if (TFxEmitter* emitter = FindFxEmitter(EmitterArgName(L, 1))) {
        const float angle = EmitterRadians(EmitterArgNumber(L, 2));
        float* m = emitter->GetTransform().mMatrix.m;
        // Only the rotation part is overwritten: the position stays, any scale is lost, and
        // repeated calls do not add up. For 90 degrees the four values are about 0, 1, -1 and 0.
        m[0] = std::cos(angle);
        m[1] = std::sin(angle);
        m[3] = -std::sin(angle);
        m[4] = std::cos(angle);
    }
    return 0;
}

int LuaGetEmitterFxBoundCenter(lua_State* L)
{
    int32_t centre = 0;
    TFxEmitter* emitter = FindFxEmitter(EmitterArgName(L, 1));
    // GetEffect does not load anything, so an emitter that was never drawn or switched answers 0.
    if (emitter != nullptr && emitter->GetEffect() != nullptr) {
        const TRect bounds = emitter->GetEffect()->GetBounds(emitter->GetTransform());
        // A second argument of 1 asks for the vertical centre, anything else for the horizontal
        // one. Bounds from 100 to 301 give 100 + 201 / 2 = 200 in whole numbers.
        if (lua_tonumber(L, 2) == 1.0)
            centre = bounds.top + (bounds.bottom - bounds.top) / 2;
        else
            centre = bounds.left + (bounds.right - bounds.left) / 2;
    }
    lua_pushnumber(L, centre);
    return 1;
}

int LuaSkipEmitterFxLifeTime(lua_State* L)
{
    if (TFxEmitter* emitter = FindFxEmitter(EmitterArgName(L, 1)))
        emitter->SkipLifeTime(EmitterArgNumber(L, 2));
    return 0;
}

int LuaEmitterFxDoLuaString(lua_State* L)
{
    TFxEmitter* emitter = FindFxEmitter(EmitterArgName(L, 1));
    // The text is dropped when the effect is not loaded yet; it is not kept for later.
    if (emitter != nullptr && emitter->GetEffect() != nullptr)
        emitter->GetEffect()->DoLuaString(EmitterArgName(L, 2));
    return 0;
}

int LuaSetEmitterFxUserDataIndexed(lua_State* L)
{
    TFxEmitter* emitter = FindFxEmitter(EmitterArgName(L, 1));
    if (emitter == nullptr || emitter->GetEffect() == nullptr)
        return 0;
    const TString sourceName = EmitterArgName(L, 2);
    // The search covers the effect's own sources first and then its child effects, so the values
    // changed may belong to a child.
    const std::shared_ptr<TExternalEmitterUserData> source = emitter->GetEffect()->FindDataSource(sourceName);
    if (source == nullptr)
        return 0;
    // The index stays a double until it has passed the range check, because converting NaN or a
    // huge number to int32_t is undefined. With three values, 2.9 becomes 2 and is accepted, while
    // 0.5 becomes 0 and is refused.
    const double index = std::trunc(lua_tonumber(L, 3));
    const double count = static_cast<double>(source->Values().size());
    if (!(index >= 1.0 && index <= count)) {
        LogLine(TString::Format("[SetEmitterFxUserDataIndexed] Index %g is outside 1..%d of %s.", index,
                                static_cast<int>(count), sourceName));
        return 0;
    }
    // Scripts count from 1 and the source from 0, so index 2 sets the second value, at position 1.
    source->SetValue(static_cast<int32_t>(index) - 1, EmitterArgNumber(L, 4));
    return 0;
}

constexpr struct {
    const char* mName;
    lua_CFunction mFunction;
} kEmitterFunctions[] = {
    {"EnableEmitterFx", &LuaEnableEmitterFx},
    {"DisableEmitterFx", &LuaDisableEmitterFx},
    {"RotateEmitterFx", &LuaRotateEmitterFx},
    {"GetEmitterFxPos", &LuaGetEmitterFxPos},
    {"SetEmitterFxPos", &LuaSetEmitterFxPos},
    {"SetEmitterFxAngle", &LuaSetEmitterFxAngle},
    {"GetEmitterFxBoundCenter", &LuaGetEmitterFxBoundCenter},
    {"ShowEmitterFx", &LuaShowEmitterFx},
    {"HideEmitterFx", &LuaHideEmitterFx},
    {"SkipEmitterFxLifeTime", &LuaSkipEmitterFxLifeTime},
    {"EmitterFxDoLuaString", &LuaEmitterFxDoLuaString},
    {"SetEmitterFxUserDataIndexed", &LuaSetEmitterFxUserDataIndexed},
};

} // namespace

TFxEmitter::TFxEmitter() = default;

TFxEmitter::~TFxEmitter() = default;

TWindow* TFxEmitter::Create()
{
    return new (std::nothrow) TFxEmitter();
}

LF50_DEFINE_WINDOW_CLASS(TFxEmitter, TWindow)

void TFxEmitter::PostChildrenInit(TWindowStyle& style)
{
    TWindowRGBA::PostChildrenInit(style);
    // The name is set here only when the flavour supplies a default; otherwise this method leaves
    // it alone.
    if (const char* fallback = TFlavour::Current().WidgetNameDefault())
        SetName(style.GetString("name", fallback));
    mFxName = style.GetString("fx", "");
    mShown = style.GetBool("visible", true);
    mActive = style.GetBool("active", false);
    // The start age goes into the same total as SkipLifeTime and waits there until LoadEffect
    // passes it on.
    mPendingSeconds = static_cast<float>(style.GetNumber("startAge", 0.0));
    mTransform.mMatrix.m[6] = static_cast<float>(style.GetNumber("x", 0.0));
    mTransform.mMatrix.m[7] = static_cast<float>(style.GetNumber("y", 0.0));
    // The effect is placed by the transform: the window spans the screen from the parent's origin.
    SetPosition(0, 0);
    SetSize(kDesignWidth, kDesignHeight);
}

void TFxEmitter::LoadEffect()
{
    // Callers may ask before every use, since only the first successful call does any work. Create
    // returns a sprite even when its script fails to load, so a failing script is not loaded again
    // at each draw.
    if (mEffect != nullptr)
        return;
    mEffect = TFxSprite::Create(0, "fx/" + mFxName + ".lua");
    if (mEffect == nullptr)
        return;
    // This runs after the script has loaded, so the window's setting overrides a gActive that the
    // script assigned while loading.
    mEffect->SetActive(mActive);
    // Adding nothing still hands over the seconds gathered before there was an effect.
    SkipLifeTime(0.0f);
}

void TFxEmitter::Enable()
{
    // Loading first applies the active field, which the call below then overrides in the script.
    // The field itself is not changed, so from here on the script's gActive holds the state.
    LoadEffect();
    if (mEffect != nullptr)
        mEffect->SetActive(true);
}

void TFxEmitter::Disable()
{
    LoadEffect();
    if (mEffect != nullptr)
        mEffect->SetActive(false);
}

void TFxEmitter::SkipLifeTime(float seconds)
{
    // A pending -2 followed by a skip of 5 leaves 3, which is passed on as 3000 ms. Without an
    // effect the total simply keeps growing.
    mPendingSeconds += seconds;
    if (mPendingSeconds > 0.0f && mEffect != nullptr) {
        const double ms = std::trunc(static_cast<double>(mPendingSeconds) * 1000.0);
        // The effect caps the run at its step (with a log line); here the value only saturates.
        constexpr double kMaxMs = static_cast<double>(std::numeric_limits<uint32_t>::max());
        // The limit is tested before the cast, because converting a double too large for uint32_t
        // is undefined. FastForward only queues the time; the effect runs it in its next step
        // after it has been drawn.
        mEffect->FastForward(ms >= kMaxMs ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(ms));
        mPendingSeconds = 0.0f;
    }
}

bool TFxEmitter::IsActive() const
{
    if (mEffect == nullptr)
        return mActive;
    // The script is asked because it can change gActive on its own, and the field would not
    // follow.
    lua_State* L = mEffect->GetParticleSystem().GetScript().GetOwnLuaState();
    if (L == nullptr)
        return mActive;
    lua_getglobal(L, "gActive");
    const bool active = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return active;
}

void TFxEmitter::Draw()
{
    // Returning before LoadEffect means that a hidden emitter does not load its script by being
    // drawn.
    if (!mShown)
        return;
    LoadEffect();
    if (mEffect == nullptr)
        return;
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    // Remembers whether this call opened the 2D block, so that a block opened by a caller is not
    // closed below.
    const bool began = !renderer->Is2d() && renderer->Begin2d();
    mTransform.mAlpha = GetFinalAlpha();
    // Drawing also releases the effect's clock: its Step does nothing until a draw has marked the
    // sprite as drawn.
    mEffect->Draw(mTransform);
    if (began)
        renderer->End2d();
}

void TFxEmitter::SetAnimationSuspended(bool suspended)
{
    // The request is not stored in the emitter, so an effect made later does not learn of it.
    if (mEffect != nullptr)
        mEffect->SetSuspended(suspended);
}

void TFxEmitter::Serialize(TBuffer& buffer)
{
    if (!IsColourOnlyBase())
        TWindowRGBA::Serialize(buffer);
    buffer.WriteBool(mShown);
    WriteSpriteState(mTransform, buffer);
    // Writes the live state, which may differ from mActive after Enable, Disable or a script's own
    // change.
    buffer.WriteBool(IsActive());
    // Tells Deserialize whether an effect record follows. The order of writes here must match the
    // order of reads there.
    buffer.WriteBool(mEffect != nullptr);
    if (mEffect != nullptr)
        mEffect->Serialize(buffer);
}

bool TFxEmitter::Deserialize(TBuffer& buffer)
{
    if (!IsColourOnlyBase() && !TWindowRGBA::Deserialize(buffer))
        return false;
    const bool shown = buffer.ReadBool();
    // The values are read into locals and reach the fields only after the check below, so a
    // damaged record leaves shown, transform and active as they were. The base part has already
    // been read by then.
    TWindowTransform transform = mTransform;
    if (!ReadSpriteState(buffer, transform))
        buffer.MarkError();
    const bool active = buffer.ReadBool();
    // Read as a raw byte rather than a bool, so that a value above 1 can be recognised as damage.
    const uint8_t hasEffect = buffer.ReadChar();
    if (buffer.HasError() || hasEffect > 1) {
        buffer.MarkError();
        LogLine(TString::Format("[TFxEmitter::Deserialize] The record of %s is short or damaged.", GetName()));
        return false;
    }
    mShown = shown;
    mTransform = transform;
    // Must be set before LoadEffect, which gives this field to a newly made effect.
    mActive = active;
    if (hasEffect == 1) {
        LoadEffect();
        if (mEffect == nullptr)
            return false;
        // LoadEffect does nothing for an effect that already exists, so the saved activation is
        // applied here for that case.
        mEffect->SetActive(mActive);
        if (!mEffect->Deserialize(buffer))
            return false;
    }
    return true;
}

TFxEmitter* AsFxEmitter(TWindow* window)
{
    return WindowAs<TFxEmitter>(window);
}

TFxEmitter* FindFxEmitter(const TString& name)
{
    TGameContext* game = GetGameContext();
    return game != nullptr ? AsFxEmitter(game->FindItemWindow(name)) : nullptr;
}

void RegisterEmitterFxLua(TScript* script)
{
    if (script == nullptr)
        return;
    lua_State* L = script->GetOwnLuaState();
    for (const auto& function : kEmitterFunctions) {
        // Setting the global pops the function again, so the stack is level after each entry. A
        // global that already has the name is replaced.
        lua_pushcfunction(L, function.mFunction);
        lua_setglobal(L, function.mName);
    }
}
