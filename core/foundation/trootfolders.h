// The five root folders of the user's machine for the publisher and game, as the platform
// state finds them at start-up and hands them to the file layer (SetFileFolders).
#pragma once

#include "core/foundation/tstring.h"
#include "core/foundation/tpath.h"

namespace LF50 {

// The folders for a publisher and game name:
//   user      = per-user data folder + "/" + publisher + "/" + gameName, created with its parents
//   common    = shared data folder + "/" + publisher + "/" + gameName, created likewise
//   desktop   = the user's desktop folder (created when missing)
//   documents = the user's documents folder (created when missing) + "/" + gameName; the game's
//               folder itself is made by the first write into it; empty in a flavour
//               without a documents root
//   temp      = the temporary folder, with its trailing "/"
// A folder the system cannot tell stays empty. An empty gameName gives user and common
// folders that end in a separator.
TFileFolders ComputeRootFolders(const TString& publisher, const TString& gameName);

// ComputeRootFolders with the settings "publisher" (an empty value gives the build's default
// publisher) and "gamename". A value holding "/", "\" or "..", or the name ".", is not a folder
// name: it is logged and counts as empty.
TFileFolders FindRootFolders();

} // namespace LF50
