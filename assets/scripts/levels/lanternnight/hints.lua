-- Hints: the HUD's hint button asks the game which close-up of the active scene holds something
-- to do now and flies the hint effect from the button to the trigger that opens that close-up.
-- A closed close-up keeps no items, so the search looks into each with its items loaded.
HintCloseUps = { "wellcloseup" }
HintTarget = ""
HintsAsked = 0

function AskHint()
    HintsAsked = HintsAsked + 1
    local loaded = {}
    for _, name in ipairs(HintCloseUps) do
        if ActiveGameEnlarge ~= name then
            LoadGameSceneChildren(name)
            loaded[#loaded + 1] = name
        end
    end
    HintTarget = GetEnlargeToHint()
    for _, name in ipairs(loaded) do
        RemoveGameSceneChildren(name)
    end
    if HintTarget ~= "" then
        MoveHintFx(GetWindowCenter("hint_button", 0), GetWindowCenter("hint_button", 1),
                   GetWindowCenter(HintTarget, 0), GetWindowCenter(HintTarget, 1))
    end
end

function HintButton()
    return Button {
        name = "hint_button"; x = 672; y = 700; w = 120; h = 36; command = AskHint;
        graphics = { "images/options/button_up", "images/options/button_down", "images/options/button_over" };
        Text {
            name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 16, { 1, 1, 1, 1 } }; label = "hint_button";
        },
    }
end
