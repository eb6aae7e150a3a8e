// The level script reader of the content generators: which scenes a level has, the items of
// each with their state expressions and the enlarge windows each opens, read from the level's Lua
// scripts as text (comment-stripped pattern scans; the scripts are never run).
//
// The level folder F holds "start.lua" (the edition switch naming the executed folders) and
// "items.lua" (the scene group); each executed folder holds "items.lua" and "triggers.lua".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/tools/generatorsettings.h"

struct SceneInfo {
    // A scene of the level's scene group.
    static constexpr int kGameScene = 0;
    // A folder of the edition whose name holds "ispy" in any case: a hidden-object scene.
    static constexpr int kISpyScene = 1;
    // Any other executed folder: an enlarge or other window.
    static constexpr int kFolderScene = 2;

    int mKind = kGameScene;
    // The enlarge windows the folder's scripts create, in the order met, duplicates kept (a
    // folder executed more than once is read once).
    std::vector<std::string> mEnlarges;
    // Item name to its raw state expression (empty without a state).
    std::map<std::string, std::string> mItems;
};

// Scene name to its record, in byte order of the names.
using TScenesMap = std::map<std::string, SceneInfo>;

// The text of a level file by its name; empty when it cannot be read.
using TLevelFileReader = std::function<std::string(const std::string& name)>;
// The text of a generator's input by its path below the working folder: the file there on disk
// (so a table a generator has just written reads back, whatever the case of its name), else
// through the engine's file layer (packs, the file index). False when neither has it.
bool ReadGeneratorInput(const std::string& name, std::string& text);
// ReadGeneratorInput, empty when the file cannot be read.
std::string ReadLevelFile(const std::string& name);

// Adds the level of settings (folder and edition) to scenes, which it never empties. False, with
// a log line, when "start.lua" has no switch for the edition or "items.lua" no scene group. A
// folder name that is not a plain name below the level folder is skipped with a log line.
bool GetScenesMap(const TGeneratorSettings& settings, TScenesMap& scenes,
                  const TLevelFileReader& reader = &ReadLevelFile);

// The text without its block comments, then without its line comments (each with its line end).
std::string StripLuaComments(std::string text);

// The characters the reader has scanned since the program started, its searches and comment
// stripping together: its work, whatever the machine's speed. Each search looks on from where the
// last one of the same string left off, so the work grows with the size of the level's text, not
// with how many windows or folders it names. Every 64 KiB of work it asks whether the program is
// closing (IsGeneratorStopped); once it is, the read ends and GetScenesMap answers false.
uint64_t LevelReaderWork();
