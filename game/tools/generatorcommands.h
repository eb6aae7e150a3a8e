// The content generators' Lua commands: GenerateScenesTable, GenerateHintTable,
// GenerateDisabledUsesTable, CreateLists, GenerateISpyStrings, CreateStrings, UpdateStrings,
// CreateImages and CreateTexts. The game's global rows push them through the tool hook this floor
// installs as the program starts; each runs only in developer mode.
#pragma once

#include <string>

struct lua_State;

// Pushes the command of that name; false for a name that is not one of these.
bool PushGeneratorCommand(lua_State* L, const char* name);

// The commands' work, for the rows and tests; each checks developer mode first.
void RunGenerateScenesTable();
void RunGenerateHintTable(bool ce);
// An empty path selects "assets/scripts/levels/level1/disabled_uses_table.lua".
void RunGenerateDisabledUsesTable(const std::string& path);
void RunCreateLists();
// An empty path selects "assets/items_ispy.xml".
void RunGenerateISpyStrings(bool ce, const std::string& path);

// Installs the pusher through which the console finds the generator commands. Called once at
// start-up.
void InstallGeneratorCommands();
