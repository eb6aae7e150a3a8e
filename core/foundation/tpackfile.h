// Pack files (".cvp"): many asset files bundled in one, read through TFlatFile streams.
//
// Format, little-endian, no gaps: "CVPK"; int32 entry count; per entry a uint8 name length L,
// L bytes of name (a NUL ends it early; "/" between folders), int32 offset of the data from
// the start of the file, int32 size of the data.
#pragma once

#include <cstdint>

#include "core/foundation/tstring.h"

namespace LF50 {

// Reads every pack whose file name in folder contains ".cvp", in ascending byte order of the
// names, each opened from the top of the assets folder ("::assets/" + name). Later entries
// replace earlier ones in the file index.
void LoadPackFolder(const TString& folder);

// Reads one pack's entries into the file index (lower-cased names) and gives the pack the next
// number. The pack path is a logical name that must resolve to a file on disk. A pack that
// cannot be found is skipped; one that is not on disk, or has a bad magic, a truncated header,
// or a count, entry, offset or size that runs past the end of the file is refused with a log
// line and adds nothing. An entry named like a root-folder file ("user:..."), like "buffer:..."
// or holding "::" is skipped with a log line: entries name files below the assets folder, and
// such a name would hide the player's files or the pack's own file. True when the pack was
// accepted.
bool LoadPackIndex(const TString& packPath);

// The disk path of pack number; false when no such pack was accepted.
bool GetPackPath(int32_t number, TString& path);

} // namespace LF50
