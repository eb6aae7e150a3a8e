// The scripts' variables in the save: capture, restore, the registration entries, the table
// text and the dump. Globals are read and written raw, so no metamethod of a script can raise an
// error through these frames.
#include "game/core/luavariables.h"

#include <climits>
#include <cmath>
#include <lua.hpp>
#include <set>
#include <string_view>

#include "core/foundation/tlog.h"
#include "game/base/lualiteral.h"

using namespace LF50;

// Turns script globals into text or typed records for the save and writes the records back into
// Lua. MakeSerializeEntry builds one text entry at a time from the table writers and the shared
// quoting and number helpers, while CaptureLuaVariables and RestoreLuaVariables carry simple
// values as records. The names FillExcludedVariables collects are left out of each later capture
// until they are reset, so the moment of that call decides what is saved. The functions that work
// on the Lua stack leave it at the height they found.
TString gLuaVariablesString;
std::vector<TLuaVariable> gCapturedLuaVariables;

namespace {

// A static inside the function is built at first use, so the set does not depend on the order in
// which other globals are set up.
std::set<TString>& ExcludedVariables()
{
    static std::set<TString> names;
    return names;
}

} // namespace

// Compares plain ASCII ranges, so the locale has no effect: "a1" and "_x" pass, while "1a", "a.b"
// and "end" do not. BoolTableText chooses its key form by this answer, and RestoreLuaVariables
// skips records that fail it.
bool IsLuaVariableName(std::string_view name)
{
    static constexpr std::string_view kReserved[] = {"and", "break", "do", "else", "elseif", "end",
        "false", "for", "function", "if", "in", "local", "nil", "not", "or", "repeat", "return",
        "then", "true", "until", "while"};
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(c >= '0' && c <= '9'))
            return false;
    }
    for (std::string_view word : kReserved) {
        if (word == name)
            return false;
    }
    return true;
}

namespace {

TString FixedText(double value)
{
    // Six decimals: 2.5 becomes "2.500000", and parts below a millionth are rounded away. Captured
    // records keep the full double instead.
    return TString::Printf("%f", value);
}

// The text of the value at index, as the save's readers would take it: empty unless a string or
// a number (converted from a copy, so a key being walked is not changed).
TString VariableText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return TString();
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // Built before the pop, while the copy on the stack still keeps Lua's string alive. The
    // explicit length carries zero bytes inside the text.
    TString result(text, length);
    lua_pop(L, 1);
    return result;
}

// A global's name from its key: the text of a string or number key, else empty.
TString VariableName(lua_State* L, int index)
{
    return VariableText(L, index);
}

void QuoteInto(TString& text, const TString& value)
{
    text += "\"";
    text += EscapeLuaString(value);
    text += "\"";
}

// The current path of tables being written, to find a table met again inside itself.
struct TTablePath {
    // Only the first depth entries are set; the rest of the array is not initialized.
    const void* tables[kMaxLuaLiteralDepth];
    int32_t depth = 0;

    bool Contains(const void* table) const
    {
        for (int32_t i = 0; i < depth; ++i) {
            if (tables[i] == table)
                return true;
        }
        return false;
    }
};

// Calls itself for nested tables with one shared path: each call adds its table, writes the pairs
// and takes the table off again.
void AppendTableText(TString& text, lua_State* L, int index, TTablePath& path)
{
    // A negative index is made absolute, because the pushes below would shift its meaning: with
    // five values on the stack, -1 becomes 5.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    const void* self = lua_topointer(L, index);
    // The depth test also keeps the write into the fixed path array in bounds. Stack room is asked
    // for at each level, since the key and value of the outer levels stay on the stack during the
    // nested call.
    if (path.Contains(self) || path.depth >= kMaxLuaLiteralDepth || !lua_checkstack(L, 4)) {
        LogLine("[LuaTableToText] A table inside itself or nested too deep is written as nil.");
        text += "nil";
        return;
    }
    path.tables[path.depth++] = self;
    text += "{";
    bool first = true;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        const int keyType = lua_type(L, -2);
        TString key;
        if (keyType == LUA_TNUMBER) {
            const double number = lua_tonumber(L, -2);
            // Whole keys within int are written like [3]=, others such as 0.5 with up to 17
            // digits, enough to read the same double back. The range is tested before the cast,
            // which is undefined for a value outside int.
            if (std::floor(number) == number && number >= INT_MIN && number <= INT_MAX)
                key = TString::Printf("[%d]=", static_cast<int>(number));
            else
                key = TString::Printf("[%.17g]=", number);
        } else if (keyType == LUA_TSTRING) {
            key = "[";
            QuoteInto(key, VariableText(L, -2));
            key += "]=";
        } else if (keyType == LUA_TBOOLEAN) {
            key = lua_toboolean(L, -2) ? "[true]=" : "[false]=";
        } else {
            // A table or function key has no text that would find it again.
            lua_pop(L, 1);
            // The key stays on the stack for the next lua_next, and first is left alone, so a
            // skipped pair causes no stray comma.
            continue;
        }
        if (!first)
            text += ",";
        first = false;
        text += key;
        switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN:
            text += lua_toboolean(L, -1) ? "true" : "false";
            break;
        case LUA_TNUMBER:
            text += FixedText(lua_tonumber(L, -1));
            break;
        case LUA_TSTRING:
            QuoteInto(text, VariableText(L, -1));
            break;
        case LUA_TTABLE:
            AppendTableText(text, L, -1, path);
            break;
        default:
            // A function, userdata or thread value keeps its key in the text, with nil beside it.
            text += "nil";
            break;
        }
        lua_pop(L, 1);
    }
    text += "}";
    // Off the path once its pairs are written, so a table that appears twice side by side is
    // written out twice; only one met inside itself becomes nil.
    --path.depth;
}

// Writes a = true and ["x y"] = false as {a=true,["x y"]=false}, in whatever order lua_next visits
// them. The index must be absolute, as lua_next uses it again with a key on top of the stack.
TString BoolTableText(lua_State* L, int index)
{
    TString text = "{";
    bool first = true;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        const int keyType = lua_type(L, -2);
        // Numeric keys are dropped: the elements are numbered again from 1 when read.
        if (keyType == LUA_TSTRING && !lua_isnumber(L, -2)) {
            const TString key = VariableText(L, -2);
            if (!first)
                text += ",";
            if (IsLuaVariableName(key.View())) {
                text += key;
            } else {
                text += "[";
                QuoteInto(text, key);
                text += "]";
            }
            text += "=";
        } else if (keyType == LUA_TNUMBER || keyType == LUA_TSTRING) {
            // Reached by number keys and also by string keys that read as numbers, such as "7";
            // only the value is written.
            if (!first)
                text += ",";
        } else {
            lua_pop(L, 1);
            continue;
        }
        first = false;
        // Lua counts everything except nil and false as true, so a value of 0 is written as
        // "true".
        text += lua_toboolean(L, -1) ? "true" : "false";
        lua_pop(L, 1);
    }
    text += "}";
    return text;
}

// Reads positions 1 to lua_objlen raw, so named keys are left out. An element without a number or
// text still fills its place, as 0.000000 or "", which keeps later positions right: {1, true, 3}
// gives {1.000000,0.000000,3.000000}.
TString ListText(lua_State* L, int index, bool numbers)
{
    TString text = "{";
    const int count = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            text += ",";
        lua_rawgeti(L, index, i);
        if (numbers)
            text += FixedText(lua_tonumber(L, -1));
        else
            QuoteInto(text, VariableText(L, -1));
        lua_pop(L, 1);
    }
    text += "}";
    return text;
}

} // namespace

TString EscapeLuaString(const TString& text)
{
    const std::string_view bytes = text.View();
    bool plain = true;
    for (char c : bytes) {
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            plain = false;
    }
    if (plain)
        return text;
    TString escaped;
    // Room for two characters per byte, enough for quotes, backslashes and line ends; a decimal
    // escape takes four.
    escaped.Reserve(static_cast<int32_t>(bytes.size() * 2 + 4));
    for (char c : bytes) {
        // Plain char may be signed. As unsigned, bytes from 0x80 up, such as those of UTF-8
        // letters, are not mistaken for control bytes and pass through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            escaped += "\\\"";
        } else if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Three digits are needed because Lua reads up to three: byte 1 followed by the
            // character "2" gives \0012, where a short \12 would mean a line end.
            escaped += TString::Printf("\\%03d", static_cast<int>(byte));
        } else {
            escaped.Append(&c, 1);
        }
    }
    return escaped;
}

void LuaTableToText(TString& text, lua_State* L, int index)
{
    if (!lua_istable(L, index)) {
        text += "nil";
        return;
    }
    // A new path for each call, so nesting is counted from this table.
    TTablePath path;
    AppendTableText(text, L, index, path);
}

// A global lives holding 3 gives "lives=3.000000; " as kNumber. A missing global still gives an
// entry: false, 0.000000 or "" for the simple kinds, and nil for the table kinds.
TString MakeSerializeEntry(lua_State* L, TSerializeKind kind, const TString& name)
{
    lua_pushlstring(L, name.CStr(), static_cast<size_t>(name.ByteLength()));
    lua_rawget(L, LUA_GLOBALSINDEX);
    // An absolute index, which stays right while the writers push their own values above it.
    const int value = lua_gettop(L);
    TString text = name + "=";
    const bool table = lua_istable(L, value);
    switch (kind) {
    case TSerializeKind::kBool:
        text += lua_toboolean(L, value) ? "true" : "false";
        break;
    case TSerializeKind::kNumber:
        text += FixedText(lua_tonumber(L, value));
        break;
    case TSerializeKind::kString:
        QuoteInto(text, VariableText(L, value));
        break;
    case TSerializeKind::kBoolTable:
        text += table ? BoolTableText(L, value) : TString("nil");
        break;
    case TSerializeKind::kNumberTable:
        text += table ? ListText(L, value, true) : TString("nil");
        break;
    case TSerializeKind::kStringTable:
        text += table ? ListText(L, value, false) : TString("nil");
        break;
    case TSerializeKind::kVectorTable:
        LuaTableToText(text, L, value);
        break;
    }
    lua_settop(L, value - 1);
    return text + "; ";
}

std::vector<TLuaVariable> CaptureLuaVariables(lua_State* L)
{
    std::vector<TLuaVariable> variables;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        const int type = lua_type(L, -1);
        if (type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING) {
            TLuaVariable variable;
            // A global whose key is neither a string nor a number gets an empty name here, which
            // RestoreLuaVariables does not accept as a Lua name.
            variable.mName = VariableName(L, -2);
            if (!IsExcludedVariable(variable.mName)) {
                if (type == LUA_TBOOLEAN) {
                    variable.mType = TLuaVariable::kBoolean;
                    variable.mBoolean = lua_toboolean(L, -1) != 0;
                } else if (type == LUA_TNUMBER) {
                    variable.mType = TLuaVariable::kNumber;
                    variable.mNumber = lua_tonumber(L, -1);
                } else {
                    variable.mType = TLuaVariable::kString;
                    variable.mString = VariableText(L, -1);
                }
                variables.push_back(std::move(variable));
            }
        }
        lua_pop(L, 1);
    }
    return variables;
}

void RestoreLuaVariables(lua_State* L, const std::vector<TLuaVariable>& variables)
{
    // Points into the caller's list, which does not change here, so it holds until the write after
    // the loop.
    const TLuaVariable* totalTime = nullptr;
    for (const TLuaVariable& variable : variables) {
        if (variable.mName == "GameTotalTime") {
            totalTime = &variable;
            continue;
        }
        // A record with another type code is passed over without a log line.
        if (variable.mType != TLuaVariable::kBoolean && variable.mType != TLuaVariable::kNumber &&
            variable.mType != TLuaVariable::kString)
            continue;
        if (!IsLuaVariableName(variable.mName.View())) {
            LogLine(TString::Format("[TGame::LoadVariables] \"%s\" is not a Lua name: not restored.", variable.mName));
            continue;
        }
        // The name goes on first and the value second, the order lua_rawset expects; it then
        // removes both, so the stack is level for the next record.
        lua_pushlstring(L, variable.mName.CStr(), static_cast<size_t>(variable.mName.ByteLength()));
        if (variable.mType == TLuaVariable::kBoolean)
            lua_pushboolean(L, variable.mBoolean ? 1 : 0);
        else if (variable.mType == TLuaVariable::kNumber)
            lua_pushnumber(L, variable.mNumber);
        else
            lua_pushlstring(L, variable.mString.CStr(), static_cast<size_t>(variable.mString.ByteLength()));
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    if (totalTime != nullptr) {
        lua_pushstring(L, "GameTotalTime");
        // Takes mNumber without looking at mType, because the loop sets this record aside before
        // its type test.
        lua_pushnumber(L, totalTime->mNumber);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
}

void DumpLuaVariables(lua_State* L)
{
    LogLine("----- START VARIABLES DUMP -----");
    int counter = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        const TString name = VariableName(L, -2);
        TString line;
        switch (lua_type(L, -1)) {
        case LUA_TSTRING:
            line = TString::Format("#%03d | \"%s\"[str] = \"%s\"", counter, name, VariableText(L, -1));
            break;
        case LUA_TNUMBER:
            line = TString::Format("#%03d | \"%s\"[num] = ", counter, name) + FixedText(lua_tonumber(L, -1));
            break;
        case LUA_TBOOLEAN:
            line = TString::Format("#%03d | \"%s\"[bool] = %s", counter, name,
                                   lua_toboolean(L, -1) ? "true" : "false");
            break;
        default:
            break;
        }
        // Tables, functions and other values leave the line empty, so they neither print nor use
        // up a number.
        if (line.IsSet()) {
            LogLine(line);
            ++counter;
        }
        lua_pop(L, 1);
    }
    LogLine("----- END VARIABLES DUMP -----");
}

void FillExcludedVariables(lua_State* L)
{
    std::set<TString>& names = ExcludedVariables();
    // The first call that finds names decides. Variables the scripts create after it are not in
    // the set and are therefore saved.
    if (!names.empty())
        return;
    std::vector<TString> found;
    // Room for the key, its value and the copy of the key made below.
    lua_checkstack(L, 4);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        const int valueType = lua_type(L, -1);
        const int keyType = lua_type(L, -2);
        if ((valueType == LUA_TBOOLEAN || valueType == LUA_TNUMBER || valueType == LUA_TSTRING) &&
            (keyType == LUA_TSTRING || keyType == LUA_TNUMBER)) {
            // A number key is converted on a copy: converting the key itself breaks lua_next.
            lua_pushvalue(L, -2);
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            found.push_back(TString(text, length));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    names.insert(found.begin(), found.end());
}

bool IsExcludedVariable(const TString& name)
{
    return ExcludedVariables().count(name) != 0;
}

void ResetExcludedVariables()
{
    // With the set empty, captures leave nothing out until FillExcludedVariables collects names
    // again.
    ExcludedVariables().clear();
}
