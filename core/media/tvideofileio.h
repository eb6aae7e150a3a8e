// The I/O context through which the movie demuxer reads an engine file, so that movies inside
// pack files play.
#pragma once

extern "C" {
#include <libavformat/avio.h>
}

#include "core/foundation/tfile.h"

namespace LF50 {

// The size of the demuxer's read buffer.
constexpr int kVideoIoBufferSize = 131072;

// A read-only I/O context over the open file (not owned; it must outlive the context), or
// null when memory runs out. Free it with FreeVideoFileIo.
AVIOContext* CreateVideoFileIo(TFile* file);
// Frees the context and the buffer it holds; null is fine. Clears the pointer.
void FreeVideoFileIo(AVIOContext*& io);

} // namespace LF50
