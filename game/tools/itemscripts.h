// The hidden-object item scripts ("items_ispy_<scene>.lua") read as text by the string workbook
// and item picture commands: which file is one, its scene, and its findable GameItem blocks.
#pragma once

#include <functional>
#include <string>

// True when the file's base name holds "items_ispy" and its extension ".lua".
bool IsItemScriptPath(const std::string& path);

// The text after "AddISpyItems_" up to the first tab, blank or "(" (or the end); empty when the
// prefix is missing or at most one character follows it.
std::string ItemScriptScene(const std::string& text);

// A GameItem block that is available, no trigger unless it has a countable name, and has an image.
struct TScriptItem {
    std::string mName;
    // The text between the first two double quotes after the first "image".
    std::string mImage;
};

// Calls found for each such block in order; a true answer skips one more character after the
// block before the next search.
void ForEachScriptItem(const std::string& text, const std::function<bool(const TScriptItem& item)>& found);

// Reads a file of the working folder whole; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
