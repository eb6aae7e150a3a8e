-- The developer's Lua console as a dialog (the saver's grave-accent key opens it in cheat mode):
-- a line typed into the edit field runs in the window script when Enter is pressed, "=expr"
-- shows the value of expr, and what the line prints, returns or raises shows above it. The game
-- stands while it is open; Close or Escape leaves it.
local kShownLines = 18
local kFont = { "fonts/default", 16, { 0.92, 0.92, 0.86, 1 } }
local kSmall = { "images/menu/small_up", "images/menu/small_down", "images/menu/small_over" }
local kPanelW, kPanelH = 640, 480

local lines = {}

local function AddLines(text)
    for line in (tostring(text) .. "\n"):gmatch("(.-)\n") do
        lines[#lines + 1] = line
    end
    while #lines > kShownLines do
        table.remove(lines, 1)
    end
    SetLabel("console_output", table.concat(lines, "\n"))
end

-- The values side by side, as print writes them; nothing for no values.
local function AddValues(...)
    local count = select("#", ...)
    if count == 0 then
        return
    end
    local parts = {}
    for i = 1, count do
        parts[i] = tostring((select(i, ...)))
    end
    AddLines(table.concat(parts, " "))
end

local function Report(ok, ...)
    if not ok then
        AddLines((...))
        return
    end
    AddValues(...)
end

-- Runs the typed line with print and p writing here.
local function RunLine()
    local line = GetLabel("console_line")
    if line == "" then
        return
    end
    SetLabel("console_line", "")
    AddLines("> " .. line)
    local source = line:sub(1, 1) == "=" and "return " .. line:sub(2) or line
    local chunk, problem = loadstring(source, "console")
    if not chunk then
        AddLines(problem)
        return
    end
    local oldPrint, oldP = print, p
    print, p = AddValues, AddValues
    Report(pcall(chunk))
    print, p = oldPrint, oldP
end

MakeDialog {
    GamePause { name = "console_hold" },
    Bitmap { name = "console_shade"; x = 0; y = 0; image = "images/pause/shade"; scale = 16 },
    Window {
        name = "console"; x = (1024 - kPanelW) / 2; y = (768 - kPanelH) / 2; w = kPanelW; h = kPanelH;
        Bitmap { name = "console_panel"; x = 0; y = 0; image = "images/menu/panel_wide" },
        Text {
            name = "console_title"; x = 0; y = 14; w = kPanelW; h = 30; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 22, { 1, 0.88, 0.62, 1 } }; label = "console_title";
        },
        Text {
            name = "console_output"; x = 30; y = 52; w = kPanelW - 60; h = 340; flags = kHAlignLeft + kVAlignBottom;
            font = kFont; label = "#";
        },
        Text {
            name = "console_prompt"; x = 30; y = 398; w = 20; h = 28; flags = kHAlignLeft + kVAlignCenter;
            font = kFont; label = "#>";
        },
        TextEdit {
            name = "console_line"; x = 50; y = 398; w = kPanelW - 80; h = 28; flags = kHAlignLeft + kVAlignCenter;
            font = kFont; label = ""; length = 200; utf8 = true; OnEnter = RunLine;
        },
        Button {
            name = "console_close"; x = kPanelW - 150; y = kPanelH - 50; w = 120; h = 36; graphics = kSmall;
            cancel = true; close = true;
            Text { name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter; font = kFont;
                label = "console_close" },
        },
    },
}
SetLabel("console_output", "")
SetLabel("console_line", "")
SetFocus("console_line")
