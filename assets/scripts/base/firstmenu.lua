-- The first menu, described in Lua: a column of entries whose texts come from strings.xml.
-- Entries are buttons once the button type is registered, plain windows until then.
local function Entry(label, y, command)
    local make = Button or Window
    return make { name = label; x = kCenter; y = y; w = 260; h = 36; label = GetString(label, "Wisp"); command = command }
end

MakeDialog {
    Window {
        name = "firstmenu"; x = 40; y = 170; w = 300; h = 310;
        Entry("menu_new_game", 20),
        Entry("menu_continue", 70),
        Entry("menu_options", 120),
        Entry("menu_quit", 170),
        Entry("menu_more_games", 220, function() DoModal("scripts/xsell/xsellpage.lua") end),
    },
}
DebugOut("First menu: " .. GetString("menu_new_game") .. " / " .. GetString("menu_continue", "Wisp") .. " / " ..
    GetString("menu_options") .. " / " .. GetString("menu_quit"))
