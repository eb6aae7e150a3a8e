-- Lantern Night's inventory road: the bar under the square's top-left corner, the takes of the oil can and the
-- lantern, the oil can used on the lantern (it lights) and the lit lantern on the cellar door (it
-- opens). A held item that nothing takes goes back to its slot.

function ChapterInventory()
    return GameInventory {
        name = "GameInventory"; x = 8; y = 84; w = 340; h = 88;
        InventItemWidth = 80; InventItemHeight = 64; InventItemsInterval = 20; MaxInventoryShift = 0;
    }
end

-- The square's loose items are taken with a click.
local kTakenOnClick = { oilcan = true, lantern = true }

function ItemFound(name)
    if kTakenOnClick[name] then
        SetItemState(name, 0x10)
    end
end

function GoInventory(name)
    SetItemState(name, 0x10)
end

local kUses = {
    ["lantern+oilcan"] = function()
        -- The oil is spent; the lit lantern takes the unlit one's place in the bar.
        SetItemState("oilcan", 0x20)
        RemoveItemName("lantern")
        SetItemState("lantern_lit", 0x10)
        LightLantern()
    end,
    ["cellardoor+lantern_lit"] = function()
        GoInventory("lantern_lit")
        SetItemState("cellardoor", 0x20)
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

function Common_ItemInUseTable(held, target)
    return held == "oilcan" or held == "lantern" or held == "lantern_lit"
end

function ItemWrongUse()
    WrongUses = (WrongUses or 0) + 1
end
