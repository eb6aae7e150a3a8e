// The hint search's reading of an item's click texts: the close-up that a "Show_Enlarge" call
// in the text opens. The text is only read, never run.
#pragma once

#include <string_view>

// The name between the first two quotes (either kind) after the first "(" after the first
// "Show_Enlarge"; false when any of them is missing.
bool FindEnlargeName(std::string_view text, std::string_view& name);
