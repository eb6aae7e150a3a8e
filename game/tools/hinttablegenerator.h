// The hint table and the disabled-use table of a level: Lua tables the game loads at run time,
// built from the level scripts (read as text), the level's use table and the scene hierarchy
// tables.
#pragma once

#include <map>
#include <set>
#include <string>

#include "game/tools/generatorsettings.h"

// Scene name to a set of item names, byte order.
using TSceneItemSets = std::map<std::string, std::set<std::string>>;

class THintTableGenerator {
public:
    // Writes ItemsForHint (per scene of the scene group, its available items that are not
    // triggers, with those of its enlarges) to outputPath. Nothing is written when the level
    // cannot be read.
    static void GenerateHintTable(const TGeneratorSettings& settings, const std::string& outputPath);
    // Writes DisabledUsesTable: the uses of the level's UseTable ("scene:item") whose item is
    // disabled, unavailable or not a trigger, or a trigger that the scene hierarchy tables
    // already lead through. Reads both editions' scenes; settings.mCe is not used.
    static void GenerateDisabledUsesTable(const TGeneratorSettings& settings, const std::string& outputPath);
    // Adds to the strings workbook at path a row ("ISpy<scene>:<item>", display name) for every
    // available item that is not a trigger of the level's hidden-object scenes and has no row yet.
    // Existing bytes are kept. True when the workbook was written.
    static bool GenerateISpyStrings(const TGeneratorSettings& settings, const std::string& path);
};

// Runs a generated scene hierarchy script in a script host of its own and adds the item names of
// its ScenesHierarchy table to sets. False, with a log line, when the script does not run or
// makes no such table.
bool GetScenesHierarchy(const std::string& scriptPath, TSceneItemSets& sets);
