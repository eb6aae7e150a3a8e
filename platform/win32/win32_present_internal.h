// The presentation resources of a window, released with it. Internal to platform/win32.
#pragma once

namespace Win32Internal {

struct TWindowRecord;

// Releases the SDL renderer and texture that presented frames into the window.
void ReleasePresentation(TWindowRecord& window);

} // namespace Win32Internal
