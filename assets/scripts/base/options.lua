-- The options dialog: four toggles stored at once, the effect and music sliders (the sound check
-- plays when the effect slider is let go) and Done, which keeps the levels.
local kPictures = { "images/options/button_up", "images/options/button_down", "images/options/button_over",
    "images/options/button_down" }
local kFont = { "fonts/default", 16, { 1, 1, 1, 1 } }

local function Toggle(name, label, y, command)
    return Button {
        name = name; x = 20; y = y; w = 200; h = 36; type = kToggle; graphics = kPictures; command = command;
        Text { name = "label"; x = 0; y = 0; w = 200; h = 36; flags = kHAlignCenter + kVAlignCenter; font = kFont;
            label = label },
    }
end

MakeDialog {
    OptionsWindow {
        name = "options"; x = 312; y = 160; w = 400; h = 440; soundcheck = "sounds/click";
        Text { name = "options_title"; x = 0; y = 0; w = 400; h = 30; flags = kHAlignCenter; font = kFont;
            label = "options_title" },
        Toggle("fullscreen", "options_fullscreen", 40, function() ToggleFullScreen() end),
        Toggle("letterbox", "options_letterbox", 90, function() ToggleLetterbox() end),
        Toggle("mutebox", "options_mute", 140, function() ToggleSoundMute() end),
        Toggle("customcursor", "options_cursor", 190, function() ToggleCustomCursor() end),
        Slider { name = "sfxlevelslider"; x = 20; y = 250; w = 300; h = 24 },
        Slider { name = "musiclevelslider"; x = 20; y = 300; w = 300; h = 24 },
        Button {
            name = "options_ok"; x = 140; y = 370; w = 120; h = 36; graphics = kPictures;
            command = function()
                SaveVolumes()
                CloseWindow()
            end;
            Text { name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
                font = kFont; label = "options_ok" },
        },
    },
}
