// The I/O callbacks that let the Ogg Vorbis decoder read an engine file or a block of memory.
#pragma once

#include <memory>

#include <vorbis/vorbisfile.h>

#include "core/foundation/tfile.h"

namespace LF50 {

// The decoder's source when streaming: the open file, deleted by the close callback.
struct TOggFileSource {
    std::unique_ptr<TFile> file;
};

// The decoder's source when the compressed bytes are held in memory.
struct TOggMemorySource {
    std::unique_ptr<uint8_t[]> bytes;
    int64_t length = 0;
    int64_t position = 0;
};

ov_callbacks OggFileCallbacks();
ov_callbacks OggMemoryCallbacks();

} // namespace LF50
