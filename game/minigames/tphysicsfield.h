// TPhysicsField ("PhysicsField"): a game window that owns one Box2D world, builds its bodies,
// fixtures and friction joints from the window description, steps it at a fixed 1/60 s on its
// own clock, moves the scene items bound to bodies, draws the world for debugging and keeps its
// state in the scene save. Descriptions speak pixels and degrees; the world works in metres and
// radians, scale (pixels per metre) converts. Main thread only.
//
// Box2D's assertions end the program, so nothing read from a description or a record reaches
// it unchecked (see the readers in box2dreaders.h). Chains are one-sided in Box2D: each chain
// fixture gets a hidden twin with its points reversed, so that a chain holds from both sides.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <box2d/b2_draw.h>
#include <box2d/b2_math.h>
#include <box2d/b2_world.h>

#include "core/foundation/tstring.h"
#include "game/base/titemlink.h"
#include "game/base/twindowrgba.h"
#include "game/minigames/b2userdata.h"

namespace LF50 {
class TLuaFunction;
class TLuaObjectWrapper;
class TLuaTable;
} // namespace LF50

class TGameItem;
class TPhysicsContactListener;
class Tb2ContactLuaCallback;
struct b2FixtureDef;

// One scene item that follows a body, offset by pixels from the body's position. Holds the
// item's liveness handle: a destroyed item leaves an entity that answers false.
class TBodyEntity : public TSerializeEntity {
public:
    TBodyEntity(LF50::TWindow* item, const b2Vec2& offset) : mItem(item), mOffset(offset) { }
    // The offset, x then y, as float32.
    void Serialize(TBuffer& buffer) override;
    // False (offset kept) when the record is short or not finite.
    bool Deserialize(TBuffer& buffer) override;
    // Places the item at position + offset (pixels) turned by angle (radians); false when the
    // item is gone.
    virtual bool ApplyBodyTransform(const b2Vec2& position, float angle) = 0;
    // The item's window name; empty once it is gone.
    LF50::TString GetName() const;
    LF50::TWindow* GetItem() const { return mItem.Get(); }
    const b2Vec2& GetOffset() const { return mOffset; }

private:
    TItemLink mItem;
    b2Vec2 mOffset;
};

// The entity of a scene item's kind, or null for any other window (and for null).
std::unique_ptr<TBodyEntity> MakeBodyEntity(LF50::TWindow* window, const b2Vec2& offset);

class TPhysicsField : public TWindowRGBA, public b2Draw {
public:
    using TEntityList = std::vector<std::unique_ptr<TBodyEntity>>;

    // The fixed step, as a float.
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr int32_t kVelocityIterations = 10;
    static constexpr int32_t kPositionIterations = 8;
    static constexpr int32_t kAnimationPeriodMs = 5;
    static constexpr float kDefaultScale = 100.0f;

    // An empty world with gravity (0, 10) m/s², scale 100, shapes and joints drawn when
    // debugging, an own clock.
    TPhysicsField();
    // Entities, user data, callbacks, then the world with its bodies.
    ~TPhysicsField() override;

    // The creator of "PhysicsField"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TPhysicsField"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // "scale", "debugDraw", "world" = {gravity = {x, y} in px/s², bodies = {...}}, "joints",
    // "onBeginContact", "onEndContact", "preUpdateCallback" (only where the flavour has it),
    // "postUpdateCallback"; then the 5 ms animation task.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Nothing of the window itself; the world and the window's outline when debugging.
    void Draw() override;
    // The pre-update callback, Advance by the own clock's seconds, the post-update callback. On
    // a colour-only base Advance by the field's timer and the post-update callback alone.
    bool Animate() override;
    void OnAnimationStarted() override;
    // Pauses or resumes the field's clock, restarting it either way so that no time jumps in.
    void SetAnimationSuspended(bool suspended) override;
    // The clock of a colour-only base (which has no own clock); null elsewhere.
    TGameTimer* GetFieldTimer() const { return mFieldTimer.get(); }

    // Adds seconds to the accumulator, steps the world while it holds more than a step (no
    // cap: a long frame catches up exactly), then moves every attached item.
    void Advance(float seconds);
    // Moves every attached item to its body; entities of destroyed items are dropped.
    void SyncAttachments();

    // The registered body of that name; null for an empty or unknown name.
    b2Body* FindBody(const LF50::TString& name) const;
    // The first fixture of the body whose record carries the name (twins skipped); null for a
    // null body, an empty name or no match.
    b2Fixture* FindFixture(b2Body* body, const LF50::TString& name) const;
    // The first fixture of the body whose record carries the id (> 0), twins skipped.
    b2Fixture* FindFixtureById(b2Body* body, int32_t id) const;
    // Appends an entity for the item (a scene item) to the body's list and places it at once.
    void AttachEntity(const LF50::TString& bodyName, const LF50::TString& itemName, const b2Vec2& offset);
    // The same for a body and a window already found; nothing for a null body or a window that
    // is no scene item.
    void AttachEntity(b2Body* body, LF50::TWindow* window, const b2Vec2& offset);
    // Removes every entity of that item name from the body's list; an emptied list goes.
    void DetachEntity(const LF50::TString& bodyName, const LF50::TString& itemName);
    // The body's list, or null.
    const TEntityList* GetAttachments(const b2Body* body) const;

    // The window record (none on a colour-only base), gravity, the named bodies with their
    // fixtures, the attachments.
    void Serialize(TBuffer& buffer) override;
    // Applies a record to the bodies and fixtures the description made; false when it is short
    // or damaged (a damaged body block alone is skipped with a log line).
    bool Deserialize(TBuffer& buffer) override;

    // The debug drawer (b2Draw), in pixels: world coordinates times scale, the window's own
    // position not added; colours take the window's alpha.
    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    // A filled circle of size pixels across.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& color) override;

    b2World& GetWorld() { return mWorld; }
    float GetScale() const { return mScale; }
    float GetAccumulator() const { return mAccumulator; }
    bool IsDebugDraw() const { return mDebugDraw; }
    void SetDebugDraw(bool on) { mDebugDraw = on; }
    // The hidden twin of a chain fixture, or null.
    static b2Fixture* GetTwin(const b2Fixture* fixture);

private:
    // The field object in box2d.world under the window name, with its bodies table; nothing
    // when box2d is not registered.
    void RegisterInLua();
    // Takes the field's entry out of box2d.world (while it is still this field's) and disarms
    // the field object.
    void UnregisterFromLua();
    void AddBodyToLua(b2Body* body, Tb2bodyUserData& data);
    void AddFixtureToLua(b2Fixture* fixture, Tb2fixtureUserData& data);
    void RegisterBody(b2Body* body, const LF50::TString& name);
    void CreateFixtures(const LF50::TLuaTable& entry, b2Body* body, float k);
    // The fixture (and a chain's twin) from the definition, registered under the name.
    void CreateFixture(b2Body* body, const b2FixtureDef& def, const LF50::TString& name);
    void RegisterFixture(b2Fixture* fixture, const LF50::TString& name);
    void AttachEntities(const LF50::TLuaTable& entry, b2Body* body);
    void CreateJoints(const LF50::TLuaTable& joints);
    // A callback for each entry of "onBeginContact" or "onEndContact" (tag) that has a "call".
    void AddContactCallbacks(const LF50::TLuaTable& entries, const char* tag);
    // Entry i's callback: [1] and [2] name a body and a fixture of it; names that are not found
    // name nothing (the entry widens, with a log line). Null without a table or a "call".
    std::unique_ptr<Tb2ContactLuaCallback> MakeContactCallback(const LF50::TLuaTable& entries, int32_t i,
                                                               const char* tag) const;
    TEntityList* FindList(const b2Body* body);
    TEntityList& ListOf(b2Body* body);
    void RemoveList(const b2Body* body);
    LF50::TColor32 DrawColor(const b2Color& color) const;

    b2World mWorld{b2Vec2(0.0f, 10.0f)};
    float mAccumulator = 0.0f;
    std::map<LF50::TString, b2Body*> mBodiesByName;
    // In the order bodies first got a list, so that saves are written in a stable order.
    std::vector<std::pair<b2Body*, TEntityList>> mAttachments;
    std::vector<std::unique_ptr<Tb2bodyUserData>> mBodyData;
    std::vector<std::unique_ptr<Tb2fixtureUserData>> mFixtureData;
    float mScale = kDefaultScale;
    bool mDebugDraw = false;
    std::unique_ptr<TPhysicsContactListener> mContactListener;
    std::unique_ptr<LF50::TLuaFunction> mPreUpdateCallback;
    std::unique_ptr<TGameTimer> mFieldTimer;
    std::unique_ptr<LF50::TLuaFunction> mPostUpdateCallback;
    std::unique_ptr<LF50::TLuaObjectWrapper> mLuaObject;
    std::unique_ptr<LF50::TLuaObjectWrapper> mBodiesTable;
};

// The window as a physics field, or null.
TPhysicsField* AsPhysicsField(LF50::TWindow* window);
