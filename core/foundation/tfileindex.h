// The file index: one process-wide ordered map from lower-cased logical name to location,
// filled by the start-up scan (loose asset files, pack entries, the user and common folders),
// by registered memory blocks and by the resolution cache. Names are lower-cased so that
// content with capitals in its file names is found on a case-sensitive file system; the
// locations keep the real on-disk paths. Guarded by the index lock (tfilelocks.h).
#pragma once

#include <cstddef>

#include "core/foundation/tstring.h"

namespace LF50 {

// The start-up scan, run once after SetFileFolders: the exclusion list from "final.txt" (or
// "glimmerlog.txt" with the "glimmerlog" setting) in the current folder, the assets folder
// with its packs, then the user and common folders unless the "activex" setting is "1".
void BuildFileIndex();

// Adds one folder tree to the index (packs of the folder first, so loose files replace pack
// entries of the same name). With a prefix ("user:"), names are prefix + path below folder
// ("." counts as no text); without one, the folder's own path below "assets/" leads the names.
// ".svn" and ".cvs" folders and names on the exclusion list are left out, and without a prefix
// so are names that are no asset name (IsAssetName), with a log line.
void ScanFolder(const TString& folder, const TString& prefix);

// Adds name -> the memory block (not copied; it must outlive its use). A size of 0 removes the
// name from the index instead, whatever its location was.
void RegisterMemoryFile(const TString& name, const void* address, size_t size);
// True while a name of the index leads to a memory block at exactly this location (the text
// TMemoryFile::Location writes). Only such blocks are ever read.
bool IsRegisteredMemoryBlock(const TString& location);

// Empties the index. The exclusion list and the pack list stay.
void ClearFileIndex();

// The next index name below folder after name (start with an empty name; call until false).
// Without includeSubfolders, names deeper than one level below folder are skipped. folder is
// a plain text prefix: "a/b" also matches names below "a/bc".
bool FileIndexNext(const TString& folder, TString& name, bool includeSubfolders);

// Index access for the resolver and the pack reader; each takes the index lock.
// True, with the location, when the index holds name.
bool FileIndexLookup(const TString& name, TString& location);
// Adds or replaces name -> location.
void FileIndexStore(const TString& name, const TString& location);
// The byte length of the longest name stored since the index was last emptied (names removed
// since may have been shorter): a longer name is certainly not in the index.
size_t FileIndexLongestName();

} // namespace LF50
