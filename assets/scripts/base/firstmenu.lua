-- The main menu over the night backdrop: the game's title, the welcome line with the player's
-- name and a column of buttons whose labels the text windows look up in strings.xml. Continue
-- shows only while progress is saved, named after the player; New game asks before it replaces
-- saved progress. Without any player the player choice comes first.
ReadFile("scripts/base/progress.lua")
-- The achievements and the current player's record of them, once per run.
if Achievements == nil then
    InitAchievements("scripts/achievements.lua")
end
if GetNumUsers() == 0 then
    ReadFile("scripts/base/chooseplayer.lua")
    return
end

local kPictures = { "images/menu/button_up", "images/menu/button_down", "images/menu/button_over" }
local kFont = { "fonts/default", 18, { 0.96, 0.92, 0.82, 1 } }
local kOverColour = { 1, 0.86, 0.52, 1 }
local kSpacing = 52
local progress = IsGameProgressSaved(false)

local function NewGame()
    if progress then
        local answer = DisplayDialog { "scripts/base/ask.lua"; question = "newgame_question";
            argument = GetPropertyStr("name") }
        if answer ~= "ask_yes" then
            return
        end
    end
    StartNewGame()
end

-- The buttons top to bottom; Continue only with saved progress.
local entries = {
    { "menu_continue", function() ContinueGame() end, { enabled = progress, TipText = "tip_continue" } },
    { "menu_new_game", NewGame, { TipText = "tip_new_game" } },
    { "menu_options", function() DoModal("scripts/base/options.lua") end, { TipText = "tip_options" } },
    { "menu_achievements", function() DoModal("scripts/base/achievementlist.lua") end,
        { TipText = "tip_achievements" } },
    { "menu_more_games", function() DoModal("scripts/xsell/xsellpage.lua") end, { TipText = "tip_more_games" } },
    { "menu_credits", function() DoModal("scripts/base/credits.lua") end, { TipText = "tip_credits" } },
    { "menu_change_player", function() SwapToModal("scripts/base/chooseplayer.lua") end,
        { name = "changeplayer", TipText = "tip_change_player" } },
    { "menu_quit", function() LeaveGame() end, { TipText = "tip_quit" } },
}

local buttons = {}
local y = 0
for _, entry in ipairs(entries) do
    local label, command, extra = entry[1], entry[2], entry[3]
    local button = {
        name = label; x = 0; y = y; w = 260; h = 44; graphics = kPictures; rolloversound = "sounds/click";
        command = command; ColorOver = kOverColour;
        Text { name = "label"; x = 0; y = 0; w = 260; h = 44; flags = kHAlignCenter + kVAlignCenter; font = kFont;
            label = label },
    }
    for key, value in pairs(extra) do
        button[key] = value
    end
    buttons[#buttons + 1] = Button(button)
    if extra.enabled ~= false then
        y = y + kSpacing
    end
end

MakeDialog {
    MainMenu {
        name = "mainmenu"; x = 0; y = 0; w = 1024; h = 768;
        -- Once the menu is on screen: preparing the chapter beside building it slowed its first frame.
        shown = ReadChapterAhead; readahead = ChapterFiles(); compileahead = ChapterScripts(); glyphsahead = ChapterFonts();
        Bitmap { name = "menu_backdrop"; x = 0; y = 0; image = "images/menu/background" },
        Bitmap { name = "menu_title"; x = 252; y = 28; image = "images/menu/title" },
        Bitmap { name = "menu_ornament"; x = 392; y = 162; image = "images/menu/ornament" },
        Text {
            name = "welcome"; x = 212; y = 194; w = 600; h = 32; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/body", 22, { 1, 0.88, 0.62, 1 } }; label = "#";
        },
        Window {
            name = "firstmenu"; x = 382; y = 244; w = 260; h = 8 * kSpacing;
            unpack(buttons),
        },
        Window {
            name = "Tip"; x = 0; y = 0; w = 280; h = 34;
            Bitmap { name = "tip_back"; x = 0; y = 0; image = "images/menu/tip" },
            Text { name = "label"; x = 0; y = 0; w = 280; h = 34; flags = kHAlignCenter + kVAlignCenter;
                font = { "fonts/default", 14, { 0.20, 0.12, 0.05, 1 } }; label = "#" },
        },
    },
}
SetWindowVisible("Tip", false)
-- The label's slot holds the player's name.
SetLabel("menu_continue", GetString("menu_continue", GetPropertyStr("name")))
