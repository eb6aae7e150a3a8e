// The scripts' variables in the save: the globals captured at each common save, the variables
// script the save hook registers entries into (name = value; ...), the Lua source text of a
// table, and the dump of the globals. Both travel in the common blob and come back through the
// Lua API and the literal reader, never as code. Main thread, the window script's Lua state.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/foundation/tstring.h"

struct lua_State;

// One captured global: its Lua type (kBoolean, kNumber or kString), name and value.
struct TLuaVariable {
    static constexpr int32_t kBoolean = 1;
    static constexpr int32_t kNumber = 3;
    static constexpr int32_t kString = 4;

    int32_t mType = 0;
    LF50::TString mName;
    bool mBoolean = false;
    double mNumber = 0.0;
    LF50::TString mString;
};

// The variables script of the save in progress or of the last one.
extern LF50::TString gLuaVariablesString;
// The records of the last capture (after a save) or of the load in progress.
extern std::vector<TLuaVariable> gCapturedLuaVariables;

// The text for a double-quoted Lua string: quotes, backslashes, line ends and other control
// bytes escaped ("\n", "\r", three-digit decimal escapes); other texts come back unchanged.
LF50::TString EscapeLuaString(const LF50::TString& text);
// Appends the Lua source of the table at index: keys in brackets, numbers with "%f", a table met
// again inside itself or nested too deep as nil (one log line).
void LuaTableToText(LF50::TString& text, lua_State* L, int index);

// The entry the registration function of that kind appends for the global name (the entry's
// text forms, each ending "; "). Kinds are the suffixes of the Lua functions' names.
enum class TSerializeKind { kBool, kNumber, kString, kBoolTable, kNumberTable, kStringTable, kVectorTable };
LF50::TString MakeSerializeEntry(lua_State* L, TSerializeKind kind, const LF50::TString& name);

// Whether name is a Lua name (letters, digits and underscores, not starting with a digit, no
// reserved word): only such a global's entry can be set through an assignment.
bool IsLuaVariableName(std::string_view name);
// The globals whose value is a boolean, a number or a string, except the excluded names.
std::vector<TLuaVariable> CaptureLuaVariables(lua_State* L);
// Sets each record's global (raw, through the API); a name that is not a Lua name is skipped
// with a log line; "GameTotalTime" is set last, the last record of that name counting.
void RestoreLuaVariables(lua_State* L, const std::vector<TLuaVariable>& variables);
// The names the save leaves out: once per run, the names of the globals that hold a boolean, a
// number or a string when the scripts ask for it; a later call changes nothing.
void FillExcludedVariables(lua_State* L);
bool IsExcludedVariable(const LF50::TString& name);
// Forgets the names the save leaves out (a new run).
void ResetExcludedVariables();
// Logs the globals that hold a string, a number or a boolean, one numbered line each.
void DumpLuaVariables(lua_State* L);
