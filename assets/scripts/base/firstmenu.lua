-- The main menu: the welcome line with the player's name and a column of buttons whose labels the
-- text windows look up in strings.xml. Continue shows only while progress is saved. Without any
-- player the player choice comes first.
ReadFile("scripts/base/progress.lua")
if GetNumUsers() == 0 then
    ReadFile("scripts/base/chooseplayer.lua")
    return
end

local kPictures = { "images/options/button_up", "images/options/button_down", "images/options/button_over" }

local function Entry(label, y, command, extra)
    local button = {
        name = label; x = 0; y = y; w = 120; h = 36; graphics = kPictures; rolloversound = "sounds/click";
        command = command;
        Text {
            name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 16, { 1, 1, 1, 1 } }; label = label;
        },
    }
    for key, value in pairs(extra or {}) do
        button[key] = value
    end
    return Button(button)
end

MakeDialog {
    MainMenu {
        name = "mainmenu"; x = 0; y = 0; w = 1024; h = 768;
        Text {
            name = "welcome"; x = 40; y = 120; w = 400; h = 30;
            font = { "fonts/default", 16, { 1, 0.9, 0.6, 1 } }; label = "#";
        },
        Window {
            name = "firstmenu"; x = 40; y = 170; w = 120; h = 356;
            Entry("menu_new_game", 0, function() StartNewGame() end),
            Entry("menu_continue", 50, function() ContinueGame() end, { enabled = IsGameProgressSaved(false) }),
            Entry("menu_options", 100, function() DoModal("scripts/base/options.lua") end,
                { TipText = "tip_options" }),
            Entry("menu_quit", 150, function() LeaveGame() end),
            Entry("menu_more_games", 200, function() DoModal("scripts/xsell/xsellpage.lua") end),
            Entry("menu_credits", 250, function() DoModal("scripts/base/credits.lua") end),
            Entry("menu_change_player", 300, function() SwapToModal("scripts/base/chooseplayer.lua") end,
                { name = "changeplayer" }),
        },
    },
}
DebugOut("First menu: " .. GetString("menu_new_game") .. " / " .. GetString("menu_continue", "Wisp") .. " / " ..
    GetString("menu_options") .. " / " .. GetString("menu_quit"))
