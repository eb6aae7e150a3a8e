-- The cellar: a hidden-object search of eight items under the square. Seven stand in the open and
-- the crate hides two more (one of them is listed); three dark covers lift as the items in their
-- areas are found. Finding the last item opens the chest close-up (OpenChest, chest.lua). The open
-- cellar door leads down and the cellar's way back leads up: each way leaves one scene for the other.

-- The three dark areas of the window "Cellar", in its own coordinates (the covers' rectangles).
CellarPolygons = {
    { 100, 150, 100, 450, 400, 450, 400, 150 },
    { 420, 150, 420, 450, 720, 450, 720, 150 },
    { 740, 150, 740, 450, 1000, 450, 1000, 150 },
}

local function Object(name, x, y, state, extra)
    return string.format('GameItem { name = "%s"; x = %d; y = %d; w = 48; h = 48; image = "images/chapter/cellar/%s"; '
        .. 'state = %d; %s },\n', name, x, y, name, state, extra or "")
end

local function Cover(number, x, y, w, h)
    return string.format('GameItem { name = "it_back_%d"; x = %d; y = %d; w = %d; h = %d; '
        .. 'image = "images/chapter/cellar/back_%d" },\n', number, x, y, w, h, number)
end

local function HudText(i)
    return string.format('Text { name = "ITEM%d"; x = %d; y = %d; w = 150; h = 20; '
        .. 'font = { "fonts/default", 16, { 1, 0.88, 0.62, 1 } }; label = "#" },\n',
        i, 40 + (i % 6) * 160, 4 + math.floor(i / 6) * 22)
end

local function CellarItems()
    -- The scene's back area is its way back up, hidden while a found item flies to the list.
    local text = WayBackButton("sceneBackArea", "cellar_up", "GoUpToTheSquare")
        .. Cover(1, 100, 150, 300, 300) .. Cover(2, 420, 150, 300, 300) .. Cover(3, 740, 150, 260, 300)
        .. Object("bottle", 150, 300, itAvailable) .. Object("candle", 300, 180, itAvailable) .. Object("horseshoe", 470, 420, itAvailable)
        .. Object("spoon", 640, 240, itAvailable) .. Object("book", 790, 390, itAvailable) .. Object("cup", 220, 560, itAvailable)
        .. Object("bell", 560, 600, itAvailable)
        .. 'GameItem { name = "crate"; x = 830; y = 540; w = 120; h = 96; image = "images/chapter/cellar/crate"; '
        .. 'state = itTrigger; OnClick = "OpenCrate()" },\n'
        .. Object("coin", 860, 560, itAvailable + itHidden, 'linked_trigger = "crate";')
        .. Object("ring", 900, 600, itAvailable + itHidden, 'linked_trigger = "crate";')
    for i = 0, 11 do
        text = text .. HudText(i)
    end
    for i = 1, 5 do
        text = text .. string.format('FxEmitter { name = "ISpyHUDFx_%d"; fx = "ispyhud"; active = false },\n', i)
    end
    return text
end

-- The crate's use: what it hides comes out and it takes no more clicks.
function OpenCrate()
    AppearItem("coin", 0.5)
    AppearItem("ring", 0.5)
    ResetItemState("crate", itAvailable)
end

-- A found item glitters over its visible pixels as it goes to the list.
function ISpyItemFound(name)
    AnimateFxOpaque(name, 1.5)
end

-- The HUD contour hook of the search (the cellar lists texts: nothing to do).
function UpdateISpyHudImages()
end

function CellarScene()
    return ISpyWindowBW {
        name = "Cellar"; x = 0; y = 0; w = 1024; h = 768; image = "images/chapter/cellar";
        childrenItems = CellarItems(); OnDone = "OpenChest()";
    }
end

-- Down through the open door: the square is left (its state and the progress so far are kept)
-- and the cellar's search shows in its place, its sounds morphing in.
function GoDownToTheCellar()
    if ActiveGameScene ~= "village" then
        return
    end
    SwitchScene("village", "Cellar")
    EnterScene("cellar")
end

function GoUpToTheSquare()
    if ActiveGameScene ~= "Cellar" then
        return
    end
    SwitchScene("Cellar", "village")
    EnterScene("square")
end

-- The cellar door: the way down once the lantern has opened it; while it is shut a click knocks
-- on it, but an item dropped on it does not (its use or its wrong use answers instead, and a
-- rattle cut short by the way down would stay over the door).
function CellarDoorClicked()
    if GetSwitchScenesTriggerAvailibility("village", "cellardoor") then
        GoDownToTheCellar()
    elseif capturedItem == "" then
        KnockCellarDoor()
    end
end
