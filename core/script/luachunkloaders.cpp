// Chunk loaders: loadstring and load without precompiled chunks; the file loaders are in
// luafileloader.cpp.
#include "core/script/luachunkloaders.h"

namespace LF50 {

int LuaLoadResult(lua_State* L, int status)
{
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

namespace {

int LuaLoadString(lua_State* L)
{
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* chunkName = luaL_optstring(L, 2, text);
    if (IsPrecompiledChunk(text, size)) {
        lua_pushnil(L);
        lua_pushstring(L, kPrecompiledRefused);
        return 2;
    }
    return LuaLoadResult(L, luaL_loadbuffer(L, text, size, chunkName));
}

struct TPieceReader {
    bool mFirst = true;
};

// Calls the reader function (index 1) for each piece and keeps the piece in slot 3; the
// first piece that has bytes decides whether the chunk is text.
const char* ReadPiece(lua_State* L, void* data, size_t* size)
{
    auto* reader = static_cast<TPieceReader*>(data);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    const char* piece = lua_tolstring(L, 3, size);
    if (reader->mFirst && *size > 0) {
        reader->mFirst = false;
        if (IsPrecompiledChunk(piece, *size)) {
            lua_pushstring(L, kPrecompiledRefused);
            lua_error(L);
        }
    }
    return piece;
}

int LuaLoad(lua_State* L)
{
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3);  // function, name, and the slot that keeps the current piece
    TPieceReader reader;
    return LuaLoadResult(L, lua_load(L, ReadPiece, &reader, chunkName));
}

} // namespace

bool IsPrecompiledChunk(const char* bytes, size_t size)
{
    return size > 0 && bytes[0] == LUA_SIGNATURE[0];
}

void LuaOpenChunkLoaders(lua_State* L)
{
    LuaOpenFileLoaders(L);
    lua_pushliteral(L, "loadstring");
    lua_pushcfunction(L, LuaLoadString);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_pushliteral(L, "load");
    lua_pushcfunction(L, LuaLoad);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

} // namespace LF50
