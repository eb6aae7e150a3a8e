// Item texts: how an item name becomes a string-table label, and the text shown for it when the
// tables have none (the label turned into upper-case words).
#pragma once

#include "core/foundation/tstring.h"

// True when the string tables give the label a text without "#".
bool HasStringLabel(const LF50::TString& label);
// The item name lower-cased (ASCII) without trailing "_"; "scope:label" instead when a scope is
// given and the tables have that (asked quietly).
LF50::TString ResolveItemTextLabel(const LF50::TString& itemName, const LF50::TString& scope);
// The label's text, or, when the tables have none (or it holds "#"), the label without its first
// "it_" and trailing "_", "_" as spaces, in ASCII upper case.
LF50::TString BuildItemText(const LF50::TString& label);
LF50::TString GetItemString(const LF50::TString& itemName, const LF50::TString& scope);
// The item's own text when the string tables hold one for its name (asked quietly); empty when
// they do not, so that no made-up name is shown.
LF50::TString FindItemString(const LF50::TString& itemName);
