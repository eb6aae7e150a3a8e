-- The pause dialog: Escape or the HUD's menu button in play, Escape during a movie. Its modal
-- holds the windows below (a movie and its sound wait), and its GamePause window holds the game:
-- the game clock, the animations and the sounds stand still until the dialog closes. Resume,
-- Enter and Escape close it. In play it also opens the options, goes back to the menu with the
-- progress saved, and leaves the game; during the opening movie there is no game to save.
local kModalName = "scripts/base/modal/pause.lua" -- DoModal names the modal after its file
local kInPlay = IsWindowEnabled("GameField")
local kPictures = { "images/pause/button_up", "images/pause/button_down", "images/pause/button_over" }
local kButtonFont = { "fonts/default", 18, { 1, 0.93, 0.80, 1 } }

-- The dialog closes first, so the game it held goes on, and is saved, as the player left it.
local function SaveAndReturnToMenu()
    PopModal(kModalName)
    ReturnToMenu()
end

-- The options take the panel's place over the veil, one dialog at a time.
local function OpenOptions()
    SetWindowVisible("pause", false)
    DoModal("scripts/base/options.lua")
    SetWindowVisible("pause", true)
end

local entries = {
    { name = "pause_resume", close = true, cancel = true, default = true },
    { name = "pause_options", command = OpenOptions },
}
if kInPlay then
    entries[#entries + 1] = { name = "pause_save_menu", command = SaveAndReturnToMenu }
end
entries[#entries + 1] = { name = "pause_leave", command = function() LeaveGame() end }

-- The buttons spread over the panel below its title, whatever their number.
local kPanelW, kPanelH = 380, 360
local kFirstY, kLastY = 114, 282
local buttons = {}
for index, entry in ipairs(entries) do
    local y = #entries > 1 and kFirstY + (kLastY - kFirstY) * (index - 1) / (#entries - 1) or kFirstY
    local button = {
        name = entry.name; x = 60; y = math.floor(y); w = 260; h = 44; graphics = kPictures;
        rolloversound = "sounds/click";
        Text {
            name = "label"; x = 0; y = 0; w = 260; h = 44; flags = kHAlignCenter + kVAlignCenter;
            font = kButtonFont; label = entry.name;
        },
    }
    for key, value in pairs(entry) do
        if key ~= "name" then
            button[key] = value
        end
    end
    buttons[#buttons + 1] = Button(button)
end

MakeDialog {
    GamePause { name = "pause_hold" },
    -- The veil over the game, darker towards the edges.
    Bitmap { name = "pause_shade"; x = 0; y = 0; image = "images/pause/shade"; scale = 16 },
    Window {
        name = "pause"; x = (1024 - kPanelW) / 2; y = (768 - kPanelH) / 2; w = kPanelW; h = kPanelH;
        Bitmap { name = "pause_panel"; x = 0; y = 0; image = "images/pause/panel" },
        Text {
            name = "pause_title"; x = 0; y = 56; w = kPanelW; h = 36; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 28, { 1, 0.88, 0.62, 1 } }; label = "pause_title";
        },
        unpack(buttons),
    },
}
