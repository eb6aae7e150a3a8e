-- The player choice: a button for each of the first ten players (a click plays as that player)
-- with a button beside it that deletes the player after asking, and the name box of a new player
-- with its OK button. The name box has the keys as the dialog opens; Enter is OK. Back (and
-- Escape) returns to the menu while a player exists.
local kRow = { "images/menu/row_up", "images/menu/row_down", "images/menu/row_over" }
local kDelete = { "images/menu/delete_up", "images/menu/delete_down", "images/menu/delete_over" }
local kSmall = { "images/menu/small_up", "images/menu/small_down", "images/menu/small_over" }
local kFont = { "fonts/default", 18, { 0.96, 0.92, 0.82, 1 } }
local kTitleFont = { "fonts/title", 24, { 1, 0.82, 0.45, 1 } }
local kPanelX, kPanelY, kPanelW = 292, 99, 440

function UpdatePlayerChoices(count, current, names)
    for i = 0, 9 do
        local name = names[i + 1]
        SetWindowVisible("button" .. i, name ~= nil)
        SetWindowVisible("delete" .. i, name ~= nil)
        if name then
            -- The name as typed: a label set from a script is shown as it is.
            SetLabel("button" .. i, name)
        end
    end
    -- Back only while there is a player to go back with; OK then stands alone in the middle.
    SetWindowVisible("choose_back", count > 0)
    SetWindowVisible("choose_empty", count == 0)
    SetPosition("newplayer_ok", count > 0 and 90 or 160, 500)
end

local function ToMenu()
    SwapToModal("scripts/base/firstmenu.lua")
end

local function CreatePlayer()
    local name = GetLabel("newname")
    if name == "" then
        return
    end
    if IsNameInUse(name) then
        SetWindowVisible("choose_taken", true)
        return
    end
    CreateNewUser(name)
    ToMenu()
end

local function DeletePlayer(i)
    local answer = DisplayDialog { "scripts/base/ask.lua"; question = "delete_question";
        argument = GetLabel("button" .. i) }
    if answer == "ask_yes" then
        DeleteUser(i)
        SetPlayerChoices()
    end
end

local function PlayerRow(i)
    return Window {
        name = "row" .. i; x = 0; y = i * 36; w = 320; h = 34;
        Button {
            name = "button" .. i; x = 0; y = 0; w = 270; h = 34; graphics = kRow; rolloversound = "sounds/click";
            command = function()
                SetCurrentUser(i)
                ToMenu()
            end;
            Text { name = "label"; x = 0; y = 0; w = 270; h = 34; flags = kHAlignCenter + kVAlignCenter; font = kFont;
                label = "#" },
        },
        Button {
            name = "delete" .. i; x = 282; y = 0; w = 34; h = 34; graphics = kDelete; TipText = "tip_delete_player";
            command = function() DeletePlayer(i) end;
        },
    }
end

local rows = {}
for i = 0, 9 do
    rows[#rows + 1] = PlayerRow(i)
end

MakeDialog {
    -- The menu's backdrop fills the screen: the dialog, and a question above it, span it all.
    Bitmap { name = "choose_backdrop"; x = 0; y = 0; image = "images/menu/background" },
    Window {
        name = "chooseplayer_back"; x = kPanelX; y = kPanelY; w = kPanelW; h = 570;
        Bitmap { name = "choose_panel"; x = 0; y = 0; image = "images/menu/panel_tall" },
        Text { name = "choose_title"; x = 0; y = 18; w = kPanelW; h = 34; flags = kHAlignCenter + kVAlignCenter;
            font = kTitleFont; label = "choose_title" },
        Text { name = "choose_empty"; x = 40; y = 200; w = kPanelW - 80; h = 80; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/body", 20, { 0.80, 0.80, 0.90, 1 } }; label = "choose_empty" },
        ChoosePlayerWindow {
            name = "chooseplayer"; x = 60; y = 64; w = 320; h = 360;
            unpack(rows),
        },
        Text { name = "choose_new_caption"; x = 0; y = 416; w = kPanelW; h = 26; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 16, { 1, 0.82, 0.45, 1 } }; label = "choose_new_player" },
        Bitmap { name = "newname_field"; x = 80; y = 444; image = "images/menu/field" },
        TextEdit {
            name = "newname"; x = 92; y = 444; w = 256; h = 40; flags = kHAlignCenter + kVAlignCenter; font = kFont;
            label = ""; length = 16; alphaonly = true; OnEnter = CreatePlayer;
        },
        Text { name = "choose_taken"; x = 0; y = 486; w = kPanelW; h = 14; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 12, { 1, 0.55, 0.45, 1 } }; label = "choose_taken" },
        Button {
            name = "newplayer_ok"; x = 90; y = 500; w = 120; h = 36; graphics = kSmall; command = CreatePlayer;
            Text { name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter; font = kFont;
                label = "choose_ok" },
        },
        Button {
            name = "choose_back"; x = 230; y = 500; w = 120; h = 36; graphics = kSmall; cancel = true; command = ToMenu;
            Text { name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter; font = kFont;
                label = "choose_back" },
        },
        Window {
            name = "Tip"; x = 0; y = 0; w = 280; h = 34;
            Bitmap { name = "tip_back"; x = 0; y = 0; image = "images/menu/tip" },
            Text { name = "label"; x = 0; y = 0; w = 280; h = 34; flags = kHAlignCenter + kVAlignCenter;
                font = { "fonts/default", 14, { 0.20, 0.12, 0.05, 1 } }; label = "#" },
        },
    },
}
SetWindowVisible("choose_taken", false)
SetWindowVisible("Tip", false)
-- Again now that Back exists: the list was filled while the dialog was being made.
SetPlayerChoices()
