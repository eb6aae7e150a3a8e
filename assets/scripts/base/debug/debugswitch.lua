-- The developer level switch (RunDebugSwitch): a slider beside a tall panel of the chapter's
-- scene buttons. The slider scrolls the panel; a scene button names the scene it would open in
-- the developer trace and closes the switch. EnableLevelButton marks the scene the chapter shows
-- now. The panel is a scene item: the switch scrolls it at its home x.
local kScenes = {
    "square", "square_well", "square_inn", "chest_closeup", "lantern_closeup", "bridge", "bridge_mill",
    "mill", "mill_loft", "orchard", "orchard_gate", "chapel", "chapel_crypt", "lake", "lake_boat",
    "lighthouse", "lighthouse_top", "epilogue",
}
local kButtonHeight = 56
local kPictures = { "images/options/button_up", "images/options/button_down", "images/options/button_over" }

local function SceneButton(scene, index)
    return Button {
        name = "switch_" .. scene; x = 0; y = (index - 1) * kButtonHeight; w = 200; h = 48; type = kRadio;
        beginGroup = index == 1; graphics = kPictures; close = true;
        command = function() DebugInGameOut("Level switch: " .. scene) end;
        Text {
            name = "label"; x = 0; y = 0; w = 200; h = 48; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 16, { 1, 1, 1, 1 } }; label = "#" .. scene;
        },
    }
end

local buttons = { name = "it_debug_switch_buttons"; x = 0; y = 0; w = 200; h = #kScenes * kButtonHeight }
for index, scene in ipairs(kScenes) do
    buttons[#buttons + 1] = SceneButton(scene, index)
end

MakeDialog {
    DebugSwitch {
        name = "debugswitch"; x = 700; y = 40; w = 240; h = 400;
        GameItem(buttons),
        Slider { name = "switchlevelslider"; x = 210; y = 0; w = 24; h = 400; value = 0 },
    },
}
EnableLevelButton("switch_square")
