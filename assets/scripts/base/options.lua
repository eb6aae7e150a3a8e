-- The options dialog on its night panel: four toggles, each a check box with its label beside it
-- and stored at once, the effect and music sliders (the sound check plays when the effect slider
-- is let go), Done (Enter), which keeps the levels, and Cancel (Escape), which puts the sound back
-- as the dialog found it (the levels and the mute switch). Where the desktop is the game's size
-- the full screen box is locked, its tip saying why.
local kPictures = { "images/options/button_up", "images/options/button_down", "images/options/button_over" }
local kChecks = { "images/options/check_off", "images/options/check_on", "images/options/check_off_over",
    "images/options/check_on_over" }
local kFont = { "fonts/default", 18, { 0.92, 0.90, 0.82, 1 } }
local kButtonFont = { "fonts/default", 16, { 1, 1, 1, 1 } }
local kLeft = 70

local function Toggle(name, label, y, command)
    return Button {
        name = name; x = kLeft; y = y; w = 300; h = 28; type = kToggle; graphics = kChecks; command = command;
        Text { name = "label"; x = 24; y = 0; w = 276; h = 28; flags = kHAlignLeft + kVAlignCenter; font = kFont;
            label = label },
    }
end

local function Level(name, label, y)
    return Window {
        name = name .. "_row"; x = kLeft; y = y; w = 300; h = 28;
        Text { name = name .. "_label"; x = 0; y = 0; w = 90; h = 28; flags = kHAlignLeft + kVAlignCenter;
            font = kFont; label = label },
        Slider { name = name; x = 96; y = 0; w = 204; h = 28; railtop = "images/options/rail_top";
            railmid = "images/options/rail_mid"; railbot = "images/options/rail_bot";
            sliderimage = "images/options/thumb"; sliderrollimage = "images/options/thumb_over" },
    }
end

local function Answer(name, label, x, extra)
    local button = {
        name = name; x = x; y = 424; w = 120; h = 36; graphics = kPictures; rolloversound = "sounds/click";
        Text { name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
            font = kButtonFont; label = label },
    }
    for key, value in pairs(extra) do
        button[key] = value
    end
    return Button(button)
end

MakeDialog {
    OptionsWindow {
        name = "options"; x = 292; y = 134; w = 440; h = 500; soundcheck = "sounds/click";
        Bitmap { name = "options_panel"; x = 0; y = 0; image = "images/options/panel" },
        Text { name = "options_title"; x = 0; y = 20; w = 440; h = 34; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 24, { 1, 0.80, 0.42, 1 } }; label = "options_title" },
        Toggle("mutebox", "options_mute", 96, function() ToggleSoundMute() end),
        Toggle("customcursor", "options_cursor", 140, function() ToggleCustomCursor() end),
        Toggle("fullscreen", "options_fullscreen", 184, function() ToggleFullScreen() end),
        -- Shown only in full screen; last, so that a window leaves no gap between the others.
        Toggle("letterbox", "options_letterbox", 228, function() ToggleLetterbox() end),
        Level("sfxlevelslider", "options_effects", 296),
        Level("musiclevelslider", "options_music", 344),
        Answer("options_ok", "options_ok", 80, {
            default = true;
            command = function()
                SaveVolumes()
                CloseWindow()
            end }),
        Answer("options_cancel", "options_cancel", 240, {
            cancel = true;
            command = function()
                RevertOptions()
                CloseWindow()
            end }),
        Window {
            name = "Tip"; x = 0; y = 0; w = 280; h = 34;
            Bitmap { name = "tip_back"; x = 0; y = 0; image = "images/menu/tip" },
            Text { name = "label"; x = 0; y = 0; w = 280; h = 34; flags = kHAlignCenter + kVAlignCenter;
                font = { "fonts/default", 14, { 0.20, 0.12, 0.05, 1 } }; label = "#" },
        },
    },
}
SetWindowVisible("Tip", false)
