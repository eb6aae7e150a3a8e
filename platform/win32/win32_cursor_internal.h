// The cursor state as the window calls apply it. Internal to platform/win32.
#pragma once

namespace Win32Internal {

// Shows the cursor counter and shape on the desktop (once the display has started).
void ApplyCursorState();

} // namespace Win32Internal
