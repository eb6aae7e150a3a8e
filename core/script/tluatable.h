// TLuaTable: a handle on a Lua table with typed readers and writers by name and by index.
#pragma once

#include <memory>

#include "core/foundation/tvector.h"
#include "core/script/tluaobjectwrapper.h"

namespace LF50 {

class TLuaFunction;

// Lookups and assignments behave as `t[key]` in Lua (metamethods apply). They never raise:
// when the held value cannot be indexed (a handle made on a nil argument, say) or a
// metamethod fails, Lua's error text is logged as "Lua error: %s" and the read gives what a
// missing key gives (the write does nothing), so engine code holding objects with destructors
// is never jumped over.
class TLuaTable : public TLuaObjectWrapper {
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;
    TLuaTable(const TLuaTable& other) = default;

    // The argument form of the bindings: a new handle on a copy of the value at index (the stack
    // is unchanged; the value may be of any type).
    static std::unique_ptr<TLuaTable> FromStack(lua_State* L, int index);
    // Makes a new empty table (not left on the stack) and a handle for it.
    static std::unique_ptr<TLuaTable> Create(lua_State* L);

    // Pushes t[index] or t[name] when it is not nil (true); nothing is left for nil (false).
    bool PushIndex(double index) const;
    bool PushField(const char* name) const;

    // The default for nil; the number of a number or of a string Lua converts; else 0.
    double GetNumber(double index, double defaultValue) const;
    double GetNumber(const char* name, double defaultValue) const;
    // The default for nil; the text of a string or a number; else the empty string.
    TString GetString(double index, const TString& defaultValue) const;
    TString GetString(const char* name, const TString& defaultValue) const;
    // The default for nil; Lua truth otherwise (a stored false gives false).
    bool GetBool(const char* name, bool defaultValue) const;
    // A new handle for a table value; null for any other value.
    std::unique_ptr<TLuaTable> GetTable(double index) const;
    std::unique_ptr<TLuaTable> GetTable(const char* name) const;
    // A new handle for a function value; null for any other value.
    std::unique_ptr<TLuaFunction> GetFunction(const char* name) const;
    // Four numbers from the table t[index] (rectangles, colours): element i is GetNumber(i)
    // with the i-th default; all four defaults when t[index] is not a table.
    TVec4 GetFloat4(double index, const TVec4& defaults) const;

    // Assignments through Lua's table assignment.
    void SetNumber(const char* name, double value);
    void SetString(const char* name, const TString& value);
    void SetString(double index, const TString& value);
    void SetValue(const char* name, const TLuaObjectWrapper& value);
    void SetValue(double index, const TLuaObjectWrapper& value);

    // One step of iteration in Lua's `next` order. key is null to start; it is replaced by a
    // handle on the next key, and the answer is a handle on its value. At the end (or when the
    // held value is not a table, or the key is no longer in it) both are null.
    std::unique_ptr<TLuaObjectWrapper> Next(std::unique_ptr<TLuaObjectWrapper>& key) const;
};

} // namespace LF50
