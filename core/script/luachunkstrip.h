// Stripping the debug information from a precompiled Lua 5.1 chunk (the bytes lua_dump
// writes, which this Lua cannot leave out itself).
#pragma once

#include <string>
#include <string_view>

namespace LF50 {

// Rewrites chunk without its debug information: in every function, nested ones included, the
// source name, the line information, the local names and the upvalue names are dropped, so
// that errors raised by the code carry no line numbers. The header is kept, and its sizes of
// int, size_t, instruction and number and its byte order are honoured. False (stripped
// untouched) when chunk is not a well-formed Lua 5.1 chunk.
bool StripLuaChunk(std::string_view chunk, std::string& stripped);

} // namespace LF50
