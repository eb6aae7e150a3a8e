-- The notice of a save the disk refused: a band at the top of the screen, over whatever holds it
-- there (the square's message line, the cellar's list, the chest's board, the end card), faded
-- in, held for a few seconds of game time and faded out. The game window places it over
-- everything else (RefusalNoticeWindow); progress.lua shows it when a save before leaving is
-- refused.
local kNotice = "refusal_notice"

function RefusalNoticeWindow()
    return ImageWindow {
        name = kNotice; x = 252; y = 22; w = 520; h = 60;
        GameItem {
            name = "refusal_notice_back"; x = 0; y = 0; w = 520; h = 60; image = "images/dialog/notice"; state = 0;
        },
        Text {
            name = "refusal_notice_text"; x = 0; y = 0; w = 520; h = 60; flags = kHAlignCenter + kVAlignCenter;
            font = { "fonts/default", 24, { 1, 0.88, 0.62, 1 } }; label = "save_refused";
        },
    }
end

-- In, held and out, in seconds of game time: long enough to read before the player asks again.
RefusalNoticeSteps = {
    { time = 0.25, onBegin = function() StartAniAlpha(kNotice, 1, 0.25) end },
    { time = 4 },
    { time = 1, onBegin = function() StartAniAlpha(kNotice, 0, 1) end },
}

-- A refusal told while the notice shows starts it over.
function ShowRefusalNotice()
    -- The band lies over the scene but takes none of its clicks.
    SetButtonEnabled(kNotice, false)
    StopGlobalAction("RefusalNoticeSteps")
    StartAniAlpha(kNotice, 0, 0)
    StartGlobalAction("RefusalNoticeSteps")
end
