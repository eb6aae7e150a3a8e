// The sample content's options dialog: an "Options" button on the first menu opens a dialog with
// a toggle, a radio group, a volume slider, a player-name entry and a masked close button, built
// behind a loading screen whose spinner loops its "main" timeline.
#pragma once

namespace LF50 {
class TWindow;
} // namespace LF50

// Adds the "Options" button to the menu screen.
void AddSampleOptionsButton(LF50::TWindow& screen);
