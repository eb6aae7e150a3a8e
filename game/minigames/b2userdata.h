// The records a physics field hangs on its named bodies and their fixtures as Box2D user data:
// the name and id by which scripts, contact entries and the save record find them again. The
// field owns them; Box2D holds only their addresses. Main thread only.
#pragma once

#include <cstdint>

#include <memory>

#include "core/foundation/tstring.h"
#include "game/minigames/box2dlua.h"

class b2Body;
class b2Fixture;

// Of a registered (named) body.
struct Tb2bodyUserData {
    LF50::TString mName;
    // Always 0: bodies are found by name.
    int32_t mId = 0;
    // The id the body's next unnamed fixture takes.
    int32_t mNextFixtureId = 1;
    // The body's Lua object; deleting it disarms the object.
    std::unique_ptr<b2Lua::Tb2bodyLuaWrapper> mLuaWrapper;
};

// Of a fixture of a registered body.
struct Tb2fixtureUserData {
    LF50::TString mName;
    // 0 for a named fixture, else 1, 2, ... per body over its unnamed fixtures.
    int32_t mId = 0;
    // A chain's hidden reversed twin (on the primary), or the primary (on the twin).
    b2Fixture* mPartner = nullptr;
    // The twin has no name, id, Lua object or record of its own.
    bool mIsTwin = false;
    // The fixture's Lua object (none on a twin); deleting it disarms the object.
    std::unique_ptr<b2Lua::Tb2fixtureLuaWrapper> mLuaWrapper;
};

// The record of a body or fixture, or null when it has none (an unnamed body and its fixtures).
Tb2bodyUserData* GetBodyUserData(const b2Body* body);
Tb2fixtureUserData* GetFixtureUserData(const b2Fixture* fixture);
