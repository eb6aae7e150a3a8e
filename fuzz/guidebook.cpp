// Fuzz target: the bytes as "guide.xml", read by the guide book's five readers. Each reader must
// leave the Lua stack as it was and define only the globals it is asked for (nothing of the file
// runs), the counts must agree with the tables the readers build, and every picture kept must
// have a position made of numbers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <lua.hpp>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tlog.h"
#include "game/rows/guidebook.h"
#include "platform/win32/win32_debugoutput.h"

using namespace LF50;

namespace {

void FuzzCheck(bool condition)
{
    if (!condition)
        __builtin_trap();
}

int32_t GlobalLength(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    const int32_t length = lua_istable(L, -1) ? static_cast<int32_t>(lua_objlen(L, -1)) : -1;
    lua_pop(L, 1);
    return length;
}

// Every kept picture is {src = text, pos = {numbers}}.
void CheckPictures(lua_State* L)
{
    lua_getglobal(L, "Pics");
    FuzzCheck(lua_istable(L, -1));
    const int32_t count = static_cast<int32_t>(lua_objlen(L, -1));
    for (int32_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        lua_getfield(L, -1, "src");
        FuzzCheck(lua_type(L, -1) == LUA_TSTRING && lua_objlen(L, -1) > 0);
        lua_pop(L, 1);
        lua_getfield(L, -1, "pos");
        FuzzCheck(lua_istable(L, -1));
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            FuzzCheck(lua_type(L, -1) == LUA_TNUMBER);
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
}

// The whole guide through the global reader; the lengths it gives for the table of contents and
// the first chapter's pages, -1 where that part is missing.
void ReadWholeGuide(lua_State* L, int32_t& tocLength, int32_t& firstPages)
{
    tocLength = -1;
    firstPages = -1;
    lua_pushcfunction(L, LuaLoadGuideIntoTable);
    lua_pushstring(L, kGuideFileName);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_insert(L, 1);
    FuzzCheck(lua_pcall(L, 2, 1, 0) == 0);
    FuzzCheck(lua_type(L, -1) == LUA_TBOOLEAN);
    const bool whole = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    lua_getfield(L, 1, "toc");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "chapters");
        tocLength = static_cast<int32_t>(lua_objlen(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_getfield(L, 1, "chapters");
    FuzzCheck(whole == lua_istable(L, -1));
    if (whole) {
        lua_rawgeti(L, -1, 1);
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "pages");
            firstPages = static_cast<int32_t>(lua_objlen(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    SetDebugOutputSink([](const char16_t*) { });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0; // a memory file of no bytes is no file
    RegisterMemoryFile(kGuideFileName, data, size);
    lua_State* L = luaL_newstate();
    if (L == nullptr)
        return 0;

    const int32_t chapters = GetGuideChaptersCount(kGuideFileName);
    FuzzCheck(chapters >= 0);
    const int32_t pagesFirst = GetGuideChapterPagesCount(kGuideFileName, 0);
    FuzzCheck(pagesFirst >= 0 && GetGuideChapterPagesCount(kGuideFileName, -5) == pagesFirst);
    FuzzCheck(GetGuideChapterPagesCount(kGuideFileName, 1) >= 0);

    const TString title = LoadGuideContents(L, kGuideFileName, "Toc");
    FuzzCheck(lua_gettop(L) == 0);
    const int32_t tocLength = GlobalLength(L, "Toc");
    FuzzCheck(tocLength == -1 || tocLength == chapters);

    for (int32_t page = 0; page < 2; ++page) {
        LoadGuideChapterPage(L, kGuideFileName, "Lines", "Pics", 0, page);
        FuzzCheck(lua_gettop(L) == 0);
        if (GlobalLength(L, "Pics") >= 0)
            CheckPictures(L);
    }
    // The file loaded for the contents, so it loads for the page too.
    FuzzCheck((tocLength >= 0) == (GlobalLength(L, "Lines") >= 0));

    int32_t wholeToc = 0;
    int32_t wholeFirstPages = 0;
    ReadWholeGuide(L, wholeToc, wholeFirstPages);
    FuzzCheck(wholeToc == -1 || wholeToc == chapters);
    FuzzCheck(wholeFirstPages == -1 || wholeFirstPages == pagesFirst);
    lua_settop(L, 0);

    // Only the names asked for are defined: nothing of the file ran.
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        const char* name = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "";
        FuzzCheck(std::strcmp(name, "Toc") == 0 || std::strcmp(name, "Lines") == 0 || std::strcmp(name, "Pics") == 0);
        lua_pop(L, 1);
    }
    lua_close(L);
    RegisterMemoryFile(kGuideFileName, nullptr, 0);
    ClearFileIndex();
    CloseLogFile();
    (void)title;
    return 0;
}
