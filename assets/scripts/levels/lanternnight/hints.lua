-- Hints: the HUD's hint button points at the next useful step and then recharges, a meter on the
-- button emptied by the hint and filling again as it does. On the square the chapter's road
-- comes first (the item to take, the item a held one goes on); when the road has nothing to do
-- the button asks the game which close-up of the active scene holds something to do now and
-- flies the hint effect to the trigger that opens it. A closed close-up keeps no items, so the
-- search looks into each with its items loaded. In an open close-up the hint points at what is
-- to do there, and with nothing left to do at the way back to the square. In a hidden-object
-- search the hint points at the first listed item still to find (or the trigger that hides it).
HintCloseUps = { "wellcloseup" }

-- Seconds of game time the button needs between two hints, and those still to run.
local kRechargeTime = 20
local recharging = 0

-- The hidden-object searches, whose list names the item to point at.
HintISpyScenes = { Cellar = true }

-- Whether the item lies in the square to be taken.
local function LiesInSquare(name)
    return not isItemInInventory(name) and IsItemState(name, itAvailable) and not IsItemState(name, itGoInventory)
end

-- The square's road in the order a player walks it: the first step whose test holds names the
-- item the hint points at.
local kRoad = {
    { target = "oilcan", now = function() return LiesInSquare("oilcan") end },
    -- The oil can goes on the lantern, in the square or in the bar, until its one use is spent.
    { target = "lantern", now = function() return GetActionAvailable("village:oilcan") end },
    { target = "cellardoor", now = function()
        return isItemInInventory("lantern_lit") and GetActionAvailable("village:lantern_lit")
    end },
}

-- The open close-ups' roads, as the square's, and the way back out of each.
local kCloseUpRoads = {
    wellcloseup = {
        back = "wellcloseup_back",
        -- The loose gear waits for its slot until the winch turns.
        { target = "it_wheel2", now = function() return IsItemState("it_wheel2", itOnlyDrag) end },
    },
}

local function CloseUpRoadTarget()
    local road = kCloseUpRoads[ActiveGameEnlarge]
    if road == nil then
        return ""
    end
    for _, step in ipairs(road) do
        if step.now() then
            return step.target
        end
    end
    return road.back
end

local function RoadTarget()
    if ActiveGameScene ~= "village" or ActiveGameEnlarge ~= nil then
        return ""
    end
    for _, step in ipairs(kRoad) do
        if step.now() then
            return step.target
        end
    end
    return ""
end

-- The trigger of the first close-up that holds something to do now, or "".
local function CloseUpTarget()
    local loaded = {}
    for _, name in ipairs(HintCloseUps) do
        if ActiveGameEnlarge ~= name then
            LoadGameSceneChildren(name)
            loaded[#loaded + 1] = name
        end
    end
    local target = GetEnlargeToHint()
    for _, name in ipairs(loaded) do
        RemoveGameSceneChildren(name)
    end
    return target
end

local function FlyTo(x, y)
    MoveHintFx(GetWindowCenter("hint_button", 0), GetWindowCenter("hint_button", 1), x, y)
end

-- Full when the button is ready, emptied by a hint.
local function ShowRecharge()
    SetProgress("hint_meter", 1 - recharging / kRechargeTime)
end

-- The game's clock runs the recharge, so it stands still while the game is paused. The meter is
-- set at every frame: a button rebuilt by a load shows it as the recharge stands.
function HintsProcess(dt)
    recharging = math.max(0, recharging - dt)
    ShowRecharge()
end

local function Recharge()
    recharging = kRechargeTime
    ShowRecharge()
end

function AskHint()
    if recharging > 0 then
        return
    end
    if HintISpyScenes[ActiveGameScene] then
        HintISpy = {}
        if ISpy_GetHintItem(ActiveGameScene, HintISpy) then
            HintTarget = HintISpy.targetTrigger or HintISpy.targetName
            FlyTo(HintISpy.targetPos.x, HintISpy.targetPos.y)
            Recharge()
        else
            HintTarget = ""
        end
        return
    end
    if ActiveGameEnlarge ~= nil then
        HintTarget = CloseUpRoadTarget()
    else
        HintTarget = RoadTarget()
        if HintTarget == "" then
            HintTarget = CloseUpTarget()
        end
    end
    -- A taken item is pointed at in its slot of the bar.
    if HintTarget ~= "" then
        FlyTo(GetWindowCenter(HintTarget, 0), GetWindowCenter(HintTarget, 1))
        Recharge()
    end
end

function HintButton()
    return Button {
        name = "hint_button"; x = 672; y = 700; w = 120; h = 36; command = AskHint; TipText = "tip_hint";
        graphics = { "images/options/button_up", "images/options/button_down", "images/options/button_over" };
        Text {
            name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 16, { 1, 1, 1, 1 } }; label = "hint_button";
        },
        -- The recharge: a groove along the button's foot that fills with lantern light.
        Progress {
            name = "hint_meter"; x = 10; y = 27; w = 100; h = 6; progress = 1; sizeFromImage = false;
            image = "images/chapter/hint_meter"; backImage = "images/chapter/hint_meter_back";
        },
    }
end
