// Asset names: a file name, optionally "<" object ">" (an object inside a container file) and
// "?" followed by flags separated by "," (options that the asset kinds define). These functions
// take names apart and put flag lists together.
#pragma once

#include <set>

#include "core/foundation/tstring.h"

namespace LF50 {

// The part before the first "?" (all of the name when it has none).
TString AssetNameStripFlags(const TString& name);
// The flags: the text after the first "?" split at every "," and "?". An empty piece between
// two separators is a flag too; an empty piece at the very end is not. No "?": no flags.
std::set<TString> AssetNameFlags(const TString& name);
// "?" followed by the flags joined with "," in sorted order; the empty text for no flags.
TString AssetNameJoinFlags(const std::set<TString>& flags);
// The stripped name with the union of its flags and those of the flags text ("c,a").
TString AssetNameAddFlags(const TString& name, const TString& flags);
// The stripped name with its flags less those of the flags text.
TString AssetNameRemoveFlags(const TString& name, const TString& flags);

} // namespace LF50
