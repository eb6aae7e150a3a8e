// Contact callbacks: the six kinds, their choice from an entry, and the field's listener.
#include "game/minigames/tphysicscontacts.h"

#include <string_view>

#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include "core/foundation/tlog.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "game/minigames/b2userdata.h"
#include "game/minigames/tphysicsfield.h"

using namespace LF50;

namespace {

// A chain's hidden twin stands for its chain.
b2Fixture* ContactPrimary(b2Fixture* fixture)
{
    // A fixture without user data is returned as it is. Each Fire maps both sides through here
    // before comparing, so a filter holding the chain also matches contacts made by its twin.
    const Tb2fixtureUserData* data = GetFixtureUserData(fixture);
    return data != nullptr && data->mIsTwin ? data->mPartner : fixture;
}

// Fires for every contact, with the fixtures in the contact's own A, B order, so a script can't
// rely on which of the two comes first.
class Tb2AnyToAnyContactLuaCallback : public Tb2ContactLuaCallback {
public:
    using Tb2ContactLuaCallback::Tb2ContactLuaCallback;
    void Fire(b2Contact* contact) override
    {
        Call(ContactPrimary(contact->GetFixtureA()), ContactPrimary(contact->GetFixtureB()));
    }
};

// Matches through the owning body, so any fixture of that body will do; its fixture is passed
// first whether the contact has it as A or B.
class Tb2BodyToAnyContactLuaCallback : public Tb2ContactLuaCallback {
public:
    Tb2BodyToAnyContactLuaCallback(std::unique_ptr<TLuaFunction> function, b2Body* body)
        : Tb2ContactLuaCallback(std::move(function)), mBody(body)
    {
    }
    void Fire(b2Contact* contact) override
    {
        b2Fixture* a = ContactPrimary(contact->GetFixtureA());
        b2Fixture* b = ContactPrimary(contact->GetFixtureB());
        if (a->GetBody() == mBody)
            Call(a, b);
        else if (b->GetBody() == mBody)
            Call(b, a);
    }

private:
    // Not owned; Fire only compares the address and never reads through it.
    b2Body* mBody;
};

// Narrower than the body filter: another fixture on the same body does not match. The named
// fixture becomes the first argument.
class Tb2FixtureToAnyContactLuaCallback : public Tb2ContactLuaCallback {
public:
    Tb2FixtureToAnyContactLuaCallback(std::unique_ptr<TLuaFunction> function, b2Fixture* fixture)
        : Tb2ContactLuaCallback(std::move(function)), mFixture(fixture)
    {
    }
    void Fire(b2Contact* contact) override
    {
        b2Fixture* a = ContactPrimary(contact->GetFixtureA());
        b2Fixture* b = ContactPrimary(contact->GetFixtureB());
        if (a == mFixture)
            Call(a, b);
        else if (b == mFixture)
            Call(b, a);
    }

private:
    b2Fixture* mFixture;
};

// Needs the exact fixture on one side and any fixture of the body on the other. The script gets
// the fixture first and the body's fixture second, whichever side of the entry named them.
class Tb2BodyToFixtureContactLuaCallback : public Tb2ContactLuaCallback {
public:
    Tb2BodyToFixtureContactLuaCallback(std::unique_ptr<TLuaFunction> function, b2Body* body, b2Fixture* fixture)
        : Tb2ContactLuaCallback(std::move(function)), mBody(body), mFixture(fixture)
    {
    }
    void Fire(b2Contact* contact) override
    {
        b2Fixture* a = ContactPrimary(contact->GetFixtureA());
        b2Fixture* b = ContactPrimary(contact->GetFixtureB());
        if (a == mFixture && b->GetBody() == mBody)
            Call(a, b);
        else if (b == mFixture && a->GetBody() == mBody)
            Call(b, a);
    }

private:
    b2Body* mBody;
    b2Fixture* mFixture;
};

class Tb2BodyPairContactLuaCallback : public Tb2ContactLuaCallback {
public:
    Tb2BodyPairContactLuaCallback(std::unique_ptr<TLuaFunction> function, b2Body* body1, b2Body* body2)
        : Tb2ContactLuaCallback(std::move(function)), mBody1(body1), mBody2(body2)
    {
    }
    void Fire(b2Contact* contact) override
    {
        b2Fixture* a = ContactPrimary(contact->GetFixtureA());
        b2Fixture* b = ContactPrimary(contact->GetFixtureB());
        // Both orders are tried because Box2D decides which fixture is A. The swapped call keeps
        // the arguments in the entry's order: body 1's fixture, then body 2's.
        if (a->GetBody() == mBody1 && b->GetBody() == mBody2)
            Call(a, b);
        else if (b->GetBody() == mBody1 && a->GetBody() == mBody2)
            Call(b, a);
    }

private:
    b2Body* mBody1;
    b2Body* mBody2;
};

class Tb2FixturePairContactLuaCallback : public Tb2ContactLuaCallback {
public:
    Tb2FixturePairContactLuaCallback(std::unique_ptr<TLuaFunction> function, b2Fixture* fixture1, b2Fixture* fixture2)
        : Tb2ContactLuaCallback(std::move(function)), mFixture1(fixture1), mFixture2(fixture2)
    {
    }
    void Fire(b2Contact* contact) override
    {
        b2Fixture* a = ContactPrimary(contact->GetFixtureA());
        b2Fixture* b = ContactPrimary(contact->GetFixtureB());
        // After a match in either order the stored pair is the contact's pair, so passing the
        // members gives the entry's order without a second branch.
        if ((a == mFixture1 && b == mFixture2) || (b == mFixture1 && a == mFixture2))
            Call(mFixture1, mFixture2);
    }

private:
    b2Fixture* mFixture1;
    b2Fixture* mFixture2;
};

} // namespace

Tb2ContactLuaCallback::Tb2ContactLuaCallback(std::unique_ptr<TLuaFunction> function) : mFunction(std::move(function))
{
}

Tb2ContactLuaCallback::~Tb2ContactLuaCallback() = default;

void Tb2ContactLuaCallback::Call(b2Fixture* first, b2Fixture* second) const
{
    const Tb2fixtureUserData* firstData = GetFixtureUserData(first);
    const Tb2fixtureUserData* secondData = GetFixtureUserData(second);
    // Both wrappers are checked before anything is pushed, so a fixture without one skips the call
    // and leaves the Lua stack balanced.
    if (firstData == nullptr || secondData == nullptr || firstData->mLuaWrapper == nullptr ||
        secondData->mLuaWrapper == nullptr)
        return;
    lua_State* L = mFunction->GetState();
    firstData->mLuaWrapper->Push(L);
    secondData->mLuaWrapper->Push(L);
    // Two arguments, the wrappers just pushed, and no results, so nothing stays on the stack.
    mFunction->Call(2, 0);
}

// Picks the narrowest filter the non-null arguments allow. The order of tests matters:
// MakeContactCallback finds a fixture only through its body, so a fixture arrives with its body
// set too, and testing bodies first would widen the filter to the whole body.
std::unique_ptr<Tb2ContactLuaCallback> Tb2ContactLuaCallback::Create(std::unique_ptr<TLuaFunction> function,
                                                                     b2Body* body1, b2Fixture* fixture1, b2Body* body2,
                                                                     b2Fixture* fixture2)
{
    auto f = std::move(function);
    if (fixture1 != nullptr && fixture2 != nullptr)
        return std::make_unique<Tb2FixturePairContactLuaCallback>(std::move(f), fixture1, fixture2);
    if (body1 != nullptr && fixture2 != nullptr)
        return std::make_unique<Tb2BodyToFixtureContactLuaCallback>(std::move(f), body1, fixture2);
    if (fixture1 != nullptr && body2 != nullptr)
        return std::make_unique<Tb2BodyToFixtureContactLuaCallback>(std::move(f), body2, fixture1);
    // Reached when the other side names nothing. With body1 and fixture1 set and side 2 null, the
    // result is fixture1 against anything; body1 is not needed, as the fixture already implies it.
    if (fixture1 != nullptr)
        return std::make_unique<Tb2FixtureToAnyContactLuaCallback>(std::move(f), fixture1);
    if (fixture2 != nullptr)
        return std::make_unique<Tb2FixtureToAnyContactLuaCallback>(std::move(f), fixture2);
    if (body1 != nullptr && body2 != nullptr)
        return std::make_unique<Tb2BodyPairContactLuaCallback>(std::move(f), body1, body2);
    if (body1 != nullptr || body2 != nullptr)
        return std::make_unique<Tb2BodyToAnyContactLuaCallback>(std::move(f), body1 != nullptr ? body1 : body2);
    return std::make_unique<Tb2AnyToAnyContactLuaCallback>(std::move(f));
}

// Box2D calls this from inside b2World::Step, while the world is locked, so the scripts run here
// can't create or destroy bodies directly. Callbacks run in the order they were added, and none
// may add to the list during the loop, since push_back can move its storage.
void TPhysicsContactListener::BeginContact(b2Contact* contact)
{
    for (const std::unique_ptr<Tb2ContactLuaCallback>& callback : mBeginCallbacks)
        callback->Fire(contact);
}

// Unlike BeginContact, this can also come from outside a step, when destroying a body or fixture
// ends its contacts.
void TPhysicsContactListener::EndContact(b2Contact* contact)
{
    for (const std::unique_ptr<Tb2ContactLuaCallback>& callback : mEndCallbacks)
        callback->Fire(contact);
}

void TPhysicsContactListener::AddBeginCallback(std::unique_ptr<Tb2ContactLuaCallback> callback)
{
    mBeginCallbacks.push_back(std::move(callback));
}

void TPhysicsContactListener::AddEndCallback(std::unique_ptr<Tb2ContactLuaCallback> callback)
{
    mEndCallbacks.push_back(std::move(callback));
}

void TPhysicsField::AddContactCallbacks(const TLuaTable& entries, const char* tag)
{
    // Compares the text, not the pointer. Any other tag sends the callbacks to the end list.
    const bool begin = std::string_view(tag) == "onBeginContact";
    const auto count = static_cast<int32_t>(entries.GetLength());
    for (int32_t i = 1; i <= count; ++i) {
        std::unique_ptr<Tb2ContactLuaCallback> callback = MakeContactCallback(entries, i, tag);
        if (callback == nullptr)
            continue;
        // The listener is made with the first usable entry, so a field without callbacks leaves
        // the world's listener unset. The world keeps only a raw pointer; the field owns the
        // object, and later calls add to the same one.
        if (mContactListener == nullptr) {
            mContactListener = std::make_unique<TPhysicsContactListener>();
            mWorld.SetContactListener(mContactListener.get());
        }
        if (begin)
            mContactListener->AddBeginCallback(std::move(callback));
        else
            mContactListener->AddEndCallback(std::move(callback));
    }
}

std::unique_ptr<Tb2ContactLuaCallback> TPhysicsField::MakeContactCallback(const TLuaTable& entries, int32_t i,
                                                                          const char* tag) const
{
    const std::unique_ptr<TLuaTable> entry = entries.GetTable(static_cast<double>(i));
    if (entry == nullptr)
        return nullptr;
    std::unique_ptr<TLuaFunction> function = entry->GetFunction("call");
    if (function == nullptr)
        return nullptr;
    b2Body* bodies[2] = {nullptr, nullptr};
    b2Fixture* fixtures[2] = {nullptr, nullptr};
    TString missing;
    for (int side = 0; side < 2; ++side) {
        const std::unique_ptr<TLuaTable> names = entry->GetTable(static_cast<double>(side + 1));
        // A side without a table keeps null for both body and fixture, which Create reads as
        // "anything".
        if (names == nullptr)
            continue;
        const TString bodyName = names->GetString("body", TString());
        const TString fixtureName = names->GetString("fixture", TString());
        bodies[side] = FindBody(bodyName);
        // The fixture is searched only within its own body, so when a named body is not found, a
        // fixture named with it is reported as missing too.
        if (bodies[side] != nullptr)
            fixtures[side] = FindFixture(bodies[side], fixtureName);
        if (bodyName.IsSet() && bodies[side] == nullptr)
            missing += TString::Format(" body \"%s\"", bodyName.CStr());
        if (fixtureName.IsSet() && fixtures[side] == nullptr)
            missing += TString::Format(" fixture \"%s\"", fixtureName.CStr());
    }
    // A name that is not found does not drop the entry. If side 1 names body "ball" and an unknown
    // fixture "rim", and side 2 is absent, the log shows fixture "rim" and the callback fires for
    // any contact of "ball".
    if (missing.IsSet())
        LogLine(TString::Format("[TPhysicsField::MakeContactCallback] %s: %s entry %d widens, not found:%s.",
                                GetName().CStr(), tag, i, missing.CStr()));
    return Tb2ContactLuaCallback::Create(std::move(function), bodies[0], fixtures[0], bodies[1], fixtures[1]);
}
