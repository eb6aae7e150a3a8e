-- The achievements dialog of the main menu: each achievement of scripts/achievements.lua with its
-- picture (greyed until it is earned), its text with the player's progress and whether it is
-- earned. Close (and Escape) closes it.
local kSmall = { "images/menu/small_up", "images/menu/small_down", "images/menu/small_over" }
local kFont = { "fonts/default", 18, { 0.96, 0.92, 0.82, 1 } }
local kRowHeight = 84

local rows = {}
local texts = {}
for i, description in ipairs(Achievements or {}) do
    local id = description.id
    local earned = Achievement_IsCompleted(id)
    local y = 66 + (i - 1) * kRowHeight
    rows[#rows + 1] = Bitmap {
        name = "achievement_picture" .. i; x = 44; y = y;
        image = "images/menu/achievements/" .. string.lower(id) .. (earned and "" or "_locked");
    }
    rows[#rows + 1] = Text {
        name = "achievement_text" .. i; x = 124; y = y; w = 480; h = 40; flags = kVAlignCenter; font = kFont;
        label = "#";
    }
    rows[#rows + 1] = Text {
        name = "achievement_state" .. i; x = 124; y = y + 40; w = 480; h = 24; flags = kVAlignCenter;
        font = { "fonts/default", 15, earned and { 1, 0.82, 0.45, 1 } or { 0.62, 0.64, 0.75, 1 } };
        label = earned and "achievement_earned" or "achievement_not_yet";
    }
    texts["achievement_text" .. i] = Achievement_GetText(id)
end

MakeDialog {
    Window {
        name = "achievements"; x = 192; y = 144; w = 640; h = 480;
        Bitmap { name = "achievements_panel"; x = 0; y = 0; image = "images/menu/panel_wide" },
        Text { name = "achievements_title"; x = 0; y = 16; w = 640; h = 36; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/title", 24, { 1, 0.82, 0.45, 1 } }; label = "achievements_title" },
        Window {
            name = "achievement_rows"; x = 0; y = 0; w = 640; h = 420;
            unpack(rows),
        },
        Button {
            name = "achievements_close"; x = 260; y = 420; w = 120; h = 36; graphics = kSmall; close = true;
            cancel = true;
            Text { name = "label"; x = 0; y = 0; w = 120; h = 36; flags = kHAlignCenter + kVAlignCenter; font = kFont;
                label = "achievements_close" },
        },
    },
}
for name, text in pairs(texts) do
    SetLabel(name, text)
end
