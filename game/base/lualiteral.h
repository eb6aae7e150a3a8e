// Reading Lua literals without running them: numbers, strings, booleans, nil and table
// constructors, alone or as "name = literal;" entries. Saved variables and content values come
// back through this reader, so no byte of them can ever run as code. Main thread, one Lua state.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/foundation/tstring.h"

struct lua_State;

// Pushes the value of text, one literal with blanks around it allowed, as Lua would read it.
// False, nothing pushed and the reason in error (when not null) for anything else: a name, a
// call, an operator other than a leading minus on a number, comments, long brackets, a nil or
// NaN table key, tables nested deeper than kMaxLuaLiteralDepth.
bool PushLuaLiteral(lua_State* L, std::string_view text, LF50::TString* error);

// Tables nested deeper than this are refused.
constexpr int32_t kMaxLuaLiteralDepth = 100;

// What AssignLuaLiterals did.
struct TLuaLiteralCounts {
    int32_t mAssigned = 0;
    int32_t mSkipped = 0;
};

// Assigns every "name = literal" entry of text to the global of that name (raw, no metamethod),
// in order. Entries end with ";" (or where the next name starts). A bad entry is skipped with
// one log line and reading goes on after its ";"; the others are assigned.
TLuaLiteralCounts AssignLuaLiterals(lua_State* L, std::string_view text);
