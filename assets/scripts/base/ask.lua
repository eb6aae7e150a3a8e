-- A yes-or-no question on the dialogs' panel, opened with DisplayDialog { "scripts/base/ask.lua";
-- question = label; argument = text for its %1% }. It answers with the name of the button that
-- closed it: "ask_yes" or "ask_no" (also Escape).
local question = GetString(gDialogTable.question, gDialogTable.argument)
local kSmall = { "images/menu/small_up", "images/menu/small_down", "images/menu/small_over" }
local kFont = { "fonts/default", 18, { 0.96, 0.92, 0.82, 1 } }

local function Answer(name, x, extra)
    local button = {
        name = name; x = x; y = 170; w = 120; h = 36; graphics = kSmall; close = true;
        Text { name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter; font = kFont;
            label = name },
    }
    for key, value in pairs(extra) do
        button[key] = value
    end
    return Button(button)
end

MakeDialog {
    Window {
        name = "ask"; x = 272; y = 264; w = 480; h = 240;
        Bitmap { name = "ask_panel"; x = 0; y = 0; image = "images/menu/panel" },
        Text { name = "ask_question"; x = 40; y = 30; w = 400; h = 120; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 20, { 0.96, 0.92, 0.82, 1 } }; label = "#" },
        Answer("ask_yes", 90, {}),
        Answer("ask_no", 270, { cancel = true }),
    },
}
SetLabel("ask_question", question)
