// TWindowStyle: the reader of one window description. A tag is looked up in the description,
// then in the global default style gCurrentDefaultStyle and its `.parent` chain; a stored
// false counts as found. Lives for one window's creation and owns nothing.
#pragma once

#include <memory>

#include <lua.hpp>

#include "core/foundation/tcolor.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TLuaFunction;
class TLuaTable;

class TWindowStyle {
public:
    explicit TWindowStyle(TLuaTable* description);
    virtual ~TWindowStyle() = default;

    // Pushes the found value on the description's state (true) or leaves the stack as it was.
    bool Find(const char* tag) const;
    bool Has(const char* tag) const;
    bool GetBool(const char* tag, bool defaultValue) const;
    double GetNumber(const char* tag, double defaultValue) const;
    int32_t GetInt(const char* tag, int32_t defaultValue) const;
    TString GetString(const char* tag, const TString& defaultValue) const;
    TColor GetColor(const char* tag, const TColor& defaultValue) const;
    std::unique_ptr<TLuaTable> GetTable(const char* tag) const;
    std::unique_ptr<TLuaFunction> GetFunction(const char* tag) const;
    // The description itself (a handle on any Lua value; null when there is none).
    TLuaTable* GetDescription() const { return mDescription; }

private:
    lua_State* State() const;

    TLuaTable* mDescription;
};

} // namespace LF50
