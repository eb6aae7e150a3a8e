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

-- A said line (a wrong use, a snapshot taken) stands in the welcome line's place for a few seconds
-- of game time; the last of several lines in a row gives the place back.
local kLineSeconds = 3
local saidLines = 0
local lineBeforeSaid = nil

function SayLine(key)
    if saidLines == 0 then
        lineBeforeSaid = GetLabel("welcome")
    end
    saidLines = saidLines + 1
    SetTextLabel("welcome", GetString(key))
    StartAni({ type = "command"; owner = kGlobal; time = kLineSeconds; command = "EndSaidLine()" })
end

function EndSaidLine()
    saidLines = math.max(saidLines - 1, 0)
    if saidLines == 0 and lineBeforeSaid ~= nil then
        SetTextLabel("welcome", lineBeforeSaid)
        lineBeforeSaid = nil
    end
end

function ItemWrongUse()
    SayLine("wrong_use")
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
