// The built-in cursor image, registered as the memory file "__systemcursor__.png" unless a
// real file of that name exists.
#pragma once

namespace LF50 {

// The image: an arrow pointer with its tip at pixel (1, 1), black outline, light grey shaded
// fill, transparent elsewhere (32 x 32, 8-bit palette, interlaced PNG).
extern const unsigned char kSystemCursorPng[];
extern const unsigned int kSystemCursorPngSize;

// Called by the file index builder before the asset folder is scanned.
void RegisterSystemCursor();

} // namespace LF50
