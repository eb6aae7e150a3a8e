-- The player choice: a button for each of the first ten players, and a name entry with its OK
-- button for a new one. Either leads to the main menu.
local kPictures = { "images/options/button_up", "images/options/button_down", "images/options/button_over" }
local kFont = { "fonts/default", 16, { 1, 1, 1, 1 } }

function UpdatePlayerChoices(count, current, names)
    for i = 0, 9 do
        local name = names[i + 1]
        SetWindowVisible("button" .. i, name ~= nil)
        if name then
            SetLabel("button" .. i, "#" .. name)
        end
    end
end

local function CreatePlayer()
    local name = GetLabel("newname")
    if name ~= "" and not IsNameInUse(name) then
        CreateNewUser(name)
        SwapToModal("scripts/base/firstmenu.lua")
    end
end

local function PlayerButton(i)
    return Button {
        name = "button" .. i; x = 0; y = i * 40; w = 200; h = 36; type = kRadio; graphics = kPictures;
        command = function()
            SetCurrentUser(i)
            SwapToModal("scripts/base/firstmenu.lua")
        end;
        Text { name = "label"; x = 0; y = 0; w = 200; h = 36; flags = kHAlignCenter + kVAlignCenter; font = kFont;
            label = "#" },
    }
end

local players = {}
for i = 0, 9 do
    players[#players + 1] = PlayerButton(i)
end

MakeDialog {
    Window {
        name = "chooseplayer_back"; x = 312; y = 80; w = 400; h = 600;
        Text { name = "choose_title"; x = 0; y = 0; w = 400; h = 30; flags = kHAlignCenter; font = kFont;
            label = "choose_title" },
        ChoosePlayerWindow {
            name = "chooseplayer"; x = 100; y = 40; w = 200; h = 400;
            unpack(players),
        },
        TextEdit {
            name = "newname"; x = 100; y = 460; w = 200; h = 30; font = kFont; label = "Your name"; length = 16;
            clearinitial = true; alphaonly = true; enablewindow = "newplayer_ok"; OnEnter = CreatePlayer;
        },
        Button {
            name = "newplayer_ok"; x = 140; y = 510; w = 120; h = 36; graphics = kPictures; command = CreatePlayer;
            Text { name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter; font = kFont;
                label = "choose_new_player" },
        },
    },
}
SetWindowVisible("newplayer_ok", false)
