// The physics field: its world built from the description, chain twins, the fixed steps, the
// attached items and the debug drawer.
#include "game/minigames/tphysicsfield.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_friction_joint.h>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/render/trenderer.h"
#include "core/script/tluafunction.h"
#include "core/script/tluaobjectwrapper.h"
#include "core/script/tluatable.h"
#include "game/base/box2dreaders.h"
#include "game/base/gamecontext.h"
#include "game/base/tgametimer.h"
#include "game/minigames/tphysicscontacts.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/base/draw2d.h"

using namespace LF50;

namespace {

// The one joint type CreateJoints builds; it equals Box2D's e_frictionJoint. Entries with another
// type number are logged and skipped.
constexpr int32_t kFrictionJointType = 9;
// Length of the axes DrawTransform draws, in metres.
constexpr float kTransformAxisLength = 0.4f;

// Item centres stay within this many pixels of the origin: a window's integer rectangle must
// hold its edges.
constexpr float kFarthestItemCentre = 1.0e6f;

// Clamping alone isn't enough: a NaN passes through std::clamp unchanged, and rounding it to an
// integer has no defined result, so it becomes 0 first. Infinities need no case of their own, as
// they clamp to the limit.
float ItemCoordinate(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, -kFarthestItemCentre, kFarthestItemCentre);
}

// A scene item following a body: its centre goes to the body's point.
class TGameItemBodyEntity : public TBodyEntity {
public:
    using TBodyEntity::TBodyEntity;
    // False tells SyncAttachments to drop this entity, so it is returned only when the link no
    // longer leads to an item of this kind.
    bool ApplyBodyTransform(const b2Vec2& position, float angle) override
    {
        TGameItem* item = AsGameItem(GetItem());
        if (item == nullptr)
            return false;
        // The offset is added along the field's axes and isn't turned by angle: an item offset by
        // {10, 0} stays 10 pixels to the right however far the body has rotated.
        const b2Vec2 centre = position + GetOffset();
        const TRect& rect = item->GetRect();
        const float halfWidth = 0.5f * static_cast<float>(rect.right - rect.left);
        const float halfHeight = 0.5f * static_cast<float>(rect.bottom - rect.top);
        // SetPosition is given the top left corner, so half the size is taken off the centre. With
        // a centre at x = 200 and a width of 51, 200 - 25.5 = 174.5 rounds to 175. The size is
        // read from the rectangle on every call, so a resized item stays centred.
        item->SetPosition(static_cast<int32_t>(std::lround(ItemCoordinate(centre.x) - halfWidth)),
                          static_cast<int32_t>(std::lround(ItemCoordinate(centre.y) - halfHeight)));
        item->UpdateCenter();
        item->SetAngle(angle);
        return true;
    }
};

// A spline item following a body: the body's point goes where its spline motion writes.
class TGameItemExBodyEntity : public TBodyEntity {
public:
    using TBodyEntity::TBodyEntity;
    // Unlike the plain item's version, this passes the point on as floats, with no rounding and no
    // half size taken off. False again makes SyncAttachments drop the entity.
    bool ApplyBodyTransform(const b2Vec2& position, float angle) override
    {
        TGameItemEx* item = AsGameItemEx(GetItem());
        if (item == nullptr)
            return false;
        const b2Vec2 point = position + GetOffset();
        item->SetPosition(ItemCoordinate(point.x), ItemCoordinate(point.y));
        item->SetAngle(angle);
        return true;
    }
};

// The offset {x, y} of an attachment entry, 0 where missing or not finite.
b2Vec2 EntryOffset(const TLuaTable& entry)
{
    const std::unique_ptr<TLuaTable> offset = entry.GetTable("offset");
    return offset != nullptr ? ReadVec2OrZero(*offset) : b2Vec2(0.0f, 0.0f);
}

// The points of a chain in the other direction, its ghosts swapped: the face Box2D lets
// through becomes the one that holds.
std::unique_ptr<b2ChainShape> ReversedChain(const b2ChainShape& chain)
{
    // The copy is needed because the points are reversed in place and the source chain must keep
    // its own order.
    std::vector<b2Vec2> points(chain.m_vertices, chain.m_vertices + chain.m_count);
    std::reverse(points.begin(), points.end());
    auto twin = std::make_unique<b2ChainShape>();
    // The ghost vertices trade places along with the points: A, B, C with ghosts P before and N
    // after becomes C, B, A with N before and P after. CreateChain copies the points, so the local
    // vector may go afterwards.
    twin->CreateChain(points.data(), static_cast<int32>(points.size()), chain.m_nextVertex, chain.m_prevVertex);
    return twin;
}

} // namespace

// Box2D stores the record's address as a plain integer, 0 when unset, so a body that RegisterBody
// never took also gives null. The const_cast only reaches the accessor; nothing is written here.
// The record belongs to the field's mBodyData, so callers must not delete it.
Tb2bodyUserData* GetBodyUserData(const b2Body* body)
{
    return body != nullptr ? reinterpret_cast<Tb2bodyUserData*>(const_cast<b2Body*>(body)->GetUserData().pointer)
                           : nullptr;
}

// Null means the fixture has no record, which is the case for fixtures of unregistered bodies.
// Twins of registered chains do have one, so callers looking for described fixtures must also test
// mIsTwin.
Tb2fixtureUserData* GetFixtureUserData(const b2Fixture* fixture)
{
    return fixture != nullptr
        ? reinterpret_cast<Tb2fixtureUserData*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer)
        : nullptr;
}

TString TBodyEntity::GetName() const
{
    const TWindow* item = mItem.Get();
    return item != nullptr ? item->GetName() : TString();
}

void TBodyEntity::Serialize(TBuffer& buffer)
{
    buffer.WriteFloat(mOffset.x);
    buffer.WriteFloat(mOffset.y);
}

bool TBodyEntity::Deserialize(TBuffer& buffer)
{
    // Both floats are read before the check, and mOffset is set only once both have passed, so a
    // bad record can't leave half an offset behind.
    const float x = buffer.ReadFloat();
    const float y = buffer.ReadFloat();
    if (buffer.HasError() || !std::isfinite(x) || !std::isfinite(y))
        return false;
    mOffset.Set(x, y);
    return true;
}

// The window's kind picks the subclass, and with it how the item is placed. The null result for
// other windows is what lets callers pass on a failed lookup without testing it first.
std::unique_ptr<TBodyEntity> MakeBodyEntity(TWindow* window, const b2Vec2& offset)
{
    if (AsGameItem(window) != nullptr)
        return std::make_unique<TGameItemBodyEntity>(window, offset);
    if (AsGameItemEx(window) != nullptr)
        return std::make_unique<TGameItemExBodyEntity>(window, offset);
    return nullptr;
}

// Picks the clock for the field's whole life: a colour-only base gets mFieldTimer, any other uses
// the window's own timer. Animate, OnAnimationStarted and SetAnimationSuspended all branch on
// whether mFieldTimer is null.
TPhysicsField::TPhysicsField()
{
    b2Draw::SetFlags(e_shapeBit | e_jointBit);
    if (IsColourOnlyBase())
        mFieldTimer = std::make_unique<TGameTimer>();
    else
        SetOwnTimer(true);
}

// The order matters: user data pointers are zeroed while their records still exist, and the
// listener is taken off the world before it is deleted. mWorld is the first member declared in the
// class, so it is destroyed after the field's other members and the raw body pointers they hold.
TPhysicsField::~TPhysicsField()
{
    mAttachments.clear();
    // Box2D keeps only the records' addresses: clear them before the records go.
    for (b2Body* body = mWorld.GetBodyList(); body != nullptr; body = body->GetNext()) {
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            fixture->GetUserData().pointer = 0;
        body->GetUserData().pointer = 0;
    }
    mFixtureData.clear();
    mBodyData.clear();
    UnregisterFromLua();
    mWorld.SetContactListener(nullptr);
    mContactListener.reset();
    mPreUpdateCallback.reset();
    mPostUpdateCallback.reset();
    mBodiesByName.clear();
}

TWindow* TPhysicsField::Create()
{
    // The nothrow form gives null when there is no memory for the window object.
    return new (std::nothrow) TPhysicsField();
}

LF50_DEFINE_WINDOW_CLASS(TPhysicsField, TWindowRGBA)

void TPhysicsField::PostChildrenInit(TWindowStyle& style)
{
    // Steps here depend on each other: scale is settled before any length is read, bodies exist
    // before joints and contact entries look them up by name, and joints are read only when the
    // world has a bodies table.
    TWindowRGBA::PostChildrenInit(style);
    RegisterInLua();
    // A missing scale keeps the default. The test on 1 / scale below also turns away tiny positive
    // values whose inverse overflows a float, since k multiplies the lengths read from the
    // description.
    const auto scale = static_cast<float>(style.GetNumber("scale", mScale));
    // A scale that is not above 0 would turn every length upside down or into infinity.
    if (std::isfinite(scale) && scale > 0.0f && std::isfinite(1.0f / scale))
        mScale = scale;
    mDebugDraw = style.GetBool("debugDraw", false);
    const float k = 1.0f / mScale;
    if (const std::unique_ptr<TLuaTable> world = style.GetTable("world")) {
        if (const std::unique_ptr<TLuaTable> gravity = world->GetTable("gravity")) {
            // Gravity is given in pixels, so it shrinks by k like any length: at scale 100, {0,
            // 980} becomes (0, 9.8). A result that fails IsWorldVector leaves the constructor's
            // gravity in place.
            const b2Vec2 g = k * ReadVec2OrZero(*gravity);
            if (IsWorldVector(g))
                mWorld.SetGravity(g);
        }
        if (const std::unique_ptr<TLuaTable> bodies = world->GetTable("bodies")) {
            // Lua arrays count from 1, hence the loop bounds. An element that isn't a table is
            // skipped and the rest are still read.
            const auto count = static_cast<int32_t>(bodies->GetLength());
            for (int32_t i = 1; i <= count; ++i) {
                const std::unique_ptr<TLuaTable> entry = bodies->GetTable(static_cast<double>(i));
                if (entry == nullptr)
                    continue;
                b2BodyDef def;
                ReadB2BodyDef(def, *entry, k);
                b2Body* body = mWorld.CreateBody(&def);
                const TString name = entry->GetString("name", TString());
                // Registering has to come before CreateFixtures, because RegisterFixture gives
                // records only to fixtures whose body already has one. A nameless body still moves
                // and collides, but can't be found by name.
                if (name.IsSet())
                    RegisterBody(body, name);
                CreateFixtures(*entry, body, k);
                AttachEntities(*entry, body);
            }
            if (const std::unique_ptr<TLuaTable> joints = style.GetTable("joints"))
                CreateJoints(*joints);
        }
        // Read after the bodies, since the entries refer to bodies and fixtures by name and a name
        // not found widens the entry.
        if (const std::unique_ptr<TLuaTable> entries = style.GetTable("onBeginContact"))
            AddContactCallbacks(*entries, "onBeginContact");
        if (const std::unique_ptr<TLuaTable> entries = style.GetTable("onEndContact"))
            AddContactCallbacks(*entries, "onEndContact");
    }
    StartAnimation(kAnimationPeriodMs);
    // Until this call the world has no drawer, and b2World::DebugDraw does nothing without one.
    mWorld.SetDebugDraw(this);
    if (TFlavour::Current().FieldHasPreUpdateAndDebugDraw())
        mPreUpdateCallback = style.GetFunction("preUpdateCallback");
    mPostUpdateCallback = style.GetFunction("postUpdateCallback");
}

void TPhysicsField::RegisterBody(b2Body* body, const TString& name)
{
    // The first body with a name keeps it. A later one stays in the world without a record, so its
    // fixtures get none either and FindBody never returns it.
    if (mBodiesByName.count(name) != 0)
        return;
    auto data = std::make_unique<Tb2bodyUserData>();
    data->mName = name;
    // The address stays valid when mBodyData grows, because the vector moves the unique_ptrs and
    // not the records they own.
    body->GetUserData().pointer = reinterpret_cast<uintptr_t>(data.get());
    AddBodyToLua(body, *data);
    mBodyData.push_back(std::move(data));
    mBodiesByName.emplace(name, body);
}

void TPhysicsField::CreateFixtures(const TLuaTable& entry, b2Body* body, float k)
{
    // A body may have both lists: "shapes" gives bare shapes with density 1, "fixtures" gives full
    // definitions. Both end in CreateFixture, so names, mass checks and chain twins work the same
    // for each.
    if (const std::unique_ptr<TLuaTable> shapes = entry.GetTable("shapes")) {
        const auto count = static_cast<int32_t>(shapes->GetLength());
        for (int32_t i = 1; i <= count; ++i) {
            const std::unique_ptr<TLuaTable> shapeTable = shapes->GetTable(static_cast<double>(i));
            if (shapeTable == nullptr)
                continue;
            const std::unique_ptr<b2Shape> shape = ReadB2ShapeDef(*shapeTable, k, GetName());
            if (shape == nullptr)
                continue;
            // As Box2D's CreateFixture(shape, density) makes it.
            b2FixtureDef def;
            def.shape = shape.get();
            def.density = 1.0f;
            CreateFixture(body, def, shapeTable->GetString("name", TString()));
        }
    }
    if (const std::unique_ptr<TLuaTable> fixtures = entry.GetTable("fixtures")) {
        const auto count = static_cast<int32_t>(fixtures->GetLength());
        for (int32_t i = 1; i <= count; ++i) {
            const std::unique_ptr<TLuaTable> fixtureTable = fixtures->GetTable(static_cast<double>(i));
            if (fixtureTable == nullptr)
                continue;
            b2FixtureDef def;
            // The definition only points at the shape, so this unique_ptr must outlive the
            // CreateFixture call below. Box2D clones the shape there, and it can be freed after
            // that.
            const std::unique_ptr<b2Shape> shape = ReadB2FixtureDef(*fixtureTable, def, k, GetName());
            if (shape == nullptr)
                continue;
            CreateFixture(body, def, fixtureTable->GetString("name", TString()));
        }
    }
}

void TPhysicsField::CreateFixture(b2Body* body, const b2FixtureDef& def, const TString& name)
{
    // Checked before Box2D sees the definition, as its assertions would end the program. Only this
    // fixture is dropped; the body and its other fixtures stay.
    if (!IsMassAcceptable(*body, nullptr, *def.shape, def.density)) {
        LogLine(TString::Format("[TPhysicsField::CreateFixtures] %s: a fixture whose mass Box2D cannot take is left out.",
                                GetName()));
        return;
    }
    b2Fixture* fixture = body->CreateFixture(&def);
    RegisterFixture(fixture, name);
    if (def.shape->GetType() != b2Shape::e_chain)
        return;
    const std::unique_ptr<b2ChainShape> reversed = ReversedChain(*static_cast<const b2ChainShape*>(def.shape));
    // Copying the definition gives the twin the same friction, filter and other settings.
    // Repeating the density doesn't make the body heavier, because Box2D chains have no mass.
    b2FixtureDef twinDef = def;
    twinDef.shape = reversed.get();
    b2Fixture* twin = body->CreateFixture(&twinDef);
    // The twin matters to the records only on a registered body; elsewhere nothing looks.
    Tb2fixtureUserData* primary = GetFixtureUserData(fixture);
    if (primary == nullptr)
        return;
    // The two records point at each other's fixtures: GetTwin goes from chain to twin, and the
    // twin's mPartner leads back to its chain. The twin isn't passed to AddFixtureToLua.
    auto data = std::make_unique<Tb2fixtureUserData>();
    data->mIsTwin = true;
    data->mPartner = fixture;
    primary->mPartner = twin;
    twin->GetUserData().pointer = reinterpret_cast<uintptr_t>(data.get());
    mFixtureData.push_back(std::move(data));
}

void TPhysicsField::RegisterFixture(b2Fixture* fixture, const TString& name)
{
    Tb2bodyUserData* body = GetBodyUserData(fixture->GetBody());
    // Stops for an unregistered body, and for a fixture that already has a record, which would
    // otherwise be replaced.
    if (body == nullptr || GetFixtureUserData(fixture) != nullptr)
        return;
    auto data = std::make_unique<Tb2fixtureUserData>();
    data->mName = name;
    // Named fixtures carry id 0 and use up no number; only nameless ones advance the body's
    // counter. For fixtures described as named, nameless, nameless, just the last two take
    // consecutive ids. Changing the creation order therefore changes which id a nameless fixture
    // gets.
    data->mId = name.IsSet() ? 0 : body->mNextFixtureId++;
    fixture->GetUserData().pointer = reinterpret_cast<uintptr_t>(data.get());
    AddFixtureToLua(fixture, *data);
    mFixtureData.push_back(std::move(data));
}

// Collects the entities first and stores the list only if it isn't empty, so a body without usable
// items gets no entry in mAttachments. Items aren't placed here; that happens at the first
// SyncAttachments.
void TPhysicsField::AttachEntities(const TLuaTable& entry, b2Body* body)
{
    const std::unique_ptr<TLuaTable> entities = entry.GetTable("attachedEntities");
    TGameContext* context = GetGameContext();
    if (entities == nullptr || context == nullptr)
        return;
    TEntityList made;
    const auto count = static_cast<int32_t>(entities->GetLength());
    for (int32_t i = 1; i <= count; ++i) {
        const std::unique_ptr<TLuaTable> element = entities->GetTable(static_cast<double>(i));
        if (element == nullptr)
            continue;
        const TString name = element->GetString("name", TString());
        if (name.IsEmpty())
            continue;
        if (std::unique_ptr<TBodyEntity> entity = MakeBodyEntity(context->FindItemWindow(name), EntryOffset(*element)))
            made.push_back(std::move(entity));
    }
    if (!made.empty())
        ListOf(body) = std::move(made);
}

void TPhysicsField::CreateJoints(const TLuaTable& joints)
{
    const auto count = static_cast<int32_t>(joints.GetLength());
    for (int32_t i = 1; i <= count; ++i) {
        const std::unique_ptr<TLuaTable> entry = joints.GetTable(static_cast<double>(i));
        if (entry == nullptr)
            continue;
        b2Body* bodyA = FindBody(entry->GetString("bodyA", TString()));
        b2Body* bodyB = FindBody(entry->GetString("bodyB", TString()));
        if (bodyA == nullptr || bodyB == nullptr)
            continue;
        const double type = entry->GetNumber("type", 0.0);
        // Converting a double outside the int32 range is undefined, so such values and NaN become
        // 0, which is then refused as an unknown type. A fraction is cut off: 9.7 counts as 9.
        const auto typeNumber = std::isfinite(type) && std::fabs(type) < 2147483647.0 ? static_cast<int32_t>(type) : 0;
        if (typeNumber != kFrictionJointType) {
            LogLine(TString::Format("Joint type %d is not implemented", typeNumber));
            continue;
        }
        if (bodyA == bodyB) {
            // Box2D ends the program on a joint whose two ends are one body.
            LogLine(TString::Format("[TPhysicsField::CreateJoints] %s: a joint needs two bodies, not \"%s\" twice.",
                                    GetName(), entry->GetString("bodyA", TString())));
            continue;
        }
        b2FrictionJointDef def;
        ReadB2JointDef(def, *entry);
        // Set after the reader has filled the definition, so the ends are the two bodies found and
        // checked above.
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        mWorld.CreateJoint(&def);
    }
}

bool TPhysicsField::Animate()
{
    // With its own field timer the window doesn't run the base class's Animate or the pre-update
    // callback.
    if (mFieldTimer != nullptr) {
        Advance(mFieldTimer->GetElapsed());
        if (mPostUpdateCallback != nullptr)
            mPostUpdateCallback->Call(0, 0);
        return true;
    }
    TWindowRGBA::Animate();
    if (mPreUpdateCallback != nullptr)
        mPreUpdateCallback->Call(0, 0);
    // Without an own timer the step falls back on the game context's frame time, and on 0 when
    // there is no context. Advance then steps nothing new but still places the items.
    float seconds = GetFrameDelta();
    if (GetOwnTimer() == nullptr) {
        const TGameContext* context = GetGameContext();
        seconds = context != nullptr ? context->GetFrameDelta() : 0.0f;
    }
    Advance(seconds);
    if (mPostUpdateCallback != nullptr)
        mPostUpdateCallback->Call(0, 0);
    return true;
}

void TPhysicsField::OnAnimationStarted()
{
    TWindowRGBA::OnAnimationStarted();
    // Restarting keeps the time between construction and the start of the animation out of the
    // first Advance.
    if (mFieldTimer != nullptr)
        mFieldTimer->Restart();
}

void TPhysicsField::SetAnimationSuspended(bool suspended)
{
    if (mFieldTimer == nullptr) {
        TWindowRGBA::SetAnimationSuspended(suspended);
        return;
    }
    mFieldTimer->SetPaused(suspended);
    mFieldTimer->Restart();
}

void TPhysicsField::Advance(float seconds)
{
    // Bad or negative time is ignored, so the accumulator can't turn into NaN or run backwards.
    // The items are still synced below.
    if (std::isfinite(seconds) && seconds > 0.0f)
        mAccumulator += seconds;
    // What is left over waits for the next call, so the simulation doesn't depend on the frame
    // rate. From an empty accumulator, 0.04 s gives two steps of about 0.0167 and keeps about
    // 0.0067. Contact callbacks run inside Step, so one call may fire them for several steps.
    while (mAccumulator > kStep) {
        mAccumulator -= kStep;
        mWorld.Step(kStep, kVelocityIterations, kPositionIterations);
    }
    SyncAttachments();
}

void TPhysicsField::SyncAttachments()
{
    for (auto it = mAttachments.begin(); it != mAttachments.end();) {
        b2Body* body = it->first;
        TEntityList& list = it->second;
        // Metres to pixels: at scale 100 a body at (2, 1.5) puts its items at (200, 150) before
        // their offsets.
        const b2Vec2 position = mScale * body->GetPosition();
        const float angle = body->GetAngle();
        // Applying and dropping in one pass: a gone item answers false.
        std::erase_if(list, [&](const std::unique_ptr<TBodyEntity>& entity) {
            return !entity->ApplyBodyTransform(position, angle);
        });
        // Erasing hands back the next valid position; stepping past an erased entry would use an
        // invalid iterator.
        it = list.empty() ? mAttachments.erase(it) : it + 1;
    }
}

b2Body* TPhysicsField::FindBody(const TString& name) const
{
    if (name.IsEmpty())
        return nullptr;
    const auto found = mBodiesByName.find(name);
    return found != mBodiesByName.end() ? found->second : nullptr;
}

b2Fixture* TPhysicsField::FindFixture(b2Body* body, const TString& name) const
{
    if (body == nullptr || name.IsEmpty())
        return nullptr;
    // Box2D puts new fixtures at the head of this list, so when two fixtures of a body share a
    // name, the one created last is found.
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
        const Tb2fixtureUserData* data = GetFixtureUserData(fixture);
        if (data != nullptr && !data->mIsTwin && data->mName == name)
            return fixture;
    }
    return nullptr;
}

b2Fixture* TPhysicsField::FindFixtureById(b2Body* body, int32_t id) const
{
    // Id 0 is refused because named fixtures carry it, and a search for it would return one of
    // them.
    if (body == nullptr || id <= 0)
        return nullptr;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
        const Tb2fixtureUserData* data = GetFixtureUserData(fixture);
        if (data != nullptr && !data->mIsTwin && data->mId == id)
            return fixture;
    }
    return nullptr;
}

b2Fixture* TPhysicsField::GetTwin(const b2Fixture* fixture)
{
    const Tb2fixtureUserData* data = GetFixtureUserData(fixture);
    // Asking with a twin gives null and not its chain, although its mPartner is set, so a caller
    // can't mistake the original for a hidden fixture.
    return data != nullptr && !data->mIsTwin ? data->mPartner : nullptr;
}

void TPhysicsField::AttachEntity(const TString& bodyName, const TString& itemName, const b2Vec2& offset)
{
    b2Body* body = FindBody(bodyName);
    TGameContext* context = GetGameContext();
    if (body != nullptr && context != nullptr)
        AttachEntity(body, context->FindItemWindow(itemName), offset);
}

// MakeBodyEntity runs first and copes with a null window, so one test covers both bad arguments.
// Nothing checks for an item already attached: attaching it twice leaves two entities that both
// move it on each sync.
void TPhysicsField::AttachEntity(b2Body* body, TWindow* window, const b2Vec2& offset)
{
    std::unique_ptr<TBodyEntity> entity = MakeBodyEntity(window, offset);
    if (body == nullptr || entity == nullptr)
        return;
    entity->ApplyBodyTransform(mScale * body->GetPosition(), body->GetAngle());
    ListOf(body).push_back(std::move(entity));
}

void TPhysicsField::DetachEntity(const TString& bodyName, const TString& itemName)
{
    b2Body* body = FindBody(bodyName);
    TEntityList* list = FindList(body);
    if (list == nullptr)
        return;
    // A destroyed item reports an empty name, so it no longer matches the name it had;
    // SyncAttachments is what clears it out.
    std::erase_if(*list, [&](const std::unique_ptr<TBodyEntity>& entity) { return entity->GetName() == itemName; });
    if (list->empty())
        RemoveList(body);
}

// The pointer is good only until attachments change: a new body's list can move the vector's
// contents, and an emptied list is erased.
const TPhysicsField::TEntityList* TPhysicsField::GetAttachments(const b2Body* body) const
{
    return const_cast<TPhysicsField*>(this)->FindList(body);
}

TPhysicsField::TEntityList* TPhysicsField::FindList(const b2Body* body)
{
    // A linear search, as the entries are kept in the order bodies were first given a list and not
    // sorted by body.
    for (auto& [owner, list] : mAttachments) {
        if (owner == body)
            return &list;
    }
    return nullptr;
}

// Creates the list when the body has none, so callers should add to it straight away; an empty one
// lasts only until the next SyncAttachments. The reference is lost once mAttachments grows or
// shrinks.
TPhysicsField::TEntityList& TPhysicsField::ListOf(b2Body* body)
{
    if (TEntityList* list = FindList(body))
        return *list;
    mAttachments.emplace_back(body, TEntityList());
    return mAttachments.back().second;
}

void TPhysicsField::RemoveList(const b2Body* body)
{
    std::erase_if(mAttachments, [body](const auto& entry) { return entry.first == body; });
}

void TPhysicsField::Draw()
{
    if (!mDebugDraw)
        return;
    {
        TRenderer::Begin2dScope scope;
        // DebugDraw calls back into the Draw methods below, so it has to run while the 2D scope is
        // open. The outline is drawn after the scope closes, whether or not it began.
        if (scope.Began())
            mWorld.DebugDraw();
    }
    DrawImageOutline2D(TColor(0.75f, 0.6f, 0.0f, GetFinalAlpha()), GetGlobalRect());
}

TColor32 TPhysicsField::DrawColor(const b2Color& color) const
{
    // The alpha Box2D passes in color is dropped in favour of the window's, so the debug picture
    // fades with the window.
    return PackColor(TColor(color.r, color.g, color.b, GetFinalAlpha()));
}

void TPhysicsField::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    // An open strip: the segments between consecutive vertices.
    const TColor32 packed = DrawColor(color);
    for (int32 i = 1; i < vertexCount; ++i) {
        const b2Vec2 a = mScale * vertices[i - 1];
        const b2Vec2 b = mScale * vertices[i];
        DrawLine2D(packed, a.x, a.y, b.x, b.y);
    }
}

void TPhysicsField::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    // Sized for the most vertices a Box2D polygon can have, and the count is capped to match, so a
    // larger one can't write past the array.
    TVec2 points[b2_maxPolygonVertices];
    const int32 count = std::min<int32>(vertexCount, b2_maxPolygonVertices);
    for (int32 i = 0; i < count; ++i)
        points[i] = TVec2(mScale * vertices[i].x, mScale * vertices[i].y);
    DrawPolygon2D(points, count, DrawColor(color));
}

void TPhysicsField::DrawCircle(const b2Vec2& center, float radius, const b2Color& color)
{
    DrawCircle2D(DrawColor(color), mScale * center.x, mScale * center.y, mScale * radius);
}

void TPhysicsField::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color)
{
    FillCircle2D(DrawColor(color), mScale * center.x, mScale * center.y, mScale * radius);
    // The radius line shows how the body is turned. DrawSegment does the scaling, so the points go
    // in as metres; scaling them here would apply it twice.
    DrawSegment(center, center + radius * axis, color);
}

void TPhysicsField::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color)
{
    DrawLine2D(DrawColor(color), mScale * p1.x, mScale * p1.y, mScale * p2.x, mScale * p2.y);
}

void TPhysicsField::DrawTransform(const b2Transform& xf)
{
    const b2Color red(1.0f, 0.0f, 0.0f);
    DrawSegment(xf.p, xf.p + kTransformAxisLength * xf.q.GetXAxis(), red);
    DrawSegment(xf.p, xf.p + kTransformAxisLength * xf.q.GetYAxis(), red);
}

void TPhysicsField::DrawPoint(const b2Vec2& p, float size, const b2Color& color)
{
    // Here size is already in pixels and a diameter, so it is halved and not scaled, unlike the
    // radii above: size 6 draws a radius of 3 at any scale.
    FillCircle2D(DrawColor(color), mScale * p.x, mScale * p.y, 0.5f * size);
}

TPhysicsField* AsPhysicsField(TWindow* window)
{
    return WindowAs<TPhysicsField>(window);
}
