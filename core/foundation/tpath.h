// Logical file names: turns a name ("user:prefsdb2.dat", "::assets/settings.xml", a plain asset
// name) into a location, holds the five root folders, and answers the access tests.
//
// A location is a disk path (relative paths start at the current folder, which is the program
// folder), "@" + a pack entry, or "&" + a memory block; the empty text means "not found".
// Every function here may be called from any thread; resolutions are serialised by the index
// lock (tfilelocks.h).
#pragma once

#include <cstdint>

#include "core/foundation/tstring.h"

namespace LF50 {

// True when name starts with the prefix of a root folder ("user:", "common:", "desktop:",
// "documents:", "temp:"; "documents:" only where the flavour has that root).
bool HasRootPrefix(const TString& name);
// True when a lower-cased name that content gives itself (a pack entry, a file below the assets
// folder) can only be read as an asset name: it has no root prefix, does not start "buffer:" and
// holds no "::". Anything else would hide the player's files or redirect a "::" path.
bool IsAssetName(const TString& name);

// The form every logical name is looked up in: ASCII letters lower-cased and "\" turned into
// "/", so both separators are accepted and files the engine creates get lower-case names.
TString NormalizeLogicalName(const TString& name);

// The location of a logical name, empty when it cannot be found. With mustExist the file must
// exist: "::" paths must be readable (in lower case, else as written; in the flavours whose
// program names must be readable, whatever mustExist says), root-folder files
// readable and writable (and, when the answer comes from the index, still readable), and names
// on the exclusion list are missing unless the index already holds them. A root-folder name
// whose ".." would climb above its root is refused with a log line. Plain names resolve
// through the index (packs, memory files, scanned files) or to "assets/" + name when that is
// readable on disk, whatever mustExist says; a ".." in a plain name may leave the asset tree
// (the default script path "../?.lua" relies on it). Leading "assets/" prefixes are dropped.
// Root-folder and plain-name results are cached in the file index.
TString ResolvePath(const TString& name, bool mustExist);
// True when ResolvePath with mustExist finds the name.
bool FileExists(const TString& name);
bool FileExistsText(const char* name);

// The five root folders (UTF-8 native paths; the temp folder keeps its trailing separator).
struct TFileFolders {
    TString mUser;       // "user:": per-user application data of the publisher and game
    TString mCommon;     // "common:": shared application data of the publisher and game
    TString mDesktop;    // "desktop:"
    TString mTemp;       // "temp:"
    TString mDocuments;  // "documents:": the game's folder in the user's documents
};
// Replaces all five at once; an empty folder leaves its prefix unresolvable.
void SetFileFolders(const TString& user, const TString& common, const TString& desktop, const TString& temp,
                    const TString& documents);
// A copy of the five root folders.
TFileFolders GetFileFolders();

// The platform variant of a location: the location itself when it is readable, else empty.
// Once the platform state exists only asset-tree locations ("assets/...") have variants and
// every other location answers empty.
TString ResolvePlatformVariant(const TString& location);
// Set by the platform state while it exists (false before it is made and after it is gone).
void SetPlatformStateExists(bool exists);

// The system grants read access to path.
bool PathReadable(const TString& path);
// The system grants the access mode to path: 4 read, 6 read and write (0 existence, 2 write).
bool CanAccessPath(const TString& path, int32_t mode);
// The process's current folder; empty when the system cannot tell it.
TString GetCurrentFolder();
// Makes the program's folder the current folder, so "::" names and "assets/" resolve.
void SetCurrentFolderToProgram();

// Platform hooks kept with the file layer: this platform has no computer id (the empty text),
// and text needs no pixel snapping (the value unchanged).
TString GetComputerId();
float SnapToPixel(float value);

} // namespace LF50
