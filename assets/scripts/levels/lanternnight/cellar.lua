-- The cellar: a hidden-object search of eight items under the square. Seven stand in the open and
-- the crate hides two more (one of them is listed); three dark covers lift as the items in their
-- areas are found. Finding the last item opens the chest close-up (OpenChest, chest.lua) and keeps
-- the progress. The open cellar door leads down and the cellar's way back leads up: each way leaves
-- one scene for the other.

ReadFile("scripts/levels/lanternnight/cellaritems.lua")

local function CellarItems()
    -- The scene's back area is its way back up, hidden while a found item flies to the list.
    return WayBackButton("sceneBackArea", "cellar_up", "GoUpToTheSquare") .. CellarObjects()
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
        childrenItems = CellarItems(); OnDone = "CellarSearchFinished()";
    }
end

function CellarSearchFinished()
    OpenChest()
    SaveMilestone()
end

-- Down through the open door: the square is left (its state and the progress so far are kept)
-- and the cellar's search shows in its place, its sounds morphing in.
function GoDownToTheCellar()
    if ActiveGameScene ~= "village" then
        return
    end
    SwitchScene("village", "Cellar")
    EnterScene("cellar")
    ReopenChest()
end

-- Up the way back: a search done goes up with its chest closed (chest.lua).
function GoUpToTheSquare()
    if ActiveGameScene ~= "Cellar" then
        return
    end
    CloseChest()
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
