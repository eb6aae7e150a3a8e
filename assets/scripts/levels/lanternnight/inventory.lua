-- Lantern Night's inventory road: the bar under the square's top-left corner, the takes of the oil can and the
-- lantern, the oil can used on the lantern (it lights) and the lit lantern on the cellar door (it
-- opens). A held item that nothing takes goes back to its slot.

-- Three slots on the shelf; the scroll buttons and their glows sit at its right end, inside the
-- bar, so that the bar finds them when it is made and shows them only when there is a slot to
-- scroll to.
local function ScrollButton(name, y, left)
    local arrow = left and "images/chapter/inventory/arrow_left" or "images/chapter/inventory/arrow_right"
    return Button {
        name = name; x = 306; y = y; w = 28; h = 40; graphics = { arrow, arrow, arrow };
        command = function() InventoryScroll(left) end,
    }
end

function ChapterInventory()
    return GameInventory {
        name = "GameInventory"; x = 8; y = 84; w = 340; h = 88; image = "images/chapter/inventory/bar";
        InventItemWidth = 80; InventItemHeight = 64; InventItemsInterval = 20; NumVisibleItems = 3;
        MaxInventoryShift = 0;
        GameItem { name = "it_scrool_left_effect"; x = 300; y = -2; w = 40; h = 52;
                   image = "images/chapter/inventory/glow" },
        GameItem { name = "it_scrool_right_effect"; x = 300; y = 38; w = 40; h = 52;
                   image = "images/chapter/inventory/glow" },
        ScrollButton("scrollLeft", 4, true),
        ScrollButton("scrollRight", 44, false),
    }
end

-- The square's loose items are taken with a click; the cobweb is brushed away.
local kTakenOnClick = { oilcan = true, lantern = true }

function ItemFound(name)
    if kTakenOnClick[name] then
        SetItemState(name, itGoInventory)
    elseif name == "cobweb" then
        SetItemState(name, itGoEliminate)
    end
end

function GoInventory(name)
    SetItemState(name, itGoInventory)
end

local kUses = {
    ["lantern+oilcan"] = function()
        -- The oil is spent (its one use closes); the lit lantern takes the unlit one's place, in
        -- the bar or, lit where it stands in the square, on its way there.
        SetActionUnavailable("village:oilcan")
        DoApplyItem("oilcan")
        SetItemState("oilcan", itGoEliminate)
        if isItemInInventory("lantern") then
            RemoveItemName("lantern")
        else
            SetItemState("lantern", itDisabled)
        end
        SetItemState("lantern_lit", itGoInventory)
        LightLantern()
    end,
    ["cellardoor+lantern_lit"] = function()
        GoInventory("lantern_lit")
        SetActionUnavailable("village:lantern_lit")
        OpenCellar()
    end,
}

function ItemUse(target, held)
    local use = kUses[target .. "+" .. held]
    if use == nil then
        return false
    end
    use()
    return true
end
