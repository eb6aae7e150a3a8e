// The kept chunk's release: the registry reference dropped under protection, since the first
// free slot Lua records there may take memory.
#include "core/script/tkeptchunk.h"

#include "core/script/luastack.h"

namespace LF50 {
namespace {

struct TKeptRef {
    int mRef;
};

int UnrefKeptChunk(lua_State* L)
{
    const auto* kept = static_cast<const TKeptRef*>(lua_touserdata(L, 1));
    luaL_unref(L, LUA_REGISTRYINDEX, kept->mRef);
    return 0;
}

} // namespace

void TKeptChunk::Release()
{
    const std::shared_ptr<const bool> alive = mAlive.lock();
    if (alive && *alive && mRef != LUA_NOREF) {
        TKeptRef kept{mRef};
        LuaRunProtected(mState, UnrefKeptChunk, &kept, "TKeptChunk::Release");
    }
    mRef = LUA_NOREF;
    mState = nullptr;
    mAlive.reset();
    mText = TString();
}

} // namespace LF50
