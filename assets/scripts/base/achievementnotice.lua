-- The notice of an earned achievement over the game: a banner at the top of the screen, between
-- the inventory bar and the task list, with the achievement's picture and its notice text, faded
-- in, held for a few seconds of game time and faded out. The game window places it
-- (AchievementNoticeWindow); scripts/achievements.lua shows it when an achievement completes.
local kNotice = "achievement_notice"

function AchievementNoticeWindow()
    return ImageWindow {
        name = kNotice; x = 362; y = 84; w = 400; h = 88;
        GameItem {
            name = "achievement_notice_back"; x = 0; y = 0; w = 400; h = 88;
            image = "images/menu/achievements/notice"; state = 0;
        },
        GameItem {
            name = "achievement_notice_picture"; x = 12; y = 12; w = 64; h = 64;
            image = "images/menu/achievements/lamplighter"; state = 0;
        },
        Text {
            name = "achievement_notice_title"; x = 88; y = 8; w = 296; h = 28; flags = kVAlignCenter;
            font = { "fonts/title", 18, { 1, 0.82, 0.45, 1 } }; label = "achievement_notice_title";
        },
        Text {
            name = "achievement_notice_text"; x = 88; y = 42; w = 300; h = 40; flags = kVAlignCenter;
            font = { "fonts/default", 16, { 0.96, 0.92, 0.82, 1 } }; label = "#";
        },
    }
end

-- In, held and out, in seconds of game time.
AchievementNoticeSteps = {
    { time = 0.4, onBegin = function() StartAniAlpha(kNotice, 1, 0.4) end },
    { time = 3.5 },
    { time = 1, onBegin = function() StartAniAlpha(kNotice, 0, 1) end },
}

-- A notice that comes while another shows takes its place and starts over.
function ShowAchievementNotice(id)
    SetLabel("achievement_notice_text", Achievement_GetAlertText(id))
    SetItemImageFullPath("achievement_notice_picture", "images/menu/achievements/" .. string.lower(id))
    -- The banner lies over the scene but takes none of its clicks.
    SetButtonEnabled(kNotice, false)
    StopGlobalAction("AchievementNoticeSteps")
    StartAniAlpha(kNotice, 0, 0)
    StartGlobalAction("AchievementNoticeSteps")
end
