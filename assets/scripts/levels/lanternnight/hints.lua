-- Hints: the HUD's hint button asks the game which close-up of the active scene holds something
-- to do now and flies the hint effect from the button to the trigger that opens that close-up.
-- A closed close-up keeps no items, so the search looks into each with its items loaded. In a
-- hidden-object search the hint points at the first listed item still to find (or the trigger
-- that hides it).
HintCloseUps = { "wellcloseup" }
HintTarget = ""
HintsAsked = 0

-- The hidden-object searches, whose list names the item to point at.
HintISpyScenes = { Cellar = true }
HintISpy = nil

function AskHint()
    HintsAsked = HintsAsked + 1
    if HintISpyScenes[ActiveGameScene] then
        HintISpy = {}
        if ISpy_GetHintItem(ActiveGameScene, HintISpy) then
            HintTarget = HintISpy.targetTrigger or HintISpy.targetName
            MoveHintFx(GetWindowCenter("hint_button", 0), GetWindowCenter("hint_button", 1),
                       HintISpy.targetPos.x, HintISpy.targetPos.y)
        else
            HintTarget = ""
        end
        return
    end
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
