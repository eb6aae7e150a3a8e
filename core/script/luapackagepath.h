// Setting package.path of a Lua state from engine text.
#pragma once

#include <lua.hpp>

#include "core/foundation/tstring.h"

namespace LF50 {

// Runs "package.path='<path>' ;" on L, the path quoted so that no byte of it can end the
// literal. Errors are ignored; the stack is kept.
void ApplyPackagePath(lua_State* L, const TString& path);

} // namespace LF50
