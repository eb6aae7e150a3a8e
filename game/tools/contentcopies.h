// The file-copying content commands: CreateImages gathers one picture per findable hidden-object
// item into a folder per scene under "ispy_items", and CreateTexts copies each level folder's
// strings workbook to "assets/texts" with a one-line loader beside it. Paths are relative to the
// working folder; the part below it is lower-cased.
#pragma once

#include <string>

// Copies the pictures of one hidden-object item script's findable items (other paths skipped).
void CollectItemImages(const std::string& scriptPath);
// Copies one level folder's "strings.xml" to "assets/texts/<level name>.xml" unless that exists,
// then writes the folder's "_info.txt" loading it. number < 0 names the level by its folder.
void CreateSceneStrings(const std::string& folder, int number);
// CreateSceneStrings for the fixed list of level folders, in order.
void WalkLevelFolders();

// The bodies of the Lua commands, each checking developer mode first.
void RunCreateImages();
void RunCreateTexts();
