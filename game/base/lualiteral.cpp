// The Lua literal reader: a lexer and parser for the literal subset of Lua 5.1 that builds the
// values through the Lua API. It reads numerals, strings and table constructors exactly as Lua's
// own lexer and parser do, so a text it accepts means the same here as in a chunk.
#include "game/base/lualiteral.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>

#include "core/foundation/tclocale.h"
#include "core/foundation/tlog.h"

using namespace LF50;

namespace {

// Lua stores positional items of a constructor in batches of this many; an explicit key given
// between two batches is overwritten by the later batch, as in a chunk.
constexpr int32_t kLiteralFlushCount = 50;
// Longer than any numeral "%f" prints for a double.
constexpr size_t kLiteralNumeralMax = 400;

// The reader's frames own nothing: a Lua error (out of memory) may unwind through them.
struct TLiteralReader {
    lua_State* L;
    const char* begin;
    // Moves from begin towards end. The text need not close with a zero byte, so each read through
    // pos needs a test against end first, here or in the caller.
    const char* pos;
    const char* end;
    // Number of tables open now. Only a table that closes properly lowers it, so a failure leaves
    // it raised and AssignLuaLiterals zeroes it before each entry.
    int32_t depth;
    char error[128];
};

// Records only the first failure, so the reason nearest the bad byte survives while the callers
// unwind. The offset counts from begin, which in AssignLuaLiterals is the start of the whole text,
// not of the entry. The constant false lets a caller fail in one return statement.
bool LiteralFail(TLiteralReader& reader, const char* what)
{
    if (reader.error[0] == 0)
        std::snprintf(reader.error, sizeof reader.error, "%s at byte %d", what,
            static_cast<int>(reader.pos - reader.begin));
    return false;
}

bool LiteralIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool LiteralIsDigit(char c) { return c >= '0' && c <= '9'; }

bool LiteralIsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool LiteralIsNameChar(char c) { return LiteralIsNameStart(c) || LiteralIsDigit(c); }

// Reserved words can be neither bare keys nor global names: {end = 1} fails, while {["end"] = 1}
// is read.
bool LiteralIsReserved(std::string_view name)
{
    static constexpr std::string_view kReserved[] = {"and", "break", "do", "else", "elseif", "end",
        "false", "for", "function", "if", "in", "local", "nil", "not", "or", "repeat", "return",
        "then", "true", "until", "while"};
    for (std::string_view word : kReserved) {
        if (word == name)
            return true;
    }
    return false;
}

void LiteralSkipBlanks(TLiteralReader& reader)
{
    while (reader.pos < reader.end && LiteralIsBlank(*reader.pos))
        ++reader.pos;
}

// Gives 0 at or past the end, so callers can compare without a bounds test. A zero byte in the
// text looks the same; where that matters, pos must be compared with end too.
char LiteralPeek(const TLiteralReader& reader, ptrdiff_t ahead = 0)
{
    return reader.end - reader.pos > ahead ? reader.pos[ahead] : 0;
}

std::string_view LiteralReadName(TLiteralReader& reader)
{
    const char* start = reader.pos;
    while (reader.pos < reader.end && LiteralIsNameChar(*reader.pos))
        ++reader.pos;
    return {start, static_cast<size_t>(reader.pos - start)};
}

// A numeral as Lua's lexer cuts it (digits and dots, an optional exponent sign, then letters,
// digits and underscores) and converts it (strtod, then a hexadecimal retry).
bool LiteralReadNumber(TLiteralReader& reader, bool negative)
{
    const char* start = reader.pos;
    // The cut is greedy: "12ab" and "3..2" are taken whole and then refused by the conversion, not
    // split into a number and a rest.
    while (reader.pos < reader.end && (LiteralIsDigit(*reader.pos) || *reader.pos == '.'))
        ++reader.pos;
    if (reader.pos < reader.end && (*reader.pos == 'e' || *reader.pos == 'E')) {
        ++reader.pos;
        if (reader.pos < reader.end && (*reader.pos == '+' || *reader.pos == '-'))
            ++reader.pos;
    }
    while (reader.pos < reader.end && LiteralIsNameChar(*reader.pos))
        ++reader.pos;
    const size_t length = static_cast<size_t>(reader.pos - start);
    // The numeral is copied because strtod_l needs a closing zero that the text may not have; this
    // limit keeps the copy inside the array.
    if (length > kLiteralNumeralMax)
        return LiteralFail(reader, "numeral too long");
    char numeral[kLiteralNumeralMax + 1];
    std::memcpy(numeral, start, length);
    numeral[length] = 0;
    char* stop = nullptr;
    // The locale is passed explicitly, so the decimal point does not depend on the locale the
    // process has set.
    double value = strtod_l(numeral, &stop, CNumericLocale());
    if (stop == numeral)
        return LiteralFail(reader, "malformed number");
    // A strtod that knows no hexadecimal reads only the 0 of "0x1F" and stops at the x; strtoul
    // then reads the whole in base 16 and gives 31. One that knows it has already reached the
    // closing zero.
    if (*stop == 'x' || *stop == 'X')
        value = static_cast<double>(std::strtoul(numeral, &stop, 16));
    if (*stop != 0)
        return LiteralFail(reader, "malformed number");
    if (!lua_checkstack(reader.L, 2))
        return LiteralFail(reader, "no stack room");
    lua_pushnumber(reader.L, negative ? -value : value);
    return true;
}

// Skips a line end, a pair of different line-end bytes counting as one.
void LiteralSkipLineEnd(TLiteralReader& reader)
{
    // The caller has made sure that pos stands on a line-end byte. "\r\n" is passed as one line
    // end, but of "\n\n" only the first byte is.
    const char first = *reader.pos++;
    if (reader.pos < reader.end && (*reader.pos == '\n' || *reader.pos == '\r') && *reader.pos != first)
        ++reader.pos;
}

// Starts with pos on the opening quote and pushes the finished string. The luaL_Buffer may keep
// pieces on the Lua stack as it grows, which is why room is reserved first. A failure can leave
// such pieces behind; PushLuaLiteral and AssignLuaLiterals clear them by resetting the stack top.
bool LiteralReadString(TLiteralReader& reader)
{
    lua_State* L = reader.L;
    if (!lua_checkstack(L, LUA_MINSTACK))
        return LiteralFail(reader, "no stack room");
    const char quote = *reader.pos++;
    luaL_Buffer text;
    luaL_buffinit(L, &text);
    for (;;) {
        // A bare line end breaks the string off; only one after a backslash may stand inside it.
        if (reader.pos >= reader.end || *reader.pos == '\n' || *reader.pos == '\r')
            return LiteralFail(reader, "unfinished string");
        const char c = *reader.pos;
        if (c == quote) {
            ++reader.pos;
            break;
        }
        if (c != '\\') {
            luaL_addchar(&text, c);
            ++reader.pos;
            continue;
        }
        ++reader.pos;
        if (reader.pos >= reader.end)
            return LiteralFail(reader, "unfinished string");
        const char escaped = *reader.pos;
        switch (escaped) {
        case 'a': luaL_addchar(&text, '\a'); break;
        case 'b': luaL_addchar(&text, '\b'); break;
        case 'f': luaL_addchar(&text, '\f'); break;
        case 'n': luaL_addchar(&text, '\n'); break;
        case 'r': luaL_addchar(&text, '\r'); break;
        case 't': luaL_addchar(&text, '\t'); break;
        case 'v': luaL_addchar(&text, '\v'); break;
        case '\n':
        case '\r':
            // Whichever bytes make up the line end, the string gets a single "\n".
            // LiteralSkipLineEnd has already moved pos, so the step at the foot of the loop must
            // be skipped.
            luaL_addchar(&text, '\n');
            LiteralSkipLineEnd(reader);
            continue;
        default:
            // A byte that is neither a known letter nor a digit stands for itself, which covers
            // the escaped backslash and both quotes.
            if (!LiteralIsDigit(escaped)) {
                luaL_addchar(&text, escaped);
                break;
            }
            int32_t code = 0;
            int32_t digits = 0;
            // Takes one to three decimal digits: "\0651" gives code 65, an "A", followed by a
            // plain "1", while "\300" is above 255 and fails. pos ends up after the digits, hence
            // the continue.
            do {
                code = code * 10 + (*reader.pos - '0');
                ++reader.pos;
            } while (++digits < 3 && reader.pos < reader.end && LiteralIsDigit(*reader.pos));
            if (code > UCHAR_MAX)
                return LiteralFail(reader, "escape sequence too large");
            luaL_addchar(&text, static_cast<char>(code));
            continue;
        }
        ++reader.pos;
    }
    luaL_pushresult(&text);
    return true;
}

bool LiteralReadValue(TLiteralReader& reader);

// Stores the last count positional items (on the stack above the table) at their indexes,
// the last of them being index last.
void LiteralFlush(TLiteralReader& reader, int32_t table, int32_t count, int32_t last)
{
    // lua_rawseti pops the top value, the latest item, so the indexes run downwards: with count 3
    // and last 53 the items go to 53, 52 and 51.
    for (int32_t i = 0; i < count; ++i)
        lua_rawseti(reader.L, table, last - i);
}

bool LiteralReadTable(TLiteralReader& reader)
{
    lua_State* L = reader.L;
    // Nested tables recurse through LiteralReadValue, so this limit also bounds the C stack. The
    // 100th open table is still read, the 101st refused.
    if (++reader.depth > kMaxLuaLiteralDepth)
        return LiteralFail(reader, "tables nested too deep");
    // Room for a full batch of waiting items, the table itself and a key with its value.
    if (!lua_checkstack(L, kLiteralFlushCount + 8))
        return LiteralFail(reader, "no stack room");
    ++reader.pos;
    lua_newtable(L);
    // An absolute index, since the waiting items pile up above the table and would shift a
    // relative one.
    const int32_t table = lua_gettop(L);
    int32_t pending = 0;
    int32_t items = 0;
    for (;;) {
        LiteralSkipBlanks(reader);
        // Accepts both the empty table and a separator before the brace, as in {1, 2,}.
        if (LiteralPeek(reader) == '}') {
            ++reader.pos;
            break;
        }
        const char c = LiteralPeek(reader);
        bool positional = true;
        if (c == '[') {
            if (LiteralPeek(reader, 1) == '[' || LiteralPeek(reader, 1) == '=')
                return LiteralFail(reader, "long brackets are not read");
            ++reader.pos;
            if (!LiteralReadValue(reader))
                return false;
            LiteralSkipBlanks(reader);
            if (LiteralPeek(reader) != ']')
                return LiteralFail(reader, "']' expected");
            ++reader.pos;
            LiteralSkipBlanks(reader);
            if (LiteralPeek(reader) != '=')
                return LiteralFail(reader, "'=' expected");
            ++reader.pos;
            // lua_rawset raises a Lua error for a nil or NaN key, which would unwind through the
            // reader; refusing both here turns it into an ordinary failure.
            if (lua_isnil(L, -1))
                return LiteralFail(reader, "table index is nil");
            if (lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) != lua_tonumber(L, -1))
                return LiteralFail(reader, "table index is NaN");
            if (!LiteralReadValue(reader))
                return false;
            // Stored at once, while positional items wait for their batch: {"b", [1] = "a"} ends
            // up with "b" at index 1.
            lua_rawset(L, table);
            positional = false;
        } else if (LiteralIsNameStart(c)) {
            const char* nameStart = reader.pos;
            const std::string_view name = LiteralReadName(reader);
            LiteralSkipBlanks(reader);
            if (LiteralPeek(reader) == '=' && LiteralPeek(reader, 1) != '=' && !LiteralIsReserved(name)) {
                ++reader.pos;
                lua_pushlstring(L, name.data(), name.size());
                if (!LiteralReadValue(reader))
                    return false;
                lua_rawset(L, table);
                positional = false;
            } else {
                // No key after all, so the word is read again as a value: true, false and nil
                // pass, anything else fails there.
                reader.pos = nameStart;
            }
        }
        if (positional) {
            if (!LiteralReadValue(reader))
                return false;
            // Counts nil items too, so {1, nil, 3} puts the 3 at index 3.
            ++items;
            if (++pending == kLiteralFlushCount) {
                LiteralFlush(reader, table, pending, items);
                pending = 0;
            }
        }
        LiteralSkipBlanks(reader);
        const char separator = LiteralPeek(reader);
        if (separator == ',' || separator == ';') {
            ++reader.pos;
        } else if (separator == '}') {
            ++reader.pos;
            break;
        } else {
            return LiteralFail(reader, "'}' expected");
        }
    }
    // Stores the items of the last, unfilled batch, possibly none. Only the table then remains of
    // what was pushed here, the one value the caller expects.
    LiteralFlush(reader, table, pending, items);
    --reader.depth;
    return true;
}

// Picks a reader by the first byte that is not blank. Success pushes exactly one value and leaves
// pos just after it; failure may leave half-built values on the stack, which the two public
// functions drop.
bool LiteralReadValue(TLiteralReader& reader)
{
    LiteralSkipBlanks(reader);
    if (reader.pos >= reader.end)
        return LiteralFail(reader, "value expected");
    const char c = *reader.pos;
    if (c == '{')
        return LiteralReadTable(reader);
    if (c == '"' || c == '\'')
        return LiteralReadString(reader);
    if (LiteralIsDigit(c) || (c == '.' && LiteralIsDigit(LiteralPeek(reader, 1))))
        return LiteralReadNumber(reader, false);
    if (c == '-') {
        // Two minus signs in a row start a comment in Lua, so "--5" must not be read as a number.
        if (LiteralPeek(reader, 1) == '-')
            return LiteralFail(reader, "comments are not read");
        ++reader.pos;
        // Blanks may stand between the sign and the numeral: "- 5" gives -5.
        LiteralSkipBlanks(reader);
        const char next = LiteralPeek(reader);
        if (LiteralIsDigit(next) || (next == '.' && LiteralIsDigit(LiteralPeek(reader, 1))))
            return LiteralReadNumber(reader, true);
        return LiteralFail(reader, "number expected after '-'");
    }
    if (LiteralIsNameStart(c)) {
        const std::string_view name = LiteralReadName(reader);
        if (!lua_checkstack(reader.L, 2))
            return LiteralFail(reader, "no stack room");
        if (name == "true" || name == "false") {
            lua_pushboolean(reader.L, name == "true");
            return true;
        }
        if (name == "nil") {
            lua_pushnil(reader.L);
            return true;
        }
        // Steps back so that the error names the first byte of the word.
        reader.pos -= name.size();
        return LiteralFail(reader, "not a literal");
    }
    return LiteralFail(reader, "unexpected character");
}

// Where reading goes on after a bad entry: past the next ";" outside strings and braces, or,
// when braces never close, past the next ";" outside strings.
const char* LiteralEntryEnd(const char* from, const char* end)
{
    // The second pass serves braces that never close. In "a = {1; b = 2;" the first pass finds no
    // ";" at depth 0; the second stops after "1;", so b is still assigned.
    for (bool countBraces : {true, false}) {
        int32_t depth = 0;
        const char* p = from;
        while (p < end) {
            const char c = *p;
            if (c == '"' || c == '\'') {
                ++p;
                // A backslash takes the next byte with it, so an escaped quote does not close the
                // string. The test for a second byte keeps p from passing end.
                while (p < end && *p != c && *p != '\n' && *p != '\r')
                    p += (*p == '\\' && end - p > 1) ? 2 : 1;
                if (p < end && *p == c)
                    ++p;
                continue;
            }
            // A stray "}" at depth 0 is passed over; a negative depth would hide the ";" after it.
            if (countBraces && c == '{')
                ++depth;
            else if (countBraces && c == '}' && depth > 0)
                --depth;
            else if (c == ';' && depth == 0)
                return p + 1;
            ++p;
        }
    }
    return end;
}

} // namespace

bool PushLuaLiteral(lua_State* L, std::string_view text, TString* error)
{
    TLiteralReader reader{L, text.data(), text.data(), text.data() + text.size(), 0, {}};
    const int top = lua_gettop(L);
    bool read = LiteralReadValue(reader);
    if (read) {
        LiteralSkipBlanks(reader);
        // The whole text must be used up: "1 2" reads the 1 and then fails.
        if (reader.pos != reader.end)
            read = LiteralFail(reader, "text after the value");
    }
    if (!read) {
        // Drops the value already read as well as any half-built tables, keys and string pieces.
        lua_settop(L, top);
        if (error != nullptr)
            *error = reader.error;
    }
    return read;
}

// Each round takes one entry, and whether it is assigned or skipped the stack returns to its
// height before it, so a long text does not fill the stack. Each round also moves pos forward,
// since a skip ends after a ";" beyond the entry's first byte or at the end of the text.
TLuaLiteralCounts AssignLuaLiterals(lua_State* L, std::string_view text)
{
    TLuaLiteralCounts counts;
    TLiteralReader reader{L, text.data(), text.data(), text.data() + text.size(), 0, {}};
    int32_t entry = 0;
    for (;;) {
        while (reader.pos < reader.end && (LiteralIsBlank(*reader.pos) || *reader.pos == ';'))
            ++reader.pos;
        if (reader.pos >= reader.end)
            break;
        ++entry;
        const char* entryStart = reader.pos;
        const int top = lua_gettop(L);
        reader.depth = 0;
        reader.error[0] = 0;
        bool read = false;
        std::string_view name;
        if (LiteralIsNameStart(*reader.pos))
            name = LiteralReadName(reader);
        if (name.empty() || LiteralIsReserved(name)) {
            reader.pos = entryStart;
            LiteralFail(reader, "name expected");
        } else {
            LiteralSkipBlanks(reader);
            if (LiteralPeek(reader) != '=' || LiteralPeek(reader, 1) == '=') {
                LiteralFail(reader, "'=' expected");
            } else {
                ++reader.pos;
                read = LiteralReadValue(reader);
                if (read) {
                    LiteralSkipBlanks(reader);
                    const char next = LiteralPeek(reader);
                    // An entry may also end where a name starts, so "a = 1 b = 2" makes two
                    // entries. Testing pos against end tells the end of the text from a zero byte
                    // in it.
                    if (reader.pos < reader.end && next != ';' && !LiteralIsNameStart(next))
                        read = LiteralFail(reader, "';' expected");
                }
            }
        }
        if (read) {
            lua_pushlstring(L, name.data(), name.size());
            // lua_rawset wants the key below the value, but the value was read first.
            lua_insert(L, -2);
            lua_rawset(L, LUA_GLOBALSINDEX);
            ++counts.mAssigned;
            continue;
        }
        lua_settop(L, top);
        ++counts.mSkipped;
        LogLine(TString::Printf("[AssignLuaLiterals] Entry %d skipped: %s", entry, reader.error));
        // Scans from the entry's start rather than from pos, which may stand inside a string or a
        // table, where quotes and braces would be miscounted.
        reader.pos = LiteralEntryEnd(entryStart, reader.end);
    }
    return counts;
}
