// The hidden-object strings workbook update: which rows a level wants, the display name made from
// an item name, and the splice of the missing rows into a workbook's text.
#pragma once

#include <string>

#include "game/tools/hinttablegenerator.h"
#include "game/tools/levelscripts.h"

// Group ("ISpy" + the scene without its first "_ispy", any case) to the available non-trigger
// items of each hidden-object scene.
TSceneItemSets ISpyWantedRows(const TScenesMap& scenes);

// "it_" off, everything up to the first "ispy" (any case) off, words capitalised with "_" as a
// blank, trimmed: it_forest_ispy_old_lamp gives "Old Lamp".
std::string ISpyDisplayName(const std::string& item);

// The workbook text with a row for every wanted "group:item" key that no row's first cell holds,
// spliced in before the first sheet's table closes, and the table's ss:ExpandedRowCount raised
// by the rows added (set when absent). Every other byte is kept. False when the text is not a
// workbook with a Worksheet and a Table.
bool AddMissingISpyRows(const std::string& workbook, const TSceneItemSets& wanted, std::string& result);

// Text made safe for XML character data and attribute values.
std::string EscapeXmlText(const std::string& text);
