-- The pause dialog (Escape during a movie): its modal holds the windows below, so the movie and
-- its sound wait until "Continue" closes it.
local kPictures = { "images/options/button_up", "images/options/button_down", "images/options/button_over" }

MakeDialog {
    Window {
        name = "pause"; x = 452; y = 366; w = 120; h = 36;
        Button {
            name = "pause_continue"; x = 0; y = 0; w = 120; h = 36; graphics = kPictures; close = true;
            Text {
                name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
                font = { "fonts/default", 16, { 1, 1, 1, 1 } }; label = "menu_continue";
            },
        },
    },
}
