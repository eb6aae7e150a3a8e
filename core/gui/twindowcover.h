// Covered windows: in a draw pass (TWindow::DrawTree), the windows wholly under an opaque cover
// drawn later in the same pass are left out of the frame; their animations and scripts go on, and
// the cover's ancestors still draw (IsDrawCovered tells them). The layer that knows the windows'
// pictures says which windows are covers, through a hook. Main thread only.
#pragma once

namespace LF50 {

class TWindow;

// Answers true only when the window's Draw, as things stand, paints every pixel of its screen
// rectangle with opaque colour whatever lies under it (one opaque picture at full alpha,
// untransformed). Null (the default): no window is a cover.
using TOpaqueCoverTest = bool (*)(TWindow& window);
void SetOpaqueCoverTest(TOpaqueCoverTest test);

// Whether covered windows are left out (on by default); off draws every window, for comparing
// the two frames.
void SetCoveredWindowsSkipped(bool on);

// Inside the window's Draw: a window drawn later in this pass covers the whole screen, so what
// the window paints now will not be seen (what it keeps up to date must still be done). False
// outside its Draw.
bool IsDrawCovered(TWindow& window);

} // namespace LF50
