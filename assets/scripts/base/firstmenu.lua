-- The first menu, described in Lua: a column of buttons whose labels the text windows look up
-- in strings.xml.
local kPictures = { "images/options/button_up", "images/options/button_down", "images/options/button_over" }

local function Entry(label, y, command)
    return Button {
        name = label; x = 0; y = y; w = 120; h = 36; graphics = kPictures; rolloversound = "sounds/click";
        command = command;
        Text {
            name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 16, { 1, 1, 1, 1 } }; label = label;
        },
    }
end

MakeDialog {
    Window {
        name = "firstmenu"; x = 40; y = 170; w = 120; h = 306;
        Entry("menu_new_game", 0, function() SwapToModal("scripts/levels/lanternnight/level.lua") end),
        Entry("menu_continue", 50),
        Entry("menu_options", 100),
        Entry("menu_quit", 150),
        Entry("menu_more_games", 200, function() DoModal("scripts/xsell/xsellpage.lua") end),
        Entry("menu_credits", 250, function() DoModal("scripts/base/credits.lua") end),
    },
}
DebugOut("First menu: " .. GetString("menu_new_game") .. " / " .. GetString("menu_continue", "Wisp") .. " / " ..
    GetString("menu_options") .. " / " .. GetString("menu_quit"))
