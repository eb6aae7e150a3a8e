// The guide book's five readers over TinyXML, and the game window's rows of four of them.
#include "game/rows/guidebook.h"

#include <lua.hpp>

#include <cstring>
#include <string_view>

#include "core/foundation/tlog.h"
#include "core/foundation/txmldocument.h"
#include "core/script/tscript.h"
#include "game/base/lualiteral.h"
#include "game/core/tgame.h"

using namespace LF50;

namespace {

// The text of an element: its first child when that is text, otherwise empty.
const char* GuideText(const TiXmlElement* element)
{
    // Accepts null so a failed lookup can be passed straight in. Only the first child counts:
    // "<li>a<b>c</b></li>" reads as "a", and "<li><b>c</b></li>" as empty. The pointer belongs to
    // the document, so callers copy the text into Lua or a TString while the TXmlDocument is still
    // alive.
    const TiXmlNode* first = element != nullptr ? element->FirstChild() : nullptr;
    return first != nullptr && first->ToText() != nullptr ? first->Value() : "";
}

// Taking a null parent lets lookups be chained without checks in between: a missing step makes
// every later one null, which the readers then treat as an empty list or text.
const TiXmlElement* GuideChild(const TiXmlElement* parent, const char* name)
{
    return parent != nullptr ? parent->FirstChildElement(name) : nullptr;
}

// A list: the first child element of that name, then every element after it, whatever its name.
template <class F>
void ForGuideItems(const TiXmlElement* parent, const char* name, F&& each)
{
    int32_t index = 0;
    // The name only picks the starting point. With the children h2, page, note, page, the list
    // "page" visits three items, with the indexes 0 to 2.
    for (const TiXmlElement* item = GuideChild(parent, name); item != nullptr; item = item->NextSiblingElement())
        each(item, index++);
}

int32_t CountGuideItems(const TiXmlElement* parent, const char* name)
{
    int32_t count = 0;
    // Counting with the same walk that fills the Lua arrays keeps a list's count equal to the
    // length of its array.
    ForGuideItems(parent, name, [&count](const TiXmlElement*, int32_t) { ++count; });
    return count;
}

// The child of that name at index, counting only children of that name; a negative index is 0.
const TiXmlElement* GuideNthChild(const TiXmlElement* parent, const char* name, int32_t index)
{
    index = index < 0 ? 0 : index;
    const TiXmlElement* child = GuideChild(parent, name);
    // An index past the end runs child to null and ends the loop early: index 2 with two chapters
    // steps to the second, then to null.
    for (; child != nullptr && index > 0; --index)
        child = child->NextSiblingElement(name);
    return child;
}

const char* GuideAttribute(const TiXmlElement* element, const char* name)
{
    // The element must not be null here, unlike in GuideText. An absent attribute reads like an
    // empty one, so callers need a single test for both.
    const char* value = element->Attribute(name);
    return value != nullptr ? value : "";
}

// A Lua name the readers can define: identifiers joined by dots, each table on the way present.
bool IsGuideGlobalName(std::string_view name)
{
    // True while the next character has to begin an identifier: at the beginning and after each
    // dot. "guide.pages" passes; "2x", ".a", "a..b" and "a." do not.
    bool start = true;
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        // A dot that arrives while start is true falls through to the letter test and fails there,
        // which rejects leading and doubled dots.
        if (c == '.' && !start) {
            start = true;
            continue;
        }
        if (!(letter || (digit && !start)))
            return false;
        start = false;
    }
    // A start still true at the end means that the name finished on a dot.
    return !name.empty() && !start;
}

// Pops the value on top into the global (or field path) of that name; false, with the value
// popped and a log line, when the name is no such path.
bool SetGuideGlobal(lua_State* L, const TString& name, const char* caller)
{
    const std::string_view path = name.View();
    if (!IsGuideGlobalName(path)) {
        LogLine(TString::Format("[%s] \"%s\" is no Lua name: nothing is defined.", caller, name));
        lua_pop(L, 1);
        return false;
    }
    // From here the stack holds the value with the current table above it; each step of the loop
    // keeps that shape.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    // For "ui.guide.text" the loop goes from the globals to ui, then to guide, and leaves start at
    // "text". A name without a dot skips it and is set in the globals directly.
    for (size_t dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.', start)) {
        lua_pushlstring(L, path.data() + start, dot - start);
        // Raw reads and the raw write below bypass metatables, so no __index or __newindex handler
        // of a script runs.
        lua_rawget(L, -2);
        // Drops the parent table and leaves the field just read in its place.
        lua_remove(L, -2);
        if (!lua_istable(L, -1)) {
            LogLine(TString::Format("[%s] \"%s\" is no table path: nothing is defined.", caller, name));
            // Removes both the field that is no table and the value, since the caller counts on
            // the value being gone either way.
            lua_pop(L, 2);
            return false;
        }
        start = dot + 1;
    }
    lua_pushlstring(L, path.data() + start, path.size() - start);
    // The value now lies below the table and the key. It is copied because lua_rawset consumes the
    // key and the value on top; the last pop then clears the table and the original.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
    return true;
}

// Pushes the array of the texts of a list's items.
void PushGuideLines(lua_State* L, const TiXmlElement* list)
{
    // The array is pushed even for a null list, so callers always have one value to store.
    lua_newtable(L);
    ForGuideItems(list, "li", [L](const TiXmlElement* item, int32_t index) {
        lua_pushstring(L, GuideText(item));
        lua_rawseti(L, -2, index + 1);
    });
}

// Pushes a picture's position: a literal table of numbers. False, nothing pushed, otherwise.
bool PushGuidePosition(lua_State* L, const char* text)
{
    TString error;
    if (!PushLuaLiteral(L, text, &error))
        return false;
    bool numbers = lua_istable(L, -1);
    if (numbers) {
        lua_pushnil(L);
        // lua_next needs its key back on top, so only the value is popped. The walk goes on after
        // a value that is no number, because leaving early would strand the key on the stack. Keys
        // are not checked: {1, 2}, {x = 1, y = 2} and an empty table pass, while {1, "2"} fails,
        // as lua_type converts nothing.
        while (lua_next(L, -2) != 0) {
            numbers = numbers && lua_type(L, -1) == LUA_TNUMBER;
            lua_pop(L, 1);
        }
    }
    if (!numbers)
        lua_pop(L, 1);
    return numbers;
}

// Loads the guide: false (logged by the loader) when it does not load; root is its "xml"
// element, null when it has none.
bool LoadGuide(TXmlDocument& document, const TString& file, const TiXmlElement*& root)
{
    // Cleared before loading, so callers that ignore the result still see null after a failure and
    // end up with zero counts or false.
    root = nullptr;
    if (!document.Load(file))
        return false;
    root = document.Root();
    // The "xml" element need not be the first at the top level; others before it are skipped. The
    // result points into the document and must not outlive it.
    while (root != nullptr && std::strcmp(root->Value(), "xml") != 0)
        root = root->NextSiblingElement();
    return true;
}

lua_State* GuideLuaState(TGame& game)
{
    TScript* script = game.GetScript();
    return script != nullptr ? script->GetLuaState() : nullptr;
}

} // namespace

int LuaLoadGuideIntoTable(lua_State* L)
{
    // The arguments are checked before the document is constructed, because a Lua error may leave
    // by longjmp and skip destructors.
    const char* file = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    // Extra arguments are dropped, and the caller's table stays at absolute index 2, which the
    // final lua_setfield calls use whatever lies above it.
    lua_settop(L, 2);
    TXmlDocument document;
    const TiXmlElement* root = nullptr;
    LoadGuide(document, file, root);
    const TiXmlElement* toc = GuideChild(root, "toc");
    if (toc == nullptr) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_newtable(L);
    lua_pushstring(L, GuideText(GuideChild(toc, "h2")));
    lua_setfield(L, -2, "title");
    PushGuideLines(L, GuideChild(toc, "ul"));
    lua_setfield(L, -2, "chapters");
    lua_setfield(L, 2, "toc");

    const TiXmlElement* guide = GuideChild(root, "guide");
    if (guide == nullptr) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_newtable(L);
    // Each callback finds its array on top of the stack and leaves it there: it builds one table,
    // fills it and stores it with lua_rawseti. A push without its matching store would shift every
    // -2 that follows.
    ForGuideItems(guide, "chapter", [L](const TiXmlElement* chapter, int32_t k) {
        lua_newtable(L);
        lua_pushstring(L, GuideText(GuideChild(chapter, "h2")));
        lua_setfield(L, -2, "title");
        lua_newtable(L);
        ForGuideItems(chapter, "page", [L](const TiXmlElement* page, int32_t j) {
            lua_newtable(L);
            lua_newtable(L);
            int32_t n = 0;
            for (const TiXmlElement* img = GuideChild(page, "img"); img != nullptr;
                 img = img->NextSiblingElement("img")) {
                lua_newtable(L);
                lua_pushstring(L, GuideAttribute(img, "src"));
                lua_setfield(L, -2, "name");
                // The position stays the attribute's plain text here; LoadGuideChapterPage is the
                // reader that turns it into a table. Pictures lacking an attribute are kept, with
                // empty text in its place.
                lua_pushstring(L, GuideAttribute(img, "position"));
                lua_setfield(L, -2, "position");
                lua_rawseti(L, -2, ++n);
            }
            lua_setfield(L, -2, "images");
            luaL_Buffer text;
            // An open luaL_Buffer may keep pieces on the Lua stack, so nothing else may push or
            // pop until luaL_pushresult.
            luaL_buffinit(L, &text);
            ForGuideItems(GuideChild(page, "ul"), "li", [&text](const TiXmlElement* item, int32_t) {
                luaL_addstring(&text, GuideText(item));
                // Every line gets its newline, the last included: "a" and "b" become "a\nb\n".
                luaL_addchar(&text, '\n');
            });
            luaL_pushresult(&text);
            lua_setfield(L, -2, "text");
            lua_rawseti(L, -2, j + 1);
        });
        lua_setfield(L, -2, "pages");
        lua_rawseti(L, -2, k + 1);
    });
    lua_setfield(L, 2, "chapters");
    lua_pushboolean(L, 1);
    return 1;
}

int32_t GetGuideChaptersCount(const TString& file)
{
    TXmlDocument document;
    const TiXmlElement* root = nullptr;
    LoadGuide(document, file, root);
    return CountGuideItems(GuideChild(GuideChild(root, "toc"), "ul"), "li");
}

int32_t GetGuideChapterPagesCount(const TString& file, int32_t chapter)
{
    TXmlDocument document;
    const TiXmlElement* root = nullptr;
    LoadGuide(document, file, root);
    const TiXmlElement* guide = GuideChild(root, "guide");
    // The chapter index starts at 0, while the arrays built for Lua start at 1.
    return CountGuideItems(GuideNthChild(guide, "chapter", chapter), "page");
}

TString LoadGuideContents(lua_State* L, const TString& file, const TString& tableName)
{
    TXmlDocument document;
    const TiXmlElement* root = nullptr;
    // Returns before Lua is touched, so a global from an earlier call keeps its value.
    if (!LoadGuide(document, file, root))
        return TString();
    const TiXmlElement* toc = GuideChild(root, "toc");
    PushGuideLines(L, GuideChild(toc, "ul"));
    // A rejected table name is only logged; the title is still returned.
    SetGuideGlobal(L, tableName, "LoadGuideContentsIntoTable");
    return TString(GuideText(GuideChild(toc, "h2")));
}

TString LoadGuideChapterPage(lua_State* L, const TString& file, const TString& textName, const TString& imageName,
                             int32_t chapter, int32_t page)
{
    TXmlDocument document;
    const TiXmlElement* root = nullptr;
    if (!LoadGuide(document, file, root))
        return TString();
    const TiXmlElement* guide = GuideChild(root, "guide");
    const TiXmlElement* chapterElement = GuideNthChild(guide, "chapter", chapter);
    const TiXmlElement* pageElement = GuideNthChild(chapterElement, "page", page);
    PushGuideLines(L, GuideChild(pageElement, "ul"));
    // The two globals are set independently: a rejected textName does not keep the pictures from
    // being defined.
    SetGuideGlobal(L, textName, "LoadChapterPageIntoTables");

    lua_newtable(L);
    int32_t n = 0;
    // Elements after the first "img" are visited whatever their name; the test below skips those
    // lacking a source or a position.
    for (const TiXmlElement* img = GuideChild(pageElement, "img"); img != nullptr; img = img->NextSiblingElement()) {
        const char* src = GuideAttribute(img, "src");
        const char* position = GuideAttribute(img, "position");
        if (src[0] == '\0' || position[0] == '\0')
            continue;
        // Created before the position is parsed, so that the parsed table lands right above it for
        // lua_setfield. On failure PushGuidePosition has pushed nothing, and one pop removes this
        // table.
        lua_newtable(L);
        if (!PushGuidePosition(L, position)) {
            LogLine(TString::Format("[LoadChapterPageIntoTables] The picture \"%s\" is left out: its position \"%s\" "
                                    "is no table of numbers.",
                                    src, position));
            lua_pop(L, 1);
            continue;
        }
        lua_setfield(L, -2, "pos");
        lua_pushstring(L, src);
        lua_setfield(L, -2, "src");
        // n grows only for pictures that are kept, so the array has no holes: if the second of
        // three is left out, the others sit at 1 and 2.
        lua_rawseti(L, -2, ++n);
    }
    SetGuideGlobal(L, imageName, "LoadChapterPageIntoTables");
    return TString(GuideText(GuideChild(chapterElement, "h2")));
}

int32_t RowGetChaptersCount(TGame&)
{
    return GetGuideChaptersCount(kGuideFileName);
}

int32_t RowGetChapterPagesCount(TGame&, int32_t chapter)
{
    return GetGuideChapterPagesCount(kGuideFileName, chapter);
}

TString RowLoadGuideContentsIntoTable(TGame& game, TString tableName)
{
    lua_State* L = GuideLuaState(game);
    // A game without a script answers like a guide that does not load: empty text, nothing
    // defined.
    return L != nullptr ? LoadGuideContents(L, kGuideFileName, tableName) : TString();
}

TString RowLoadChapterPageIntoTables(TGame& game, TString textName, TString imageName, int32_t chapter, int32_t page)
{
    lua_State* L = GuideLuaState(game);
    return L != nullptr ? LoadGuideChapterPage(L, kGuideFileName, textName, imageName, chapter, page) : TString();
}
