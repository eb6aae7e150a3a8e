-- Lantern Night's item uses: the table of every use (held item's key, then its target), the
-- answer to a wrong use, and the pointer over the square: the arrow, the hand over what can be
-- looked at or taken, and the use cursor over an item that takes the held one.

-- Keys are "scene:held item"; LoadTables (at the chapter's start) opens each one.
UseTable = {
    { "village:oilcan", "lantern" },
    { "village:lantern_lit", "cellardoor" },
}
DisabledUsesTable = {}

-- Whether the item is the held item or the target of a use that is still open.
function Common_ItemInUseTable(name)
    for _, use in ipairs(UseTable) do
        local held = string.match(use[1], ":(.*)$")
        if (held == name or use[2] == name) and GetActionAvailable(use[1]) then
            return true
        end
    end
    return false
end

-- The wrong-use line stands in the welcome line's place for a few seconds of game time; the last
-- of several lines in a row gives the place back.
local kWrongUseSeconds = 3
local wrongUseLines = 0
local lineBeforeWrongUse = nil

function ItemWrongUse()
    if wrongUseLines == 0 then
        lineBeforeWrongUse = GetLabel("welcome")
    end
    wrongUseLines = wrongUseLines + 1
    SetTextLabel("welcome", GetString("wrong_use"))
    StartAni({ type = "command"; owner = kGlobal; time = kWrongUseSeconds; command = "EndWrongUseLine()" })
end

function EndWrongUseLine()
    wrongUseLines = math.max(wrongUseLines - 1, 0)
    if wrongUseLines == 0 and lineBeforeWrongUse ~= nil then
        SetTextLabel("welcome", lineBeforeWrongUse)
        lineBeforeWrongUse = nil
    end
end

-- The windows ask for an index: 1 the normal pointer, 2 a way on, 8 a closer look, 9 an item.
local kCursors = {
    [1] = { "cursor/cursor", 0, 0 },
    [2] = { "cursor/hand", 10, 2 },
    [8] = { "cursor/hand", 10, 2 },
    [9] = { "cursor/use", 0, 0 },
}

function OnSetCursor(index)
    local cursor = kCursors[index] or kCursors[1]
    ChangeCursor(cursor[1], cursor[2], cursor[3])
end
