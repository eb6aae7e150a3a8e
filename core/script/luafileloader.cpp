// Script files through the file layer: the loader, dofile, loadfile and the require searcher.
#include "core/script/luachunkloaders.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/foundation/tfilebytes.h"
#include "core/foundation/tpath.h"
#include "core/script/luacompiledahead.h"

namespace LF50 {
namespace {

bool Readable(const char* name)
{
    return FileExists(TString(name));
}

// Files of the user-writable folders, the program folder and the scratch stream are no asset
// files: they may hold text chunks only.
bool MayBePrecompiled(const char* name)
{
    return std::strchr(name, ':') == nullptr;
}

// The chunk in two pieces: an optional line end that stands for a skipped "#" line, then the
// rest of the file.
struct TChunkPieces {
    const char* mData[2];
    size_t mSize[2];
    int mNext = 0;
};

const char* ReadPieces(lua_State* /*L*/, void* data, size_t* size)
{
    auto* pieces = static_cast<TChunkPieces*>(data);
    while (pieces->mNext < 2) {
        const int piece = pieces->mNext++;
        if (pieces->mSize[piece] > 0) {
            *size = pieces->mSize[piece];
            return pieces->mData[piece];
        }
    }
    *size = 0;
    return nullptr;
}

int LuaDoFile(lua_State* L)
{
    const char* name = luaL_optstring(L, 1, nullptr);
    const int top = lua_gettop(L);
    if (LuaLoadFile(L, name) != 0)
        lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - top;
}

int LuaLoadFileFunction(lua_State* L)
{
    const char* name = luaL_optstring(L, 1, nullptr);
    return LuaLoadResult(L, LuaLoadFile(L, name));
}

// Pushes the next template of a ";"-separated path and answers the rest; null at the end.
const char* PushNextTemplate(lua_State* L, const char* path)
{
    while (*path == *LUA_PATHSEP)
        ++path;
    if (*path == '\0')
        return nullptr;
    const char* end = std::strchr(path, *LUA_PATHSEP);
    if (end == nullptr)
        end = path + std::strlen(path);
    lua_pushlstring(L, path, static_cast<size_t>(end - path));
    return end;
}

// package.loaders[2]: finds the module on package.path (upvalue 1 is the package table) and
// answers its chunk, or the list of places tried.
int LuaSearchScript(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    const char* path = lua_tostring(L, -1);
    if (path == nullptr)
        luaL_error(L, LUA_QL("package.%s") " must be a string", "path");
    const char* module = luaL_gsub(L, name, ".", LUA_DIRSEP);
    lua_pushliteral(L, "");
    const char* found = nullptr;
    while (found == nullptr && (path = PushNextTemplate(L, path)) != nullptr) {
        const char* candidate = luaL_gsub(L, lua_tostring(L, -1), LUA_PATH_MARK, module);
        lua_remove(L, -2);
        if (Readable(candidate)) {
            found = candidate;
            break;
        }
        lua_pushfstring(L, "\n\tno file " LUA_QS, candidate);
        lua_remove(L, -2);
        lua_concat(L, 2);
    }
    if (found == nullptr)
        return 1;
    if (LuaLoadFile(L, found) != 0)
        luaL_error(L, "error loading module " LUA_QS " from file " LUA_QS ":\n\t%s", lua_tostring(L, 1), found,
                   lua_tostring(L, -1));
    return 1;
}

void SetGlobal(lua_State* L, const char* name, lua_CFunction function)
{
    lua_pushstring(L, name);
    lua_pushcfunction(L, function);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

} // namespace

bool LuaReadScriptFile(const char* name, std::string& bytes)
{
    return ReadWholeFile(TString(name), bytes);
}

int LuaLoadFile(lua_State* L, const char* name)
{
    if (name == nullptr)
        return luaL_loadfile(L, nullptr);
    std::string bytes;
    if (!LuaReadScriptFile(name, bytes)) {
        lua_pushfstring(L, "cannot open %s", name);
        return LUA_ERRFILE;
    }
    if (LuaTakeCompiledAhead(L, name, bytes))
        return 0;
    return LuaLoadScriptBytes(L, name, bytes);
}

int LuaLoadScriptBytes(lua_State* L, const char* name, const std::string& bytes)
{
    // A first line starting with "#" (a Unix exec line) is skipped; its line end stays so that
    // line numbers are right.
    size_t start = 0;
    bool lineKept = false;
    if (!bytes.empty() && bytes[0] == '#') {
        const size_t end = bytes.find('\n');
        start = end == std::string::npos ? bytes.size() : end + 1;
        lineKept = true;
    }
    if (IsPrecompiledChunk(bytes.data() + start, bytes.size() - start)) {
        if (!MayBePrecompiled(name)) {
            lua_pushfstring(L, "cannot load %s: %s", name, kPrecompiledRefused);
            return LUA_ERRSYNTAX;
        }
        lineKept = false;
    }
    TChunkPieces pieces{{"\n", bytes.data() + start}, {lineKept ? 1u : 0u, bytes.size() - start}};
    lua_pushfstring(L, "@%s", name);
    const int status = lua_load(L, ReadPieces, &pieces, lua_tostring(L, -1));
    lua_remove(L, -2);
    return status;
}

void LuaOpenFileLoaders(lua_State* L)
{
    SetGlobal(L, "dofile", LuaDoFile);
    SetGlobal(L, "loadfile", LuaLoadFileFunction);
    LuaOpenCompileAhead(L);

    lua_pushliteral(L, LUA_LOADLIBNAME);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, -2);
            lua_pushcclosure(L, LuaSearchScript, 1);
            lua_rawseti(L, -2, 2);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    LuaCloseNativeLoaders(L);
}

void LuaCloseNativeLoaders(lua_State* L)
{
    lua_pushliteral(L, LUA_LOADLIBNAME);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "loadlib");
        lua_pushnil(L);
        lua_setfield(L, -2, "cpath");
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1)) {
            // Only the preload table and the Lua-file searcher stay; the rest are the C searchers.
            for (int i = static_cast<int>(lua_objlen(L, -1)); i > 2; --i) {
                lua_pushnil(L);
                lua_rawseti(L, -2, i);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

} // namespace LF50
