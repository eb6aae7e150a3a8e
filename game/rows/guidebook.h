// The guide book: the XML file "guide.xml" (a table of contents, then chapters of pages with
// text lines and pictures) read into Lua tables for the in-game guide. Every call loads and
// parses the file anew; nothing of it ever runs as Lua: texts are set through the Lua API and a
// picture's position is read as a literal table of numbers. Main thread only.
#pragma once

#include <cstdint>

#include "core/foundation/tstring.h"

struct lua_State;
class TGame;

// The guide's file name for the four readers of the game window.
constexpr const char* kGuideFileName = "guide.xml";

// LoadGuideIntoTable(file name, table) -> boolean: sets table.toc {title, chapters} and
// table.chapters (each {title, pages = {images = {{name, position}}, text}}); false when the
// file does not load or lacks "xml", "toc" or "guide" (toc stays set when only "guide" lacks).
int LuaLoadGuideIntoTable(lua_State* L);

// The number of chapter titles in the table of contents; 0 when the file does not load.
int32_t GetGuideChaptersCount(const LF50::TString& file);
// The number of pages of the chapter at that index (negative: 0); 0 when it is missing.
int32_t GetGuideChapterPagesCount(const LF50::TString& file, int32_t chapter);
// Defines the global tableName as the array of chapter titles; the guide's title. The empty
// text and nothing defined when the file does not load.
LF50::TString LoadGuideContents(lua_State* L, const LF50::TString& file, const LF50::TString& tableName);
// Defines the globals textName (the page's text lines) and imageName (its pictures, each
// {src, pos}); the chapter's title. The empty text and nothing defined when the file does not
// load; a missing chapter, page or list leaves its array empty.
LF50::TString LoadGuideChapterPage(lua_State* L, const LF50::TString& file, const LF50::TString& textName,
                                   const LF50::TString& imageName, int32_t chapter, int32_t page);

// The game window's rows of the four readers, on "guide.xml" and the window's script.
int32_t RowGetChaptersCount(TGame& game);
int32_t RowGetChapterPagesCount(TGame& game, int32_t chapter);
LF50::TString RowLoadGuideContentsIntoTable(TGame& game, LF50::TString tableName);
LF50::TString RowLoadChapterPageIntoTables(TGame& game, LF50::TString textName, LF50::TString imageName,
                                           int32_t chapter, int32_t page);
