// Contact callbacks of a physics field: Lua functions called when fixtures of its named bodies
// start or stop touching, each entry narrowed to a body, a fixture or a pair of them. Box2D calls
// the listener from inside the world step, on the main thread.
#pragma once

#include <memory>
#include <vector>

#include <box2d/b2_world_callbacks.h>

namespace LF50 {
class TLuaFunction;
} // namespace LF50

class b2Body;
class b2Contact;
class b2Fixture;

class Tb2ContactLuaCallback {
public:
    explicit Tb2ContactLuaCallback(std::unique_ptr<LF50::TLuaFunction> function);
    Tb2ContactLuaCallback(const Tb2ContactLuaCallback&) = delete;
    Tb2ContactLuaCallback& operator=(const Tb2ContactLuaCallback&) = delete;
    virtual ~Tb2ContactLuaCallback();

    // Calls the function with the two fixture objects in the kind's order when the contact is
    // one the kind names and both fixtures have Lua objects. A chain's twin counts as its chain.
    virtual void Fire(b2Contact* contact) = 0;

    // The kind the named objects call for (nulls name nothing), first rule that applies: two
    // fixtures, a body and the other side's fixture, one fixture, two bodies, one body, nothing.
    static std::unique_ptr<Tb2ContactLuaCallback> Create(std::unique_ptr<LF50::TLuaFunction> function, b2Body* body1,
                                                         b2Fixture* fixture1, b2Body* body2, b2Fixture* fixture2);

protected:
    // Calls the function with the fixture objects of first and second, when both have one.
    void Call(b2Fixture* first, b2Fixture* second) const;

private:
    std::unique_ptr<LF50::TLuaFunction> mFunction;
};

// The field's contact listener: the begin and end lists, each called in the order added.
// PreSolve and PostSolve keep Box2D's empty defaults.
class TPhysicsContactListener : public b2ContactListener {
public:
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void AddBeginCallback(std::unique_ptr<Tb2ContactLuaCallback> callback);
    void AddEndCallback(std::unique_ptr<Tb2ContactLuaCallback> callback);
    bool IsEmpty() const { return mBeginCallbacks.empty() && mEndCallbacks.empty(); }

private:
    std::vector<std::unique_ptr<Tb2ContactLuaCallback>> mBeginCallbacks;
    std::vector<std::unique_ptr<Tb2ContactLuaCallback>> mEndCallbacks;
};
